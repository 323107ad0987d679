#include "HorizontalLookAndFeel.h"

#include <algorithm>

HorizontalLookAndFeel::~HorizontalLookAndFeel() = default;

void HorizontalLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos,
                                              float, float, juce::Slider& slider)
{
    const int width = slider.getWidth();
    const int height = slider.getHeight();

    // The track stops half a thumb short of the right edge.
    const int trackLength = std::max ((int) ((double) width - 0.5 * (double) height), 0);
    const int trackTop = (height - 2) / 2;

    g.setColour (juce::Colour (0xffdedede));
    g.fillRoundedRectangle (juce::Rectangle<int> (0, trackTop, trackLength, 2).toFloat(), 1.0f);

    // The thumb's right edge meets the end of the track at the maximum.
    const float thumbX = (float) (trackLength - height) * sliderPos;
    g.fillEllipse (juce::Rectangle<float> (thumbX, 0.0f, (float) height, (float) height));
}
