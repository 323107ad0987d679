#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "HoverLabel.h"

// The look of a text-only slider: the whole slider area goes to its text box,
// a HoverLabel captioned with the slider's name. One instance serves exactly
// one slider.
class LabelSlider : public juce::LookAndFeel_V4
{
public:
    LabelSlider() = default;
    ~LabelSlider() override;

    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    // The label made last; the slider owns it. Stale once the slider has
    // replaced or deleted that label.
    HoverLabel* lastLabel = nullptr;

private:
    void onLabelEditorShow (juce::Slider& slider);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelSlider)
};

