// Porvenda.vst3 held to the processing contract by a host that breaks it:
// block lengths it did not announce, set-ups that make no sense, process data
// with broken counts and pointers, and values that are not numbers. Every
// call goes through the module's own interfaces.
#include <gtest/gtest.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include "Vst3ParameterChanges.h"
#include "Vst3TestInstance.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Vst3Test;

namespace
{
constexpr double hostRate = 44100.0;
constexpr int32 defaultBlockSize = 1024; // the client's block length until a set-up is accepted

// A sine in each channel, from sample 0 of the whole run.
float inputSample (int channel, int64 n)
{
    return 0.5f * (float) std::sin (0.0713 * (double) n + 0.4 * channel);
}

// A host's stereo input and output buffers for one block, and the process
// data that points at them (the switched-off sidechain bus left out).
struct HostBlock
{
    HostBlock (int32 numSamples, int64 start)
        : inputs (2, std::vector<float> ((size_t) std::max (numSamples, 0))),
          outputs (2, std::vector<float> ((size_t) std::max (numSamples, 0), 1.0f))
    {
        for (int c = 0; c < 2; ++c)
        {
            for (size_t n = 0; n < inputs[(size_t) c].size(); ++n)
                inputs[(size_t) c][n] = inputSample (c, start + (int64) n);

            inputPointers[c] = inputs[(size_t) c].data();
            outputPointers[c] = outputs[(size_t) c].data();
        }

        inputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputPointers;
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = outputPointers;

        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    // The output channels that the process data still reaches, as the host
    // gave them: counts in range and pointers in place.
    std::vector<size_t> reachableOutputs() const
    {
        std::vector<size_t> result;

        if (data.numSamples < 0 || data.numOutputs < 1 || data.outputs != &outputBus
            || outputBus.channelBuffers32 != outputPointers)
            return result;

        for (size_t c = 0; c < 2; ++c)
            if ((int32) c < outputBus.numChannels && outputBus.numChannels <= 2 && outputPointers[c] != nullptr)
                result.push_back (c);

        return result;
    }

    bool outputIsFinite() const
    {
        for (auto& channel : outputs)
            for (auto sample : channel)
                if (! std::isfinite (sample))
                    return false;
        return true;
    }

    std::vector<std::vector<float>> inputs, outputs;
    float* inputPointers[2] {};
    float* outputPointers[2] {};
    Vst::AudioBusBuffers inputBus {}, outputBus {};
    Vst::ProcessData data {};
};

// A stream that keeps what is written to it.
class SavedBlock : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void*, int32, int32*) override { return kResultFalse; }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        bytes.append (static_cast<const char*> (buffer), (size_t) numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64, int32, int64*) override { return kResultFalse; }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = (int64) bytes.size();
        return kResultOk;
    }

    std::string bytes;
};

// An instance with its processor interface, set up and processing as a host
// drives it.
struct ProcessingInstance
{
    ProcessingInstance() : processor (queryFrom<Vst::IAudioProcessor> (instance.component, Vst::IAudioProcessor_iid))
    {
        if (processor == nullptr)
            throw std::runtime_error ("no audio processor");

        // The main buses, as hosts switch them on; the sidechain stays off.
        instance.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        instance.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    }

    ~ProcessingInstance()
    {
        processor->setProcessing (false);
        instance.component->setActive (false);
        processor->release();
    }

    tresult setUp (int32 maxSamplesPerBlock, double sampleRate = hostRate)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxSamplesPerBlock, sampleRate };
        return processor->setupProcessing (setup);
    }

    void start()
    {
        EXPECT_EQ (instance.component->setActive (true), kResultOk);
        processor->setProcessing (true);
    }

    // Processes the next numSamples of the input signal in one block.
    std::vector<std::vector<float>> run (int32 numSamples, tresult expectedResult = kResultTrue)
    {
        HostBlock block (numSamples, position);
        EXPECT_EQ (processor->process (block.data), expectedResult);
        position += numSamples;
        return block.outputs;
    }

    // Processes total samples of the input signal in blocks of blockSize.
    std::vector<std::vector<float>> runInBlocks (int32 total, int32 blockSize)
    {
        std::vector<std::vector<float>> result (2);

        for (int32 done = 0; done < total; done += blockSize)
        {
            const auto out = run (std::min (blockSize, total - done));
            for (size_t c = 0; c < 2; ++c)
                result[c].insert (result[c].end(), out[c].begin(), out[c].end());
        }

        return result;
    }

    std::string savedState()
    {
        SavedBlock saved;
        EXPECT_EQ (instance.component->getState (&saved), kResultOk);
        return saved.bytes;
    }

    Vst3Instance instance;
    Vst::IAudioProcessor* processor;
    int64 position = 0;
};

bool sameBits (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    return a.size() == b.size() && a == b; // NaNs never compare equal: a NaN output fails
}

bool allFinite (const std::vector<std::vector<float>>& channels)
{
    for (auto& channel : channels)
        for (auto sample : channel)
            if (! std::isfinite (sample))
                return false;
    return true;
}

