#include <gtest/gtest.h>

#include "ParameterSetting.h"
#include "PluginProcessor.h"

#include <cmath>
#include <limits>
#include <random>

namespace
{
const char* const rangesToTry[] = { "master", "cutoffl", "res", "switches" };

float stepsBelow (float value, int steps)
{
    for (int i = 0; i < steps; ++i)
        value = std::nextafter (value, -1.0f);
    return value;
}

// Positions a host may set: random ones, and the stretch just below the
// middle where the gain range's conversions disagree most.
std::vector<float> positionsToTry()
{
    std::vector<float> positions { 0.0f, 1.0f, 0.5f, std::numeric_limits<float>::denorm_min(), 1.0e-10f };

    for (auto position = 0.5f; positions.size() < 5000; position = stepsBelow (position, 1))
        positions.push_back (position);

    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    while (positions.size() < 25000)
        positions.push_back (unit (random));

    return positions;
}
} // namespace

// Whatever the state object holds after a host sets a position loads back exactly.
TEST (ParameterSetting, HeldValuesLoadBackExactly)
{
    PluginProcessor processor;
    const auto positions = positionsToTry();

    for (auto* id : rangesToTry)
    {
        SCOPED_TRACE (id);
        const auto& parameter = *processor.apvts.getParameter (id);
        int misses = 0;

        for (auto position : positions)
        {
            const auto held = heldValueAt (parameter, position);
            const auto setting = settingForValue (parameter, held);

            misses += (setting.value != held || heldValueAt (parameter, setting.normalised) != held) ? 1 : 0;
        }

        EXPECT_EQ (misses, 0);
    }
}

// Any value, in the range or beyond it, settles at once: its setting holds a
// value whose own setting holds it again.
TEST (ParameterSetting, AnyValueSettlesAtOnce)
{
    PluginProcessor processor;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (auto* id : rangesToTry)
    {
        SCOPED_TRACE (id);
        const auto& parameter = *processor.apvts.getParameter (id);
        const auto range = parameter.getNormalisableRange();

        std::vector<float> values { range.start, range.end, 0.9999f, 1.0f, -1.0f, 1.0e-40f,
                                    std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() };

        for (int i = 0; i < 20000; ++i)
            values.push_back (range.start - 0.1f * (range.end - range.start) + 1.2f * (range.end - range.start) * unit (random));

        for (auto value : values)
        {
            const auto setting = settingForValue (parameter, value);
            ASSERT_EQ (heldValueAt (parameter, setting.normalised), setting.value) << value;
            ASSERT_EQ (settingForValue (parameter, setting.value).value, setting.value) << value;
            ASSERT_GE (setting.value, range.start) << value;
            ASSERT_LE (setting.value, range.end) << value;
        }

        EXPECT_EQ (settingForValue (parameter, std::numeric_limits<float>::max()).value, range.end);
        EXPECT_EQ (settingForValue (parameter, std::numeric_limits<float>::lowest()).value, range.start);
    }
}
