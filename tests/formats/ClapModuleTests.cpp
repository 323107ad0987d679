/*
 * Drives the CLAP module through its entry, factory and extension tables, and checks each answer
 * against PluginProcessor used directly. Processing tests describe a run with ProcessingRun.
 * processThroughModule feeds seeded noise through a ClapInstance and sends the parameter values as
 * host events in the first block. processDirectly feeds the same noise through a processor whose
 * bus layout matches the run. The two outputs have the same per-block channel layout and must be
 * equal sample for sample. State tests save and load through stream helpers that move the data in
 * small pieces or fail on request, then compare saved bytes before and after.
 */
#include <gtest/gtest.h>

#include "ClapTestHost.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace
{
// Parameter identifiers in the processor's parameter order: index i here is getParameters()[i],
// and Settings refers to parameters by that index.
const char* const identifiers[] { "master", "switches", "low", "band", "high", "cutoffl", "res", "cutoffr",
                                  "spread", "allpass", "image", "inject", "lx", "bx", "hx" };

// A parameter's CLAP id is the hash of its identifier with the top bit cleared, so every id is
// below 0x80000000. The tests derive ids this way rather than asking the plug-in.
clap_id idOf (const char* identifier)
{
    return (clap_id) juce::String (identifier).hashCode() & 0x7fffffffu;
}

// What the plug-in writes to standard output while `action` runs.
template <typename Action>
std::string captureStdout (Action&& action)
{
    // Flushing first keeps text buffered earlier out of the capture.
    std::fflush (stdout);
    auto* file = std::tmpfile();
    // The real standard output is kept as a duplicate descriptor, so it can be restored once the
    // action is done.
    const auto saved = dup (1);
    dup2 (fileno (file), 1);
    action();
    // Flushing again sends everything the action printed to the temporary file before descriptor 1
    // points back at the terminal.
    std::fflush (stdout);
    dup2 (saved, 1);
    close (saved);

    std::string text;
    // The file position is at the end after writing; reading starts over from the beginning.
    std::rewind (file);
    for (int c; (c = std::fgetc (file)) != EOF;)
        text += (char) c;

    std::fclose (file);
    return text;
}

// Uniform samples in [-0.8, 0.8): nextFloat gives [0, 1), and that is scaled by 1.6 and shifted by
// -0.8. A seed always gives the same samples, so the module and the direct processor receive
// identical input.
std::vector<float> noise (int seed, size_t length)
{
    juce::Random random (seed);
    std::vector<float> samples (length);
    for (auto& s : samples)
        s = random.nextFloat() * 1.6f - 0.8f;
    return samples;
}

// Stereo (or, with one channel, mono) audio as CLAP buffers.
struct Port
{
    // buffer.data32 points at pointers, which point into l and r. A copy would keep aiming at the
    // original's storage, so copying is disabled. With numChannels 1, only the left pointer
    // counts.
    Port (std::vector<float> left, std::vector<float> right, uint32_t numChannels = 2)
        : l (std::move (left)), r (std::move (right))
    {
        pointers[0] = l.data();
        pointers[1] = r.data();
        buffer.data32 = pointers;
        buffer.channel_count = numChannels;
    }

    std::vector<float> l, r;
    float* pointers[2] {};
    clap_audio_buffer_t buffer {};

    JUCE_DECLARE_NON_COPYABLE (Port)
};

// Builds a process call with no transport. A steady_time of -1 is CLAP's value for "not
// available", and the single clap_process_t carries both audio and event streams.
clap_process_t processContext (uint32_t frames, const clap_audio_buffer_t* inputs, uint32_t numInputs,
                               clap_audio_buffer_t* outputs, uint32_t numOutputs,
                               const clap_input_events_t* in, const clap_output_events_t* out)
{
    clap_process_t context {};
    context.steady_time = -1;
    context.frames_count = frames;
    context.audio_inputs = inputs;
    context.audio_inputs_count = numInputs;
    context.audio_outputs = outputs;
    context.audio_outputs_count = numOutputs;
    context.in_events = in;
    context.out_events = out;
    return context;
}

// Parameter settings used by the processing tests, as normalised positions.
using Settings = std::vector<std::pair<int, float>>;
// Pairs of parameter index and normalised value. Index 1 is the only stepped parameter;
// hostValueOf scales it to the host's range.
const Settings settings { { 0, 0.75f }, { 1, 1.0f }, { 5, 0.3f }, { 6, 0.5f }, { 7, 0.8f },
                          { 8, 0.5f }, { 10, 0.25f }, { 12, 1.0f }, { 13, 0.5f } };

// LP mode with the low-pass input taken from the sidechain alone (lx = 1):
// what that response hears is what the sidechain carries.
const Settings lowPassFromSidechain { { 1, 0.0f }, { 5, 0.6f }, { 12, 1.0f } };

// The host sees index 1 on 0 to 2 and every other index on 0 to 1. For example, normalised 0.5 at
// index 1 becomes 1.0, and 0.3 at index 5 stays 0.3.
double hostValueOf (int index, float normalised)
{
    return index == 1 ? (double) normalised * 2.0 : (double) normalised;
}

// Promised maximum and actual length of every block in the processing helpers; six blocks make
// 1536 frames per channel.
constexpr uint32_t blockSize = 256;
constexpr int numBlocks = 6;

// One processing run: main noise in one or two channels, and what the host
// does with the sidechain port.
struct ProcessingRun
{
    // Unless a test overrides these, a run uses the shared settings on stereo main ports with an
    // active, unfed sidechain, out of place.
    Settings parameters = settings;
    int mainChannels = 2;             // 1: the mono configuration
    const Port* sidechain = nullptr;  // the buffer the host passes there, if any
    bool sidechainActive = true;      // the port switched on (module only)
    bool inPlace = false;             // (module only)
};

// Runs the module and returns its output, channel after channel, block after block.
std::vector<float> processThroughModule (const ProcessingRun& run)
{
    ClapTestHost host;
    ClapInstance plugin (host);

    // Config id 1 is the mono configuration. Like the port switch below, it is only accepted
    // before activate.
    if (run.mainChannels == 1)
        EXPECT_TRUE (plugin.portsConfig().select (plugin.get(), 1));

    // Switches input port 1, the sidechain, off for 32-bit audio.
    if (! run.sidechainActive)
        EXPECT_TRUE (plugin.portsActivation().setActive (plugin.get(), true, 1, false, 32));

    // 48 kHz, blocks of 1 to blockSize frames.
    EXPECT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, blockSize));
    EXPECT_TRUE (plugin->start_processing (plugin.get()));

    std::vector<float> result;

    for (int block = 0; block < numBlocks; ++block)
    {
        InputEvents events;
        // Host values go only into the first block, each at frame 17; later blocks carry no
        // events.
        if (block == 0)
            for (auto [index, value] : run.parameters)
                events.addValue (idOf (identifiers[index]), hostValueOf (index, value), 17);

        const auto numChannels = (uint32_t) run.mainChannels;
        // The seeds block and 100 + block match those processDirectly uses, so both receive the
        // same main input.
        Port main (noise (block, blockSize), noise (100 + block, blockSize), numChannels);
        Port output { std::vector<float> (blockSize), std::vector<float> (blockSize), numChannels };
        // In place, the module reads and writes the same channel arrays, so the result is taken
        // from main instead of output.
        auto* outputBuffer = run.inPlace ? &main.buffer : &output.buffer;

        // The buffer structs are copied, but their channel pointers still lead into the Ports'
        // vectors. Without a sidechain only one input is passed.
        std::vector<clap_audio_buffer_t> inputs { main.buffer };
        if (run.sidechain != nullptr)
            inputs.push_back (run.sidechain->buffer);

        OutputEvents out;
        auto context = processContext (blockSize, inputs.data(), (uint32_t) inputs.size(), outputBuffer, 1,
                                       events.get(), out.get());
        EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);
        // Values that came from the host must not come back as output events.
        EXPECT_TRUE (out.events.empty()) << "the host's own changes came back";

        const auto& written = run.inPlace ? main : output;
        // Each block adds left and then right, or left only for mono. A stereo run gives 6 × 2 ×
        // 256 = 3072 samples.
        result.insert (result.end(), written.l.begin(), written.l.end());
        if (numChannels == 2)
            result.insert (result.end(), written.r.begin(), written.r.end());
    }

    plugin->stop_processing (plugin.get());
    plugin->deactivate (plugin.get());
    return result;
}

