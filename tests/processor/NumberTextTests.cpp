#include <gtest/gtest.h>

#include "NumberText.h"

#include <cmath>
#include <limits>

namespace
{
void expectSameDouble (double actual, double expected)
{
    EXPECT_EQ (actual, expected);
    EXPECT_EQ (std::signbit (actual), std::signbit (expected));
}
} // namespace

// For every text that starts with a number, the reading agrees with the
// framework's, digit for digit.
TEST (NumberText, NumbersReadAsTheFrameworkReadsThem)
{
    const char* texts[] = {
        "0", "1", "-1", "+2.5", "  3.25abc", ".5", "5.", "-.5e1", "1e3", "1E-3", "2.5e+2x", "1e", "1e+", "1e-",
        "12 dB", "-6.02 dB", "440.00 Hz", "0x1A", "007", "-0", "-0.0", "0.", "-.", "+", "-", ".", "e5", "0e5",
        "-0e5", "123456789012345678901234", "1234567890123456789.987654321", "0.000000000000000000001234",
        "99999999999999999999e-5", "1e308", "1.7976931348623157e308", "4.9e-324", "2.2250738585072014e-308",
        "1e-400", "-1e-400", "3.999999999999999999999", "1e0000000000000000000003", "12.5.6", "--1", "+-1",
        "\t\n 42", "1 000", "1,5", "٣",
    };

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);
        const auto expected = juce::String::fromUTF8 (text).getDoubleValue();
        ASSERT_TRUE (std::isfinite (expected));
        expectSameDouble (readNumber (juce::String::fromUTF8 (text)), expected);
    }
}

TEST (NumberText, Values)
{
    struct Case { const char* text; double expected; };

    const Case cases[] = {
        { "12", 12.0 }, { "-6.02 dB", -6.02 }, { "  +.25%", 0.25 }, { "1e3Hz", 1000.0 }, { "2.5 kHz", 2.5 },
        { "1e", 1.0 }, { "abc", 0.0 }, { "", 0.0 }, { "- 1", 0.0 },
        // No numbers by this definition, though the framework reads them as such.
        { "nan", 0.0 }, { "NaN", 0.0 }, { "-nan", 0.0 }, { "nan(0x1)", 0.0 }, { "inf", 0.0 }, { "-inf", 0.0 },
        { "+INF", 0.0 }, { "infinity", 0.0 }, { "  Inf dB", 0.0 },
        // Too large for a double: the largest finite one of that sign.
        { "1e999", std::numeric_limits<double>::max() },
        { "-1e999", std::numeric_limits<double>::lowest() },
        { "1e309", std::numeric_limits<double>::max() },
        { "1e99999999999999999999", std::numeric_limits<double>::max() },
        { "1e-99999999999999999999", 0.0 },
        // Zero, however large its exponent.
        { "0e3900000000", 0.0 }, { "-0.0e99999999999", -0.0 }, { ".000e+400", 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        expectSameDouble (readNumber (c.text), c.expected);
    }

    // A very long run of digits: the first eighteen count, the rest scale.
    const auto manyDigits = juce::String::repeatedString ("9", 400);
    EXPECT_EQ (readNumber (manyDigits), std::numeric_limits<double>::max());
    EXPECT_EQ (readNumber ("0." + manyDigits), juce::String ("0." + manyDigits).getDoubleValue());
}

TEST (NumberText, NarrowingStaysFinite)
{
    EXPECT_EQ (toFiniteFloat (0.5), 0.5f);
    EXPECT_EQ (toFiniteFloat (1.0e300), std::numeric_limits<float>::max());
    EXPECT_EQ (toFiniteFloat (-1.0e300), std::numeric_limits<float>::lowest());
    EXPECT_EQ (toFiniteFloat (std::numeric_limits<double>::infinity()), std::numeric_limits<float>::max());
    EXPECT_EQ (toFiniteFloat (std::numeric_limits<double>::quiet_NaN()), 0.0f);
}
