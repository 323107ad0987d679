#pragma once

#include <clap/plugin.h>

// The CLAP headers that Debian ships (CLAP 1.1.1, from dpf-source) predate the
// audio-ports-activation extension, which CLAP 1.2 made final. This is its
// binary interface, under our own names: the host switches single audio ports
// on and off. Ports start switched on; the host passes buffers (normally
// silent) for ports it has switched off. The earlier draft identifier names
// the same interface.

static constexpr const char clapExtAudioPortsActivation[] = "clap.audio-ports-activation/2";
static constexpr const char clapExtAudioPortsActivationDraft[] = "clap.audio-ports-activation/draft-2";

extern "C"
{
struct ClapPluginAudioPortsActivation
{
    // [main-thread] Whether set_active may be called while the plug-in is active.
    bool (CLAP_ABI* canActivateWhileProcessing) (const clap_plugin_t* plugin);

    // [main-thread while deactivated, unless the above says otherwise]
    // sampleSize is 32, 64 or 0 when the host does not say.
    bool (CLAP_ABI* setActive) (const clap_plugin_t* plugin, bool isInput, uint32_t portIndex, bool isActive,
                                uint32_t sampleSize);
};
}
