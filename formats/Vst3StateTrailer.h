#pragma once

#include <cstddef>
#include <optional>

namespace juce { class AudioProcessor; }

/*  The VST3 client's own trailer behind the processor's state block, as the
    framework writes it:

        processor's block | 8 zero bytes | private data | 8-byte size of the
        private data, little-endian | "JUCEPrivateData"

    The private data is a binary value tree whose only property of interest is
    "Bypass", the client's own bypass parameter. The framework reads the size
    without checking it against the block, and the tree with a reader that
    trusts every count in it; these functions check both first.
*/
struct Vst3StateParts
{
    // The processor's block: the first processorBytes of the state.
    size_t processorBytes = 0;

    // What the trailer sets the client's bypass to; nothing when the block
    // has no trailer or its private data is empty.
    std::optional<bool> bypass;
};

/*  Splits a state into the processor's block and the trailer's bypass value.
    A block without the trailer's marker at its end is the processor's block
    alone. A trailer whose size does not fit the block, whose zero bytes are
    not zero, or whose private data does not read as a tree with readable
    properties (see readVst3PrivateBypass) damages the block: the result is
    then nothing, as it is when no bytes are left for the processor.
*/
std::optional<Vst3StateParts> splitVst3State (const void* data, size_t numBytes);

/*  Reads the bypass value out of the trailer's private data: its type name,
    then its properties, each checked against the bytes that are there before
    it is read. The last "Bypass" property decides; a tree without one means
    false, as it does to the framework. "Bypass" must hold a bool or a
    number, read as the framework converts it; other properties are skipped
    by their stored size, and children are never read. Returns nothing if
    any of this fails.
*/
std::optional<bool> readVst3PrivateBypass (const void* data, size_t numBytes);

/*  Hands the processor its block. True if the processor took it: our own
    processor says whether it did; any other is taken at its word.
*/
bool loadProcessorBlock (juce::AudioProcessor& processor, const void* data, size_t numBytes);