// The default run, with only the sidechain buffer and the in-place choice varied.
std::vector<float> processThroughModule (const Port* sidechain, bool inPlace = false)
{
    ProcessingRun run;
    run.sidechain = sidechain;
    run.inPlace = inPlace;
    return processThroughModule (run);
}

// The same through a processor called directly, with the main buses the run
// asks for and the sidechain bus enabled exactly when a sidechain is given.
std::vector<float> processDirectly (const ProcessingRun& run)
{
    PluginProcessor processor;

    const auto main = run.mainChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    auto layout = processor.getBusesLayout();
    // Input bus 0 is the main bus. Bus 1, the sidechain, is stereo when a sidechain is given and
    // disabled otherwise, which is the processor's state when the module's sidechain is unfed or
    // off.
    layout.inputBuses.getReference (0) = main;
    layout.inputBuses.getReference (1) = run.sidechain != nullptr ? juce::AudioChannelSet::stereo()
                                                                  : juce::AudioChannelSet::disabled();
    layout.outputBuses.getReference (0) = main;
    // The processor must accept the layout, or the comparison would not be made against the
    // configuration the run asks for.
    EXPECT_TRUE (processor.setBusesLayout (layout));

    // The rate and block size are set before prepareToPlay, the order a host uses.
    processor.setRateAndBufferSizeDetails (48000.0, (int) blockSize);
    processor.prepareToPlay (48000.0, (int) blockSize);

    // setValueNotifyingHost takes normalised values, so these go in without hostValueOf. All are
    // set before the first block, unlike the module run, which receives them as events in the
    // first block.
    for (auto [index, value] : run.parameters)
        processor.getParameters()[index]->setValueNotifyingHost (value);

    std::vector<float> result;
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        // Main channels come first, then two sidechain channels. For example, mono with a
        // sidechain has 3 channels, with the sidechain at 1 and 2.
        juce::AudioBuffer<float> buffer (run.mainChannels + (run.sidechain != nullptr ? 2 : 0), (int) blockSize);
        const auto left = noise (block, blockSize), right = noise (100 + block, blockSize);
        buffer.copyFrom (0, 0, left.data(), (int) blockSize);

        if (run.mainChannels == 2)
            buffer.copyFrom (1, 0, right.data(), (int) blockSize);

        if (run.sidechain != nullptr)
        {
            // Every block gets the same sidechain samples, as the module run passes the same
            // sidechain buffer each block.
            buffer.copyFrom (run.mainChannels, 0, run.sidechain->l.data(), (int) blockSize);
            buffer.copyFrom (run.mainChannels + 1, 0, run.sidechain->r.data(), (int) blockSize);
        }

        processor.processBlock (buffer, midi);

        // Only the main channels are collected, which the processor overwrites with its output.
        // This keeps the layout of processThroughModule's result.
        for (int channel = 0; channel < run.mainChannels; ++channel)
            result.insert (result.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize);
    }

    return result;
}

std::vector<float> processDirectly (const Port* sidechain)
{
    ProcessingRun run;
    run.sidechain = sidechain;
    return processDirectly (run);
}

// What the host does with the sidechain port, and the output that must come of it.
struct SidechainCase
{
    // what labels a failure. fed is the buffer passed as the second input, or nullptr for none.
    // active is whether the port is switched on. expected is held by reference, so the vector must
    // outlive the call that reads it.
    const char* what;
    const Port* fed;
    bool active;
    const std::vector<float>& expected;
};

// Runs each case through the module, out of place and in place.
void expectSidechainCases (const ProcessingRun& base, std::initializer_list<SidechainCase> cases)
{
    // Each case runs twice, so three cases mean six module runs.
    for (const auto& c : cases)
    {
        for (bool inPlace : { false, true })
        {
            // Copying the base keeps its parameters and channel count; only the sidechain fields
            // and the in-place choice change.
            ProcessingRun run = base;
            run.sidechain = c.fed;
            run.sidechainActive = c.active;
            run.inPlace = inPlace;
            EXPECT_EQ (processThroughModule (run), c.expected) << c.what << (inPlace ? ", in place" : "");
        }
    }
}

// Root mean square of the last two blocks, after every ramp has ended.
double tailRms (const std::vector<float>& samples)
{
    // Results are laid out block after block, so the last 2/6 of the samples are the last two
    // blocks. For example, 3072 samples give a tail of 1024.
    const auto tail = std::min<size_t> (samples.size(), samples.size() / numBlocks * 2);
    double sum = 0.0;

    for (auto i = samples.size() - tail; i < samples.size(); ++i)
        sum += (double) samples[i] * samples[i];

    // An empty vector gives a tail of 0 and an RMS of 0, with no division by zero.
    return tail == 0 ? 0.0 : std::sqrt (sum / (double) tail);
}
} // namespace

//==============================================================================
TEST (ClapEntry, ReportsItsVersionAndOnlyThePluginFactory)
{
    const auto& entry = ClapModule::entry();
    // The entry claims CLAP version 1.2.7.
    EXPECT_EQ (entry.clap_version.major, 1u);
    EXPECT_EQ (entry.clap_version.minor, 2u);
    EXPECT_EQ (entry.clap_version.revision, 7u);
    // init accepts any path.
    EXPECT_TRUE (entry.init ("/anywhere/Porvenda.clap"));
    EXPECT_NE (entry.get_factory (CLAP_PLUGIN_FACTORY_ID), nullptr);
    // Only the exact plug-in factory id answers. Another factory, the same id with a trailing
    // space, and a null id all get nullptr.
    EXPECT_EQ (entry.get_factory ("clap.preset-discovery-factory"), nullptr);
    EXPECT_EQ (entry.get_factory ("clap.plugin-factory "), nullptr);
    EXPECT_EQ (entry.get_factory (nullptr), nullptr);
}

