/*
 * Records the block length and each bus's channel count when the component is prepared, then
 * checks every host process call against them. The header's piece splitting and output clearing
 * index fixed arrays by bus and channel, so prepare must run before isReadable, and both read the
 * same numBuses and channelsPerBus tables.
 */
#include "Vst3ProcessPieces.h"

#include <juce_audio_processors/juce_audio_processors.h>

bool Vst3ProcessPieces::isUsableBlockSize (Steinberg::int32 maxSamplesPerBlock) noexcept
{
    return maxSamplesPerBlock >= 1 && maxSamplesPerBlock <= largestBlockSize;
}

void Vst3ProcessPieces::prepare (int newBlockSize, const juce::AudioProcessor& processor)
{
    // An announced length of 0 becomes 1, and 2,000,000 becomes largestBlockSize.
    blockSize = (Steinberg::int32) juce::jlimit (1, (int) largestBlockSize, newBlockSize);

    for (const auto direction : { input, output })
    {
        const auto isInput = direction == input;
        numBuses[direction] = juce::jmin (processor.getBusCount (isInput), maxBuses);

        // A bus that the host switched off keeps its channels in the host's
        // view of it.
        for (int bus = 0; bus < numBuses[direction]; ++bus)
            channelsPerBus[direction][(size_t) bus] = juce::jmin (processor.getBus (isInput, bus)->getLastEnabledLayout().size(),
                                                                  maxChannelsPerBus);
    }
}

bool Vst3ProcessPieces::isReadable (const Steinberg::Vst::ProcessData& data) const noexcept
{
    return data.numSamples >= 0
        && areReadable (data.inputs, data.numInputs, input)
        && areReadable (data.outputs, data.numOutputs, output);
}

bool Vst3ProcessPieces::areReadable (const Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 count,
                                     Direction direction) const noexcept
{
    // Limiting count to the prepared buses keeps later indexing within maxBuses; a null array
    // passes only when count is zero.
    if (count < 0 || count > numBuses[direction] || (count > 0 && buses == nullptr))
        return false;

    for (int bus = 0; bus < count; ++bus)
        if (buses[bus].numChannels < 0 || buses[bus].numChannels > channelsPerBus[direction][(size_t) bus])
            return false;

    return true;
}
