/*
 * Checks the plug-in's parameters and the text functions hosts see through them. The layout test
 * walks the processor's parameters in order against the expectedParameters table, checking each
 * one's identity, flags, default, normalisable range and texts. The free formatting and parsing
 * functions are then checked on their own, against exact strings and exact float bits. Last, the
 * same texts go through the parameters, where getValueForText clamps what was read into each
 * range. Comparing bit patterns through bitsOf makes a one-ulp difference fail where a rounded
 * literal could hide it.
 */
#include <gtest/gtest.h>

#include "ParameterLayout.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Copies the float's bytes into an integer, so two values are equal only when every bit is. This
// relies on float and juce::uint32 having the same size, and memcpy avoids reading one type
// through a pointer to the other.
juce::uint32 bitsOf (float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// The inverse of bitsOf, used to build floats one ulp apart, such as 0x407EC9E1 and 0x407EC9E2.
float floatFromBits (juce::uint32 bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// Range picks which checks run on a parameter's normalisable range, and Texts picks its default
// text. The two are independent: low, band and high have a unit range but show gain texts.
enum class Range { gain, frequency, unit, choice };
enum class Texts { gain, frequency, percent, choice };

struct ExpectedParameter
{
    const char* id;
    const char* name;
    Range range;
    float defaultValue;
    Texts texts;
    // The 0..1 position the default sits at. For example, 440 Hz on the frequency range is at 0.5,
    // and a unit range's default of 1 is at 1.0.
    float normalisedDefault;
};

// The order must be the processor's layout order, because the test matches entry i with parameter
// i. "switches" is the only entry whose name differs from its id.
const ExpectedParameter expectedParameters[] = {
    { "master",   "master",   Range::gain,      1.0f,   Texts::gain,      0.5f },
    { "switches", "switch",   Range::choice,    1.0f,   Texts::choice,    0.5f },
    { "low",      "low",      Range::unit,      1.0f,   Texts::gain,      1.0f },
    { "band",     "band",     Range::unit,      1.0f,   Texts::gain,      1.0f },
    { "high",     "high",     Range::unit,      1.0f,   Texts::gain,      1.0f },
    { "cutoffl",  "cutoffl",  Range::frequency, 440.0f, Texts::frequency, 0.5f },
    { "res",      "res",      Range::unit,      0.0f,   Texts::percent,   0.0f },
    { "cutoffr",  "cutoffr",  Range::frequency, 440.0f, Texts::frequency, 0.5f },
    { "spread",   "spread",   Range::unit,      0.0f,   Texts::percent,   0.0f },
    { "allpass",  "allpass",  Range::unit,      0.0f,   Texts::percent,   0.0f },
    { "image",    "image",    Range::unit,      0.0f,   Texts::percent,   0.0f },
    { "inject",   "inject",   Range::unit,      0.0f,   Texts::percent,   0.0f },
    { "lx",       "lx",       Range::unit,      0.0f,   Texts::percent,   0.0f },
    { "bx",       "bx",       Range::unit,      0.0f,   Texts::percent,   0.0f },
    { "hx",       "hx",       Range::unit,      0.0f,   Texts::percent,   0.0f },
};

// The texts the formatters give for each default. A choice shows its middle choice name. The final
// empty string is reached only for a value outside the enum.
const char* defaultTextFor (Texts texts)
{
    switch (texts)
    {
        case Texts::gain:      return "0.00 dB";
        case Texts::frequency: return "440.00 Hz";
        case Texts::percent:   return "0.00 %";
        case Texts::choice:    return "NEUTRAL";
    }
    return "";
}

// Throws instead of returning null, so a mistyped id fails the test that uses it rather than
// crashing it.
juce::RangedAudioParameter& parameter (PluginProcessor& processor, const char* id)
{
    auto* p = processor.apvts.getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *p;
}
} // namespace

TEST (ParameterLayout, FifteenParametersInLayoutOrder)
{
    PluginProcessor processor;
    const auto& parameters = processor.getParameters();
    // Asserted rather than expected, so the loop below never indexes past the end of the table.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->paramID, expected.id);
        EXPECT_EQ (ranged->getVersionHint(), 2);
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_FALSE (ranged->isOrientationInverted());
        EXPECT_EQ (ranged->getParameterIndex(), i);

        // Master's normalised default comes through the skewed gain range and may differ from 0.5
        // by half a float epsilon. Every other default must match its position exactly.
        if (expected.id == std::string ("master"))
            EXPECT_NEAR (ranged->getDefaultValue(), 0.5f, std::numeric_limits<float>::epsilon() * 0.5f);
        else
            EXPECT_EQ (ranged->getDefaultValue(), expected.normalisedDefault);

        const auto& range = ranged->getNormalisableRange();
        // A choice moves in whole index steps (interval 1), while the others are continuous
        // (interval 0).
        EXPECT_EQ (range.interval, expected.range == Range::choice ? 1.0f : 0.0f);
        EXPECT_FALSE (range.symmetricSkew);

        // The choice parameter defaults to index 1, "NEUTRAL", and its indices 0 and 2 map to the
        // ends 0 and 1. The continue skips the float checks below, whose cast would fail for a
        // choice.
        if (expected.range == Range::choice)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (choice, nullptr);
            EXPECT_EQ (choice->choices, juce::StringArray ({ "LP", "NEUTRAL", "HP" }));
            EXPECT_EQ (choice->getIndex(), 1);
            EXPECT_EQ (choice->getCurrentValueAsText(), defaultTextFor (expected.texts));
            EXPECT_EQ (choice->convertTo0to1 (0.0f), 0.0f);
            EXPECT_EQ (choice->convertTo0to1 (2.0f), 1.0f);
            continue;
        }

        auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (ranged);
        ASSERT_NE (floatParameter, nullptr);
        EXPECT_EQ (floatParameter->get(), expected.defaultValue);

        // Texts reach hosts through the normalised position; master's default
        // comes back one unit in the last place below 1 and shows as -0.00 dB.
        EXPECT_EQ (floatParameter->getCurrentValueAsText(),
                   expected.range == Range::gain ? "-0.00 dB" : defaultTextFor (expected.texts));
        // Typing the default text must reach the default as the parameter holds it after one trip
        // through the normalised position. That can be one ulp away from defaultValue itself.
        EXPECT_EQ (ranged->convertFrom0to1 (ranged->getValueForText (defaultTextFor (expected.texts))),
                   ranged->convertFrom0to1 (ranged->convertTo0to1 (expected.defaultValue)));

        switch (expected.range)
        {
            case Range::gain:
                EXPECT_EQ (range.start, 0.0f);
                // The gain range's end is checked on its own in the next test.
                EXPECT_EQ (bitsOf (range.end), 0x407EC9E2u);
                EXPECT_EQ (bitsOf (range.skew), 0x3F007081u);
                break;
            case Range::frequency:
                EXPECT_EQ (range.start, 10.0f);
                EXPECT_EQ (range.end, 22050.0f);
                EXPECT_EQ (bitsOf (range.skew), 0x3E344B02u);
                break;
            case Range::unit:
                EXPECT_EQ (range.start, 0.0f);
                EXPECT_EQ (range.end, 1.0f);
                EXPECT_EQ (range.skew, 1.0f);
                break;
            case Range::choice:
                break;
        }
    }
}

