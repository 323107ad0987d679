/*
 * Connects the JUCE processor to the CLAP plug-in interface. The host calls the C entry points
 * gathered in ClapPluginCallbacks; each one gets the ClapPlugin back from plugin_data and forwards
 * the call to it. Host parameter events and the editor's own changes meet in process or flush,
 * which the inAudioCall flag lets run only one at a time. Host values are applied under
 * ScopedHostChange so they are not echoed back, while editor changes are queued on the message
 * thread and pushed to the host as CLAP events. Audio is copied into a work buffer sized at
 * activation and rendered in chunks of at most maxFramesPerBlock frames.
 */
#include "ClapPlugin.h"

#include "ClapAudioPortsActivation.h"
#include "ClapEditorHost.h"
#include "ClapMessageLoop.h"
#include "ClapWindowApi.h"
#include "PluginProcessor.h"
#include "SavedState.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
// Set while the host's own change is being applied on this thread, so that
// the processor's change notification is not sent back to the host.
thread_local const void* hostChangeInProgress = nullptr;

// Marks the current thread, for its lifetime, as applying a change from the given plug-in. It
// saves the previous value and restores it, so scopes can nest without clearing an outer mark.
struct ScopedHostChange
{
    explicit ScopedHostChange (const void* plugin) noexcept : previous (hostChangeInProgress)
    {
        hostChangeInProgress = plugin;
    }

    ~ScopedHostChange() { hostChangeInProgress = previous; }

    const void* previous;
};

// The most frames the work buffer holds. Activate clamps the host's maximum to this value, which
// is 1048576 frames.
constexpr uint32_t largestBlock = 1u << 20;

// A port's channel from the given frame on, or null if the host gave none.
float* channelData (const clap_audio_buffer_t* buffer, uint32_t channel, uint32_t offset) noexcept
{
    // No port, no 32-bit pointer array, or a channel beyond the port's count all give null.
    // Callers treat null either as silence or as an absent channel.
    if (buffer == nullptr || buffer->data32 == nullptr || channel >= buffer->channel_count)
        return nullptr;

    auto* data = buffer->data32[channel];
    return data == nullptr ? nullptr : data + offset;
}

void copyOrClear (float* destination, const float* source, uint32_t frames) noexcept
{
    // A null source writes zeros, so an absent host channel never leaves stale work-buffer samples
    // behind.
    if (source != nullptr)
        std::memcpy (destination, source, frames * sizeof (float));
    else
        std::memset (destination, 0, frames * sizeof (float));
}

// Copies an input port's first one or two channels; a missing channel repeats
// the other one. Returns false, leaving silence, when the port has neither.
bool readPort (const clap_audio_buffer_t* port, uint32_t offset, uint32_t frames,
               float* const* destinations, int numChannels) noexcept
{
    // Both channels are looked up even for a mono destination, so a port whose first channel is
    // missing can still supply the second. numChannels must be at most two, since only two sources
    // exist.
    const float* sources[2] { channelData (port, 0, offset), channelData (port, 1, offset) };

    // For a mono port feeding two destinations, sources is {L, null}, so channel 1 copies
    // sources[0]. With both null, copyOrClear writes silence.
    for (int channel = 0; channel < numChannels; ++channel)
        copyOrClear (destinations[channel], sources[channel] != nullptr ? sources[channel] : sources[1 - channel], frames);

    // True when either channel existed. renderChunk uses false to fall back to the main input for
    // the sidechain.
    return sources[0] != nullptr || sources[1] != nullptr;
}

// Builds a core-space header stamped at time 0, the start of the block, with no flags. size must
// be that of the whole event struct, not just the header.
clap_event_header_t eventHeader (uint32_t size, uint16_t type) noexcept
{
    clap_event_header_t header {};
    header.size = size;
    header.time = 0;
    header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    header.type = type;
    header.flags = 0;
    return header;
}
} // namespace

