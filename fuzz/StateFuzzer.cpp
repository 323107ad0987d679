// A state block from anywhere (a host's project, a preset file, another
// plug-in) through a whole session: load it, save, play some audio, and load
// the saved block into a second instance.
//
// Every call returns promptly (libFuzzer's -timeout catches hangs), every
// parameter stays finite and inside its range, the output stays finite, and
// the saved block says what the parameters hold and is a fixed point: the
// second instance holds the same values and saves the very same block.

#include "ProcessorChecks.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Long enough for every parameter ramp (at most 512 samples) to end.
constexpr int numBlocks = 3;

// An ordinary signal on the main input and the sidechain: two tones and a
// sawtooth, the same for every input so that runs can be repeated.
void fillInput (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    for (int i = 0; i < blockSize; ++i)
    {
        const auto n = (double) (blockIndex * blockSize + i);
        buffer.setSample (0, i, (float) (0.5 * std::sin (n * 0.031)));
        buffer.setSample (1, i, (float) (0.7 * std::sin (n * 0.0071 + 1.0)));
        buffer.setSample (2, i, (float) (std::fmod (n * 0.013, 2.0) - 1.0));
        buffer.setSample (3, i, (float) (0.25 * std::sin (n * 0.19)));
    }
}

void playSomeAudio (PluginProcessor& processor)
{
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    FUZZ_CHECK (processor.setBusesLayout (layout));

    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        fillInput (buffer, block);
        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                FUZZ_CHECK (std::isfinite (buffer.getSample (channel, i)));
    }

    processor.releaseResources();
}

// Every child of the saved block that names a parameter holds the value that
// the parameter holds.
void checkSavedValues (PluginProcessor& processor, const juce::MemoryBlock& saved)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    FUZZ_CHECK (xml != nullptr);

    for (auto* child : xml->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        const auto* value = processor.apvts.getRawParameterValue (id);

        if (value == nullptr)
            continue;

        const auto savedValue = child->getStringAttribute ("value");

        if ((float) savedValue.getDoubleValue() != value->load())
            std::fprintf (stderr, "\"%s\" holds %.9g, saved as %s\n", id.toRawUTF8(), (double) value->load(),
                          savedValue.toRawUTF8());

        FUZZ_CHECK ((float) savedValue.getDoubleValue() == value->load());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    PluginProcessor first;
    first.setStateInformation (data, (int) size);
    checkParameterValues (first);

    const auto saved = saveState (first);
    checkSavedValues (first, saved);

    playSomeAudio (first);
    FUZZ_CHECK (saveState (first) == saved);

    PluginProcessor second;
    loadState (second, saved);
    checkParameterValues (second);

    checkSameValues (first, second);
    FUZZ_CHECK (saveState (second) == saved);
    return 0;
}
