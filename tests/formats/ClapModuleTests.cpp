#include <gtest/gtest.h>

#include "ClapTestHost.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace
{
const char* const identifiers[] { "master", "switches", "low", "band", "high", "cutoffl", "res", "cutoffr",
                                  "spread", "allpass", "image", "inject", "lx", "bx", "hx" };

clap_id idOf (const char* identifier)
{
    return (clap_id) juce::String (identifier).hashCode() & 0x7fffffffu;
}

// What the plug-in writes to standard output while `action` runs.
template <typename Action>
std::string captureStdout (Action&& action)
{
    std::fflush (stdout);
    auto* file = std::tmpfile();
    const auto saved = dup (1);
    dup2 (fileno (file), 1);
    action();
    std::fflush (stdout);
    dup2 (saved, 1);
    close (saved);

    std::string text;
    std::rewind (file);
    for (int c; (c = std::fgetc (file)) != EOF;)
        text += (char) c;

    std::fclose (file);
    return text;
}

std::vector<float> noise (int seed, size_t length)
{
    juce::Random random (seed);
    std::vector<float> samples (length);
    for (auto& s : samples)
        s = random.nextFloat() * 1.6f - 0.8f;
    return samples;
}

// Stereo audio as CLAP buffers.
struct Port
{
    Port (std::vector<float> left, std::vector<float> right) : l (std::move (left)), r (std::move (right))
    {
        pointers[0] = l.data();
        pointers[1] = r.data();
        buffer.data32 = pointers;
        buffer.channel_count = 2;
    }

    std::vector<float> l, r;
    float* pointers[2] {};
    clap_audio_buffer_t buffer {};
};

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
const std::vector<std::pair<int, float>> settings { { 0, 0.75f }, { 1, 1.0f }, { 5, 0.3f }, { 6, 0.5f },
                                                    { 7, 0.8f }, { 8, 0.5f }, { 10, 0.25f }, { 12, 1.0f },
                                                    { 13, 0.5f } };

double hostValueOf (int index, float normalised)
{
    return index == 1 ? (double) normalised * 2.0 : (double) normalised;
}

constexpr uint32_t blockSize = 256;
constexpr int numBlocks = 6;

// Runs the module over main (and optionally sidechain) noise and returns its output.
std::vector<float> processThroughModule (const Port* sidechain, bool inPlace = false)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    EXPECT_TRUE (plugin->activate (plugin.get(), 48000.0, 1, blockSize));
    EXPECT_TRUE (plugin->start_processing (plugin.get()));

    std::vector<float> result;

    for (int block = 0; block < numBlocks; ++block)
    {
        InputEvents events;
        if (block == 0)
            for (auto [index, value] : settings)
                events.addValue (idOf (identifiers[index]), hostValueOf (index, value), 17);

        Port main (noise (block, blockSize), noise (100 + block, blockSize));
        Port output { std::vector<float> (blockSize), std::vector<float> (blockSize) };
        auto* outputBuffer = inPlace ? &main.buffer : &output.buffer;

        std::vector<clap_audio_buffer_t> inputs { main.buffer };
        if (sidechain != nullptr)
            inputs.push_back (sidechain->buffer);

        OutputEvents out;
        auto context = processContext (blockSize, inputs.data(), (uint32_t) inputs.size(), outputBuffer, 1,
                                       events.get(), out.get());
        EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE (out.events.empty()) << "the host's own changes came back";

        const auto& written = inPlace ? main : output;
        result.insert (result.end(), written.l.begin(), written.l.end());
        result.insert (result.end(), written.r.begin(), written.r.end());
    }

    plugin->stop_processing (plugin.get());
    plugin->deactivate (plugin.get());
    return result;
}