//==============================================================================
// The C entry points of the plug-in and its extensions.
struct ClapPluginCallbacks
{
    // Every entry point turns the clap_plugin_t back into its ClapPlugin through from and treats a
    // null handle as failure.
    static bool init (const clap_plugin_t* p)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && self->init();
    }

    static void destroy (const clap_plugin_t* p)
    {
        // The destructor deactivates first, so destroying an active instance still releases the
        // processor's resources.
        delete ClapPlugin::from (p);
    }

    static bool activate (const clap_plugin_t* p, double sampleRate, uint32_t minFrames, uint32_t maxFrames)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && self->activate (sampleRate, minFrames, maxFrames);
    }

    static void deactivate (const clap_plugin_t* p)
    {
        if (auto* self = ClapPlugin::from (p))
            self->deactivate();
    }

    static bool startProcessing (const clap_plugin_t* p)
    {
        auto* self = ClapPlugin::from (p);

        // Processing can only start on an activated instance.
        if (self == nullptr || ! self->active.load())
            return false;

        // While processing is set, requestFlushIfIdle stops asking the host for flushes, because
        // process sends the queued editor events anyway.
        self->processing.store (true);
        return true;
    }

    static void stopProcessing (const clap_plugin_t* p)
    {
        if (auto* self = ClapPlugin::from (p))
            self->processing.store (false);
    }

    static void reset (const clap_plugin_t* p)
    {
        auto* self = ClapPlugin::from (p);

        // Shares inAudioCall with process and flush. A reset that arrives while one of them runs
        // is dropped rather than run alongside it.
        if (self == nullptr || self->inAudioCall.exchange (true))
            return;

        if (self->active.load())
            self->processor->reset();

        self->inAudioCall.store (false);
    }

    static clap_process_status process (const clap_plugin_t* p, const clap_process_t* process)
    {
        auto* self = ClapPlugin::from (p);

        if (self == nullptr || process == nullptr)
            return CLAP_PROCESS_ERROR;

        return self->process (*process);
    }

    static const void* getExtension (const clap_plugin_t* p, const char* id)
    {
        auto* self = ClapPlugin::from (p);
        return self == nullptr || id == nullptr ? nullptr : self->getExtension (id);
    }

    // Left empty: nothing in the shown code asks the host for a main-thread callback.
    static void onMainThread (const clap_plugin_t*) {}

    //==========================================================================
    static uint32_t audioPortsCount (const clap_plugin_t* p, bool isInput)
    {
        auto* self = ClapPlugin::from (p);
        return self == nullptr ? 0 : self->audioPorts->count (isInput);
    }

    static bool audioPortsGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && info != nullptr && self->audioPorts->get (index, isInput, *info);
    }

    static uint32_t portsConfigCount (const clap_plugin_t* p)
    {
        auto* self = ClapPlugin::from (p);
        return self == nullptr ? 0 : self->audioPorts->configCount();
    }

    static bool portsConfigGet (const clap_plugin_t* p, uint32_t index, ClapAudioPortsConfigInfo* config)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && config != nullptr && self->audioPorts->getConfig (index, *config);
    }

    static bool portsConfigSelect (const clap_plugin_t* p, clap_id configId)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && self->selectPortsConfig (configId);
    }

    // Ports can't be switched while processing; setPortActive also refuses while the instance is
    // active.
    static bool canActivatePortsWhileProcessing (const clap_plugin_t*) { return false; }

    static bool setPortActive (const clap_plugin_t* p, bool isInput, uint32_t index, bool isActive, uint32_t sampleSize)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && self->setPortActive (isInput, index, isActive, sampleSize);
    }

    // No note ports: the plug-in takes no note or MIDI input, and renderChunk hands the processor
    // an empty MIDI buffer every time.
    static uint32_t notePortsCount (const clap_plugin_t*, bool) { return 0; }
    static bool notePortsGet (const clap_plugin_t*, uint32_t, bool, clap_note_port_info_t*) { return false; }

    //==========================================================================
    static uint32_t paramsCount (const clap_plugin_t* p)
    {
        auto* self = ClapPlugin::from (p);
        return self == nullptr ? 0 : self->parameters->count();
    }

    static bool paramsGetInfo (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && info != nullptr && self->parameters->getInfo (index, *info);
    }

    static bool paramsGetValue (const clap_plugin_t* p, clap_id id, double* value)
    {
        auto* self = ClapPlugin::from (p);
        // Goes through ClapPlugin::getValue so the processor's normalised value is converted to
        // the host's scale.
        return self != nullptr && value != nullptr && self->getValue (id, *value);
    }

    static bool paramsValueToText (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && self->parameters->valueToText (id, value, display, size);
    }

    static bool paramsTextToValue (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && value != nullptr && self->parameters->textToValue (id, display, *value);
    }

    static void paramsFlush (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        // Lets the host exchange parameter events when it is not calling process, for example
        // after requestFlushIfIdle asked for it.
        if (auto* self = ClapPlugin::from (p))
            self->flush (in, out);
    }

    //==========================================================================
    static bool stateSave (const clap_plugin_t* p, const clap_ostream_t* stream)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && self->saveState (stream);
    }

    static bool stateLoad (const clap_plugin_t* p, const clap_istream_t* stream)
    {
        auto* self = ClapPlugin::from (p);
        return self != nullptr && self->loadState (stream);
    }

    static uint32_t latencyGet (const clap_plugin_t* p)
    {
        auto* self = ClapPlugin::from (p);
        // A negative latency from the processor is reported as 0.
        return self == nullptr ? 0 : (uint32_t) juce::jmax (0, self->processor->getLatencySamples());
    }

    //==========================================================================
    static void onTimer (const clap_plugin_t* p, clap_id timerId)
    {
        auto* self = ClapPlugin::from (p);

        // Only timers the message loop owns are forwarded, so other timer ids the host delivers
        // are ignored.
        if (self != nullptr && self->messageLoop != nullptr && self->messageLoop->ownsTimer (timerId))
            self->messageLoop->onTimer();
    }

    static void onFd (const clap_plugin_t* p, int fd, uint32_t)
    {
        auto* self = ClapPlugin::from (p);

        if (self != nullptr && self->messageLoop != nullptr)
            self->messageLoop->onFd (fd);
    }

    //==========================================================================
    static ClapEditorHost* editorOf (const clap_plugin_t* p)
    {
        auto* self = ClapPlugin::from (p);

        // Every gui call except the API queries goes through here, so each one fails off the
        // message thread or before guiCreate has made an editor host.
        if (self == nullptr || ! ClapPlugin::isMainThread())
            return nullptr;

        return self->editorHost.get();
    }

    static bool guiIsApiSupported (const clap_plugin_t*, const char* api, bool isFloating)
    {
        // Only this platform's embedded window API is accepted; floating windows are never
        // supported.
        return api != nullptr && std::strcmp (api, clapEditorWindowApi) == 0 && ! isFloating;
    }

    static bool guiGetPreferredApi (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = clapEditorWindowApi;
        *isFloating = false;
        return true;
    }

    static bool guiCreate (const clap_plugin_t* p, const char* api, bool isFloating)
    {
        auto* self = ClapPlugin::from (p);

        // A second create without a destroy in between is refused, so there is at most one editor
        // host.
        if (self == nullptr || ! ClapPlugin::isMainThread() || ! guiIsApiSupported (p, api, isFloating)
            || self->editorHost != nullptr)
            return false;

        self->editorHost = std::make_unique<ClapEditorHost> (*self->processor, self->host);

        // When the processor yields no editor, the host object is dropped, so a later create can
        // try again from scratch.
        if (! self->editorHost->hasEditor())
        {
            self->editorHost.reset();
            return false;
        }

        return true;
    }

    static void guiDestroy (const clap_plugin_t* p)
    {
        auto* self = ClapPlugin::from (p);

        if (self != nullptr && ClapPlugin::isMainThread())
            self->editorHost.reset();
    }

    static bool guiSetScale (const clap_plugin_t* p, double scale)
    {
        auto* editor = editorOf (p);
        return editor != nullptr && editor->setScale (scale);
    }

    static bool guiGetSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        auto* editor = editorOf (p);
        return editor != nullptr && width != nullptr && height != nullptr && editor->getSize (*width, *height);
    }

    static bool guiCanResize (const clap_plugin_t* p)
    {
        auto* editor = editorOf (p);
        return editor != nullptr && editor->canResize();
    }

    static bool guiGetResizeHints (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
    {
        auto* editor = editorOf (p);
        return editor != nullptr && hints != nullptr && editor->getResizeHints (*hints);
    }

    static bool guiAdjustSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        auto* editor = editorOf (p);
        return editor != nullptr && width != nullptr && height != nullptr && editor->adjustSize (*width, *height);
    }

    static bool guiSetSize (const clap_plugin_t* p, uint32_t width, uint32_t height)
    {
        auto* editor = editorOf (p);
        return editor != nullptr && editor->setSize (width, height);
    }

    static bool guiSetParent (const clap_plugin_t* p, const clap_window_t* window)
    {
        auto* editor = editorOf (p);

        // The window's api string must match the one accepted at create, because
        // nativeParentWindow reads the union member that belongs to that API.
        if (editor == nullptr || window == nullptr || window->api == nullptr
            || std::strcmp (window->api, clapEditorWindowApi) != 0)
            return false;

        return editor->setParent (nativeParentWindow (*window));
    }

    // No transient windows and no titles, since floating editors are never offered.
    static bool guiSetTransient (const clap_plugin_t*, const clap_window_t*) { return false; }
    static void guiSuggestTitle (const clap_plugin_t*, const char*) {}

    static bool guiShow (const clap_plugin_t* p)
    {
        auto* editor = editorOf (p);
        return editor != nullptr && editor->show();
    }

    static bool guiHide (const clap_plugin_t* p)
    {
        auto* editor = editorOf (p);
        return editor != nullptr && editor->hide();
    }

    //==========================================================================
    static constexpr clap_plugin_audio_ports_t audioPorts { audioPortsCount, audioPortsGet };
    // These tables have static storage, so the pointers getExtension hands out stay valid for as
    // long as the library is loaded. Their initialisers must follow each extension struct's field
    // order.
    static constexpr ClapPluginAudioPortsConfig portsConfig { portsConfigCount, portsConfigGet, portsConfigSelect };
    static constexpr ClapPluginAudioPortsActivation portsActivation { canActivatePortsWhileProcessing, setPortActive };
    static constexpr clap_plugin_note_ports_t notePorts { notePortsCount, notePortsGet };
    static constexpr clap_plugin_params_t params { paramsCount, paramsGetInfo, paramsGetValue,
                                                   paramsValueToText, paramsTextToValue, paramsFlush };
    static constexpr clap_plugin_state_t state { stateSave, stateLoad };
    static constexpr clap_plugin_latency_t latency { latencyGet };
    static constexpr clap_plugin_timer_support_t timerSupport { onTimer };
    static constexpr ClapPluginPosixFdSupport posixFdSupport { onFd };
    static constexpr clap_plugin_gui_t gui { guiIsApiSupported, guiGetPreferredApi, guiCreate, guiDestroy,
                                             guiSetScale, guiGetSize, guiCanResize, guiGetResizeHints,
                                             guiAdjustSize, guiSetSize, guiSetParent, guiSetTransient,
                                             guiSuggestTitle, guiShow, guiHide };
};

