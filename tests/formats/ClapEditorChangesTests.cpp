// The CLAP client built into this test, so that the test can act as the
// editor does on the processor inside it.
#include <gtest/gtest.h>

#include "ClapPlugin.h"
#include "ClapTestHost.h"

#include <thread>

namespace
{
const char* features[] { "audio-effect", nullptr };
const clap_plugin_descriptor_t descriptor { { 1, 2, 7 }, "com.hollwen.porvenda", "Porvenda", "Hollwen", "", "", "",
                                            "1.0.3", "Porvenda", features };

// The id the tests expect the wrapper to report for a parameter: juce::String's hash of the
// identifier with the top bit cleared, so the value stays within 0..0x7fffffff whatever the hash's
// sign.
clap_id idOf (const char* identifier)
{
    return (clap_id) juce::String (identifier).hashCode() & 0x7fffffffu;
}

// One initialised plug-in with its test host. Each test makes its own, and the destructor calls
// the plug-in's destroy.
struct WrappedPlugin
{
    // Relies on host being declared before wrapper. Members are built in declaration order, so
    // host already exists when the wrapper is given host.get().
    WrappedPlugin() : wrapper (new ClapPlugin (*host.get(), descriptor)), plugin (wrapper->clapPlugin())
    {
        EXPECT_TRUE (plugin->init (plugin));
        params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    }

    ~WrappedPlugin() { plugin->destroy (plugin); }

    juce::AudioProcessorParameter& parameter (int index) { return *wrapper->getProcessor().getParameters()[index]; }

    // Calls the params flush with the given input events, or none, and returns everything the
    // plug-in pushed to a fresh output queue. Two calls in a row show whether the first drained
    // the pending changes.
    std::vector<OutputEvents::Event> flush (const InputEvents* in = nullptr)
    {
        OutputEvents out;
        params->flush (plugin, in != nullptr ? in->get() : nullptr, out.get());
        return out.events;
    }

    ClapTestHost host;
    ClapPlugin* wrapper;
    const clap_plugin_t* plugin;
    const clap_plugin_params_t* params = nullptr;
};

// True only when the lengths match and each pair has the same type, id and value. Order counts,
// and values are compared exactly.
bool sameEvents (const std::vector<OutputEvents::Event>& actual, const std::vector<OutputEvents::Event>& expected)
{
    if (actual.size() != expected.size())
        return false;

    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i].type != expected[i].type || actual[i].id != expected[i].id || actual[i].value != expected[i].value)
            return false;

    return true;
}
} // namespace

TEST (ClapEditorChanges, ReachTheHostInsideGestures)
{
    WrappedPlugin p;
    const auto res = idOf ("res");

    // Index 6 is expected to carry the id of "res". One gesture with two values gives begin, both
    // values in order, then end.
    auto& parameter = p.parameter (6);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (0.5f);
    parameter.setValueNotifyingHost (0.75f);
    parameter.endChangeGesture();

    EXPECT_GT (p.host.flushRequests, 0) << "an idle plug-in asks the host for a flush";
    EXPECT_TRUE (sameEvents (p.flush(), { { CLAP_EVENT_PARAM_GESTURE_BEGIN, res, 0.0 },
                                          { CLAP_EVENT_PARAM_VALUE, res, 0.5 },
                                          { CLAP_EVENT_PARAM_VALUE, res, 0.75 },
                                          { CLAP_EVENT_PARAM_GESTURE_END, res, 0.0 } }));
    // The first flush emptied the queue, so nothing is sent twice.
    EXPECT_TRUE (p.flush().empty());

    // A change without a gesture (the selector dots) still arrives as one touch,
    // the selector as its step.
    p.parameter (1).setValueNotifyingHost (1.0f);
    // A normalised 1.0 on index 1 is expected to go out as the plain value 2.0.
    EXPECT_TRUE (sameEvents (p.flush(), { { CLAP_EVENT_PARAM_GESTURE_BEGIN, idOf ("switches"), 0.0 },
                                          { CLAP_EVENT_PARAM_VALUE, idOf ("switches"), 2.0 },
                                          { CLAP_EVENT_PARAM_GESTURE_END, idOf ("switches"), 0.0 } }));
}

