// The VST3 module's state calls, driven as a host drives them: the framework's
// client with our patches, built into this program, reached through
// GetPluginFactory, IComponent::setState / getState and the controller's
// setComponentState, with a stream that hands out the bytes in pieces of any
// size and possibly fails part way.
//
// The input's first byte says which stream call fails (0: none; its top bit
// makes the stream report a size one byte too large, as some hosts' do), the
// next four are the largest piece each call moves, in rotation (0: as much as
// asked); the rest is the state in the stream: the processor's block and
// usually the client's trailer behind it.
//
// A refused state leaves the component exactly as it was. A state that loads
// gives the processor the same block as the trailer check says it holds, and
// the processor took it; the state saved after it loads again to itself.
// getState fails exactly when the stream fails, and otherwise stores the whole
// state. Every value the controller shows stays finite and inside 0..1.

#include "FuzzCheck.h"
#include "PluginProcessor.h"
#include "SavedState.h"
#include "Vst3StateTrailer.h"
#include "Vst3TestInstance.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Steinberg;

extern "C" IPluginFactory* PLUGIN_API GetPluginFactory();

namespace
{
constexpr size_t numPieceSizes = 4;
constexpr size_t controlBytes = 1 + numPieceSizes;

struct StreamPlan
{
    int failingCall = 0;
    bool reportsWrongSize = false;
    std::array<uint8_t, numPieceSizes> pieceSizes {};

    int32 pieceSize (int call, int32 asked) const noexcept
    {
        const auto limit = pieceSizes[(size_t) call % numPieceSizes];
        return limit == 0 ? asked : std::min<int32> (asked, limit);
    }
};

// A host's stream, reading from the fuzzer's bytes or writing to its own.
class PlannedStream : public IBStream, public ISizeableStream
{
public:
    PlannedStream (const StreamPlan& planToUse, const uint8_t* bytes = nullptr, size_t size = 0)
        : plan (planToUse), data (bytes, bytes + size) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, IBStream_iid))
        {
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }

        if (plan.reportsWrongSize && FUnknownPrivate::iidEqual (iid, ISizeableStream_iid))
        {
            *obj = static_cast<ISizeableStream*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        FUZZ_CHECK (! failed && ! ended);
        FUZZ_CHECK (buffer != nullptr && numBytes > 0 && numBytesRead != nullptr);
        *numBytesRead = 0;

        if (++calls == plan.failingCall)
        {
            failed = true;
            return kInternalError;
        }

        const auto n = (size_t) std::min<int64> (plan.pieceSize (calls, numBytes), (int64) (data.size() - position));

        if (n == 0)
            ended = true;

        if (n > 0)
            std::memcpy (buffer, data.data() + position, n);

        position += n;
        *numBytesRead = (int32) n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        FUZZ_CHECK (! failed);
        FUZZ_CHECK (buffer != nullptr && numBytes > 0);

        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;

        if (++calls == plan.failingCall)
        {
            failed = true;
            return kInternalError;
        }

        const auto n = std::max (1, plan.pieceSize (calls, numBytes));
        const auto* bytes = static_cast<const uint8_t*> (buffer);
        data.insert (data.end(), bytes, bytes + n);

        if (numBytesWritten != nullptr)
            *numBytesWritten = n;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) position : (int64) data.size();
        position = (size_t) std::clamp<int64> (base + pos, 0, (int64) data.size());
        if (result != nullptr)
            *result = (int64) position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = (int64) position;
        return kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override { size = (int64) data.size() + 1; return kResultOk; }
    tresult PLUGIN_API setStreamSize (int64) override { return kNotImplemented; }

    const StreamPlan& plan;
    std::vector<uint8_t> data;
    size_t position = 0;
    int calls = 0;
    bool failed = false, ended = false;
};

// The module's component and controller, made by the client built into this program.
struct Instance : Vst3Test::Vst3Instance
{
    Instance() : Vst3Instance (factory()) {}

    static IPluginFactory* factory()
    {
        static auto* const theFactory = GetPluginFactory();
        return theFactory;
    }

    std::vector<uint8_t> save()
    {
        const StreamPlan whole;
        PlannedStream out (whole);
        FUZZ_CHECK (component->getState (&out) == kResultOk);
        return out.data;
    }

    void checkControllerValues()
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            FUZZ_CHECK (controller->getParameterInfo (i, info) == kResultOk);
            const auto value = controller->getParamNormalized (info.id);
            FUZZ_CHECK (std::isfinite (value) && value >= 0.0 && value <= 1.0);
        }
    }
};

std::vector<uint8_t> processorSave (PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    return std::vector<uint8_t> (bytes, bytes + block.getSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The factory starts JUCE and its message thread, as it does in a host;
    // it lives for the whole run.
    Instance::factory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < controlBytes)
        return 0;

    StreamPlan plan;
    plan.failingCall = data[0] & 0x7f;
    plan.reportsWrongSize = (data[0] & 0x80) != 0;
    std::copy (data + 1, data + controlBytes, plan.pieceSizes.begin());

    const auto* state = data + controlBytes;
    const auto stateSize = size - controlBytes;

    Instance instance;
    const auto before = instance.save();

    PlannedStream in (plan, state, stateSize);
    const auto result = instance.component->setState (&in);
    FUZZ_CHECK (result == kResultTrue || result == kResultFalse);

    // What reached the module: everything before the stream ended. A call
    // that fails giving no bytes ends the stream too, as hosts differ in what
    // they answer at the end.
    const auto numRead = in.position;
    const auto parts = splitVst3State (state, numRead);

    PluginProcessor reference;
    const auto processorTookIt = numRead <= largestStateBlockBytes && parts.has_value()
                                 && reference.loadStateBlock (state, (int) parts->processorBytes);

    FUZZ_CHECK ((result == kResultTrue) == processorTookIt);

    in.position = 0;
    instance.controller->setComponentState (&in);
    instance.checkControllerValues();

    const auto after = instance.save();

    if (result != kResultTrue)
    {
        FUZZ_CHECK (after == before);
    }
    else
    {
        // The processor's block at the front of the saved state is the reference's.
        const auto expected = processorSave (reference);
        FUZZ_CHECK (after.size() > expected.size() && std::equal (expected.begin(), expected.end(), after.begin()));

        Instance again;
        const StreamPlan whole;
        PlannedStream saved (whole, after.data(), after.size());
        FUZZ_CHECK (again.component->setState (&saved) == kResultTrue);
        FUZZ_CHECK (again.save() == after);
    }

    // Saving into the planned stream: all of it, or a failure.
    PlannedStream out (plan);
    const auto saved = instance.component->getState (&out);
    FUZZ_CHECK ((saved == kResultOk) == ! out.failed);

    if (saved == kResultOk)
        FUZZ_CHECK (out.data == after);

    return 0;
}
