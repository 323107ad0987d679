#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "HorizontalLookAndFeel.h"
#include "LabelSlider.h"
#include "PluginProcessor.h"

// A thin bar with its caption line beneath, bound to one float parameter. The
// bar and the caption are two sliders that share one value, so the caption
// always shows the bar's value and a user action reaches the host once.
class HorizontalSlider : public juce::Component
{
public:
    HorizontalSlider (PluginProcessor& processor, const juce::String& paramID, const juce::String& caption);
    ~HorizontalSlider() override;

    void resized() override;

private:
    PluginProcessor& processor;
    juce::String paramID;

    juce::Slider bar;
    juce::Slider valueSlider;

    // Built after their sliders and before the looks, so each slider is bound
    // before it gets its look and before the two values are joined.
    juce::AudioProcessorValueTreeState::SliderAttachment knobAttachment;
    juce::AudioProcessorValueTreeState::SliderAttachment valueAttachment;

    HorizontalLookAndFeel barLookAndFeel;
    LabelSlider labelLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSlider)
};