bool allSilent (const std::vector<std::vector<float>>& channels)
{
    for (auto& channel : channels)
        for (auto sample : channel)
            if (sample != 0.0f)
                return false;
    return true;
}

// The same number that juce::String::hashCode gives for an ASCII identifier.
Vst::ParamID idOf (const char* identifier)
{
    int result = 0;
    for (auto* c = identifier; *c != 0; ++c)
        result = (int) (31u * (unsigned) result + (unsigned char) *c);
    return (Vst::ParamID) result & 0x7fffffffu;
}

const char* const identifiers[] { "master", "switches", "low", "band", "high", "cutoffl", "res", "cutoffr",
                                  "spread", "allpass", "image", "inject", "lx", "bx", "hx" };
} // namespace

// The block length a host announces, and the block it then sends.
struct BlockLengthCase
{
    const char* what;
    int32 maxSamplesPerBlock;
    int32 numSamples;
    bool accepted;
};

const BlockLengthCase blockLengthCases[] {
    { "a block 16 times the announced length", 256, 4096, true },
    { "a block one sample longer", 256, 257, true },
    { "an announced length of 1", 1, 256, true },
    { "the largest announced length", 1 << 20, 4096, true },
    { "an announced length of 0", 0, 256, false },
    { "a negative announced length", -5, 256, false },
    { "an announced length of 2^31 - 1", std::numeric_limits<int32>::max(), 256, false },
    { "an announced length beyond the largest", (1 << 20) + 1, 256, false },
};

// Blocks longer than the client was prepared for go in pieces of the prepared
// length, with the very output of the same audio sent in blocks of that
// length; a set-up that makes no sense is refused and the last good one stays.
TEST (Vst3ProcessContract, BlocksOfAnyLengthGiveTheOutputOfPreparedBlocks)
{
    for (const auto& c : blockLengthCases)
    {
        SCOPED_TRACE (c.what);
        ProcessingInstance host;
        const auto result = host.setUp (c.maxSamplesPerBlock);
        EXPECT_EQ (result == kResultOk, c.accepted) << result;
        host.start();
        const auto out = host.runInBlocks (3 * c.numSamples, c.numSamples);

        const auto prepared = c.accepted ? c.maxSamplesPerBlock : defaultBlockSize;
        ProcessingInstance reference;
        ASSERT_EQ (reference.setUp (prepared), kResultOk);
        reference.start();
        const auto expected = reference.runInBlocks (3 * c.numSamples, std::min (prepared, c.numSamples));

        EXPECT_TRUE (allFinite (out));
        EXPECT_FALSE (allSilent (out));
        EXPECT_TRUE (sameBits (out, expected));
    }
}

// Process data that cannot be read as it stands, and how a host damages a
// good block to make it.
struct MalformedDataCase
{
    const char* what;
    std::function<void (HostBlock&)> damage;
};

const MalformedDataCase malformedDataCases[] {
    { "numSamples -1", [] (HostBlock& b) { b.data.numSamples = -1; } },
    { "numSamples INT32_MIN", [] (HostBlock& b) { b.data.numSamples = std::numeric_limits<int32>::min(); } },
    { "no input buses, one counted", [] (HostBlock& b) { b.data.inputs = nullptr; } },
    { "no output buses, one counted", [] (HostBlock& b) { b.data.outputs = nullptr; } },
    { "no buses at all, both counted", [] (HostBlock& b) { b.data.inputs = nullptr; b.data.outputs = nullptr; } },
    { "input numChannels -1", [] (HostBlock& b) { b.inputBus.numChannels = -1; } },
    { "output numChannels -1", [] (HostBlock& b) { b.outputBus.numChannels = -1; } },
    { "input numChannels 1000000", [] (HostBlock& b) { b.inputBus.numChannels = 1000000; } },
    { "output numChannels 1000000", [] (HostBlock& b) { b.outputBus.numChannels = 1000000; } },
    { "numInputs -3", [] (HostBlock& b) { b.data.numInputs = -3; } },
    { "numOutputs -3", [] (HostBlock& b) { b.data.numOutputs = -3; } },
    { "numInputs 1000000", [] (HostBlock& b) { b.data.numInputs = 1000000; } },
    { "numOutputs 1000000", [] (HostBlock& b) { b.data.numOutputs = 1000000; } },
    { "null input channel buffers", [] (HostBlock& b) { b.inputBus.channelBuffers32 = nullptr; } },
    { "null output channel buffers", [] (HostBlock& b) { b.outputBus.channelBuffers32 = nullptr; } },
    { "a null input channel", [] (HostBlock& b) { b.inputPointers[1] = nullptr; } },
    { "a null output channel", [] (HostBlock& b) { b.outputPointers[0] = nullptr; } },
    { "a mono input on a stereo bus", [] (HostBlock& b) { b.inputBus.numChannels = 1; } },
};

