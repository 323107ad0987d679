#pragma once

// Byte streams in memory that a test hands the VST3 module's state calls, as
// hosts' streams behave: whole, in small pieces, failing, without end.
#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace Vst3Test
{
using namespace Steinberg;

class MemoryStream : public IBStream, public ISizeableStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> bytes) : data (std::move (bytes)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown_iid) || FUnknownPrivate::iidEqual (iid, IBStream_iid))
        {
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }

        if (reportedSize >= 0 && FUnknownPrivate::iidEqual (iid, ISizeableStream_iid))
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
        if (numBytesRead != nullptr)
            *numBytesRead = 0;

        if (failAfter.has_value() && position >= *failAfter)
            return kInternalError;

        auto n = std::max (0, std::min<int32> ({ numBytes, piece(), (int32) (data.size() - position) }));

        if (endless && n == 0)
        {
            n = std::min (numBytes, piece());
            std::memset (buffer, 'x', (size_t) n);
            endlessBytesRead += (size_t) n;
        }
        else if (n > 0)
        {
            std::memcpy (buffer, data.data() + position, (size_t) n);
            position += (size_t) n;
        }

        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;

        if (failAfter.has_value() && position >= *failAfter)
            return kInternalError;

        const auto n = std::max (0, std::min (numBytes, piece()));

        if (n > 0)
        {
            if (position + (size_t) n > data.size())
                data.resize (position + (size_t) n);
            std::memcpy (data.data() + position, buffer, (size_t) n);
            position += (size_t) n;
        }

        if (numBytesWritten != nullptr)
            *numBytesWritten = n + overclaim;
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

    tresult PLUGIN_API getStreamSize (int64& size) override { size = reportedSize; return kResultOk; }
    tresult PLUGIN_API setStreamSize (int64) override { return kNotImplemented; }

    // The most that one call moves: a stream that fails takes or gives the
    // bytes before the failure first.
    int32 piece() const
    {
        if (failAfter.has_value())
            return std::min (largestPiece, (int32) (*failAfter - std::min (*failAfter, position)));
        return largestPiece;
    }

    std::vector<char> data;
    size_t position = 0;

    // How the stream misbehaves: at most this many bytes per call; every call
    // fails from this position on; reads never end (after the data, more
    // bytes come); a write claims this many bytes more than it took; and the
    // size it reports to hosts that ask (none if negative).
    int32 largestPiece = std::numeric_limits<int32>::max();
    std::optional<size_t> failAfter;
    bool endless = false;
    int32 overclaim = 0;
    int64 reportedSize = -1;
    size_t endlessBytesRead = 0;
};
} // namespace Vst3Test