TEST (ClapFactory, GivesTheOneDescriptorForAnyIndex)
{
    const auto& factory = ClapModule::factory();
    // One plug-in. Every index, including ones past the count and the largest uint32, returns the
    // same descriptor pointer.
    EXPECT_EQ (factory.get_plugin_count (&factory), 1u);

    const auto* descriptor = factory.get_plugin_descriptor (&factory, 0);
    ASSERT_NE (descriptor, nullptr);

    for (uint32_t index : { 1u, 5u, 0xffffffffu })
        EXPECT_EQ (factory.get_plugin_descriptor (&factory, index), descriptor);

    EXPECT_EQ (descriptor->clap_version.major, 1u);
    EXPECT_EQ (descriptor->clap_version.minor, 2u);
    EXPECT_EQ (descriptor->clap_version.revision, 7u);
    EXPECT_STREQ (descriptor->id, "com.hollwen.porvenda");
    EXPECT_STREQ (descriptor->name, "Porvenda");
    EXPECT_STREQ (descriptor->vendor, "Hollwen");
    // The three URL fields are empty strings, not null pointers.
    EXPECT_STREQ (descriptor->url, "");
    EXPECT_STREQ (descriptor->manual_url, "");
    EXPECT_STREQ (descriptor->support_url, "");
    EXPECT_STREQ (descriptor->version, "1.0.3");
    EXPECT_STREQ (descriptor->description, "Porvenda");
    // The feature list holds one entry followed by the terminating null.
    ASSERT_NE (descriptor->features, nullptr);
    EXPECT_STREQ (descriptor->features[0], "audio-effect");
    EXPECT_EQ (descriptor->features[1], nullptr);
}

TEST (ClapFactory, RefusesAnyOtherIdentifierWithAWarningLine)
{
    const auto& factory = ClapModule::factory();
    ClapTestHost host;

    // Ids differing by case, length, a trailing space or character, an empty id and an unrelated
    // id are all refused. Each prints exactly one warning line to standard output, naming the
    // requested id and the plug-in's own.
    for (const char* requested : { "COM.HOLLWEN.PORVENDA", "com.hollwen.Porvenda", "com.hollwen.porvend",
                                   "com.hollwen.porvenda ", "com.hollwen.porvenda.x", "", "org.other.plugin" })
    {
        const clap_plugin_t* plugin = nullptr;
        const auto printed = captureStdout ([&] { plugin = factory.create_plugin (&factory, host.get(), requested); });

        EXPECT_EQ (plugin, nullptr) << requested;
        EXPECT_EQ (printed, std::string ("Warning: CLAP asked for plugin_id '") + requested
                                + "' and JuceCLAPWrapper ID is 'com.hollwen.porvenda'\n");
    }

    const clap_plugin_t* plugin = nullptr;
    // The exact id creates an instance and prints nothing.
    EXPECT_EQ (captureStdout ([&] { plugin = factory.create_plugin (&factory, host.get(), "com.hollwen.porvenda"); }), "");
    ASSERT_NE (plugin, nullptr);
    EXPECT_STREQ (plugin->desc->id, "com.hollwen.porvenda");
    EXPECT_TRUE (plugin->init (plugin));
    plugin->destroy (plugin);

    // Without a host, nothing is created even for the right id.
    EXPECT_EQ (factory.create_plugin (&factory, nullptr, "com.hollwen.porvenda"), nullptr);
}

//==============================================================================
TEST (ClapParams, PresentsTheFifteenParametersWithStableIds)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    // A separate processor supplies the names and defaults the module must report.
    PluginProcessor reference;
    const auto& params = plugin.params();

    ASSERT_EQ (params.count (plugin.get()), 15u);

    for (uint32_t index = 0; index < 15; ++index)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params.get_info (plugin.get(), index, &info));
        auto* parameter = reference.getParameters()[(int) index];

        EXPECT_EQ (info.id, idOf (identifiers[index])) << identifiers[index];
        // Names are compared against the processor's name cut to 100 characters.
        EXPECT_STREQ (info.name, parameter->getName (100).toRawUTF8());
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ (info.cookie, nullptr);

        // The switches parameter, index 1, is the only stepped one and the only one with a maximum
        // of 2.
        const auto isSwitch = index == 1;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, isSwitch);
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, isSwitch ? 2.0 : 1.0);
        EXPECT_EQ (info.default_value, hostValueOf ((int) index, parameter->getDefaultValue()));

        // Starting at -1 shows whether get_value actually wrote a value.
        double value = -1.0;
        ASSERT_TRUE (params.get_value (plugin.get(), info.id, &value));
        EXPECT_EQ (value, info.default_value);
    }

    clap_param_info_t info {};
    // Index 15 is past the last parameter, and a null info pointer is refused.
    EXPECT_FALSE (params.get_info (plugin.get(), 15, &info));
    EXPECT_FALSE (params.get_info (plugin.get(), 0, nullptr));

    double value = 0.0;
    // An id no parameter has, and a null output pointer, are refused.
    EXPECT_FALSE (params.get_value (plugin.get(), 12345, &value));
    EXPECT_FALSE (params.get_value (plugin.get(), idOf ("master"), nullptr));
}

