#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a toggle button as a filled dot at its left, red while the button is
// on. Hovering and pressing do not change the drawing.
class RadioLookAndFeel : public juce::LookAndFeel_V4
{
public:
    RadioLookAndFeel() = default;
    ~RadioLookAndFeel() override;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioLookAndFeel)
};