TEST (ClapEditorChanges, HostChangesAndLoadedStateAreNotEchoed)
{
    WrappedPlugin p;

    InputEvents events;
    events.addValue (idOf ("image"), 0.25);
    // A host value given through flush sets index 10 to 0.25 and sends nothing back.
    EXPECT_TRUE (p.flush (&events).empty());
    EXPECT_EQ (p.parameter (10).getValue(), 0.25f);

    // Processing: the host's automation is applied in its block, nothing comes back.
    ASSERT_TRUE (p.plugin->activate (p.plugin, 44100.0, 1, 64));
    ASSERT_TRUE (p.plugin->start_processing (p.plugin));
    std::vector<float> left (64), right (64);
    float* channels[2] { left.data(), right.data() };
    // One stereo buffer serves as both input and output; latency and constant mask are zero.
    clap_audio_buffer_t buffer { channels, nullptr, 2, 0, 0 };
    InputEvents automation;
    automation.addValue (idOf ("cutoffl"), 0.125, 40);
    OutputEvents out;
    clap_process_t context {};
    context.frames_count = 64;
    context.audio_inputs = &buffer;
    context.audio_inputs_count = 1;
    context.audio_outputs = &buffer;
    context.audio_outputs_count = 1;
    context.in_events = automation.get();
    context.out_events = out.get();
    EXPECT_EQ (p.plugin->process (p.plugin, &context), CLAP_PROCESS_CONTINUE);
    // Index 5 is expected to carry the automated value, within float rounding.
    EXPECT_NEAR (p.parameter (5).getValue(), 0.125f, 1.0e-6f);
    EXPECT_TRUE (out.events.empty());

    // An editor change while processing goes out with the next block.
    const auto requestsBefore = p.host.flushRequests;
    p.parameter (6).setValueNotifyingHost (0.5f);
    EXPECT_EQ (p.host.flushRequests, requestsBefore) << "no flush request while processing";
    InputEvents none;
    context.in_events = none.get();
    EXPECT_EQ (p.plugin->process (p.plugin, &context), CLAP_PROCESS_CONTINUE);
    // The three events are the gesture's begin, its value and its end, as in the idle case.
    EXPECT_EQ (out.events.size(), 3u);
    p.plugin->stop_processing (p.plugin);
    p.plugin->deactivate (p.plugin);

    // Loading state changes parameters with notification; the host rescans instead.
    juce::MemoryBlock block;
    p.wrapper->getProcessor().getStateInformation (block);
    p.parameter (6).setValueNotifyingHost (0.0f);
    // The saved state holds 0.5 on index 6. Changing it and flushing drains that change, so any
    // event after the load could only come from the load.
    p.flush();

    const auto* state = static_cast<const clap_plugin_state_t*> (p.plugin->get_extension (p.plugin, CLAP_EXT_STATE));
    InputStream stream ({ static_cast<const char*> (block.getData()), static_cast<const char*> (block.getData()) + block.getSize() });
    const auto rescans = p.host.rescans;
    ASSERT_TRUE (state->load (p.plugin, stream.get()));
    EXPECT_EQ (p.parameter (6).getValue(), 0.5f);
    // Exactly one rescan request for the load.
    EXPECT_EQ (p.host.rescans, rescans + 1);
    EXPECT_TRUE (p.flush().empty());
}

TEST (ClapEditorChanges, CallsFromAnotherThreadAreRefused)
{
    WrappedPlugin p;
    const auto* state = static_cast<const clap_plugin_state_t*> (p.plugin->get_extension (p.plugin, CLAP_EXT_STATE));

    OutputStream saved;
    ASSERT_TRUE (state->save (p.plugin, saved.get()));

    // Each flag starts true, so a call that never ran on the other thread would also fail the
    // checks below.
    bool activated = true, savedElsewhere = true, loadedElsewhere = true, guiElsewhere = true;
    std::thread other ([&] {
        activated = p.plugin->activate (p.plugin, 48000.0, 1, 128);
        OutputStream out;
        savedElsewhere = state->save (p.plugin, out.get());
        InputStream in (saved.data);
        loadedElsewhere = state->load (p.plugin, in.get());
        const auto* gui = static_cast<const clap_plugin_gui_t*> (p.plugin->get_extension (p.plugin, CLAP_EXT_GUI));
        guiElsewhere = gui->create (p.plugin, CLAP_WINDOW_API_X11, false);
        p.parameter (3).setValueNotifyingHost (0.5f); // not the editor: stays here
    });
    other.join();

    EXPECT_FALSE (activated);
    EXPECT_FALSE (savedElsewhere);
    EXPECT_FALSE (loadedElsewhere);
    EXPECT_FALSE (guiElsewhere);
    // The other thread's change produces no output event.
    EXPECT_TRUE (p.flush().empty());

    OutputStream after;
    ASSERT_TRUE (state->save (p.plugin, after.get()));
    // Yet the saved state differs, so the change did reach the parameter.
    EXPECT_NE (after.data, saved.data) << "the parameter itself did change";
}