//==============================================================================
ClapPlugin::ClapPlugin (const clap_host_t& hostToUse, const clap_plugin_descriptor_t& descriptor)
    : host (hostToUse)
{
    // The JUCE initialiser is created before the processor so the message manager exists for
    // createPluginFilter and for every later isMainThread check.
    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor.reset (createPluginFilter());

    // The sidechain port starts switched on, as CLAP ports do, so the
    // processor starts with its sidechain bus; an unfed port carries the main
    // input (process).
    audioPorts = std::make_unique<ClapAudioPorts> (*processor);
    // Sets the processor's buses from the ports' initial state before anything reads bus channel
    // counts.
    applyPortLayout();

    parameters = std::make_unique<ClapParameters> (*processor);
    // One gesture flag per parameter, indexed like ClapParameters' entries. sendEditorChanges
    // keeps each flag equal to whether a gesture is open on the host's side.
    gestureOpen.assign (parameters->count(), 0);
    // From here on, the processor's parameter notifications reach queueEditorEvent.
    processor->addListener (this);

    plugin.desc = &descriptor;
    // plugin_data is how from finds this object again in every entry point.
    plugin.plugin_data = this;
    plugin.init = ClapPluginCallbacks::init;
    plugin.destroy = ClapPluginCallbacks::destroy;
    plugin.activate = ClapPluginCallbacks::activate;
    plugin.deactivate = ClapPluginCallbacks::deactivate;
    plugin.start_processing = ClapPluginCallbacks::startProcessing;
    plugin.stop_processing = ClapPluginCallbacks::stopProcessing;
    plugin.reset = ClapPluginCallbacks::reset;
    plugin.process = ClapPluginCallbacks::process;
    plugin.get_extension = ClapPluginCallbacks::getExtension;
    plugin.on_main_thread = ClapPluginCallbacks::onMainThread;
}

