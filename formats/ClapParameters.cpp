/*
 * Maps the processor's parameters to CLAP ids and values. The constructor lists the parameters in
 * processor order and gives each an id hashed from its identifier. It also keeps a table of (id,
 * index) pairs, sorted so lookups by id can binary search. Stepped parameters use whole steps from
 * 0 to steps-1 on the host side; all others pass their normalised 0 to 1 value. The conversions
 * serve parameter info, value-to-text and text-to-value.
 */
#include "ClapParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Uses the paramID where the parameter has one, and otherwise its index as decimal text, such as
// "3".
juce::String identifierOf (juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;

    return juce::String (parameter.getParameterIndex());
}

// Discrete parameters with a handful of positions are offered as steps.
int stepsOf (juce::AudioProcessorParameter& parameter)
{
    // A discrete choice of 4 positions gives 4 steps, which the host sees as 0 to 3. A continuous
    // parameter gives 0.
    const auto steps = parameter.getNumSteps();

    if (parameter.isDiscrete() && steps >= 2 && steps <= 1024)
        return steps;

    return 0;
}

constexpr size_t longestTypedText = 1024;
} // namespace

ClapParameters::ClapParameters (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        // This is the new entry's position, taken before the push.
        const auto index = (int) entries.size();
        entries.push_back ({ parameter, idForIdentifier (identifierOf (*parameter)), stepsOf (*parameter) });
        indexById.emplace_back (entries.back().id, index);
    }

    // The table sorts by id, then by index. If two identifiers hash to the same id, lookups find
    // the lower index.
    std::sort (indexById.begin(), indexById.end());
}

clap_id ClapParameters::idForIdentifier (const juce::String& identifier) noexcept
{
    // As JUCE's VST3 client numbers its parameters: the identifier's hash,
    // without the top bit, which some hosts take for a sign.
    return (clap_id) identifier.hashCode() & 0x7fffffffu;
}

int ClapParameters::indexOf (clap_id id) const noexcept
{
    // Indexes are never negative, so the pair (id, 0) sorts before every pair with that id.
    const auto found = std::lower_bound (indexById.begin(), indexById.end(), std::make_pair (id, 0));

    if (found == indexById.end() || found->first != id)
        return -1;

    return found->second;
}

const ClapParameters::Entry* ClapParameters::find (clap_id id) const noexcept
{
    const auto index = indexOf (id);
    return index < 0 ? nullptr : &entries[(size_t) index];
}

bool ClapParameters::getInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= count())
        return false;

    const auto& entry = entries[index];
    auto& parameter = *entry.parameter;

    // Zeroing the info leaves the module string and any unset fields empty.
    std::memset (&info, 0, sizeof (info));
    info.id = entry.id;
    info.cookie = nullptr;
    info.flags = 0;

    if (parameter.isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;

    if (entry.steps > 0)
        info.flags |= CLAP_PARAM_IS_STEPPED;

    parameter.getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.module[0] = 0;

    info.min_value = 0.0;
    // With 4 steps, the maximum is 3.
    info.max_value = entry.steps > 0 ? (double) (entry.steps - 1) : 1.0;
    info.default_value = toHostValue ((int) index, parameter.getDefaultValue());
    return true;
}

double ClapParameters::toHostValue (int index, float normalised) const noexcept
{
    const auto steps = entries[(size_t) index].steps;

    // With 4 steps, a normalised 0.5 gives 1.5, which rounds to step 2.
    if (steps > 0)
        return std::round ((double) juce::jlimit (0.0f, 1.0f, normalised) * (double) (steps - 1));

    return (double) normalised;
}

bool ClapParameters::toNormalised (int index, double hostValue, float& normalised) const noexcept
{
    // NaN and infinite values are rejected rather than clamped.
    if (! std::isfinite (hostValue))
        return false;

    const auto steps = entries[(size_t) index].steps;

    if (steps > 0)
    {
        // With 4 steps, a host value of 1.6 rounds to 2 and gives 2/3. A value of 7 clamps to 3
        // and gives 1.0.
        const auto step = juce::jlimit (0.0, (double) (steps - 1), std::round (hostValue));
        normalised = (float) (step / (double) (steps - 1));
        return true;
    }

    normalised = (float) juce::jlimit (0.0, 1.0, hostValue);
    return true;
}

bool ClapParameters::valueToText (clap_id id, double hostValue, char* display, uint32_t size) const
{
    // A size of zero leaves no room even for the terminator.
    if (display == nullptr || size == 0)
        return false;

    const auto index = indexOf (id);
    float normalised = 0.0f;

    if (index < 0 || ! toNormalised (index, hostValue, normalised))
        return false;

    // JUCE's VST3 client asks for texts of at most 128 characters too.
    const auto text = entries[(size_t) index].parameter->getText (normalised, 128);
    // The copy stops at the buffer size and includes a terminator.
    text.copyToUTF8 (display, size);
    return true;
}

bool ClapParameters::textToValue (clap_id id, const char* display, double& hostValue) const
{
    const auto* entry = find (id);

    if (entry == nullptr || display == nullptr)
        return false;

    // Reading at most one byte past the limit is enough to tell that a text is too long, without
    // scanning any further.
    const auto length = strnlen (display, longestTypedText + 1);

    if (length > longestTypedText || ! juce::CharPointer_UTF8::isValidString (display, (int) length))
        return false;

    const auto normalised = entry->parameter->getValueForText (juce::String::fromUTF8 (display, (int) length));
    // The parsed value goes through the host scale, so a stepped parameter comes back as a whole
    // step.
    hostValue = toHostValue (indexOf (id), normalised);
    return true;
}