TEST (ClapParams, TextsComeFromTheParametersOwnTextFunctions)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    PluginProcessor reference;
    const auto& params = plugin.params();

    char text[64];

    for (int index = 0; index < 15; ++index)
    {
        for (float normalised : { 0.0f, 0.25f, 0.5f, 0.9f, 1.0f })
        {
            // Switch values are rounded to whole steps: normalised 0.25 gives 0.5, which
            // std::round takes to 1; 0.9 gives 1.8, which becomes 2. The expected text then comes
            // from the normalised step, 1 / 2 = 0.5.
            const auto hostValue = index == 1 ? std::round (normalised * 2.0) : (double) normalised;
            auto* parameter = reference.getParameters()[index];
            const auto expected = parameter->getText ((float) (index == 1 ? hostValue / 2.0 : hostValue), 128);

            ASSERT_TRUE (params.value_to_text (plugin.get(), idOf (identifiers[index]), hostValue, text, sizeof (text)));
            EXPECT_EQ (juce::String::fromUTF8 (text), expected) << identifiers[index] << " at " << hostValue;

            // Typing a shown text back in gives the value again, to the text's precision.
            double back = -1.0;
            ASSERT_TRUE (params.text_to_value (plugin.get(), idOf (identifiers[index]), text, &back));
            // Texts are rounded for display, so the value read back need only come within 1e-3.
            EXPECT_NEAR (back, hostValue, 1.0e-3) << identifiers[index] << " " << text;
        }
    }

    struct Case { const char* identifier; const char* text; double value; };
    // Switch names map to steps 0, 1 and 2. "25 %" gives 0.25. "150" lies above the range and
    // gives the maximum. "-inf" gives the minimum of "low".
    for (const auto& c : { Case { "switches", "LP", 0.0 }, Case { "switches", "NEUTRAL", 1.0 }, Case { "switches", "HP", 2.0 },
                           Case { "res", "25 %", 0.25 }, Case { "res", "150", 1.0 }, Case { "low", "-inf", 0.0 } })
    {
        double value = -1.0;
        ASSERT_TRUE (params.text_to_value (plugin.get(), idOf (c.identifier), c.text, &value)) << c.text;
        EXPECT_NEAR (value, c.value, 1.0e-6) << c.identifier << " " << c.text;
    }

    ASSERT_TRUE (params.value_to_text (plugin.get(), idOf ("switches"), 2.0, text, sizeof (text)));
    EXPECT_STREQ (text, "HP");
    ASSERT_TRUE (params.value_to_text (plugin.get(), idOf ("res"), 0.5, text, sizeof (text)));
    EXPECT_STREQ (text, "50.00 %");

    // A short buffer gets a cut, terminated text; out-of-range values are clamped.
    ASSERT_TRUE (params.value_to_text (plugin.get(), idOf ("res"), 0.5, text, 4));
    // Four bytes hold three characters of "50.00 %" and the terminator.
    EXPECT_STREQ (text, "50.");
    // 7.0 is clamped to 1.0, so the text is the maximum's. Below that, -3.0 is clamped to step 0,
    // whose text is "LP".
    ASSERT_TRUE (params.value_to_text (plugin.get(), idOf ("res"), 7.0, text, sizeof (text)));
    EXPECT_STREQ (text, "100.00 %");
    ASSERT_TRUE (params.value_to_text (plugin.get(), idOf ("switches"), -3.0, text, sizeof (text)));
    EXPECT_STREQ (text, "LP");

    double value = 0.0;
    // Refused: an unknown id, a null or zero-length buffer, a NaN value, a null text or output
    // pointer, and a text of raw bytes.
    EXPECT_FALSE (params.value_to_text (plugin.get(), 12345, 0.5, text, sizeof (text)));
    EXPECT_FALSE (params.value_to_text (plugin.get(), idOf ("res"), 0.5, nullptr, 10));
    EXPECT_FALSE (params.value_to_text (plugin.get(), idOf ("res"), 0.5, text, 0));
    EXPECT_FALSE (params.value_to_text (plugin.get(), idOf ("res"), std::nan (""), text, sizeof (text)));
    EXPECT_FALSE (params.text_to_value (plugin.get(), 12345, "1", &value));
    EXPECT_FALSE (params.text_to_value (plugin.get(), idOf ("res"), nullptr, &value));
    EXPECT_FALSE (params.text_to_value (plugin.get(), idOf ("res"), "1", nullptr));
    EXPECT_FALSE (params.text_to_value (plugin.get(), idOf ("res"), "\xff\xfe", &value));
}

TEST (ClapParams, HostValuesAreAppliedClampedAndNeverEchoed)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    const auto& params = plugin.params();

    InputEvents events;
    // Host values in range, above and below the range, between switch steps, NaN, and for an
    // unknown id, 424242.
    events.addValue (idOf ("res"), 0.5);
    events.addValue (idOf ("spread"), 5.0);
    events.addValue (idOf ("image"), -2.0);
    events.addValue (idOf ("switches"), 0.4);
    events.addValue (idOf ("inject"), std::nan (""));
    events.addValue (424242, 0.5);

    // A header that claims only 8 bytes, fewer than a parameter-value event needs. Only the header
    // is added, so the plug-in must not read it as a full event.
    clap_event_param_value_t shortEvent {};
    shortEvent.header = { 8, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    events.addRaw (shortEvent.header);

    OutputEvents out;
    params.flush (plugin.get(), events.get(), out.get());
    // A flush with no event streams at all must be survived.
    params.flush (plugin.get(), nullptr, nullptr);
    EXPECT_TRUE (out.events.empty());

    const auto valueOf = [&] (const char* identifier) {
        double value = -1.0;
        params.get_value (plugin.get(), idOf (identifier), &value);
        return value;
    };

    // spread 5.0 is clamped to 1.0, image -2.0 to 0.0, and switches 0.4 to step 0. inject stays at
    // 0.0 after the NaN.
    EXPECT_EQ (valueOf ("res"), 0.5);
    EXPECT_EQ (valueOf ("spread"), 1.0);
    EXPECT_EQ (valueOf ("image"), 0.0);
    EXPECT_EQ (valueOf ("switches"), 0.0);
    EXPECT_EQ (valueOf ("inject"), 0.0);
}

//==============================================================================
TEST (ClapAudio, DeclaresMainStereoPortsAndAStereoSidechain)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    const auto* ports = plugin.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);

    // Two inputs, main and sidechain, and one output.
    ASSERT_EQ (ports->count (plugin.get(), true), 2u);
    ASSERT_EQ (ports->count (plugin.get(), false), 1u);

    struct Expected { bool input; uint32_t index; const char* name; bool main; };
    for (const auto& e : { Expected { true, 0, "Input", true }, Expected { true, 1, "External", false },
                           Expected { false, 0, "Output", true } })
    {
        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (plugin.get(), e.index, e.input, &info));
        EXPECT_STREQ (info.name, e.name);
        EXPECT_EQ ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0, e.main) << e.name;
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        // The main input and main output name each other, port 0, as in-place partners. The
        // sidechain has no partner.
        EXPECT_EQ (info.in_place_pair, e.main ? 0u : CLAP_INVALID_ID);
    }

    clap_audio_port_info_t info {};
    // Indices past the declared ports, and a null info pointer, are refused.
    EXPECT_FALSE (ports->get (plugin.get(), 2, true, &info));
    EXPECT_FALSE (ports->get (plugin.get(), 1, false, &info));
    EXPECT_FALSE (ports->get (plugin.get(), 0, true, nullptr));

    const auto* notes = plugin.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);
    // No note ports in either direction, and no latency.
    EXPECT_EQ (notes->count (plugin.get(), true), 0u);
    EXPECT_EQ (notes->count (plugin.get(), false), 0u);

    const auto* latency = plugin.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    EXPECT_EQ (latency->get (plugin.get()), 0u);
}

TEST (ClapAudio, ProcessesLikeTheProcessorCalledDirectly)
{
    // Floats are compared exactly, so the module must add nothing to the processor's arithmetic,
    // whether it runs out of place or in place.
    const auto expected = processDirectly (nullptr);
    EXPECT_EQ (processThroughModule (nullptr), expected);
    EXPECT_EQ (processThroughModule (nullptr, true), expected);
}