// Teardown runs in reverse order of dependency. deactivate releases the processor's resources
// first. The editor and message loop go while the processor still exists. The listener is removed
// before the parameters and processor are destroyed, and the JUCE initialiser goes last.
ClapPlugin::~ClapPlugin()
{
    deactivate();
    editorHost.reset();
    messageLoop.reset();
    processor->removeListener (this);
    parameters.reset();
    processor.reset();
    juceInitialiser.reset();
}

ClapPlugin* ClapPlugin::from (const clap_plugin_t* plugin) noexcept
{
    return plugin == nullptr ? nullptr : static_cast<ClapPlugin*> (plugin->plugin_data);
}

bool ClapPlugin::isMainThread() noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

bool ClapPlugin::init()
{
    if (! isMainThread())
        return false;

    // A repeated call after success returns true without making a second message loop.
    if (initialised)
        return true;

    if (host.get_extension != nullptr)
        hostParams = static_cast<const clap_host_params_t*> (host.get_extension (&host, CLAP_EXT_PARAMS));

    messageLoop = std::make_unique<ClapMessageLoop> (host);
    initialised = true;
    return true;
}

const void* ClapPlugin::getExtension (const char* id) const noexcept
{
    // id is known to be non-null here, because the C entry point rejects a null id.
    if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)    return &ClapPluginCallbacks::audioPorts;
    if (std::strcmp (id, clapExtAudioPortsConfig) == 0) return &ClapPluginCallbacks::portsConfig;
    // The released id and the draft id map to the same table, so a host using either name finds
    // the extension.
    if (std::strcmp (id, clapExtAudioPortsActivation) == 0 || std::strcmp (id, clapExtAudioPortsActivationDraft) == 0)
        return &ClapPluginCallbacks::portsActivation;
    if (std::strcmp (id, CLAP_EXT_NOTE_PORTS) == 0)     return &ClapPluginCallbacks::notePorts;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)         return &ClapPluginCallbacks::params;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)          return &ClapPluginCallbacks::state;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)        return &ClapPluginCallbacks::latency;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)  return &ClapPluginCallbacks::timerSupport;
    if (std::strcmp (id, clapExtPosixFdSupport) == 0)   return &ClapPluginCallbacks::posixFdSupport;

    // The gui extension is offered only when the processor can make an editor.
    if (std::strcmp (id, CLAP_EXT_GUI) == 0 && processor->hasEditor())
        return &ClapPluginCallbacks::gui;

    return nullptr;
}

