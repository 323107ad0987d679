/*
 * Declares what a test needs to drive the built CLAP module as a host would. ClapModule hands out
 * the entry and the factory. ClapTestHost is a clap_host_t that counts and stores what the plug-in
 * asks of it. ClapInstance wraps the plug-in the factory makes for one such host. InputEvents,
 * OutputEvents, OutputStream and InputStream back CLAP event lists and state streams through
 * static callbacks that reach their object from the CLAP struct they fill. Tests read the public
 * counters and vectors after calling into the plug-in.
 */
#pragma once

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>

#include "ClapAudioPortsActivation.h"
#include "ClapAudioPortsConfig.h"
#include "ClapPosixFdSupport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The built Porvenda.clap, opened once for the whole test run, as a host
// opens it.
struct ClapModule
{
    static const clap_plugin_entry_t& entry();
    static const clap_plugin_factory_t& factory();
};

// A minimal host: it records what the plug-in asks of it.
class ClapTestHost
{
public:
    ClapTestHost();

    // The pointer is into this object, so it stays valid only while this host exists at the same
    // address.
    const clap_host_t* get() const noexcept { return &host; }

    int flushRequests = 0;
    int rescans = 0;
    uint32_t lastRescanFlags = 0;
    std::vector<clap_id> timers;
    std::map<clap_id, uint32_t> timerPeriods; // milliseconds
    std::vector<int> fds;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

private:
    // Each static callback recovers its host through this cast, so host_data must point at the
    // owning ClapTestHost.
    static ClapTestHost& from (const clap_host_t* h) { return *static_cast<ClapTestHost*> (h->host_data); }
    static const void* getExtension (const clap_host_t*, const char* id);

    clap_host_t host {};
    clap_id nextTimer = 7;
};

// The plug-in made by the module's factory for a test host.
class ClapInstance
{
public:
    explicit ClapInstance (ClapTestHost& host);
    ~ClapInstance();

    const clap_plugin_t* operator->() const noexcept { return plugin; }
    const clap_plugin_t* get() const noexcept { return plugin; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        // The plug-in may answer null for an extension it lacks. The accessors below dereference
        // the result unchecked, so each needs its extension to be offered.
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    const clap_plugin_params_t& params() const { return *extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }
    const clap_plugin_state_t& state() const { return *extension<clap_plugin_state_t> (CLAP_EXT_STATE); }
    const clap_plugin_audio_ports_t& audioPorts() const { return *extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS); }
    const ClapPluginAudioPortsConfig& portsConfig() const { return *extension<ClapPluginAudioPortsConfig> (clapExtAudioPortsConfig); }

    const ClapPluginAudioPortsActivation& portsActivation() const
    {
        return *extension<ClapPluginAudioPortsActivation> (clapExtAudioPortsActivation);
    }

    void pumpMessages (int milliseconds);

    // Held by reference, so the host must outlive this instance.
    ClapTestHost& host;
    const clap_plugin_t* plugin = nullptr;
};

// Incoming events for process or flush.
class InputEvents
{
public:
    InputEvents();
    void addValue (clap_id id, double value, uint32_t time = 0);
    void addRaw (const clap_event_header_t& header);
    const clap_input_events_t* get() const noexcept { return &list; }

private:
    static uint32_t size (const clap_input_events_t*);
    static const clap_event_header_t* at (const clap_input_events_t*, uint32_t);

    // Each event is held as its own buffer of raw bytes.
    std::vector<std::vector<char>> events;
    clap_input_events_t list {};
};

// Outgoing events from process or flush.
class OutputEvents
{
public:
    OutputEvents();
    const clap_output_events_t* get() const noexcept { return &list; }

    struct Event
    {
        uint16_t type;
        clap_id id;
        double value;
    };

    std::vector<Event> events;

private:
    static bool tryPush (const clap_output_events_t*, const clap_event_header_t*);
    clap_output_events_t list {};
};

// Memory streams that move at most a few bytes per call, or fail.
class OutputStream
{
public:
    // bytesPerCall caps the bytes one call moves. The default, 1u << 20, is 1048576.
    explicit OutputStream (size_t bytesPerCall = 1u << 20, bool fails = false);
    const clap_ostream_t* get() const noexcept { return &stream; }
    std::vector<char> data;

private:
    static int64_t write (const clap_ostream_t*, const void*, uint64_t);
    clap_ostream_t stream {};
    size_t bytesPerCall;
    bool fails;
};

class InputStream
{
public:
    // The bytes are taken by value, and reading starts at position 0.
    explicit InputStream (std::vector<char> bytes, size_t bytesPerCall = 1u << 20, bool fails = false);
    const clap_istream_t* get() const noexcept { return &stream; }

private:
    static int64_t read (const clap_istream_t*, void*, uint64_t);
    clap_istream_t stream {};
    std::vector<char> data;
    size_t position = 0;
    size_t bytesPerCall;
    bool fails;
};
