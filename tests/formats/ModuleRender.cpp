// Renders a fixed input through a built module, with fixed automation, and
// writes the output to a file; and compares two such files. Built for Linux
// and for Windows from this one source, it shows that the modules of both
// systems process alike:
//
//   PorvendaModuleRender clap <module> <output file>
//   PorvendaModuleRender vst3 <module> <output file>
//   PorvendaModuleRender compare <reference file> <other file> <largest difference>
//
// The input and the automation come from integer arithmetic only, so they
// are the same bits on every system. The output file holds the stereo output
// of every run as little-endian 32-bit floats, left and right interleaved.
#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/params.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include "ModuleLibrary.h"
#include "Vst3ParameterChanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Each run at one of these rates, so the filter's coefficients take many values.
constexpr double sampleRates[] { 48000.0, 44100.0, 96000.0, 88200.0 };
// Blocks of 256 frames. Both renders also use this size as their largest block.
constexpr uint32_t blockSize = 256;
constexpr int blocksPerRun = 32;
constexpr int numRuns = 8;
constexpr int numParameters = 15;
// Every block after the first changes this many parameters. The first block sets all fifteen.
constexpr int changesPerBlock = 3;

// Change::index and chooseChanges pick parameters by their position in this list.
const char* const identifiers[numParameters] { "master", "switches", "low", "band", "high", "cutoffl", "res",
                                               "cutoffr", "spread", "allpass", "image", "inject", "lx", "bx", "hx" };

// The parameter number both modules use: juce::String::hashCode of the identifier.
uint32_t idOf (const char* identifier)
{
    // The sum runs in unsigned arithmetic, so it wraps modulo 2^32 without signed overflow, and
    // the top bit is cleared at the end. For example, "ab" gives 97 × 31 + 98 = 3105.
    int result = 0;
    for (auto* c = identifier; *c != 0; ++c)
        result = (int) (31u * (unsigned) result + (unsigned char) *c);
    return (uint32_t) result & 0x7fffffffu;
}

// A small linear congruential generator: the same numbers everywhere.
class Numbers
{
public:
    // The seed is scrambled once so that the small seeds 1 to 8 do not give neighbouring starting
    // states. All the arithmetic wraps modulo 2^32.
    explicit Numbers (uint32_t seed) : state (seed * 2654435761u + 12345u) {}

    uint32_t next() noexcept
    {
        // The low bits of such a generator repeat quickly, so next drops the lowest 8 bits and
        // returns the upper 24.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }

    // In [0, 1], exactly representable.
    double unit() noexcept { return (double) (next() & 0xffffu) / 65535.0; }

private:
    uint32_t state;
};

// The main input: noise plus a sawtooth; the sidechain: a square wave plus
// other noise. Every run and block differs.
struct Input
{
    float main[2][blockSize];
    float side[2][blockSize];