//==============================================================================
bool ClapPlugin::activate (double sampleRate, uint32_t, uint32_t maxFrames)
{
    // Refused while already active, so prepareToPlay never runs twice without a releaseResources
    // in between.
    if (! isMainThread() || active.load())
        return false;

    // Refuses NaN or infinite rates, rates outside 1 Hz to 10 MHz, and a zero maximum block
    // length.
    if (! std::isfinite (sampleRate) || sampleRate < 1.0 || sampleRate > 10.0e6 || maxFrames == 0)
        return false;

    // A host may promise any block length; longer blocks than this are
    // processed in pieces.
    maxFrames = juce::jmin (maxFrames, largestBlock);

    // Sized to the clamped maximum and cleared, with no existing content kept. Its channel
    // pointers are cached in workChannels, which renderChunk wraps without allocating on the audio
    // thread.
    workBuffer.setSize (numWorkChannels, (int) maxFrames, false, true, false);

    for (int channel = 0; channel < numWorkChannels; ++channel)
        workChannels[channel] = workBuffer.getWritePointer (channel);

    // For example, a host maximum of 4000000 frames is stored as 1048576, and process then renders
    // a 3000000-frame block in three chunks.
    maxFramesPerBlock = maxFrames;
    midi.clear();

    // Channel counts are read once here. Layout changes are refused while the instance is active,
    // so these counts stay valid until deactivate.
    mainChannels = processor->getChannelCountOfBus (true, 0);
    sidechainChannels = processor->getChannelCountOfBus (true, 1);
    outputChannels = processor->getChannelCountOfBus (false, 0);

    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->prepareToPlay (sampleRate, (int) maxFrames);

    // Set last, so process and reset only see an active instance after prepareToPlay has finished.
    active.store (true);
    return true;
}

void ClapPlugin::deactivate()
{
    if (! isMainThread() || ! active.load())
        return;

    // Cleared before the wait, so process, reset and start_processing refuse new work while the
    // current block drains.
    active.store (false);

    // A host that processes while it deactivates is at fault; wait for that
    // block rather than pull the processor from under it.
    while (inAudioCall.load())
        std::this_thread::yield();

    processing.store (false);
    processor->releaseResources();
}

