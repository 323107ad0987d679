/*
 * Declares fifteen parameters, fourteen floats and one choice, together with the text conversions
 * that show and read their values. Gain controls display linear gain as decibels, cutoffs display
 * hertz and the remaining controls display percent. Every text-to-value function goes through
 * readNumber and toFiniteFloat, so text without a number is taken as 0 in its unit and no
 * conversion returns infinity or NaN.
 */
#include "ParameterLayout.h"

#include "NumberText.h"

#include <cmath>

namespace
{
// 0 .. +12 dB as a linear gain, with 0 dB at the middle of the control.
juce::NormalisableRange<float> gainRange()
{
    // The top is 10^(12 * 0.05), about 3.98, the linear gain of +12 dB; an interval of zero keeps
    // the value continuous.
    juce::NormalisableRange<float> range (0.0f, std::pow (10.0f, 12.0f * 0.05f), 0.0f);
    range.setSkewForCentre (1.0f);
    return range;
}

// 10 Hz .. 22050 Hz with 440 Hz at the middle of the control.
juce::NormalisableRange<float> frequencyRange()
{
    juce::NormalisableRange<float> range (10.0f, 22050.0f, 0.0f);
    range.setSkewForCentre (440.0f);
    return range;
}

juce::NormalisableRange<float> unitRange()
{
    return juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f);
}

juce::AudioParameterFloatAttributes gainAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float v, int n) { return gainStringFromValue (v, n); })
        .withValueFromStringFunction ([] (const juce::String& t) { return gainValueFromString (t); });
}

juce::AudioParameterFloatAttributes frequencyAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float v, int n) { return frequencyStringFromValue (v, n); })
        .withValueFromStringFunction ([] (const juce::String& t) { return frequencyValueFromString (t); });
}

juce::AudioParameterFloatAttributes percentAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float v, int n) { return percentStringFromValue (v, n); })
        .withValueFromStringFunction ([] (const juce::String& t) { return percentValueFromString (t); });
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id,
                                                      juce::NormalisableRange<float> range,
                                                      float defaultValue,
                                                      juce::AudioParameterFloatAttributes attributes)
{
    // Each parameter's display name equals its ID, and every ID carries version hint 2.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 2 }, id, range,
                                                        defaultValue, attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat ("master", gainRange(), 1.0f, gainAttributes()));
    // Default index 1 selects "NEUTRAL".
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "switches", 2 }, "switch",
                                                              juce::StringArray { "LP", "NEUTRAL", "HP" }, 1));
    // low, band and high run from 0 to 1 but display as decibels, so they read from -inf up to 0
    // dB.
    layout.add (makeFloat ("low", unitRange(), 1.0f, gainAttributes()));
    layout.add (makeFloat ("band", unitRange(), 1.0f, gainAttributes()));
    layout.add (makeFloat ("high", unitRange(), 1.0f, gainAttributes()));
    layout.add (makeFloat ("cutoffl", frequencyRange(), 440.0f, frequencyAttributes()));
    layout.add (makeFloat ("res", unitRange(), 0.0f, percentAttributes()));
    layout.add (makeFloat ("cutoffr", frequencyRange(), 440.0f, frequencyAttributes()));
    layout.add (makeFloat ("spread", unitRange(), 0.0f, percentAttributes()));
    layout.add (makeFloat ("allpass", unitRange(), 0.0f, percentAttributes()));
    layout.add (makeFloat ("image", unitRange(), 0.0f, percentAttributes()));
    layout.add (makeFloat ("inject", unitRange(), 0.0f, percentAttributes()));
    layout.add (makeFloat ("lx", unitRange(), 0.0f, percentAttributes()));
    layout.add (makeFloat ("bx", unitRange(), 0.0f, percentAttributes()));
    layout.add (makeFloat ("hx", unitRange(), 0.0f, percentAttributes()));

    return layout;
}

juce::String gainStringFromValue (float value, int)
{
    // Written as a negated comparison so that NaN and anything below 1e-6 (-120 dB) both show
    // "-inf" instead of reaching log10 of zero or a negative number. A value of 2 gives 20 log10
    // 2, about 6.02, shown as "6.02 dB".
    if (! (static_cast<double> (value) >= 0.000001))
        return "-inf";

    const float decibels = 20.0f * std::log10 (value);
    return juce::String (static_cast<double> (decibels), 2) + " dB";
}

float gainValueFromString (const juce::String& text)
{
    // Everything from "dB" on is cut off, so "6 dB" and "6" read alike; empty or non-numeric text
    // reads as 0 dB, a gain of 1.
    const auto number = text.upToFirstOccurrenceOf ("dB", false, false).trim();

    if (number.equalsIgnoreCase ("-inf"))
        return 0.0f;

    // 10^(x / 20) as 2^(x * 0.05 * log2 10)
    return toFiniteFloat (std::exp2 (readNumber (number) * 0.16609640474436813));
}

juce::String frequencyStringFromValue (float value, int)
{
    // Values up to 1000 keep two decimals, larger ones keep one.
    if (value <= 1000.0f)
        return juce::String (static_cast<double> (value), 2) + " Hz";

    return juce::String (static_cast<double> (value), 1) + "  Hz";
}

float frequencyValueFromString (const juce::String& text)
{
    // Any "kHz" switches to kilohertz; readNumber stops at the "k", so "2.5 kHz" reads as 2500.
    if (text.contains ("kHz"))
        return toFiniteFloat (readNumber (text.trim()) * 1000.0);

    // Text without a unit is taken as hertz.
    return toFiniteFloat (readNumber (text.upToFirstOccurrenceOf ("Hz", false, false).trim()));
}

juce::String percentStringFromValue (float value, int)
{
    // A value of 0.25 shows as "25.00 %".
    return juce::String (static_cast<double> (value * 100.0f), 2) + " %";
}

float percentValueFromString (const juce::String& text)
{
    // The inverse of the display: "25 %" reads as 0.25.
    return toFiniteFloat (readNumber (text.upToFirstOccurrenceOf ("%", false, false).trim()) * 0.01);
}