// The same through a processor called directly.
std::vector<float> processDirectly (const Port* sidechain)
{
    PluginProcessor processor;

    if (sidechain != nullptr)
    {
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
        EXPECT_TRUE (processor.setBusesLayout (layout));
    }

    processor.setRateAndBufferSizeDetails (48000.0, (int) blockSize);
    processor.prepareToPlay (48000.0, (int) blockSize);

    for (auto [index, value] : settings)
        processor.getParameters()[index]->setValueNotifyingHost (value);

    std::vector<float> result;
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (sidechain != nullptr ? 4 : 2, (int) blockSize);
        const auto left = noise (block, blockSize), right = noise (100 + block, blockSize);
        buffer.copyFrom (0, 0, left.data(), (int) blockSize);
        buffer.copyFrom (1, 0, right.data(), (int) blockSize);

        if (sidechain != nullptr)
        {
            buffer.copyFrom (2, 0, sidechain->l.data(), (int) blockSize);
            buffer.copyFrom (3, 0, sidechain->r.data(), (int) blockSize);
        }

        processor.processBlock (buffer, midi);
        result.insert (result.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        result.insert (result.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }

    return result;
}
} // namespace

//==============================================================================
TEST (ClapEntry, ReportsItsVersionAndOnlyThePluginFactory)
{
    const auto& entry = ClapModule::entry();
    EXPECT_EQ (entry.clap_version.major, 1u);
    EXPECT_EQ (entry.clap_version.minor, 2u);
    EXPECT_EQ (entry.clap_version.revision, 7u);
    EXPECT_TRUE (entry.init ("/anywhere/Porvenda.clap"));
    EXPECT_NE (entry.get_factory (CLAP_PLUGIN_FACTORY_ID), nullptr);
    EXPECT_EQ (entry.get_factory ("clap.preset-discovery-factory"), nullptr);
    EXPECT_EQ (entry.get_factory ("clap.plugin-factory "), nullptr);
    EXPECT_EQ (entry.get_factory (nullptr), nullptr);
}

TEST (ClapFactory, GivesTheOneDescriptorForAnyIndex)
{
    const auto& factory = ClapModule::factory();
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
    EXPECT_STREQ (descriptor->url, "");
    EXPECT_STREQ (descriptor->manual_url, "");
    EXPECT_STREQ (descriptor->support_url, "");
    EXPECT_STREQ (descriptor->version, "1.0.3");
    EXPECT_STREQ (descriptor->description, "Porvenda");
    ASSERT_NE (descriptor->features, nullptr);
    EXPECT_STREQ (descriptor->features[0], "audio-effect");
    EXPECT_EQ (descriptor->features[1], nullptr);
}

TEST (ClapFactory, RefusesAnyOtherIdentifierWithAWarningLine)
{
    const auto& factory = ClapModule::factory();
    ClapTestHost host;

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
    EXPECT_EQ (captureStdout ([&] { plugin = factory.create_plugin (&factory, host.get(), "com.hollwen.porvenda"); }), "");
    ASSERT_NE (plugin, nullptr);
    EXPECT_STREQ (plugin->desc->id, "com.hollwen.porvenda");
    EXPECT_TRUE (plugin->init (plugin));
    plugin->destroy (plugin);

    EXPECT_EQ (factory.create_plugin (&factory, nullptr, "com.hollwen.porvenda"), nullptr);
}

