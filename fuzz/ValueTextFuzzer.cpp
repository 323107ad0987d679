// Typed value texts, as a user types them into the editor or a host passes
// them on: every parameter's text-to-value function, the text functions on
// their own, and the number reader beneath them.
//
// Every result is finite, and every normalised position lies in 0..1. The
// bytes also go to our CLAP client's text_to_value as a host's text, valid
// UTF-8 or not; what it accepts gives a finite host value inside the range
// it announces.

#include "ClapParameters.h"
#include "FuzzCheck.h"
#include "NumberText.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "StateTextCheck.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
struct Parameters
{
    PluginProcessor processor;
    ClapParameters clap { processor };
};

void checkTextFunctions (const juce::String& text)
{
    FUZZ_CHECK (std::isfinite (readNumber (text)));
    FUZZ_CHECK (std::isfinite (toFiniteFloat (readNumber (text))));
    FUZZ_CHECK (std::isfinite (gainValueFromString (text)));
    FUZZ_CHECK (std::isfinite (frequencyValueFromString (text)));
    FUZZ_CHECK (std::isfinite (percentValueFromString (text)));
}

void checkParameters (PluginProcessor& processor, const juce::String& text)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto normalised = parameter->getValueForText (text);
        FUZZ_CHECK (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f);

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto value = ranged->convertFrom0to1 (normalised);
            const auto& range = ranged->getNormalisableRange();
            FUZZ_CHECK (std::isfinite (value) && value >= range.start && value <= range.end);
        }
    }
}

void checkClapTexts (const ClapParameters& clap, const std::string& display)
{
    for (uint32_t i = 0; i < clap.count(); ++i)
    {
        clap_param_info_t info {};
        FUZZ_CHECK (clap.getInfo (i, info));

        double value = -1.0;

        if (clap.textToValue (info.id, display.c_str(), value))
            FUZZ_CHECK (std::isfinite (value) && value >= info.min_value && value <= info.max_value);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Parameters parameters;

    const auto* bytes = reinterpret_cast<const char*> (data);

    // A host's text ends at its first zero byte.
    checkClapTexts (parameters.clap, std::string (bytes, strnlen (bytes, size)));

    // The framework's strings hold valid UTF-8 only: that is all the editor
    // and the VST3 client ever pass.
    if (! isValidUtf8 (bytes, size))
        return 0;

    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    checkTextFunctions (text);
    checkParameters (parameters.processor, text);
    return 0;
}
