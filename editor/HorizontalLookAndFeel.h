#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a bar slider as a thin horizontal track with a round thumb as tall as
// the bar. The bars are rotary sliders, so their drawing arrives here.
class HorizontalLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HorizontalLookAndFeel() = default;
    ~HorizontalLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalLookAndFeel)
};