// Malformed process data gives an error result with every output channel
// that can be reached cleared, or, where the client can tell which channels
// are missing, the output for silent input: never a crash (most cases crashed
// the client or overflowed its buffers once), never the host's input or
// stale samples. The next good block is processed as usual.
TEST (Vst3ProcessContract, MalformedProcessDataGivesSilenceOrAnError)
{
    for (const auto blockSize : { 256, 4096 })
    {
        ProcessingInstance silentInput;
        ASSERT_EQ (silentInput.setUp (256), kResultOk);
        silentInput.start();
        silentInput.run (256);
        HostBlock silence (blockSize, 256);
        for (auto& channel : silence.inputs)
            std::fill (channel.begin(), channel.end(), 0.0f);
        ASSERT_EQ (silentInput.processor->process (silence.data), kResultTrue);

        for (const auto& c : malformedDataCases)
        {
            SCOPED_TRACE (std::string (c.what) + ", block of " + std::to_string (blockSize));
            ProcessingInstance host;
            ASSERT_EQ (host.setUp (256), kResultOk);
            host.start();
            host.run (256);

            HostBlock block (blockSize, 256);
            c.damage (block);
            const auto result = host.processor->process (block.data);

            for (const auto channel : block.reachableOutputs())
            {
                const auto& out = block.outputs[channel];
                const auto isSilent = std::all_of (out.begin(), out.end(), [] (float x) { return x == 0.0f; });
                EXPECT_TRUE (isSilent || (result == kResultTrue && out == silence.outputs[channel]))
                    << "channel " << channel << ", result " << result;
            }

            EXPECT_TRUE (allFinite (host.run (256)));
        }
    }
}

// A rate that is not a normal positive number gives the output of the
// fallback rate, as 0 and NaN do (a subnormal rate gave NaN).
TEST (Vst3ProcessContract, UnusableSampleRatesFallBack)
{
    // A low-pass with resonance, whose output depends on the rate.
    const auto setFilter = [] (ProcessingInstance& host)
    {
        host.instance.controller->setParamNormalized (idOf ("switches"), 0.0);
        host.instance.controller->setParamNormalized (idOf ("cutoffl"), 0.3);
        host.instance.controller->setParamNormalized (idOf ("res"), 0.8);
    };

    ProcessingInstance fallback;
    setFilter (fallback);
    ASSERT_EQ (fallback.setUp (512, 0.0), kResultOk);
    fallback.start();
    const auto expected = fallback.runInBlocks (4096, 512);
    ASSERT_TRUE (allFinite (expected));

    for (const auto rate : { std::numeric_limits<double>::quiet_NaN(), 4.94e-324, -44100.0,
                             std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        ProcessingInstance host;
        setFilter (host);
        host.setUp (512, rate);
        host.start();
        const auto out = host.runInBlocks (4096, 512);

        EXPECT_TRUE (allFinite (out));
        EXPECT_TRUE (sameBits (out, expected));
    }
}

// How a host hands a parameter value to the module.
enum class ValuePath { controllerSetParamNormalized, processParameterChanges };

// Values that are not numbers never reach the signal path or the saved state:
// they are ignored, and the parameter keeps the value it had.
TEST (Vst3ProcessContract, NonFiniteParameterValuesAreIgnored)
{
    for (const auto path : { ValuePath::controllerSetParamNormalized, ValuePath::processParameterChanges })
    {
        for (const auto* identifier : identifiers)
        {
            for (const auto value : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity() })
            {
                SCOPED_TRACE (std::string (identifier) + " set to " + std::to_string (value)
                              + (path == ValuePath::processParameterChanges ? " in process" : " by the controller"));
                ProcessingInstance host;
                ASSERT_EQ (host.setUp (512), kResultOk);
                host.start();
                host.instance.controller->setParamNormalized (idOf (identifier), 0.25);
                host.run (512);
                const auto stateBefore = host.savedState();
                const auto valueBefore = host.instance.controller->getParamNormalized (idOf (identifier));

                if (path == ValuePath::controllerSetParamNormalized)
                {
                    host.instance.controller->setParamNormalized (idOf (identifier), value);
                    EXPECT_TRUE (allFinite (host.runInBlocks (2048, 512)));
                }
                else
                {
                    ParameterChanges change;
                    change.set (idOf (identifier), value);
                    HostBlock block (512, host.position);
                    block.data.inputParameterChanges = &change;
                    EXPECT_EQ (host.processor->process (block.data), kResultTrue);
                    EXPECT_TRUE (block.outputIsFinite());
                    EXPECT_TRUE (allFinite (host.runInBlocks (2048, 512)));
                }

                EXPECT_EQ (host.instance.controller->getParamNormalized (idOf (identifier)), valueBefore);
                const auto stateAfter = host.savedState();
                EXPECT_EQ (stateAfter.find ("nan"), std::string::npos);
                EXPECT_EQ (stateAfter.find ("inf"), std::string::npos);
                EXPECT_EQ (stateAfter, stateBefore);
            }
        }
    }
}
