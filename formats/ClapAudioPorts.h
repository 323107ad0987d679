#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/ext/audio-ports.h>

#include "ClapAudioPortsConfig.h"

// The audio ports as a CLAP host sees them: the main input and output at
// index 0 and the sidechain "External" as a second, non-main input, in one of
// two configurations (stereo main ports, the default, or mono ones; the
// sidechain is stereo in both), and which ports the host has switched on.
//
// The processor gets the matching bus layout: the configuration's main buses,
// and its sidechain bus only while the host has that port switched on, so a
// switched-off port is the sidechain bus switched off as in the VST3 module.
//
// Main thread only; the caller makes sure that the plug-in is deactivated
// before it selects a configuration or switches a port.
class ClapAudioPorts
{
public:
    explicit ClapAudioPorts (const juce::AudioProcessor& processor);

    static constexpr clap_id stereoConfigId = 0;
    static constexpr clap_id monoConfigId = 1;

    // audio-ports
    uint32_t count (bool isInput) const noexcept;
    bool get (uint32_t index, bool isInput, clap_audio_port_info_t& info) const noexcept;

    // audio-ports-config. Selecting switches every port on again.
    uint32_t configCount() const noexcept;
    bool getConfig (uint32_t index, ClapAudioPortsConfigInfo& config) const noexcept;
    bool select (clap_id configId) noexcept;

    // audio-ports-activation
    bool setActive (bool isInput, uint32_t index, bool isActive, uint32_t sampleSize) noexcept;

    juce::AudioProcessor::BusesLayout processorLayout() const;

private:
    static constexpr uint32_t numInputs = 2;
    static constexpr uint32_t numOutputs = 1;

    uint32_t mainChannelCount() const noexcept;

    juce::String inputNames[numInputs], outputName;
    clap_id selected = stereoConfigId;
    bool inputActive[numInputs] { true, true };
    bool outputActive = true;
};