//==============================================================================
bool ClapPlugin::selectPortsConfig (clap_id configId)
{
    // Layouts change only while inactive, because activate caches each bus's channel count.
    if (! isMainThread() || active.load() || ! audioPorts->select (configId))
        return false;

    applyPortLayout();
    return true;
}

bool ClapPlugin::setPortActive (bool isInput, uint32_t index, bool isActive, uint32_t sampleSize)
{
    if (! isMainThread() || active.load() || ! audioPorts->setActive (isInput, index, isActive, sampleSize))
        return false;

    applyPortLayout();
    return true;
}

void ClapPlugin::applyPortLayout()
{
    // A refused layout is treated as a programming error, and only debug builds check for it.
    [[maybe_unused]] const auto applied = processor->setBusesLayout (audioPorts->processorLayout());
    jassert (applied);
}

//==============================================================================
clap_process_status ClapPlugin::process (const clap_process_t& context) noexcept
{
    // With the release store in ReleaseOnExit, each entry sees the writes of the previous process
    // or flush call. A second entry while one is running gets an error instead of running
    // alongside it.
    if (inAudioCall.exchange (true, std::memory_order_acquire))
        return CLAP_PROCESS_ERROR;

    // Clears the flag on every return path below.
    struct ReleaseOnExit
    {
        std::atomic<bool>& flag;
        ~ReleaseOnExit() { flag.store (false, std::memory_order_release); }
    } release { inAudioCall };

    if (! active.load())
        return CLAP_PROCESS_ERROR;

    // Nothing this plug-in writes is known to be constant.
    if (context.audio_outputs != nullptr)
        for (uint32_t port = 0; port < context.audio_outputs_count; ++port)
            context.audio_outputs[port].constant_mask = 0;

    // Host values go in and the editor's changes go out even in a call with no frames or outputs,
    // so parameter traffic keeps flowing when there is no audio.
    applyHostEvents (context.in_events);
    sendEditorChanges (context.out_events);

    if (context.frames_count == 0 || context.audio_outputs == nullptr || context.audio_outputs_count == 0)
        return CLAP_PROCESS_CONTINUE;

    // For example, 1000 frames with maxFramesPerBlock 512 renders 512 frames at offset 0, then 488
    // at offset 512.
    for (uint32_t offset = 0; offset < context.frames_count; offset += maxFramesPerBlock)
        renderChunk (context, offset, juce::jmin (maxFramesPerBlock, context.frames_count - offset));

    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::renderChunk (const clap_process_t& context, uint32_t offset, uint32_t frames) noexcept
{
    // Port 0 is the main input and port 1 the sidechain. A port the host did not pass is null, and
    // readPort turns it into silence.
    const auto* mainInput = context.audio_inputs != nullptr && context.audio_inputs_count > 0 ? &context.audio_inputs[0] : nullptr;
    const auto* sidechain = context.audio_inputs != nullptr && context.audio_inputs_count > 1 ? &context.audio_inputs[1] : nullptr;

    readPort (mainInput, offset, frames, workChannels, mainChannels);

    // The sidechain, while its port is switched on. With nothing fed into the
    // port the filter hears the main input there, just as with the port or
    // the VST3 sidechain bus switched off.
    if (sidechainChannels > 0 && ! readPort (sidechain, offset, frames, workChannels + mainChannels, sidechainChannels))
        for (int channel = 0; channel < sidechainChannels; ++channel)
            std::memcpy (workChannels[mainChannels + channel], workChannels[juce::jmin (channel, mainChannels - 1)],
                         frames * sizeof (float));

    // Wraps the cached work channels without copying. The channel count is the larger of the input
    // total and the output count, so processBlock can write outputs into the same channels it read
    // from.
    juce::AudioBuffer<float> buffer (workChannels, juce::jmax (mainChannels + sidechainChannels, outputChannels), (int) frames);
    // Cleared before each chunk, so the processor always starts with an empty MIDI buffer.
    midi.clear();
    processor->processBlock (buffer, midi);

    // Only the first output port is written. Its channels beyond the processor's output count are
    // zeroed, and channels the host left null are skipped.
    auto* output = &context.audio_outputs[0];

    for (uint32_t channel = 0; channel < output->channel_count; ++channel)
        if (auto* destination = channelData (output, channel, offset))
            copyOrClear (destination, (int) channel < outputChannels ? workChannels[channel] : nullptr, frames);
}

//==============================================================================
void ClapPlugin::applyHostEvents (const clap_input_events_t* events) noexcept
{
    if (events == nullptr || events->size == nullptr || events->get == nullptr)
        return;

    // Each value applies at the start of the block, because the events' time field is not used.
    const auto count = events->size (events);

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = events->get (events, i);

        // The size first: a short event may not even hold the rest of a header.
        if (header == nullptr || header->size < sizeof (clap_event_param_value_t)
            || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE)
            continue;

        const auto* event = reinterpret_cast<const clap_event_param_value_t*> (header);
        // Events for ids that name no parameter are skipped.
        const auto index = parameters->indexOf (event->param_id);

        if (index >= 0)
            applyHostValue (index, event->value);
    }
}

