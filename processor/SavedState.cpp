#include "SavedState.h"

#include "NumberText.h"
#include "StateTextCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr juce::uint32 stateMagicNumber = 0x21324356;
constexpr int stateHeaderSize = 8;

const juce::Identifier& parameterType()
{
    static const juce::Identifier type ("PARAM");
    return type;
}

const juce::Identifier& idKey()
{
    static const juce::Identifier key ("id");
    return key;
}

const juce::Identifier& valueKey()
{
    static const juce::Identifier key ("value");
    return key;
}

bool isReadableAsFloat (const juce::var& value)
{
    const auto number = static_cast<double> (value);
    return std::isfinite (number) && std::abs (number) <= static_cast<double> (std::numeric_limits<float>::max());
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateHeaderSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagicNumber)
        return {};

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (length <= 0)
        return {};

    const auto* text = bytes + stateHeaderSize;
    auto numBytes = std::min (static_cast<size_t> (length), static_cast<size_t> (sizeInBytes - stateHeaderSize));

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = static_cast<size_t> (zero - text);

    if (numBytes == 0 || numBytes > StateTextLimits::maxTextBytes || ! isValidUtf8 (text, numBytes))
        return {};

    const auto xmlText = juce::String::fromUTF8 (text, static_cast<int> (numBytes));

    if (! isSafeStateXml (xmlText))
        return {};

    return juce::parseXML (xmlText);
}

void completeLoadedState (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state)
{
    juce::Array<juce::RangedAudioParameter*> parameters;

    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.add (ranged);

    std::sort (parameters.begin(), parameters.end(), [] (auto* a, auto* b)
    {
        return a->paramID.compare (b->paramID) < 0;
    });

    for (auto* parameter : parameters)
    {
        const auto defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        auto named = false;

        // The framework reads every child whose "id" names the parameter.
        for (auto child : tree)
        {
            if (child[idKey()].toString() != parameter->paramID)
                continue;

            named = true;

            if (! child.hasProperty (valueKey()))
                child.setProperty (valueKey(), defaultValue, nullptr);
            else if (! isReadableAsFloat (child[valueKey()]))
                child.setProperty (valueKey(), toFiniteFloat (readNumber (child[valueKey()].toString())), nullptr);
        }

        if (! named)
        {
            const auto currentValue = state.getRawParameterValue (parameter->paramID)->load();

            juce::ValueTree child (parameterType());
            child.setProperty (idKey(), parameter->paramID, nullptr);
            child.setProperty (valueKey(), currentValue, nullptr);
            tree.appendChild (child, nullptr);
        }
    }
}
