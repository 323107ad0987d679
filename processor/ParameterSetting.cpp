#include "ParameterSetting.h"

#include <cmath>

namespace
{
// How far (in steps of one float) around to (value) to look for a position
// that holds exactly the value. Held values are found within a few steps.
constexpr int exactSearchSteps = 64;

// Moves through the positions near a start, nearest first: the start, then
// one step up, one step down, two steps up, and so on, within 0..1.
class PositionsOutwards
{
public:
    explicit PositionsOutwards (float start) noexcept : up (start), down (start) {}

    // False once both directions have passed the ends of 0..1.
    bool next (float& position) noexcept
    {
        if (first)
        {
            first = false;
            position = up;
            stepUp();
            stepDown();
            return true;
        }

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const auto takeUp = nextIsUp;
            nextIsUp = ! nextIsUp;

            if (takeUp && up <= 1.0f)
            {
                position = up;
                stepUp();
                return true;
            }

            if (! takeUp && down >= 0.0f)
            {
                position = down;
                stepDown();
                return true;
            }
        }

        return false;
    }

private:
    float up, down;
    bool first = true, nextIsUp = true;

    void stepUp() noexcept      { up = std::nextafter (up, 2.0f); }
    void stepDown() noexcept    { down = std::nextafter (down, -1.0f); }
};

bool loadsBackExactly (const juce::RangedAudioParameter& parameter, float value) noexcept
{
    return heldValueAt (parameter, parameter.convertTo0to1 (value)) == value;
}
} // namespace

float heldValueAt (const juce::RangedAudioParameter& parameter, float normalised) noexcept
{
    const auto parameterValue = parameter.convertFrom0to1 (normalised);
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (parameterValue));
}

ParameterSetting settingForValue (const juce::RangedAudioParameter& parameter, float value) noexcept
{
    const auto start = parameter.convertTo0to1 (value);

    {
        PositionsOutwards positions (start);
        float position;

        for (int i = 0; i <= 2 * exactSearchSteps && positions.next (position); ++i)
        {
            const auto held = heldValueAt (parameter, position);

            if (held == value)
                return { position, held };
        }
    }

    // Both ends of the range load back exactly, so this ends at the latest
    // there; in practice within a few thousand steps.
    PositionsOutwards positions (start);
    float position;

    while (positions.next (position))
    {
        const auto held = heldValueAt (parameter, position);

        if (loadsBackExactly (parameter, held))
            return { parameter.convertTo0to1 (held), held };
    }

    return { start, heldValueAt (parameter, start) };
}