void ClapPlugin::applyHostValue (int index, double hostValue) noexcept
{
    float normalised = 0.0f;

    // A value that is not a number is dropped; toNormalised clamps any other value into range.
    if (! parameters->toNormalised (index, hostValue, normalised))
        return;

    auto& parameter = parameters->parameterAt (index);

    // An unchanged value is skipped, so the listeners, and through them the editor, are not
    // notified for nothing.
    if (parameter.getValue() == normalised)
        return;

    // As JUCE's VST3 client does: the value, then the listeners, whose
    // notification brings it to the processor's atomic values and the editor.
    const ScopedHostChange hostChange (this);
    parameter.setValue (normalised);
    // This notification reaches queueEditorEvent, which sees the ScopedHostChange and queues
    // nothing.
    parameter.sendValueChangedMessageToListeners (normalised);
}

void ClapPlugin::sendEditorChanges (const clap_output_events_t* events) noexcept
{
    if (events == nullptr || events->try_push == nullptr)
        return;

    const auto push = [events] (const clap_event_header_t& header) { return events->try_push (events, &header); };

    ParameterEventQueue::Event event;

    // An event is popped only once it has been handled. When the host's output queue is full, the
    // rest stay queued, in order, for the next process or flush call.
    while (editorEvents.peek (event))
    {
        // Events whose index is out of range are discarded.
        if (event.parameterIndex < 0 || event.parameterIndex >= (int) gestureOpen.size())
        {
            editorEvents.pop();
            continue;
        }

        const auto id = parameters->idAt (event.parameterIndex);
        auto& open = gestureOpen[(size_t) event.parameterIndex];

        clap_event_param_gesture_t gesture {};
        gesture.param_id = id;

        if (event.type == ParameterEventQueue::Type::gestureBegin || event.type == ParameterEventQueue::Type::gestureEnd)
        {
            const auto begins = event.type == ParameterEventQueue::Type::gestureBegin;

            // Only a real transition is sent. A begin while already open, or an end while closed,
            // is dropped, so two begins in a row send one GESTURE_BEGIN.
            if ((open != 0) != begins)
            {
                gesture.header = eventHeader (sizeof (gesture), begins ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                      : CLAP_EVENT_PARAM_GESTURE_END);
                // On a failed push the event stays queued and open is unchanged, so the next try
                // sends the same transition.
                if (! push (gesture.header))
                    break;

                open = begins ? 1 : 0;
            }

            editorEvents.pop();
            continue;
        }

        clap_event_param_value_t value {};
        value.header = eventHeader (sizeof (value), CLAP_EVENT_PARAM_VALUE);
        value.param_id = id;
        value.cookie = nullptr;
        value.note_id = -1;
        value.port_index = -1;
        value.channel = -1;
        value.key = -1;
        // Converted to the host's scale, so a discrete parameter goes out as its step index rather
        // than as 0..1.
        value.value = parameters->toHostValue (event.parameterIndex, event.normalisedValue);

        if (open != 0)
        {
            if (! push (value.header))
                break;
        }
        else
        {
            // A change made without a gesture still reaches the host as one touch.
            gesture.header = eventHeader (sizeof (gesture), CLAP_EVENT_PARAM_GESTURE_BEGIN);

            // If even the begin cannot be pushed, the event stays queued for a later call. Once
            // the begin is pushed, the value and the end follow and the event is popped.
            if (! push (gesture.header))
                break;

            push (value.header);
            gesture.header = eventHeader (sizeof (gesture), CLAP_EVENT_PARAM_GESTURE_END);
            push (gesture.header);
        }

        editorEvents.pop();
    }
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    // Shares the guard with process. A flush that arrives during a block returns at once, and the
    // queued editor events go out with process instead.
    if (inAudioCall.exchange (true, std::memory_order_acquire))
        return;

    applyHostEvents (in);
    sendEditorChanges (out);
    inAudioCall.store (false, std::memory_order_release);
}