TEST (ParameterLayout, GainRangeEndIsTwelveDecibelsInSinglePrecision)
{
    // One unit in the last place above the float nearest to 10^0.6.
    EXPECT_EQ (bitsOf ((float) std::pow (10.0, 0.6)), 0x407EC9E1u);
    // The range end is one ulp above the float nearest 10^0.6, yet it still shows as 12.00 dB.
    EXPECT_EQ (gainStringFromValue (floatFromBits (0x407EC9E2u), 0), "12.00 dB");
}

//==============================================================================
struct FormatCase
{
    // Matches the formatters' signature: a value in the parameter's own units, then a maximum text
    // length.
    juce::String (*function) (float, int);
    float value;
    const char* expected;
};

TEST (ParameterTexts, Formatting)
{
    // The boundary of the -inf text. This float and everything below it (zero, negatives and NaN)
    // show "-inf", and the next float up shows -120.00 dB.
    const auto nearestToOneMillionth = 9.99999997e-7f;

    // 999.999 Hz rounds up to "1000.00 Hz", while 1000.04 Hz and above take one decimal and two
    // spaces, so both texts are ten characters long. Percent texts show the 0..1 value times 100,
    // so 0.001 shows as "0.10 %".
    const FormatCase cases[] = {
        { gainStringFromValue, 1.0f, "0.00 dB" },
        { gainStringFromValue, 0.0f, "-inf" },
        { gainStringFromValue, -0.5f, "-inf" },
        { gainStringFromValue, std::numeric_limits<float>::quiet_NaN(), "-inf" },
        { gainStringFromValue, nearestToOneMillionth, "-inf" },
        { gainStringFromValue, std::nextafter (nearestToOneMillionth, 1.0f), "-120.00 dB" },
        { gainStringFromValue, 0.5f, "-6.02 dB" },
        { gainStringFromValue, 0.9999f, "-0.00 dB" },
        { gainStringFromValue, floatFromBits (0x407EC9E2u), "12.00 dB" },
        { frequencyStringFromValue, 10.0f, "10.00 Hz" },
        { frequencyStringFromValue, 440.0f, "440.00 Hz" },
        { frequencyStringFromValue, 999.999f, "1000.00 Hz" },
        { frequencyStringFromValue, 1000.0f, "1000.00 Hz" },
        { frequencyStringFromValue, 1000.04f, "1000.0  Hz" },
        { frequencyStringFromValue, 22050.0f, "22050.0  Hz" },
        { percentStringFromValue, 0.0f, "0.00 %" },
        { percentStringFromValue, 0.5f, "50.00 %" },
        { percentStringFromValue, 1.0f, "100.00 %" },
        { percentStringFromValue, 0.001f, "0.10 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (c.function (c.value, 1024), c.expected);
        // The maximum length is ignored: the whole text comes back.
        EXPECT_EQ (c.function (c.value, 4), c.expected);
    }
}

struct ParseCase
{
    float (*function) (const juce::String&);
    const char* text;
    float expected;
};

TEST (ParameterTexts, Parsing)
{
    // Gain texts in dB become linear gain, so "6 dB" gives 10^(6/20) ≈ 1.9952623. "-inf" in any
    // case, with or without "dB", gives 0, and text with no number reads as 0 dB, giving 1. The
    // frequency functions multiply by 1000 only for "kHz" as written, so "1.5 khz" stays 1.5.
    // Percent texts divide by 100 with no clamping, so "150" gives 1.5.
    const ParseCase cases[] = {
        { gainValueFromString, "-inf", 0.0f },
        { gainValueFromString, "-INF", 0.0f },
        { gainValueFromString, "-inf dB", 0.0f },
        { gainValueFromString, "  -Inf  dB", 0.0f },
        { gainValueFromString, "-6.02 dB", 0.5000345f },
        { gainValueFromString, "0 dB", 1.0f },
        { gainValueFromString, "", 1.0f },
        { gainValueFromString, "loud", 1.0f },
        { gainValueFromString, "6 dB", 1.9952623f },
        { gainValueFromString, "12", floatFromBits (0x407EC9E1u) },
        { gainValueFromString, "-120", 9.99999997e-7f },
        { gainValueFromString, "12 DB", floatFromBits (0x407EC9E1u) },
        { frequencyValueFromString, "2.5 kHz", 2500.0f },
        { frequencyValueFromString, "2.5kHz", 2500.0f },
        { frequencyValueFromString, "880 Hz", 880.0f },
        { frequencyValueFromString, "880Hz", 880.0f },
        { frequencyValueFromString, "880", 880.0f },
        { frequencyValueFromString, " 880 ", 880.0f },
        { frequencyValueFromString, "1.5 khz", 1.5f },
        { frequencyValueFromString, "30 kHz", 30000.0f },
        { frequencyValueFromString, "cutoff", 0.0f },
        { percentValueFromString, "25 %", 0.25f },
        { percentValueFromString, "25%", 0.25f },
        { percentValueFromString, "25", 0.25f },
        { percentValueFromString, "150", 1.5f },
        { percentValueFromString, "half", 0.0f },
        { percentValueFromString, "1e2 %", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Comparing bits tells -0 from 0 and catches one-ulp differences; the message prints both
        // values in readable form.
        EXPECT_EQ (bitsOf (c.function (c.text)), bitsOf (c.expected))
            << c.function (c.text) << " instead of " << c.expected;
    }
}

TEST (ParameterTexts, ParsedValuesThatShowAsTheyShould)
{
    // Typed "12" lands one ulp below the range end and still shows 12 dB. Typed "-120" lands
    // exactly on the -inf boundary above, so it shows as "-inf".
    EXPECT_EQ (gainStringFromValue (gainValueFromString ("12"), 0), "12.00 dB");
    EXPECT_EQ (gainStringFromValue (gainValueFromString ("-120"), 0), "-inf");
}

// Texts that are no numbers by the definition above, or numbers too large for
// any range: no text function may give back anything that is not finite.
TEST (ParameterTexts, TextsThatAreNoNumbersGiveFiniteValues)
{
    const char* texts[] = { "nan", "NaN", "-nan", "nan dB", "inf", "-inf", "+inf", "INF", "infinity",
                            "-infinity", "inf Hz", "inf kHz", "nan %", "1e999", "-1e999", "1e999 dB",
                            "-1e999 dB", "1e999 kHz", "-1e999 Hz", "1e999 %", "1e40", "-1e40 kHz" };

    for (auto* text : texts)
    {
        SCOPED_TRACE (text);

        for (auto* function : { gainValueFromString, frequencyValueFromString, percentValueFromString })
            EXPECT_TRUE (std::isfinite (function (text)));
    }

    // For texts that are not numbers, gain falls back to 1 (0 dB) while frequency and percent fall
    // back to 0. A huge positive gain in dB saturates at float max, and a huge negative one gives
    // 0.
    EXPECT_EQ (gainValueFromString ("nan"), 1.0f);
    EXPECT_EQ (gainValueFromString ("inf dB"), 1.0f);
    EXPECT_EQ (gainValueFromString ("-infinity"), 1.0f);
    EXPECT_EQ (frequencyValueFromString ("inf kHz"), 0.0f);
    EXPECT_EQ (frequencyValueFromString ("nan Hz"), 0.0f);
    EXPECT_EQ (percentValueFromString ("-nan %"), 0.0f);
    EXPECT_EQ (gainValueFromString ("1e999"), std::numeric_limits<float>::max());
    EXPECT_EQ (gainValueFromString ("-1e999"), 0.0f);
}

//==============================================================================
struct ClampCase
{
    const char* id;
    const char* text;
    float expected;
};

// Typed texts go through the parameter, which clamps them to its range.
TEST (ParameterTexts, TypedTextsLandInTheRange)
{
    // Through a parameter, out-of-range readings are clamped. "40 dB" stops at master's range end.
    // 6 dB on a unit range stops at 1. "1.5 khz" reads as 1.5 Hz and rises to the 10 Hz start.
    const ClampCase cases[] = {
        { "master", "6 dB", 1.9952623f },
        { "master", "loud", 1.0f },
        { "master", "-inf", 0.0f },
        { "master", "40 dB", floatFromBits (0x407EC9E2u) },
        { "low", "6 dB", 1.0f },
        { "band", "6 dB", 1.0f },
        { "high", "-6.02 dB", 0.5000345f },
        { "cutoffl", "1.5 khz", 10.0f },
        { "cutoffl", "30 kHz", 22050.0f },
        { "cutoffr", "cutoff", 10.0f },
        { "cutoffr", "2.5 kHz", 2500.0f },
        { "res", "150", 1.0f },
        { "spread", "none", 0.0f },
        { "hx", "-20 %", 0.0f },
        { "switches", "HP", 2.0f },
        { "switches", "LP", 0.0f },
        { "master", "nan", 1.0f },
        { "master", "inf", 1.0f },
        { "cutoffl", "nan", 10.0f },
        { "cutoffl", "1e999 Hz", 22050.0f },
        { "res", "inf %", 0.0f },
        { "res", "1e999 %", 1.0f },
    };

    PluginProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + ": " + c.text);
        auto& p = parameter (processor, c.id);
        const auto normalised = p.getValueForText (c.text);
        ASSERT_TRUE (std::isfinite (normalised));
        EXPECT_GE (normalised, 0.0f);
        EXPECT_LE (normalised, 1.0f);
        // The tolerance is relative to the expected value, so an expected 0 must be met exactly.
        EXPECT_NEAR (p.convertFrom0to1 (normalised), c.expected, std::abs (c.expected) * 1.0e-6f);
    }
}

TEST (ParameterTexts, HostsSeeTheSameTexts)
{
    PluginProcessor processor;
    auto& master = parameter (processor, "master");
    auto& cutoff = parameter (processor, "cutoffl");
    auto& res = parameter (processor, "res");

    // getText takes a normalised position, so 0 and 1 are the range ends. The length limit of 2 on
    // res is ignored, as in the formatting test.
    EXPECT_EQ (master.getText (0.0f, 128), "-inf");
    EXPECT_EQ (master.getText (1.0f, 128), "12.00 dB");
    EXPECT_EQ (cutoff.getText (0.0f, 128), "10.00 Hz");
    EXPECT_EQ (cutoff.getText (1.0f, 128), "22050.0  Hz");
    EXPECT_EQ (res.getText (0.5f, 2), "50.00 %");
}
