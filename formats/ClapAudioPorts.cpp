/*
 * Answers a CLAP host's questions about audio ports and port configurations, and keeps the
 * selected configuration and each port's active flag. The main input and output follow the
 * selection, mono or stereo, and the other ports report two channels. Port names are taken from
 * the processor's buses once, at construction, and processorLayout turns the current state into a
 * bus layout.
 */
#include "ClapAudioPorts.h"

#include <cstring>

ClapAudioPorts::ClapAudioPorts (const juce::AudioProcessor& processor)
{
    // A bus the processor does not have leaves that port's name unchanged.
    for (uint32_t index = 0; index < numInputs; ++index)
        if (const auto* bus = processor.getBus (true, (int) index))
            inputNames[index] = bus->getName();

    if (const auto* bus = processor.getBus (false, 0))
        outputName = bus->getName();
}

uint32_t ClapAudioPorts::mainChannelCount() const noexcept
{
    // Any selection other than the mono configuration gives two channels.
    return selected == monoConfigId ? 1 : 2;
}

//==============================================================================
uint32_t ClapAudioPorts::count (bool isInput) const noexcept
{
    return isInput ? numInputs : numOutputs;
}

bool ClapAudioPorts::get (uint32_t index, bool isInput, clap_audio_port_info_t& info) const noexcept
{
    if (index >= count (isInput))
        return false;

    const auto isMain = index == 0;

    // Zeroing first leaves every field not set below, and the rest of the name buffer, at zero.
    std::memset (&info, 0, sizeof (info));
    info.id = index;
    (isInput ? inputNames[index] : outputName).copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.flags = isMain ? CLAP_AUDIO_PORT_IS_MAIN : 0;
    info.channel_count = isMain ? mainChannelCount() : 2;
    info.port_type = info.channel_count == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;

    // The main ports have the same channel count in every configuration, so
    // the host may hand them one buffer; the sidechain is never written.
    info.in_place_pair = isMain ? 0 : CLAP_INVALID_ID;
    return true;
}

//==============================================================================
uint32_t ClapAudioPorts::configCount() const noexcept
{
    return 2;
}

bool ClapAudioPorts::getConfig (uint32_t index, ClapAudioPortsConfigInfo& config) const noexcept
{
    if (index >= configCount())
        return false;

    const auto isMono = index == monoConfigId;
    const auto* portType = isMono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;

    std::memset (&config, 0, sizeof (config));
    config.id = index;
    juce::String (isMono ? "Mono" : "Stereo").copyToUTF8 (config.name, CLAP_NAME_SIZE);
    config.inputPortCount = numInputs;
    config.outputPortCount = numOutputs;
    config.hasMainInput = true;
    config.mainInputChannelCount = isMono ? 1 : 2;
    config.mainInputPortType = portType;
    config.hasMainOutput = true;
    config.mainOutputChannelCount = isMono ? 1 : 2;
    config.mainOutputPortType = portType;
    return true;
}

bool ClapAudioPorts::select (clap_id configId) noexcept
{
    if (configId != stereoConfigId && configId != monoConfigId)
        return false;

    // A refused id returns before this, so it changes neither the selection nor the active flags.
    selected = configId;

    // A new configuration is a new set of ports, each switched on.
    for (auto& active : inputActive)
        active = true;

    outputActive = true;
    return true;
}

//==============================================================================
bool ClapAudioPorts::setActive (bool isInput, uint32_t index, bool isActive, uint32_t sampleSize) noexcept
{
    // The ports carry 32-bit audio only.
    if (index >= count (isInput) || (sampleSize != 0 && sampleSize != 32 && sampleSize != 64)
        || (isActive && sampleSize == 64))
        return false;

    (isInput ? inputActive[index] : outputActive) = isActive;
    // Reached only for an index in range and a sample size of 0 or 32, or of 64 when the port is
    // being switched off.
    return true;
}

juce::AudioProcessor::BusesLayout ClapAudioPorts::processorLayout() const
{
    // The main buses take the selected channel count, and the second input is stereo while it is
    // active and disabled otherwise.
    const auto main = mainChannelCount() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (inputActive[1] ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (main);
    return layout;
}
