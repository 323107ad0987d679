#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

#include "PluginProcessor.h"

// processBlock at 48 kHz, stereo with and without a stereo sidechain, with
// the parameters at rest or with every ramped control moving all the time.
// Counters: nanoseconds per sample frame (both channels), milliseconds of
// one core per second of audio, and the real-time factor on one core.

namespace
{
    constexpr double sampleRate = 48000.0;

    struct Setting
    {
        const char* id;
        float a, b;
    };

    // Two values for every float parameter; alternating between them starts
    // a new ramp on every smoother (inject steps instead: it never ramps).
    constexpr Setting settings[] {
        { "master", 0.8f, 1.3f },   { "low", 0.9f, 0.6f },       { "band", 0.7f, 0.4f },
        { "high", 0.5f, 0.8f },     { "cutoffl", 800.0f, 3000.0f }, { "res", 0.6f, 0.8f },
        { "cutoffr", 5000.0f, 300.0f }, { "spread", 0.3f, 0.7f }, { "allpass", 0.2f, 0.5f },
        { "image", 0.3f, 0.6f },    { "inject", 0.2f, 0.4f },    { "lx", 0.3f, 0.6f },
        { "bx", 0.5f, 0.2f },       { "hx", 0.1f, 0.4f }
    };

    double threadSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
    }

    void processBlockBench (benchmark::State& state)
    {
        const auto blockSize = static_cast<int> (state.range (0));
        const auto withSidechain = state.range (1) != 0;
        const auto ramping = state.range (2) != 0;

        PluginProcessor processor;
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (1) = withSidechain ? juce::AudioChannelSet::stereo()
                                                           : juce::AudioChannelSet::disabled();
        if (! processor.setBusesLayout (layout))
        {
            state.SkipWithError ("bus layout refused");
            return;
        }

        processor.prepareToPlay (sampleRate, blockSize);

        // Host automation reaches processBlock through these atomic values.
        std::atomic<float>* values[std::size (settings)];
        for (size_t i = 0; i < std::size (settings); ++i)
            values[i] = processor.apvts.getRawParameterValue (settings[i].id);
        juce::AudioProcessorParameter* switches = processor.apvts.getParameter ("switches");

        const auto apply = [&] (bool second)
        {
            for (size_t i = 0; i < std::size (settings); ++i)
                values[i]->store (second ? settings[i].b : settings[i].a);
            switches->setValue (second ? 0.0f : 1.0f); // LP and HP: the low and high gains ramp
        };

        const auto numChannels = processor.getTotalNumInputChannels();
        juce::AudioBuffer<float> noise (numChannels, blockSize);
        std::mt19937 random (42);
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < blockSize; ++n)
                noise.setSample (c, n, distribution (random));

        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;

        apply (false);
        for (int warmUp = 0; warmUp < 2048 / blockSize + 2; ++warmUp)
        {
            buffer.makeCopyOf (noise, true);
            processor.processBlock (buffer, midi);
        }

        bool second = false;
        const auto start = threadSeconds();

        for (auto _ : state)
        {
            if (ramping)
            {
                second = ! second;
                apply (second);
            }

            for (int c = 0; c < numChannels; ++c)
                buffer.copyFrom (c, 0, noise, c, 0, blockSize);

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // Processor time of this thread over the whole loop, so the figures
        // carry plain units.
        const auto seconds = threadSeconds() - start;
        const auto frames = static_cast<double> (state.iterations()) * blockSize;
        const auto audioSeconds = frames / sampleRate;
        state.counters["ns_per_sample"] = 1.0e9 * seconds / frames;
        state.counters["ms_per_audio_s"] = 1.0e3 * seconds / audioSeconds;
        state.counters["x_realtime"] = audioSeconds / seconds;
    }
}

BENCHMARK (processBlockBench)
    ->ArgNames ({ "block", "sidechain", "ramping" })
    ->ArgsProduct ({ { 32, 512 }, { 0, 1 }, { 0, 1 } })
    ->MinTime (0.5);
