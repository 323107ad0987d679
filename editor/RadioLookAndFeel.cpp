/*
 * Draws a toggle button as its name, centred and shifted right by an eighth of the button's
 * height, plus a dot inset a quarter of the height from the top-left corner, red while the button
 * is on.
 */
#include "RadioLookAndFeel.h"

#include <algorithm>

RadioLookAndFeel::~RadioLookAndFeel() = default;

void RadioLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const int width = button.getWidth();
    const int height = button.getHeight();

    g.setColour (juce::Colour (0xffdedede));
    g.drawText (button.getName(),
                juce::Rectangle<int> ((int) (0.125 * (double) height), 0, width, height).toFloat(),
                juce::Justification::centred, true);

    const auto dotColour = button.getToggleState() ? juce::Colour (0xffb84f4e) : juce::Colour (0xffdedede);
    const int inset = (int) (0.25 * (double) height);

    g.setColour (dotColour);
    // The dot's width is limited by the shorter side, and negative sizes clamp to 0; for a 24 by
    // 16 button the inset is 4 and the dot is 8 by 8.
    g.fillEllipse (juce::Rectangle<int> (inset, inset,
                                         std::max (std::min (width, height) - 2 * inset, 0),
                                         std::max (height - 2 * inset, 0)).toFloat());
}