bool ClapPlugin::getValue (clap_id id, double& value) const noexcept
{
    const auto index = parameters->indexOf (id);

    if (index < 0)
        return false;

    // Reports the processor's current normalised value in the host's scale, the same conversion
    // that outgoing events use.
    value = parameters->toHostValue (index, parameters->parameterAt (index).getValue());
    return true;
}

bool ClapPlugin::isHostOriginatedChange() const noexcept
{
    // Compared against this instance, so a host change being applied to another instance on the
    // same thread does not suppress this one's editor events.
    return hostChangeInProgress == this;
}

void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    queueEditorEvent (ParameterEventQueue::Type::value, index, value);
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    queueEditorEvent (ParameterEventQueue::Type::gestureBegin, index, 0.0f);
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    queueEditorEvent (ParameterEventQueue::Type::gestureEnd, index, 0.0f);
}

void ClapPlugin::queueEditorEvent (ParameterEventQueue::Type type, int index, float value)
{
    // Only the editor's own changes, which it makes on the message thread, go
    // back to the host; the host's changes and loaded state are never echoed.
    if (isHostOriginatedChange() || ! isMainThread() || index < 0 || index >= (int) parameters->count())
        return;

    // Carries index and value to the host-facing side, where sendEditorChanges turns them into
    // CLAP events.
    editorEvents.push ({ type, index, value });
    requestFlushIfIdle();
}

void ClapPlugin::requestFlushIfIdle()
{
    // While processing, process drains the queue on its own. A flush is requested only when idle
    // and only if the host provides request_flush.
    if (! processing.load() && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (&host);
}

//==============================================================================
bool ClapPlugin::saveState (const clap_ostream_t* stream)
{
    if (! isMainThread() || stream == nullptr || stream->write == nullptr)
        return false;

    juce::MemoryBlock block;
    // The whole state is serialised into memory first, then streamed out.
    processor->getStateInformation (block);

    auto* data = static_cast<const char*> (block.getData());
    auto remaining = (uint64_t) block.getSize();

    // A host may accept fewer bytes than offered, so the loop continues from where the last write
    // ended.
    while (remaining > 0)
    {
        const auto written = stream->write (stream, data, remaining);

        // A zero or negative count, or a count beyond what was offered, fails the save.
        if (written <= 0 || (uint64_t) written > remaining)
            return false;

        data += written;
        remaining -= (uint64_t) written;
    }

    return true;
}

bool ClapPlugin::loadState (const clap_istream_t* stream)
{
    if (! isMainThread() || stream == nullptr || stream->read == nullptr)
        return false;

    // Grows by large steps: appending each read to a block would copy it every time.
    juce::MemoryOutputStream block;
    char chunk[4096];

    for (;;)
    {
        const auto got = stream->read (stream, chunk, sizeof (chunk));

        // A read of 0 marks the end of the stream.
        if (got == 0)
            break;

        // A failing read, an impossible count, or a total above largestStateBlockBytes fails the
        // load before anything reaches the processor.
        if (got < 0 || (uint64_t) got > sizeof (chunk) || block.getDataSize() + (size_t) got > largestStateBlockBytes)
            return false;

        block.write (chunk, (size_t) got);
    }

    // An empty stream is refused rather than passed to the processor.
    if (block.getDataSize() == 0)
        return false;

    // The processor ignores a block it cannot use; the host is told so.
    auto* ourProcessor = dynamic_cast<PluginProcessor*> (processor.get());
    auto applied = false;

    {
        // Parameter changes made by the load count as host-originated, so queueEditorEvent sends
        // none of them back.
        const ScopedHostChange hostChange (this);
        applied = ourProcessor != nullptr && ourProcessor->loadStateBlock (block.getData(), (int) block.getDataSize());
    }

    // Since those per-parameter changes were not reported, the host is asked to reread every value
    // after a successful load.
    if (applied && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);

    return applied;
}
