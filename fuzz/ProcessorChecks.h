#pragma once

#include "FuzzCheck.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstdio>

// Every parameter holds a finite value inside its range, the value that the
// signal path reads as well as the normalised position that hosts see.
inline void checkParameterValues (PluginProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto normalised = parameter->getValue();
        FUZZ_CHECK (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        FUZZ_CHECK (ranged != nullptr);

        const auto& range = ranged->getNormalisableRange();
        const auto value = processor.apvts.getRawParameterValue (ranged->paramID)->load();
        FUZZ_CHECK (std::isfinite (value) && value >= range.start && value <= range.end);
    }
}

// Both processors hold the same value in every parameter; the first that
// differs is named before the run ends.
inline void checkSameValues (PluginProcessor& a, PluginProcessor& b)
{
    for (auto* parameter : a.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).paramID;
        const auto valueA = a.apvts.getRawParameterValue (id)->load();
        const auto valueB = b.apvts.getRawParameterValue (id)->load();

        if (valueA != valueB)
            std::fprintf (stderr, "\"%s\": %.9g against %.9g\n", id.toRawUTF8(), (double) valueA, (double) valueB);

        FUZZ_CHECK (valueA == valueB);
    }
}

inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void loadState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}