TEST (ClapAudio, AnUnfedSidechainCarriesTheMainInput)
{
    // Nothing fed into the sidechain port: like a VST3 host with "External"
    // off, which is the processor without its sidechain bus.
    const auto expected = processDirectly (nullptr);

    Port silentPort { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    // A port fed with zero channels. Next, a port with two channels but no channel arrays; both
    // must match the processor without its sidechain bus.
    silentPort.buffer.channel_count = 0;
    EXPECT_EQ (processThroughModule (&silentPort), expected);

    silentPort.buffer.channel_count = 2;
    silentPort.buffer.data32 = nullptr;
    EXPECT_EQ (processThroughModule (&silentPort), expected);
}

TEST (ClapAudio, AFedSidechainReachesTheProcessor)
{
    // Seeds 7 and 8. processDirectly enables the sidechain bus because a buffer is given.
    Port sidechain (noise (7, blockSize), noise (8, blockSize));
    const auto expected = processDirectly (&sidechain);
    EXPECT_EQ (processThroughModule (&sidechain), expected);
}

TEST (ClapAudio, SetsTheConstantMaskOnEveryCall)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, blockSize));

    Port main (noise (1, blockSize), noise (2, blockSize));
    Port output { std::vector<float> (blockSize), std::vector<float> (blockSize) };

    // Silence in gives silence out; still nothing is claimed to be constant.
    for (uint32_t frames : { blockSize, 0u })
    {
        std::fill (main.l.begin(), main.l.end(), 0.0f);
        std::fill (main.r.begin(), main.r.end(), 0.0f);
        // The mask starts as all ones, so the test sees whether process writes it. It must be 0
        // after a full silent block and after a zero-frame call.
        output.buffer.constant_mask = ~0ull;
        auto context = processContext (frames, &main.buffer, 1, &output.buffer, 1, nullptr, nullptr);
        EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (output.buffer.constant_mask, 0u) << frames << " frames";
    }
}

//==============================================================================
TEST (ClapPortsActivation, IsOfferedUnderBothIdsAndOnlyWhileDeactivated)
{
    ClapTestHost host;
    ClapInstance plugin (host);

    const auto* activation = plugin.extension<ClapPluginAudioPortsActivation> (clapExtAudioPortsActivation);
    ASSERT_NE (activation, nullptr);
    // The same table is served under both ids, but not under a third id string.
    EXPECT_EQ (plugin.extension<ClapPluginAudioPortsActivation> (clapExtAudioPortsActivationDraft), activation);
    EXPECT_EQ (plugin->get_extension (plugin.get(), "clap.audio-ports-activation/draft-1"), nullptr);
    // Port switching is offered only while the plug-in is not processing.
    EXPECT_FALSE (activation->canActivateWhileProcessing (plugin.get()));

    // Every port may be switched, in 32-bit audio or unspecified; nothing else.
    EXPECT_TRUE (activation->setActive (plugin.get(), true, 1, false, 32));
    EXPECT_TRUE (activation->setActive (plugin.get(), true, 1, true, 0));
    EXPECT_TRUE (activation->setActive (plugin.get(), true, 0, true, 32));
    EXPECT_TRUE (activation->setActive (plugin.get(), false, 0, true, 32));
    // Input index 2 and output index 1 do not exist.
    EXPECT_FALSE (activation->setActive (plugin.get(), true, 2, false, 32));
    EXPECT_FALSE (activation->setActive (plugin.get(), false, 1, false, 32));
    // Sample sizes other than 32, or 0 for unspecified, are refused.
    EXPECT_FALSE (activation->setActive (plugin.get(), true, 1, true, 64));
    EXPECT_FALSE (activation->setActive (plugin.get(), true, 1, true, 16));

    bool fromAnotherThread = true;
    // A call from a freshly started thread is refused.
    std::thread ([&] { fromAnotherThread = activation->setActive (plugin.get(), true, 1, false, 32); }).join();
    EXPECT_FALSE (fromAnotherThread);

    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, blockSize));
    // Refused while active, accepted again after deactivate.
    EXPECT_FALSE (activation->setActive (plugin.get(), true, 1, false, 32)) << "while active";
    plugin->deactivate (plugin.get());
    EXPECT_TRUE (activation->setActive (plugin.get(), true, 1, false, 32));
}

TEST (ClapPortsActivation, ASwitchedOffSidechainCarriesTheMainInput)
{
    // lx = 1 in LP mode: the low-pass response hears the sidechain alone.
    Port sidechain (noise (7, blockSize), noise (8, blockSize));
    Port silence { std::vector<float> (blockSize), std::vector<float> (blockSize) };

    ProcessingRun withoutSidechain;
    withoutSidechain.parameters = lowPassFromSidechain;
    // Three references from the processor: no sidechain bus, a bus fed silence, and a bus fed
    // noise.
    const auto mainThere = processDirectly (withoutSidechain);

    ProcessingRun withSilence = withoutSidechain;
    withSilence.sidechain = &silence;
    const auto silenceThere = processDirectly (withSilence);

    ProcessingRun withSignal = withoutSidechain;
    withSignal.sidechain = &sidechain;
    const auto signalThere = processDirectly (withSignal);

    // The references must differ before the cases can tell them apart. The output without a
    // sidechain is audible, above 0.05 RMS, and a silent sidechain brings it at least 60 dB lower,
    // a factor of 1e-3 in amplitude.
    ASSERT_GT (tailRms (mainThere), 0.05);
    ASSERT_LT (tailRms (silenceThere), 1.0e-3 * tailRms (mainThere));

    // Switched off, the sidechain gives the no-bus output whatever is fed. Switched on, the output
    // follows what is fed.
    expectSidechainCases (withoutSidechain, { { "off, fed a signal", &sidechain, false, mainThere },
                                              { "off, fed silence", &silence, false, mainThere },
                                              { "off, fed nothing", nullptr, false, mainThere },
                                              { "on, fed silence", &silence, true, silenceThere },
                                              { "on, fed a signal", &sidechain, true, signalThere } });
}

TEST (ClapPortsActivation, EverySwitchingInEitherConfigurationGivesFiniteOutput)
{
    // As a validating host does it: each configuration, each set of switched
    // ports, silence in switched-off inputs, the main ports in place; the
    // output has no value that is not finite and none that is subnormal.
    ClapTestHost host;
    ClapInstance plugin (host);
    const auto& activation = plugin.portsActivation();

    // Config 0 is stereo and config 1 mono.
    for (clap_id config : { 0u, 1u })
    {
        // Bit 1 switches the main input, bit 2 the sidechain, and bit 4 the output. Mask 5, for
        // example, switches the main input and output on and the sidechain off.
        for (int mask = 0; mask < 8; ++mask)
        {
            const bool mainOn = (mask & 1) != 0, sidechainOn = (mask & 2) != 0, outputOn = (mask & 4) != 0;
            // Selecting comes before the switches in each iteration, because selecting switches
            // every port on again.
            ASSERT_TRUE (plugin.portsConfig().select (plugin.get(), config));
            ASSERT_TRUE (activation.setActive (plugin.get(), true, 0, mainOn, 32));
            ASSERT_TRUE (activation.setActive (plugin.get(), true, 1, sidechainOn, 32));
            ASSERT_TRUE (activation.setActive (plugin.get(), false, 0, outputOn, 32));
            ASSERT_TRUE (plugin->activate (plugin.get(), 44100.0, 1, 512));

            for (int block = 0; block < 3; ++block)
            {
                const auto signal = [&] (bool on, int seed) { return on ? noise (seed, 512) : std::vector<float> (512); };
                // Switched-off inputs are fed zeros. The mono config passes one main channel.
                Port main (signal (mainOn, block), signal (mainOn, 10 + block), config == 0 ? 2 : 1);
                Port sidechain (signal (sidechainOn, 20 + block), signal (sidechainOn, 30 + block));
                const clap_audio_buffer_t inputs[] { main.buffer, sidechain.buffer };
                // The output is written over the main input's own arrays, so those arrays are what
                // gets checked.
                auto context = processContext (512, inputs, 2, &main.buffer, 1, nullptr, nullptr);
                ASSERT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);

                // Both NaN and infinity fail isfinite; subnormals are caught separately.
                for (uint32_t channel = 0; channel < main.buffer.channel_count; ++channel)
                    for (auto sample : channel == 0 ? main.l : main.r)
                        ASSERT_TRUE (std::isfinite (sample) && std::fpclassify (sample) != FP_SUBNORMAL)
                            << sample << " in configuration " << config << ", ports " << mask;
            }

            // Deactivating lets the next iteration select and switch, which are both refused while
            // active.
            plugin->deactivate (plugin.get());
        }
    }
}

