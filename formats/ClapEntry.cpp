/*
 * Offers one plug-in to a CLAP host. The exported entry hands out a single factory, and that
 * factory describes the plug-in and builds a ClapPlugin when a host asks for this plug-in's
 * identifier. Setup and teardown of the entry keep no state.
 */
#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include "ClapPlugin.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* pluginId = "com.hollwen.porvenda";
constexpr clap_version_t reportedClapVersion { 1, 2, 7 };

// The CLAP format requires the feature list to end with a null pointer.
const char* features[] { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, nullptr };

// The three empty strings are the URL, manual URL and support URL fields, which this plug-in
// leaves blank.
const clap_plugin_descriptor_t descriptor {
    reportedClapVersion,
    pluginId,
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "",
    "",
    "",
    JucePlugin_VersionString,
    JucePlugin_Desc,
    features
};

uint32_t getPluginCount (const clap_plugin_factory_t*)
{
    return 1;
}

// The index is not checked; every index gets the one descriptor.
const clap_plugin_descriptor_t* getPluginDescriptor (const clap_plugin_factory_t*, uint32_t)
{
    return &descriptor;
}

// Returns null on any of four failures: the identifier does not match, the host is null, the
// host's CLAP version is incompatible, or the call comes from the wrong thread.
const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* requestedId)
{
    if (requestedId == nullptr || std::strcmp (requestedId, pluginId) != 0)
    {
        std::printf ("Warning: CLAP asked for plugin_id '%s' and JuceCLAPWrapper ID is '%s'\n",
                     requestedId != nullptr ? requestedId : "", pluginId);
        std::fflush (stdout);
        return nullptr;
    }

    if (host == nullptr || ! clap_version_is_compatible (host->clap_version))
        return nullptr;

    // JUCE's objects belong to the thread that made the first instance; a
    // host creating the next one from another thread gets nothing.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
        if (! messageManager->isThisTheMessageThread())
            return nullptr;

    auto* plugin = new ClapPlugin (*host, descriptor);
    return plugin->clapPlugin();
}

const clap_plugin_factory_t pluginFactory { getPluginCount, getPluginDescriptor, createPlugin };

bool entryInit (const char*)
{
    return true;
}

void entryDeinit() {}

// Only the plug-in factory identifier gets an answer; any other factory is null.
const void* entryGetFactory (const char* factoryId)
{
    if (factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &pluginFactory;

    return nullptr;
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    reportedClapVersion,
    entryInit,
    entryDeinit,
    entryGetFactory
};
