#include "CRotary.h"

#include <algorithm>
#include <cmath>

CRotary::~CRotary() = default;

void CRotary::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos,
                                float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const int width = slider.getWidth();
    const int height = slider.getHeight();

    // The inset comes from the width alone and serves both axes.
    const int inset = width / 8;
    const int centreX = width / 2;
    const int centreY = height / 2;

    const auto m = (float) inset;
    const juce::Point<float> centre ((float) centreX, (float) centreY);

    // Angle from the positive x axis, y pointing down: the default arc puts the
    // minimum at the lower left, the middle straight up, the maximum at the lower right.
    const float angle = (rotaryStartAngle - juce::MathConstants<float>::halfPi)
                        + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // Only the outer end of the pointer carries the half-unit shift.
    const juce::Point<float> outer (centre.x + 0.5f + std::cos (angle) * (float) (centreX - inset),
                                    centre.y + 0.5f + std::sin (angle) * (float) (centreY - inset));

    const auto direction = outer - centre;
    const float length = direction.getDistanceFromOrigin();
    const auto inner = length > 0.0f ? centre + direction * (m / length) : centre;

    g.setColour (juce::Colour (0xffdedede));
    g.drawEllipse (juce::Rectangle<int> (inset, inset,
                                         std::max (width - 2 * inset, 0),
                                         std::max (height - 2 * inset, 0)).toFloat(),
                   1.5f);
    g.drawLine (juce::Line<float> (outer, inner), 1.5f);
}