//==============================================================================
TEST (ClapPortsConfig, OffersStereoAndMonoAndListsTheSelectedPorts)
{
    ClapTestHost host;
    ClapInstance plugin (host);

    const auto* configs = plugin.extension<ClapPluginAudioPortsConfig> (clapExtAudioPortsConfig);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (plugin.get()), 2u);

    struct Expected { clap_id id; const char* name; uint32_t mainChannels; const char* portType; };
    const Expected expected[] { { 0, "Stereo", 2, CLAP_PORT_STEREO }, { 1, "Mono", 1, CLAP_PORT_MONO } };

    for (uint32_t index = 0; index < 2; ++index)
    {
        const auto& e = expected[index];
        ClapAudioPortsConfigInfo config {};
        ASSERT_TRUE (configs->get (plugin.get(), index, &config));
        EXPECT_EQ (config.id, e.id);
        EXPECT_STREQ (config.name, e.name);
        // Both configurations have two inputs and one output; only the main channel count and port
        // type differ.
        EXPECT_EQ (config.inputPortCount, 2u);
        EXPECT_EQ (config.outputPortCount, 1u);
        EXPECT_TRUE (config.hasMainInput);
        EXPECT_EQ (config.mainInputChannelCount, e.mainChannels);
        EXPECT_STREQ (config.mainInputPortType, e.portType);
        EXPECT_TRUE (config.hasMainOutput);
        EXPECT_EQ (config.mainOutputChannelCount, e.mainChannels);
        EXPECT_STREQ (config.mainOutputPortType, e.portType);
    }

    ClapAudioPortsConfigInfo config {};
    // Index 2 and a null info pointer are refused.
    EXPECT_FALSE (configs->get (plugin.get(), 2, &config));
    EXPECT_FALSE (configs->get (plugin.get(), 0, nullptr));

    // What audio-ports lists after each selection, as a host's rescan sees it.
    const auto& ports = plugin.audioPorts();
    const auto checkPorts = [&] (const Expected& e)
    {
        ASSERT_EQ (ports.count (plugin.get(), true), 2u);
        ASSERT_EQ (ports.count (plugin.get(), false), 1u);

        // This local Port shadows the audio Port type inside the lambda.
        struct Port { bool input; uint32_t index; const char* name; bool main; uint32_t channels; const char* type; clap_id pair; };
        for (const auto& p : { Port { true, 0, "Input", true, e.mainChannels, e.portType, 0 },
                               Port { true, 1, "External", false, 2, CLAP_PORT_STEREO, CLAP_INVALID_ID },
                               Port { false, 0, "Output", true, e.mainChannels, e.portType, 0 } })
        {
            clap_audio_port_info_t info {};
            ASSERT_TRUE (ports.get (plugin.get(), p.index, p.input, &info));
            EXPECT_EQ (info.id, p.index);
            EXPECT_STREQ (info.name, p.name);
            EXPECT_EQ ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0, p.main) << e.name << " " << p.name;
            // No flag other than IS_MAIN is set on any port.
            EXPECT_EQ (info.flags & ~(uint32_t) CLAP_AUDIO_PORT_IS_MAIN, 0u) << "32-bit audio only";
            EXPECT_EQ (info.channel_count, p.channels) << e.name << " " << p.name;
            EXPECT_STREQ (info.port_type, p.type);
            EXPECT_EQ (info.in_place_pair, p.pair) << e.name << " " << p.name;
        }
    };

    // Before any selection, stereo is listed.
    checkPorts (expected[0]);

    // Switching to mono, back to stereo and to mono again must list the matching ports each time.
    for (const auto& e : { expected[1], expected[0], expected[1] })
    {
        ASSERT_TRUE (configs->select (plugin.get(), e.id));
        checkPorts (e);
    }

    // Refused: unknown ids, another thread, and any change while active.
    EXPECT_FALSE (configs->select (plugin.get(), 2));
    // CLAP_INVALID_ID is refused like any unknown id.
    EXPECT_FALSE (configs->select (plugin.get(), CLAP_INVALID_ID));

    bool fromAnotherThread = true;
    std::thread ([&] { fromAnotherThread = configs->select (plugin.get(), 0); }).join();
    EXPECT_FALSE (fromAnotherThread);

    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, blockSize));
    // While active, selecting fails both ways and the mono ports selected last stay listed.
    EXPECT_FALSE (configs->select (plugin.get(), 0));
    EXPECT_FALSE (configs->select (plugin.get(), 1));
    checkPorts (expected[1]);
    plugin->deactivate (plugin.get());

    // After deactivate, selection works again.
    ASSERT_TRUE (configs->select (plugin.get(), 0));
    checkPorts (expected[0]);
}

