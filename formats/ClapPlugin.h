#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/plugin.h>
#include <clap/ext/params.h>
#include <clap/stream.h>

#include "ClapAudioPorts.h"
#include "ClapParameters.h"
#include "ParameterEventQueue.h"

#include <atomic>
#include <memory>

class ClapEditorHost;
class ClapMessageLoop;

// One plug-in instance as a CLAP host sees it: the processor that
// createPluginFilter() makes, behind the CLAP plug-in interface and the
// extensions an effect needs (audio and note ports, their configurations and
// activation, parameters, state, latency, timer and file-descriptor
// callbacks, and the editor).
//
// Threads: the host's main thread is JUCE's message thread; it creates,
// activates, saves, loads and shows. The audio thread only processes and
// flushes. Calls that arrive on the wrong thread are refused.
class ClapPlugin : private juce::AudioProcessorListener
{
public:
    // Call on the host's main thread; it becomes JUCE's message thread.
    ClapPlugin (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);
    ~ClapPlugin() override;

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }
    juce::AudioProcessor& getProcessor() const noexcept { return *processor; }

private:
    static ClapPlugin* from (const clap_plugin_t* plugin) noexcept;
    static bool isMainThread() noexcept;

    // clap_plugin
    bool init();
    bool initialised = false;
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t& process) noexcept;
    const void* getExtension (const char* id) const noexcept;

    // audio ports: configurations and activation, while deactivated
    bool selectPortsConfig (clap_id configId);
    bool setPortActive (bool isInput, uint32_t index, bool isActive, uint32_t sampleSize);
    void applyPortLayout();

    // parameters
    void applyHostEvents (const clap_input_events_t* events) noexcept;
    void applyHostValue (int index, double hostValue) noexcept;
    void sendEditorChanges (const clap_output_events_t* events) noexcept;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;
    bool getValue (clap_id id, double& value) const noexcept;
    void requestFlushIfIdle();

    // state
    bool saveState (const clap_ostream_t* stream);
    bool loadState (const clap_istream_t* stream);

    // juce::AudioProcessorListener: the editor's changes, on their way to the host
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    bool isHostOriginatedChange() const noexcept;
    void queueEditorEvent (ParameterEventQueue::Type type, int index, float value);

    // audio
    void renderChunk (const clap_process_t& process, uint32_t offset, uint32_t frames) noexcept;

    friend struct ClapPluginCallbacks;

    clap_plugin_t plugin {};
    const clap_host_t& host;
    const clap_host_params_t* hostParams = nullptr;

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameters> parameters;
    std::unique_ptr<ClapAudioPorts> audioPorts;
    std::unique_ptr<ClapMessageLoop> messageLoop;
    std::unique_ptr<ClapEditorHost> editorHost;

    // The processor's buffer: the main input's one or two channels, then the
    // sidechain's two while its port is switched on, which carry the main
    // input again when the host feeds that port nothing. The channel counts
    // are the processor's layout, taken when the plug-in is activated.
    static constexpr int numWorkChannels = 4;
    juce::AudioBuffer<float> workBuffer;
    float* workChannels[numWorkChannels] {};
    int mainChannels = 2, sidechainChannels = 2, outputChannels = 2;
    juce::MidiBuffer midi;
    uint32_t maxFramesPerBlock = 0;

    std::atomic<bool> active { false };
    std::atomic<bool> processing { false };
    std::atomic<bool> inAudioCall { false };

    ParameterEventQueue editorEvents;
    std::vector<char> gestureOpen; // per parameter, touched only by the thread that drains editorEvents

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};