    void fill (Numbers& numbers, int run, int block) noexcept
    {
        for (uint32_t i = 0; i < blockSize; ++i)
        {
            // t counts samples from the start of the run, so the waveforms carry on across blocks.
            const auto t = (uint32_t) block * blockSize + i;
            // A sawtooth in [-1, 0.995] whose step grows with the run. For run 0 at t = 10, 370 %
            // 400 = 370, and 370 / 200 - 1 gives 0.85.
            const auto saw = (float) ((t * (uint32_t) (37 + run * 11)) % 400u) / 200.0f - 1.0f;
            // The square wave flips every 60 + 7 × run samples: every 60 for run 0 and every 109
            // for run 7.
            const auto square = ((t / (uint32_t) (60 + run * 7)) % 2u) == 0 ? 0.5f : -0.5f;

            for (int channel = 0; channel < 2; ++channel)
            {
                // There is one draw per channel and sample, left then right, so both renders use
                // up the generator in the same order. The value lies in [-1, 1).
                const auto noise = (float) ((int) (numbers.next() & 0xffffu) - 32768) / 32768.0f;
                // The right channel carries the inverted sawtooth, so the two channels differ. The
                // sidechain reuses the same noise draw.
                main[channel][i] = 0.4f * noise + 0.5f * (channel == 0 ? saw : -saw);
                side[channel][i] = square + 0.25f * noise;
            }
        }
    }
};

// The automation of one block: a few parameters with new normalised values.
struct Change
{
    int index;
    double normalised;
};

void chooseChanges (Numbers& numbers, Change (&changes)[changesPerBlock]) noexcept
{
    for (auto& change : changes)
    {
        // Indices may repeat within a block, and both formats then receive the same repeated
        // changes.
        change.index = (int) (numbers.next() % numParameters);
        change.normalised = numbers.unit();
    }
}

// Every run starts from a fresh instance and sets all parameters first.
template <typename RenderBlock>
void renderRuns (std::vector<float>& output, RenderBlock&& renderBlock)
{
    for (int run = 0; run < numRuns; ++run)
    {
        // Seeds run from 1 to 8, so each run has its own sequence, independent of what earlier
        // runs consumed.
        Numbers numbers ((uint32_t) run + 1u);
        Input input;

        for (int block = 0; block < blocksPerRun; ++block)
        {
            // The input is filled before the changes are chosen, so the draws interleave the same
            // way for both formats.
            input.fill (numbers, run, block);

            std::vector<Change> changes;

            // Block 0 is where the callback makes a fresh instance, so every parameter gets a
            // value before any audio is processed.
            if (block == 0)
            {
                for (int index = 0; index < numParameters; ++index)
                    changes.push_back ({ index, numbers.unit() });
            }
            else
            {
                Change some[changesPerBlock];
                chooseChanges (numbers, some);
                changes.assign (std::begin (some), std::end (some));
            }

            // Zeroed first, so a module that writes nothing leaves silence rather than stack
            // contents.
            float out[2][blockSize] {};
            renderBlock (run, block, input, changes, out);

            // Interleaved left then right, the layout the output file holds.
            for (uint32_t i = 0; i < blockSize; ++i)
            {
                output.push_back (out[0][i]);
                output.push_back (out[1][i]);
            }
        }
    }
}

//==============================================================================
// CLAP: the module's plug-in on a host that offers nothing.
std::vector<float> renderClap (const std::string& path)
{
    ModuleLibrary module (path);
    auto* entry = module.symbol<const clap_plugin_entry_t*> ("clap_entry");

    if (entry == nullptr || ! entry->init (path.c_str()))
        throw std::runtime_error ("no usable clap_entry");

    // The factory pointer is used without a null check, so the module must offer the plug-in
    // factory.
    auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    // A host that offers no extensions and ignores every request, so the render depends only on
    // process calls.
    clap_host_t host {};
    host.clap_version = CLAP_VERSION;
    host.name = "Porvenda render";
    host.vendor = "Hollwen";
    host.url = "";
    host.version = "1.0";
    host.get_extension = [] (const clap_host_t*, const char*) -> const void* { return nullptr; };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t*) {};

    // Backs the input event list: ctx points at an Events object, and the two callbacks read its
    // vector.
    struct Events
    {
        std::vector<clap_event_param_value_t> values;

        static uint32_t size (const clap_input_events_t* list)
        {
            return (uint32_t) static_cast<const Events*> (list->ctx)->values.size();
        }

        static const clap_event_header_t* get (const clap_input_events_t* list, uint32_t index)
        {
            return &static_cast<const Events*> (list->ctx)->values[index].header;
        }
    };

    std::vector<float> output;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    // infos is indexed by position in identifiers, not by the plug-in's own parameter order.
    std::vector<clap_param_info_t> infos (numParameters);

