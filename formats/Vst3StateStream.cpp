#include "Vst3StateStream.h"

#include "SavedState.h"

#include <algorithm>
#include <limits>

using Steinberg::int32;

bool readVst3StateStream (Steinberg::IBStream& stream, juce::MemoryBlock& block, bool failedReadsCarryData)
{
    // Read straight into the block, which doubles when full up to one byte
    // beyond the limit; never more than that is asked for.
    constexpr size_t chunkSize = 64 * 1024;
    size_t numBytes = 0;
    block.reset();

    for (;;)
    {
        const auto request = std::min (chunkSize, largestStateBlockBytes + 1 - numBytes);

        if (block.getSize() < numBytes + request)
            block.setSize (std::min (std::max (2 * block.getSize(), numBytes + request), largestStateBlockBytes + 1));

        int32 numRead = 0;
        const auto status = stream.read (static_cast<char*> (block.getData()) + numBytes, (int32) request, &numRead);

        // Hosts differ in what they report at the end; no bytes is the end.
        if (numRead <= 0)
            break;

        if ((status != Steinberg::kResultOk && ! failedReadsCarryData)
            || (size_t) numRead > request || numBytes + (size_t) numRead > largestStateBlockBytes)
        {
            block.reset();
            return false;
        }

        numBytes += (size_t) numRead;
    }

    block.setSize (numBytes);
    return numBytes > 0;
}

bool writeVst3StateStream (Steinberg::IBStream& stream, const void* data, size_t numBytes)
{
    auto* next = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto request = (int32) std::min (numBytes, (size_t) std::numeric_limits<int32>::max());
        int32 numWritten = 0;

        if (stream.write (const_cast<char*> (next), request, &numWritten) != Steinberg::kResultOk
            || numWritten <= 0 || numWritten > request)
            return false;

        next += numWritten;
        numBytes -= (size_t) numWritten;
    }

    return true;
}
