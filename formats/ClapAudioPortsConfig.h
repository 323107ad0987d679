#pragma once

#include <clap/plugin.h>
#include <clap/string-sizes.h>

// The CLAP headers that Debian ships (CLAP 1.1.1, from dpf-source) leave out
// the audio-ports-config extension, which CLAP has defined since 1.0. This is
// its binary interface, under our own names: the plug-in offers a short list
// of port configurations, the host picks one while the plug-in is deactivated
// and then scans the audio ports again.

static constexpr const char clapExtAudioPortsConfig[] = "clap.audio-ports-config";

extern "C"
{
struct ClapAudioPortsConfigInfo
{
    clap_id id;
    char name[CLAP_NAME_SIZE];

    uint32_t inputPortCount;
    uint32_t outputPortCount;

    bool hasMainInput;
    uint32_t mainInputChannelCount;
    const char* mainInputPortType;

    bool hasMainOutput;
    uint32_t mainOutputChannelCount;
    const char* mainOutputPortType;
};

struct ClapPluginAudioPortsConfig
{
    // [main-thread]
    uint32_t (CLAP_ABI* count) (const clap_plugin_t* plugin);
    bool (CLAP_ABI* get) (const clap_plugin_t* plugin, uint32_t index, ClapAudioPortsConfigInfo* config);

    // [main-thread, plug-in deactivated] True if the configuration was applied.
    bool (CLAP_ABI* select) (const clap_plugin_t* plugin, clap_id configId);
};
}