    renderRuns (output, [&] (int run, int block, Input& input, const std::vector<Change>& changes, float (&out)[2][blockSize])
    {
        if (block == 0)
        {
            // Ending the previous run: processing stops before deactivation, and deactivation
            // comes before destroy, the order the CLAP lifecycle requires.
            if (plugin != nullptr)
            {
                plugin->stop_processing (plugin);
                plugin->deactivate (plugin);
                plugin->destroy (plugin);
            }

            plugin = factory->create_plugin (factory, &host, "com.hollwen.porvenda");

            if (plugin == nullptr || ! plugin->init (plugin))
                throw std::runtime_error ("the CLAP plug-in could not be created");

            params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));

            // Scans every parameter the plug-in reports and keeps the info whose id matches one of
            // the fifteen identifiers.
            for (uint32_t i = 0; i < params->count (plugin); ++i)
            {
                clap_param_info_t info {};
                params->get_info (plugin, i, &info);

                for (int index = 0; index < numParameters; ++index)
                    if (info.id == idOf (identifiers[index]))
                        infos[(size_t) index] = info;
            }

            // The rate cycles through sampleRates, so run 5 uses index 1, which is 44100 Hz.
            // Frames per call may range from 1 to 256.
            if (! plugin->activate (plugin, sampleRates[run % 4], 1, blockSize) || ! plugin->start_processing (plugin))
                throw std::runtime_error ("the CLAP plug-in could not be activated");
        }

        Events events;

        for (const auto& change : changes)
        {
            const auto& info = infos[(size_t) change.index];
            clap_event_param_value_t value {};
            value.header.size = sizeof (value);
            value.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            value.header.type = CLAP_EVENT_PARAM_VALUE;
            value.param_id = info.id;
            value.note_id = -1;
            value.port_index = -1;
            value.channel = -1;
            value.key = -1;
            // CLAP events carry plain values, so the normalised change is mapped into the
            // parameter's range. With a range of 0 to 10, 0.25 becomes 2.5.
            value.value = info.min_value + change.normalised * (info.max_value - info.min_value);
            events.values.push_back (value);
        }

        // Every event has time 0, since value was zero-initialised, so all changes apply from the
        // block's first sample.
        clap_input_events_t inEvents { &events, Events::size, Events::get };
        // Anything the plug-in outputs is accepted and dropped.
        clap_output_events_t outEvents { nullptr, [] (const clap_output_events_t*, const clap_event_header_t*) { return true; } };

        float* mainChannels[2] { input.main[0], input.main[1] };
        float* sideChannels[2] { input.side[0], input.side[1] };
        float* outChannels[2] { out[0], out[1] };

        // Input 0 is the main bus and input 1 the sidechain, each stereo. The zero-initialised
        // buffers leave latency and constant_mask at 0.
        clap_audio_buffer_t inputs[2] {};
        inputs[0].data32 = mainChannels;
        inputs[0].channel_count = 2;
        inputs[1].data32 = sideChannels;
        inputs[1].channel_count = 2;
        clap_audio_buffer_t outputs[1] {};
        outputs[0].data32 = outChannels;
        outputs[0].channel_count = 2;

        clap_process_t process {};
        // -1 tells the plug-in that no steady sample counter is available.
        process.steady_time = -1;
        process.frames_count = blockSize;
        process.audio_inputs = inputs;
        process.audio_inputs_count = 2;
        process.audio_outputs = outputs;
        process.audio_outputs_count = 1;
        process.in_events = &inEvents;
        process.out_events = &outEvents;

        if (plugin->process (plugin, &process) == CLAP_PROCESS_ERROR)
            throw std::runtime_error ("the CLAP plug-in refused to process");
    });

    // The last run's instance is torn down here, because the callback tears an instance down only
    // when a new run begins. deinit comes after the plug-in is destroyed.
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    plugin->destroy (plugin);
    entry->deinit();
    return output;
}

//==============================================================================
// VST3: the module's component with the host's parameter changes.
using namespace Steinberg;

