#include "Vst3StateStream.h"

#include "SavedState.h"

#include <algorithm>
#include <limits>

using Steinberg::int32;

bool readVst3StateStream (Steinberg::IBStream& stream, juce::MemoryBlock& block, bool failedReadsCarryData)
{
    block.reset();

    // Grows by large steps: appending each read to the block would copy it every time.
    juce::MemoryOutputStream bytes;
    char chunk[4096];

    for (;;)
    {
        int32 numRead = 0;
        const auto status = stream.read (chunk, (int32) sizeof (chunk), &numRead);

        // Hosts differ in what they report at the end; no bytes is the end.
        if (numRead <= 0)
            break;

        if ((status != Steinberg::kResultOk && ! failedReadsCarryData)
            || (size_t) numRead > sizeof (chunk) || bytes.getDataSize() + (size_t) numRead > largestStateBlockBytes)
            return false;

        bytes.write (chunk, (size_t) numRead);
    }

    if (bytes.getDataSize() == 0)
        return false;

    block = bytes.getMemoryBlock();
    return true;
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
