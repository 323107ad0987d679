#pragma once

// What a test host needs of a VST3 module besides its instances: the
// parameters' ids and a stream for saved states.
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vst3Test
{
using namespace Steinberg;

// The same number that juce::String::hashCode gives for an ASCII identifier.
inline Vst::ParamID idOf (const char* identifier)
{
    int result = 0;
    for (auto* c = identifier; *c != 0; ++c)
        result = (int) (31u * (unsigned) result + (unsigned char) *c);
    return (Vst::ParamID) result & 0x7fffffffu;
}

// A byte stream in memory, owned by the test.
class MemoryStream : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, IBStream_iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = std::max (0, std::min<int32> (numBytes, (int32) (data.size() - position)));
        std::memcpy (buffer, data.data() + position, (size_t) n);
        position += (size_t) n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (position + (size_t) numBytes > data.size())
            data.resize (position + (size_t) numBytes);
        std::memcpy (data.data() + position, buffer, (size_t) numBytes);
        position += (size_t) numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) position : (int64) data.size();
        position = (size_t) std::max<int64> (0, base + pos);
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

    std::vector<char> data;
    size_t position = 0;
};
} // namespace Vst3Test