std::vector<float> renderVst3 (const std::string& path)
{
    ModuleLibrary module (path);
    auto getFactory = module.symbol<IPluginFactory* (*)()> ("GetPluginFactory");

    if (getFactory == nullptr || ! enterVst3Module (module))
        throw std::runtime_error ("the VST3 module has no usable entry points");

    auto* factory = getFactory();
    const TUID componentClass = INLINE_UID (0xABCDEF01, 0x9182FAEB, 0x486f6c77, 0x486f7076); // Holw, Hopv

    std::vector<float> output;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;

    // Tears down the current instance in the reverse order of setup. It does nothing before the
    // first instance exists and does not clear component, so it runs once per instance: at the
    // next run's start and once at the end.
    const auto release = [&]
    {
        if (component == nullptr)
            return;

        processor->setProcessing (false);
        component->setActive (false);
        // processor came from queryInterface, which adds a reference, so it is released on its own
        // before the component.
        processor->release();
        component->terminate();
        component->release();
    };

    renderRuns (output, [&] (int run, int block, Input& input, const std::vector<Change>& changes, float (&out)[2][blockSize])
    {
        if (block == 0)
        {
            release();

            void* object = nullptr;
            if (factory->createInstance (componentClass, Vst::IComponent_iid, &object) != kResultOk)
                throw std::runtime_error ("no VST3 component");

            component = static_cast<Vst::IComponent*> (object);
            // No host context is passed and no edit controller is made, so parameters reach the
            // component only through process.
            component->initialize (nullptr);

            if (component->queryInterface (Vst::IAudioProcessor_iid, &object) != kResultOk)
                throw std::runtime_error ("no VST3 audio processor");

            processor = static_cast<Vst::IAudioProcessor*> (object);

            Vst::SpeakerArrangement ins[2] { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo };
            Vst::SpeakerArrangement outs[1] { Vst::SpeakerArr::kStereo };
            // Two stereo inputs, main and sidechain, and one stereo output, matching the buses the
            // CLAP render feeds.
            processor->setBusArrangements (ins, 2, outs, 1);
            // As hosts do: every bus the host feeds is switched on, the sidechain too.
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kInput, 1, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

            // The fields in order are process mode, sample size, largest block and sample rate,
            // with the same rate per run as the CLAP render.
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, (int32) blockSize, sampleRates[run % 4] };
            processor->setupProcessing (setup);

            if (component->setActive (true) != kResultOk)
                throw std::runtime_error ("the VST3 component could not be activated");

            processor->setProcessing (true);
        }

        // VST3 parameter changes carry normalised values, so change.normalised passes through
        // unmapped, keyed by the same idOf numbers.
        ParameterChanges parameterChanges;

        for (const auto& change : changes)
            parameterChanges.set (idOf (identifiers[change.index]), change.normalised);

        float* mainChannels[2] { input.main[0], input.main[1] };
        float* sideChannels[2] { input.side[0], input.side[1] };
        float* outChannels[2] { out[0], out[1] };

        Vst::AudioBusBuffers inputs[2] {};
        inputs[0].numChannels = 2;
        inputs[0].channelBuffers32 = mainChannels;
        inputs[1].numChannels = 2;
        inputs[1].channelBuffers32 = sideChannels;
        Vst::AudioBusBuffers outputs[1] {};
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = outChannels;

        // Zero-initialised, so no output parameter changes, no events and no process context are
        // passed.
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = (int32) blockSize;
        data.numInputs = 2;
        data.numOutputs = 1;
        data.inputs = inputs;
        data.outputs = outputs;
        data.inputParameterChanges = &parameterChanges;

        if (processor->process (data) != kResultOk)
            throw std::runtime_error ("the VST3 component refused to process");
    });

    // The factory reference from GetPluginFactory is released before the module's exit call.
    release();
    factory->release();
    exitVst3Module (module);
    return output;
}

//==============================================================================
void writeFloats (const std::string& path, const std::vector<float>& values)
{
    // The floats' bytes are written as they lie in memory, with no byte swapping.
    std::ofstream file (path, std::ios::binary);
    file.write (reinterpret_cast<const char*> (values.data()), (std::streamsize) (values.size() * sizeof (float)));

    // A file that failed to open also fails the write, so this one check covers both cases.
    if (! file)
        throw std::runtime_error ("cannot write " + path);
}