TEST (ClapPortsConfig, MonoProcessesLikeTheProcessorWithAMonoLayout)
{
    Port sidechain (noise (7, blockSize), noise (8, blockSize));
    // Two channels with no arrays: a port that is on but carries nothing.
    Port nothing { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    nothing.buffer.data32 = nullptr;

    // Both parameter sets are tried, including the one whose low-pass response hears only the
    // sidechain.
    for (const auto& parameters : { settings, lowPassFromSidechain })
    {
        ProcessingRun mono;
        mono.parameters = parameters;
        mono.mainChannels = 1;
        const auto withoutSidechain = processDirectly (mono);

        ProcessingRun fed = mono;
        fed.sidechain = &sidechain;
        const auto withSidechain = processDirectly (fed);
        // The sidechain must change the mono output, or the cases below could not tell its states
        // apart.
        ASSERT_NE (withSidechain, withoutSidechain);

        // One channel: 6 × 256 = 1536 samples.
        ASSERT_EQ (withSidechain.size(), (size_t) numBlocks * blockSize) << "one output channel";

        expectSidechainCases (mono, { { "sidechain off", &sidechain, false, withoutSidechain },
                                      { "sidechain on, fed nothing", &nothing, true, withoutSidechain },
                                      { "sidechain on, fed", &sidechain, true, withSidechain } });
    }
}

TEST (ClapPortsConfig, SelectingSwitchesThePortsOnAgain)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    // The sidechain is switched off, and then selecting config 0 must switch it back on.
    ASSERT_TRUE (plugin.portsActivation().setActive (plugin.get(), true, 1, false, 32));
    ASSERT_TRUE (plugin.portsConfig().select (plugin.get(), 0));

    // The sidechain is heard again: its silence silences the low-pass response.
    for (auto [index, value] : lowPassFromSidechain)
    {
        InputEvents events;
        events.addValue (idOf (identifiers[index]), hostValueOf (index, value));
        // Each value is flushed before activation with no output stream; no processing call is
        // needed to apply it.
        plugin.params().flush (plugin.get(), events.get(), nullptr);
    }

    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, blockSize));
    std::vector<float> result;

    for (int block = 0; block < numBlocks; ++block)
    {
        Port main (noise (block, blockSize), noise (100 + block, blockSize));
        Port silence { std::vector<float> (blockSize), std::vector<float> (blockSize) };
        Port output { std::vector<float> (blockSize), std::vector<float> (blockSize) };
        // The sidechain is fed silence in every block.
        const clap_audio_buffer_t inputs[] { main.buffer, silence.buffer };
        auto context = processContext (blockSize, inputs, 2, &output.buffer, 1, nullptr, nullptr);
        EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);
        result.insert (result.end(), output.l.begin(), output.l.end());
        result.insert (result.end(), output.r.begin(), output.r.end());
    }

    ProcessingRun reference;
    reference.parameters = lowPassFromSidechain;
    // Being at least 60 dB below the reference without a sidechain shows the silent sidechain was
    // heard, so the port is on.
    EXPECT_LT (tailRms (result), 1.0e-3 * tailRms (processDirectly (reference)));
}

TEST (ClapAudio, BadProcessCallsAreRefusedOrSurvived)
{
    ClapTestHost host;
    ClapInstance plugin (host);

    Port main (noise (1, blockSize), noise (2, blockSize));
    Port output { std::vector<float> (blockSize, 9.0f), std::vector<float> (blockSize, 9.0f) };
    auto context = processContext (blockSize, &main.buffer, 1, &output.buffer, 1, nullptr, nullptr);

    // process is refused before activate, and a null context is refused at any time.
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_ERROR) << "not active yet";
    EXPECT_EQ (plugin->process (plugin.get(), nullptr), CLAP_PROCESS_ERROR);

    // A zero or NaN sample rate and a maximum of 0 frames are refused. A second activate while
    // active is refused too.
    EXPECT_FALSE (plugin->activate (plugin.get(), 0.0, 1, blockSize));
    EXPECT_FALSE (plugin->activate (plugin.get(), std::nan (""), 1, blockSize));
    EXPECT_FALSE (plugin->activate (plugin.get(), 48000.0, 1, 0));
    ASSERT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, blockSize));
    EXPECT_FALSE (plugin->activate (plugin.get(), 48000.0, 1, blockSize)) << "already active";

    // No inputs at all: silence in, finite output.
    context = processContext (blockSize, nullptr, 0, &output.buffer, 1, nullptr, nullptr);
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);
    for (auto s : output.l)
        EXPECT_TRUE (std::isfinite (s));

    // Zero channels, missing channel arrays, missing outputs, empty blocks.
    clap_audio_buffer_t empty {};
    // One struct, with no channels and no arrays, serves as both input and output.
    context = processContext (blockSize, &empty, 1, &empty, 1, nullptr, nullptr);
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);
    // No output ports, then a block of zero frames.
    context = processContext (blockSize, &main.buffer, 1, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);
    context = processContext (0, &main.buffer, 1, &output.buffer, 1, nullptr, nullptr);
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);

    // One null channel pointer on each side.
    float* halfPointers[2] { main.l.data(), nullptr };
    clap_audio_buffer_t half { halfPointers, nullptr, 2, 0, 0 };
    float* halfOut[2] { nullptr, output.r.data() };
    clap_audio_buffer_t halfOutput { halfOut, nullptr, 2, 0, 0 };
    context = processContext (blockSize, &half, 1, &halfOutput, 1, nullptr, nullptr);
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);

    // A block longer than promised is processed in pieces.
    const auto longBlock = blockSize * 3 + 5;
    // 773 frames against a promised maximum of 256.
    Port longIn (noise (3, longBlock), noise (4, longBlock));
    Port longOut { std::vector<float> (longBlock), std::vector<float> (longBlock) };
    context = processContext (longBlock, &longIn.buffer, 1, &longOut.buffer, 1, nullptr, nullptr);
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);

    plugin->deactivate (plugin.get());
    // A second deactivate is survived, and process after deactivate is refused.
    plugin->deactivate (plugin.get());
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_ERROR);

    // An unknown extension id and a null id both give nullptr.
    EXPECT_EQ (plugin->get_extension (plugin.get(), "clap.unknown"), nullptr);
    EXPECT_EQ (plugin->get_extension (plugin.get(), nullptr), nullptr);
}

TEST (ClapAudio, AcceptsAnyPromisedMaximumBlockSize)
{
    // Hosts may promise blocks of up to 2^31 - 1 frames; a promise beyond what
    // the plug-in prepares for works like its largest one, longer blocks
    // being processed in pieces.
    const auto render = [] (uint32_t maxFrames) {
        ClapTestHost host;
        ClapInstance plugin (host);
        EXPECT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, maxFrames)) << maxFrames;
        EXPECT_TRUE (plugin->start_processing (plugin.get()));

        // 1000 frames, longer than nothing here: only the promised maximum changes between
        // renders.
        constexpr uint32_t frames = 1000;
        Port main (noise (5, frames), noise (6, frames));
        Port output { std::vector<float> (frames), std::vector<float> (frames) };
        auto context = processContext (frames, &main.buffer, 1, &output.buffer, 1, nullptr, nullptr);
        EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);

        plugin->stop_processing (plugin.get());
        plugin->deactivate (plugin.get());
        return output.l;
    };

    // A maximum of 1048576 frames is the reference. One frame more, and 2147483647, must give
    // identical samples.
    const auto expected = render (1u << 20);
    EXPECT_EQ (render ((1u << 20) + 1), expected);
    EXPECT_EQ (render (0x7fffffffu), expected);
}

