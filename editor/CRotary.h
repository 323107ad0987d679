#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a knob as a thin circle with a pointer line running from the circle
// inward towards the centre.
class CRotary : public juce::LookAndFeel_V4
{
public:
    CRotary() = default;
    ~CRotary() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CRotary)
};
