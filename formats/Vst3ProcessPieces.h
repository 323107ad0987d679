#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <type_traits>

namespace juce
{
class AudioProcessor;
}

// What the VST3 component checks of a host's processing calls before the
// framework's client maps buffers: the framework sizes its scratch buffers by
// the announced block length and reads the host's bus arrays as given.
//
// A block length the host announces must be from 1 to largestBlockSize; a
// longer block than announced is handed on in pieces of the announced length.
// Process data with negative counts, missing bus arrays, more buses or
// channels than the component has, is not processed: its outputs are cleared
// where they can be and the call fails.
class Vst3ProcessPieces
{
public:
    // The same largest block as the CLAP module's (a 24 s block at 44.1 kHz);
    // the client prepares four channels of it in single and double precision,
    // 48 MB.
    static constexpr Steinberg::int32 largestBlockSize = 1 << 20;
    static constexpr int maxBuses = 8;
    static constexpr int maxChannelsPerBus = 8;

    static bool isUsableBlockSize (Steinberg::int32 maxSamplesPerBlock) noexcept;

    // Message thread, whenever the component is prepared: the block length
    // and the channels of each of the processor's buses.
    void prepare (int blockSize, const juce::AudioProcessor& processor);

    // Audio thread from here on: no allocation, no lock.
    bool isReadable (const Steinberg::Vst::ProcessData& data) const noexcept;

    // Clears every output channel of unreadable data that can be reached.
    template <typename Sample>
    void clearReachableOutputs (Steinberg::Vst::ProcessData& data) const noexcept
    {
        if (data.numSamples <= 0 || data.outputs == nullptr)
            return;

        for (int bus = 0; bus < std::min<int> (data.numOutputs, numBuses[output]); ++bus)
        {
            auto** channels = channelsOf<Sample> (data.outputs[bus]);
            const auto numChannels = data.outputs[bus].numChannels;

            if (channels == nullptr || numChannels < 0 || numChannels > channelsPerBus[output][(size_t) bus])
                continue;

            for (int channel = 0; channel < numChannels; ++channel)
                if (channels[channel] != nullptr)
                    std::fill (channels[channel], channels[channel] + data.numSamples, Sample {});
        }
    }

    // Calls process with the readable data, whole or in consecutive pieces of
    // at most the prepared block length.
    template <typename Sample, typename Process>
    void forEachPiece (Steinberg::Vst::ProcessData& data, Process&& process) noexcept
    {
        if (data.numSamples <= blockSize)
        {
            process (data);
            return;
        }

        auto piece = data;
        piece.inputs = data.inputs != nullptr ? pieceBuses[input].data() : nullptr;
        piece.outputs = data.outputs != nullptr ? pieceBuses[output].data() : nullptr;

        for (Steinberg::int32 start = 0; start < data.numSamples; start += blockSize)
        {
            piece.numSamples = std::min (blockSize, data.numSamples - start);
            offsetBuses<Sample> (data.inputs, data.numInputs, input, start);
            offsetBuses<Sample> (data.outputs, data.numOutputs, output, start);
            process (piece);
        }
    }

private:
    enum Direction { input, output };

    template <typename Sample>
    static Sample**& channelsOf (Steinberg::Vst::AudioBusBuffers& bus) noexcept
    {
        static_assert (std::is_same_v<Sample, Steinberg::Vst::Sample32> || std::is_same_v<Sample, Steinberg::Vst::Sample64>);

        if constexpr (std::is_same_v<Sample, Steinberg::Vst::Sample32>)
            return bus.channelBuffers32;
        else
            return bus.channelBuffers64;
    }

    template <typename Sample>
    void offsetBuses (Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 count, Direction direction,
                      Steinberg::int32 start) noexcept
    {
        for (int bus = 0; bus < count; ++bus)
        {
            auto& piece = pieceBuses[direction][(size_t) bus];
            piece = buses[bus];
            auto** channels = channelsOf<Sample> (buses[bus]);

            if (channels == nullptr)
                continue;

            auto& pointers = std::get<std::array<Sample*, maxChannelsPerBus>> (pieceChannels[direction][(size_t) bus]);

            for (int channel = 0; channel < buses[bus].numChannels; ++channel)
                pointers[(size_t) channel] = channels[channel] != nullptr ? channels[channel] + start : nullptr;

            channelsOf<Sample> (piece) = pointers.data();
        }
    }

    bool areReadable (const Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 count,
                      Direction direction) const noexcept;

    Steinberg::int32 blockSize = 1;
    std::array<int, 2> numBuses {};
    std::array<std::array<int, maxBuses>, 2> channelsPerBus {};

    std::array<std::array<Steinberg::Vst::AudioBusBuffers, maxBuses>, 2> pieceBuses {};
    // The host's channel pointers of the current piece, moved on by its start.
    using ChannelPointers = std::tuple<std::array<Steinberg::Vst::Sample32*, maxChannelsPerBus>,
                                       std::array<Steinberg::Vst::Sample64*, maxChannelsPerBus>>;
    std::array<std::array<ChannelPointers, maxBuses>, 2> pieceChannels {};
};