//==============================================================================
TEST (ClapState, RoundTripsIntoAFreshInstanceThroughPiecemealStreams)
{
    ClapTestHost host;
    std::vector<char> saved;
    std::vector<double> values;

    {
        ClapInstance plugin (host);
        InputEvents events;
        // The shared settings are applied by a flush before saving.
        for (auto [index, value] : settings)
            events.addValue (idOf (identifiers[index]), hostValueOf (index, value));
        plugin.params().flush (plugin.get(), events.get(), nullptr);

        // The 7 and the 5 below are taken by the stream helpers, which the test name says move
        // data piecemeal, so saving and loading must work through many partial calls.
        OutputStream stream (7);
        ASSERT_TRUE (plugin.state().save (plugin.get(), stream.get()));
        saved = stream.data;

        // Values after the flush, compared later with what the fresh instance loads.
        for (auto* identifier : identifiers)
        {
            double value = 0.0;
            plugin.params().get_value (plugin.get(), idOf (identifier), &value);
            values.push_back (value);
        }
    }

    // Exactly the processor's state block.
    ASSERT_GT (saved.size(), 9u);
    // The block begins with the processor's four-byte magic text and ends with a zero byte.
    EXPECT_EQ (std::string (saved.data(), 4), "VC2!");
    EXPECT_EQ (saved.back(), 0);
    PluginProcessor reference;
    // The same values, set normalised on a plain processor, must give the saved bytes exactly.
    for (auto [index, value] : settings)
        reference.getParameters()[index]->setValueNotifyingHost (value);
    juce::MemoryBlock referenceBlock;
    reference.getStateInformation (referenceBlock);
    EXPECT_EQ (std::string (saved.begin(), saved.end()),
               std::string (static_cast<const char*> (referenceBlock.getData()), referenceBlock.getSize()));

    ClapInstance fresh (host);
    // A load must ask the host for exactly one rescan, with the values flag set.
    const auto rescansBefore = host.rescans;
    InputStream stream (saved, 5);
    ASSERT_TRUE (fresh.state().load (fresh.get(), stream.get()));
    EXPECT_EQ (host.rescans, rescansBefore + 1);
    EXPECT_TRUE (host.lastRescanFlags & CLAP_PARAM_RESCAN_VALUES);

    for (size_t i = 0; i < 15; ++i)
    {
        double value = -1.0;
        fresh.params().get_value (fresh.get(), idOf (identifiers[i]), &value);
        EXPECT_EQ (value, values[i]) << identifiers[i];
    }

    // Saving the loaded instance reproduces the same bytes.
    OutputStream again;
    ASSERT_TRUE (fresh.state().save (fresh.get(), again.get()));
    EXPECT_EQ (again.data, saved);
}

TEST (ClapState, BadStreamsAreRefusedWithoutDamage)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    const auto& state = plugin.state();

    OutputStream original;
    // Snapshot compared against after every refused call.
    ASSERT_TRUE (state.save (plugin.get(), original.get()));

    // Null streams are refused.
    EXPECT_FALSE (state.save (plugin.get(), nullptr));
    EXPECT_FALSE (state.load (plugin.get(), nullptr));

    // The second argument makes the streams fail, with the input failing after 3 bytes; an empty
    // input is refused too.
    OutputStream failingOut (1u << 20, true);
    EXPECT_FALSE (state.save (plugin.get(), failingOut.get()));

    InputStream failingIn (original.data, 3, true);
    EXPECT_FALSE (state.load (plugin.get(), failingIn.get()));

    InputStream emptyIn ({});
    EXPECT_FALSE (state.load (plugin.get(), emptyIn.get()));

    // Streams with neither context nor function are refused.
    clap_ostream_t noWrite { nullptr, nullptr };
    clap_istream_t noRead { nullptr, nullptr };
    EXPECT_FALSE (state.save (plugin.get(), &noWrite));
    EXPECT_FALSE (state.load (plugin.get(), &noRead));

    // Foreign, short and cut blocks leave the parameters as they were.
    std::vector<std::vector<char>> foreign { { 'x' }, std::vector<char> (original.data.begin(), original.data.begin() + 8),
                                             std::vector<char> (original.data.begin(), original.data.begin() + 40),
                                             std::vector<char> (5000, '\x7f') };
    // One byte, the first 8 and the first 40 bytes of a real block, and 5000 filler bytes.
    for (auto& bytes : foreign)
    {
        InputStream in (bytes);
        EXPECT_FALSE (state.load (plugin.get(), in.get()));
    }

    OutputStream after;
    ASSERT_TRUE (state.save (plugin.get(), after.get()));
    // No refused load changed what is saved.
    EXPECT_EQ (after.data, original.data);
}

TEST (ClapState, LoadSaysWhetherTheBlockWasApplied)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    const auto& state = plugin.state();

    // copyXmlToBinary writes a magic number, a 32-bit length at offset 4, and the text after it,
    // the layout the cases below damage.
    const auto block = [] (const juce::String& xml)
    {
        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), data);
        return std::vector<char> (static_cast<const char*> (data.getData()),
                                  static_cast<const char*> (data.getData()) + data.getSize());
    };

    const auto good = block ("<state><PARAM id=\"res\" value=\"0.25\"/></state>");
    auto cut = good;
    // 30 bytes is fewer than the length field promises.
    cut.resize (30);
    auto badMagic = good;
    // Only the first byte of the magic changes.
    badMagic[0] = 'W';
    auto shortLength = good; // a length field of 10: the text is "<?xml vers"
    const auto cutLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 10);
    std::memcpy (shortLength.data() + 4, &cutLength, sizeof (cutLength));
    // Magic, a length of 12, and twelve characters of an unfinished document: 20 bytes in all.
    std::string broken ("VC2!\x0c\0\0\0<state><PARA", 20);

    struct Case { const char* what; std::vector<char> bytes; bool applied; };
    // Six refused and two applied blocks. The last one leaves res at 0.75, and a tag in capitals
    // is accepted.
    const Case cases[] {
        { "another plug-in's state", block ("<other><PARAM id=\"res\" value=\"0.9\"/></other>"), false },
        { "cut after 30 bytes", cut, false },
        { "another magic number", badMagic, false },
        { "text that is not a document", std::vector<char> (broken.begin(), broken.end()), false },
        { "a length that cuts the text", shortLength, false },
        { "random bytes", std::vector<char> (5000, '\x7f'), false },
        { "a good block", good, true },
        { "a good block with its tag in capitals", block ("<STATE><PARAM id=\"res\" value=\"0.75\"/></STATE>"), true },
    };

    for (const auto& c : cases)
    {
        // A snapshot before each load shows whether a refused block changed anything.
        OutputStream before;
        ASSERT_TRUE (state.save (plugin.get(), before.get()));
        const auto rescans = host.rescans;

        InputStream in (c.bytes, 7);
        EXPECT_EQ (state.load (plugin.get(), in.get()), c.applied) << c.what;

        // Told the truth: a refused block changed nothing and asks for no rescan.
        OutputStream after;
        ASSERT_TRUE (state.save (plugin.get(), after.get()));
        // The rescan count rises by one exactly when the block was applied.
        EXPECT_EQ (host.rescans, rescans + (c.applied ? 1 : 0)) << c.what;

        if (! c.applied)
            EXPECT_EQ (after.data, before.data) << c.what;
    }

    // The last case applied res 0.75 over the 0.25 from the block before it.
    double res = -1.0;
    plugin.params().get_value (plugin.get(), idOf ("res"), &res);
    EXPECT_DOUBLE_EQ (res, 0.75);
}
