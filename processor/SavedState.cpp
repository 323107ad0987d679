/*
 * Turns a host's state block into an XML element, refusing any block whose header, length,
 * encoding or structure fails a check. It then installs a parsed tree into the state object one
 * parameter at a time. readStateXml runs first and installLoadedState last, with loadStateBlock
 * checking the root tag between them. The identifiers below name the parameter children and the
 * attributes that installLoadedState reads and writes.
 */
#include "SavedState.h"

#include "NumberText.h"
#include "ParameterSetting.h"
#include "StateTextCheck.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr juce::uint32 stateMagicNumber = 0x21324356;
constexpr int stateHeaderSize = 8;

// A function-local static is built on its first call rather than during static initialisation.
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
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // A block must hold the 8-byte header and at least one byte of text.
    if (data == nullptr || sizeInBytes <= stateHeaderSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagicNumber)
        return {};

    // Read as signed, so a field of 0x80000000 or more becomes negative and is refused below.
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (length <= 0)
        return {};

    const auto* text = bytes + stateHeaderSize;
    // The length field never lets the read run past the block. For example, a 100-byte block
    // claiming 200 gives min (200, 92) = 92 bytes.
    auto numBytes = std::min (static_cast<size_t> (length), static_cast<size_t> (sizeInBytes - stateHeaderSize));

    // The text ends at the first zero byte. A zero at offset 50 of those 92 bytes leaves 50, and a
    // zero at offset 0 leaves nothing, which is refused next.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = static_cast<size_t> (zero - text);

    if (numBytes == 0 || numBytes > StateTextLimits::maxTextBytes || ! isValidUtf8 (text, numBytes))
        return {};

    const auto xmlText = juce::String::fromUTF8 (text, static_cast<int> (numBytes));

    const auto checkedText = checkStateXml (xmlText);

    if (! checkedText.has_value())
        return {};

    return juce::parseXML (*checkedText);
}

void installLoadedState (juce::ValueTree tree, juce::AudioProcessorValueTreeState& state)
{
    juce::Array<juce::RangedAudioParameter*> parameters;

    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.add (ranged);

    // Sorted so that children appended for parameters the tree does not name come in one fixed
    // order, whatever order the processor lists them in.
    std::sort (parameters.begin(), parameters.end(), [] (auto* a, auto* b)
    {
        return a->paramID.compare (b->paramID) < 0;
    });

    for (auto* parameter : parameters)
    {
        auto& heldValue = *state.getRawParameterValue (parameter->paramID);

        // The framework reads every child whose "id" names the parameter; the last one decides.
        juce::Array<juce::ValueTree> named;

        for (auto child : tree)
            if (child[idKey()].toString() == parameter->paramID)
                named.add (child);

        if (named.isEmpty())
        {
            juce::ValueTree child (parameterType());
            child.setProperty (idKey(), parameter->paramID, nullptr);
            child.setProperty (valueKey(), heldValue.load(), nullptr);
            tree.appendChild (child, nullptr);
            continue;
        }

        const auto& last = named.getReference (named.size() - 1);
        // A last child without "value" falls back to the parameter's default, converted from 0..1
        // into the parameter's units.
        const auto loadedValue = last.hasProperty (valueKey())
                                   ? toFiniteFloat (readNumber (last[valueKey()].toString()))
                                   : parameter->convertFrom0to1 (parameter->getDefaultValue());

        const auto setting = settingForValue (*parameter, loadedValue);

        // Every child that names the parameter carries the value it will hold,
        // as a number, so that the framework reads no text of the block.
        for (auto& child : named)
            child.setProperty (valueKey(), setting.value, nullptr);

        // Set here, the framework finds the value already in place when it
        // installs the tree and leaves the parameter alone.
        if (heldValue.load() != setting.value)
            parameter->setValueNotifyingHost (setting.normalised);
    }

    // By now every ranged parameter has a child whose value equals what the state object holds or
    // is about to hold.
    state.replaceState (tree);
}
