#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ibstream.h>

/*  Moving a state between the VST3 client and a host's stream. The
    framework's client writes its state with one write call, whatever the
    stream took, and reads a stream to its end however long it is; these
    loop until every byte is through and stop at the same limit as the CLAP
    module (largestStateBlockBytes in SavedState.h).
*/

/*  Reads from the stream's current position until a read gives no bytes.
    Returns false, with the block empty, if the stream holds nothing, if it
    holds more than the limit, if a read claims more bytes than asked for, or
    if a read that gives bytes reports failure (unless the host is known to
    report failure with good data: pass failedReadsCarryData).
*/
bool readVst3StateStream (Steinberg::IBStream& stream, juce::MemoryBlock& block, bool failedReadsCarryData = false);

/*  Writes every byte, in as many calls as the stream needs. Returns false
    as soon as a write reports failure, takes no bytes or claims more than
    it was given.
*/
bool writeVst3StateStream (Steinberg::IBStream& stream, const void* data, size_t numBytes);