//==============================================================================
TEST (ClapParams, PresentsTheFifteenParametersWithStableIds)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    PluginProcessor reference;
    const auto& params = plugin.params();

    ASSERT_EQ (params.count (plugin.get()), 15u);

    for (uint32_t index = 0; index < 15; ++index)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params.get_info (plugin.get(), index, &info));
        auto* parameter = reference.getParameters()[(int) index];

        EXPECT_EQ (info.id, idOf (identifiers[index])) << identifiers[index];
        EXPECT_STREQ (info.name, parameter->getName (100).toRawUTF8());
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ (info.cookie, nullptr);

        const auto isSwitch = index == 1;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, isSwitch);
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, isSwitch ? 2.0 : 1.0);
        EXPECT_EQ (info.default_value, hostValueOf ((int) index, parameter->getDefaultValue()));

        double value = -1.0;
        ASSERT_TRUE (params.get_value (plugin.get(), info.id, &value));
        EXPECT_EQ (value, info.default_value);
    }

    clap_param_info_t info {};
    EXPECT_FALSE (params.get_info (plugin.get(), 15, &info));
    EXPECT_FALSE (params.get_info (plugin.get(), 0, nullptr));

    double value = 0.0;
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
            const auto hostValue = index == 1 ? std::round (normalised * 2.0) : (double) normalised;
            auto* parameter = reference.getParameters()[index];
            const auto expected = parameter->getText ((float) (index == 1 ? hostValue / 2.0 : hostValue), 128);

            ASSERT_TRUE (params.value_to_text (plugin.get(), idOf (identifiers[index]), hostValue, text, sizeof (text)));
            EXPECT_EQ (juce::String::fromUTF8 (text), expected) << identifiers[index] << " at " << hostValue;

            // Typing a shown text back in gives the value again, to the text's precision.
            double back = -1.0;
            ASSERT_TRUE (params.text_to_value (plugin.get(), idOf (identifiers[index]), text, &back));
            EXPECT_NEAR (back, hostValue, 1.0e-3) << identifiers[index] << " " << text;
        }
    }

    struct Case { const char* identifier; const char* text; double value; };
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
    EXPECT_STREQ (text, "50.");
    ASSERT_TRUE (params.value_to_text (plugin.get(), idOf ("res"), 7.0, text, sizeof (text)));
    EXPECT_STREQ (text, "100.00 %");
    ASSERT_TRUE (params.value_to_text (plugin.get(), idOf ("switches"), -3.0, text, sizeof (text)));
    EXPECT_STREQ (text, "LP");

    double value = 0.0;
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
    events.addValue (idOf ("res"), 0.5);
    events.addValue (idOf ("spread"), 5.0);
    events.addValue (idOf ("image"), -2.0);
    events.addValue (idOf ("switches"), 0.4);
    events.addValue (idOf ("inject"), std::nan (""));
    events.addValue (424242, 0.5);

    clap_event_param_value_t shortEvent {};
    shortEvent.header = { 8, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    events.addRaw (shortEvent.header);

    OutputEvents out;
    params.flush (plugin.get(), events.get(), out.get());
    params.flush (plugin.get(), nullptr, nullptr);
    EXPECT_TRUE (out.events.empty());

    const auto valueOf = [&] (const char* identifier) {
        double value = -1.0;
        params.get_value (plugin.get(), idOf (identifier), &value);
        return value;
    };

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
        EXPECT_EQ (info.in_place_pair, e.main ? 0u : CLAP_INVALID_ID);
    }

    clap_audio_port_info_t info {};
    EXPECT_FALSE (ports->get (plugin.get(), 2, true, &info));
    EXPECT_FALSE (ports->get (plugin.get(), 1, false, &info));
    EXPECT_FALSE (ports->get (plugin.get(), 0, true, nullptr));

    const auto* notes = plugin.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->count (plugin.get(), true), 0u);
    EXPECT_EQ (notes->count (plugin.get(), false), 0u);

    const auto* latency = plugin.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    EXPECT_EQ (latency->get (plugin.get()), 0u);
}

TEST (ClapAudio, ProcessesLikeTheProcessorCalledDirectly)
{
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
    silentPort.buffer.channel_count = 0;
    EXPECT_EQ (processThroughModule (&silentPort), expected);

    silentPort.buffer.channel_count = 2;
    silentPort.buffer.data32 = nullptr;
    EXPECT_EQ (processThroughModule (&silentPort), expected);
}

TEST (ClapAudio, AFedSidechainReachesTheProcessor)
{
    Port sidechain (noise (7, blockSize), noise (8, blockSize));
    const auto expected = processDirectly (&sidechain);
    EXPECT_EQ (processThroughModule (&sidechain), expected);
}

