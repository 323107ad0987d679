#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/ext/params.h>

#include <vector>

// The processor's parameters as CLAP hosts see them. Each parameter's id is
// the hash of its identifier string that JUCE's VST3 client uses, so the two
// modules automate the same numbers. Continuous parameters travel as their
// normalised position 0..1, like in VST3; discrete ones as a stepped index
// 0..(steps - 1).
class ClapParameters
{
public:
    explicit ClapParameters (juce::AudioProcessor& processor);

    static clap_id idForIdentifier (const juce::String& identifier) noexcept;

    uint32_t count() const noexcept { return (uint32_t) entries.size(); }

    // -1 for an id that names no parameter.
    int indexOf (clap_id id) const noexcept;

    clap_id idAt (int index) const noexcept { return entries[(size_t) index].id; }
    juce::AudioProcessorParameter& parameterAt (int index) const noexcept { return *entries[(size_t) index].parameter; }

    bool getInfo (uint32_t index, clap_param_info_t& info) const;

    // The host's value of a normalised position.
    double toHostValue (int index, float normalised) const noexcept;

    // The normalised position of a host value, clamped to the parameter's
    // range; false for a value that is not a number.
    bool toNormalised (int index, double hostValue, float& normalised) const noexcept;

    bool valueToText (clap_id id, double hostValue, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& hostValue) const;

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        clap_id id = 0;
        int steps = 0; // 0 for a continuous parameter
    };

    std::vector<Entry> entries;
    std::vector<std::pair<clap_id, int>> indexById; // sorted by id

    const Entry* find (clap_id id) const noexcept;
};
