#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CRotary.h"
#include "LabelSlider.h"
#include "PluginProcessor.h"

// A knob with its caption line beneath, bound to one float parameter. The
// knob and the caption are two sliders that share one value, so the caption
// always shows the knob's value and a user action reaches the host once.
class RotarySlider : public juce::Component
{
public:
    RotarySlider (PluginProcessor& processor, const juce::String& paramID, const juce::String& caption);
    ~RotarySlider() override;

    void resized() override;

private:
    PluginProcessor& processor;
    juce::String paramID;

    juce::Slider knob;
    juce::Slider valueSlider;

    // Built after their sliders and before the looks, so each slider is bound
    // before it gets its look and before the two values are joined.
    juce::AudioProcessorValueTreeState::SliderAttachment knobAttachment;
    juce::AudioProcessorValueTreeState::SliderAttachment valueAttachment;

    int knobSize = 48;
    int labelHeight = 12;

    CRotary knobLookAndFeel;
    LabelSlider labelLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotarySlider)
};