TEST (ClapAudio, BadProcessCallsAreRefusedOrSurvived)
{
    ClapTestHost host;
    ClapInstance plugin (host);

    Port main (noise (1, blockSize), noise (2, blockSize));
    Port output { std::vector<float> (blockSize, 9.0f), std::vector<float> (blockSize, 9.0f) };
    auto context = processContext (blockSize, &main.buffer, 1, &output.buffer, 1, nullptr, nullptr);

    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_ERROR) << "not active yet";
    EXPECT_EQ (plugin->process (plugin.get(), nullptr), CLAP_PROCESS_ERROR);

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
    context = processContext (blockSize, &empty, 1, &empty, 1, nullptr, nullptr);
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);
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
    Port longIn (noise (3, longBlock), noise (4, longBlock));
    Port longOut { std::vector<float> (longBlock), std::vector<float> (longBlock) };
    context = processContext (longBlock, &longIn.buffer, 1, &longOut.buffer, 1, nullptr, nullptr);
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);

    plugin->deactivate (plugin.get());
    plugin->deactivate (plugin.get());
    EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_ERROR);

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

        constexpr uint32_t frames = 1000;
        Port main (noise (5, frames), noise (6, frames));
        Port output { std::vector<float> (frames), std::vector<float> (frames) };
        auto context = processContext (frames, &main.buffer, 1, &output.buffer, 1, nullptr, nullptr);
        EXPECT_EQ (plugin->process (plugin.get(), &context), CLAP_PROCESS_CONTINUE);

        plugin->stop_processing (plugin.get());
        plugin->deactivate (plugin.get());
        return output.l;
    };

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
        for (auto [index, value] : settings)
            events.addValue (idOf (identifiers[index]), hostValueOf (index, value));
        plugin.params().flush (plugin.get(), events.get(), nullptr);

        OutputStream stream (7);
        ASSERT_TRUE (plugin.state().save (plugin.get(), stream.get()));
        saved = stream.data;

        for (auto* identifier : identifiers)
        {
            double value = 0.0;
            plugin.params().get_value (plugin.get(), idOf (identifier), &value);
            values.push_back (value);
        }
    }

    // Exactly the processor's state block.
    ASSERT_GT (saved.size(), 9u);
    EXPECT_EQ (std::string (saved.data(), 4), "VC2!");
    EXPECT_EQ (saved.back(), 0);
    PluginProcessor reference;
    for (auto [index, value] : settings)
        reference.getParameters()[index]->setValueNotifyingHost (value);
    juce::MemoryBlock referenceBlock;
    reference.getStateInformation (referenceBlock);
    EXPECT_EQ (std::string (saved.begin(), saved.end()),
               std::string (static_cast<const char*> (referenceBlock.getData()), referenceBlock.getSize()));

    ClapInstance fresh (host);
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
    ASSERT_TRUE (state.save (plugin.get(), original.get()));

    EXPECT_FALSE (state.save (plugin.get(), nullptr));
    EXPECT_FALSE (state.load (plugin.get(), nullptr));

    OutputStream failingOut (1u << 20, true);
    EXPECT_FALSE (state.save (plugin.get(), failingOut.get()));

    InputStream failingIn (original.data, 3, true);
    EXPECT_FALSE (state.load (plugin.get(), failingIn.get()));

    InputStream emptyIn ({});
    EXPECT_FALSE (state.load (plugin.get(), emptyIn.get()));

    clap_ostream_t noWrite { nullptr, nullptr };
    clap_istream_t noRead { nullptr, nullptr };
    EXPECT_FALSE (state.save (plugin.get(), &noWrite));
    EXPECT_FALSE (state.load (plugin.get(), &noRead));

    // Foreign, short and cut blocks leave the parameters as they were.
    std::vector<std::vector<char>> foreign { { 'x' }, std::vector<char> (original.data.begin(), original.data.begin() + 8),
                                             std::vector<char> (original.data.begin(), original.data.begin() + 40),
                                             std::vector<char> (5000, '\x7f') };
    for (auto& bytes : foreign)
    {
        InputStream in (bytes);
        state.load (plugin.get(), in.get());
    }

    OutputStream after;
    ASSERT_TRUE (state.save (plugin.get(), after.get()));
    EXPECT_EQ (after.data, original.data);
}