std::vector<float> readFloats (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);

    if (! file.is_open())
        throw std::runtime_error ("cannot open " + path);

    // The whole file is read as bytes. The extra parentheses stop the first argument from being
    // parsed as a function declaration.
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    // Rejects a length that is not a multiple of 4 bytes, such as 10.
    if (bytes.size() % sizeof (float) != 0)
        throw std::runtime_error ("cannot read " + path);

    std::vector<float> values (bytes.size() / sizeof (float));
    // memcpy moves the bytes into float storage without reinterpreting the char buffer.
    std::memcpy (values.data(), bytes.data(), bytes.size());
    return values;
}

// Passes when both files hold the full render, the reference is finite and
// not silent, and no sample differs by more than the given amount.
int compare (const std::string& referencePath, const std::string& otherPath, double largestDifference)
{
    const auto reference = readFloats (referencePath);
    const auto other = readFloats (otherPath);
    // 8 × 32 × 256 × 2 = 131072 samples, the length renderRuns writes.
    const auto expectedSize = (size_t) numRuns * blocksPerRun * blockSize * 2;

    if (reference.size() != expectedSize || other.size() != expectedSize)
    {
        std::printf ("FAIL: %zu and %zu samples, expected %zu\n", reference.size(), other.size(), expectedSize);
        return 1;
    }

    double worst = 0.0, sumOfSquares = 0.0;
    size_t identical = 0, worstAt = 0;

    for (size_t i = 0; i < reference.size(); ++i)
    {
        // Fails at once on a NaN or infinity, since a NaN difference never compares greater than
        // worst and would otherwise pass unseen.
        if (! std::isfinite (reference[i]) || ! std::isfinite (other[i]))
        {
            std::printf ("FAIL: a non-finite sample at %zu\n", i);
            return 1;
        }

        const auto difference = std::abs ((double) reference[i] - (double) other[i]);
        // Bitwise equality, so 0.0 and -0.0 count as different here even though their difference
        // is 0.
        identical += std::memcmp (&reference[i], &other[i], sizeof (float)) == 0 ? 1 : 0;
        // Only the reference feeds the level check below.
        sumOfSquares += (double) reference[i] * reference[i];

        if (difference > worst)
        {
            worst = difference;
            worstAt = i;
        }
    }

    // Printed before either verdict, so the figures appear whether the run passes or fails.
    const auto rms = std::sqrt (sumOfSquares / (double) reference.size());
    std::printf ("%s: %zu samples, rms %.4f, %zu identical, largest difference %.3g at sample %zu (allowed %.3g)\n",
                 otherPath.c_str(), reference.size(), rms, identical, worst, worstAt, largestDifference);

    // A nearly silent render would match almost anything, so it fails even when both files agree.
    if (rms < 0.01)
    {
        std::printf ("FAIL: the reference is nearly silent\n");
        return 1;
    }

    // Exit status 0 passes and 1 fails. For example, a largest difference of 2e-6 against an
    // allowed 1e-5 passes.
    return worst <= largestDifference ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        // Without arguments, mode is empty and falls through to the usage text.
        const std::string mode = argc > 1 ? argv[1] : "";

        if (argc == 4 && mode == "clap")
        {
            writeFloats (argv[3], renderClap (argv[2]));
            return 0;
        }

        if (argc == 4 && mode == "vst3")
        {
            writeFloats (argv[3], renderVst3 (argv[2]));
            return 0;
        }

        // std::stod throws on a non-number, which the handler below turns into status 1.
        if (argc == 5 && mode == "compare")
            return compare (argv[2], argv[3], std::stod (argv[4]));
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "%s\n", e.what());
        return 1;
    }

    // Any other argument count or mode ends with status 2, distinct from a failed comparison's 1.
    std::fprintf (stderr, "usage: %s clap|vst3 <module> <output> | compare <reference> <other> <largest difference>\n", argv[0]);
    return 2;
}
