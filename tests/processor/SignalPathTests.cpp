/*
 * Tests the plugin's signal path in several ways. First, bit for bit against the scalar reference
 * through whole blocks, ramps and re-prepares. Second, the vector path and the one-channel filter
 * step against the same formulas, states included. Third, by measured behaviour: small-sine gains,
 * resonance, image and inject, spread, fade-in, crossfades, and recovery from non-finite or huge
 * input. Rig wraps a processor with a bus layout and sets parameters through their normalised
 * range as a host does. It feeds blocks from a function of channel and absolute sample index, so
 * consecutive runs form one continuous signal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "FilterStep.h"
#include "PluginProcessor.h"
#include "SignalPathReference.h"

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;

    // The order must match the names in layoutName, which indexes them by the enum's integer
    // value.
    enum class Layout
    {
        stereo,
        stereoWithStereoSidechain,
        stereoWithMonoSidechain,
        mono,
        monoWithMonoSidechain,
        monoWithStereoSidechain
    };

    // The second input bus is the sidechain, turned off with disabled; in every case the output
    // bus has the main bus's width.
    juce::AudioProcessor::BusesLayout busesFor (Layout layout)
    {
        const auto mono = juce::AudioChannelSet::mono();
        const auto stereo = juce::AudioChannelSet::stereo();
        const auto off = juce::AudioChannelSet::disabled();

        juce::AudioProcessor::BusesLayout buses;

        switch (layout)
        {
            case Layout::stereo:                    buses.inputBuses = { stereo, off };    buses.outputBuses = { stereo }; break;
            case Layout::stereoWithStereoSidechain: buses.inputBuses = { stereo, stereo }; buses.outputBuses = { stereo }; break;
            case Layout::stereoWithMonoSidechain:   buses.inputBuses = { stereo, mono };   buses.outputBuses = { stereo }; break;
            case Layout::mono:                      buses.inputBuses = { mono, off };      buses.outputBuses = { mono };   break;
            case Layout::monoWithMonoSidechain:     buses.inputBuses = { mono, mono };     buses.outputBuses = { mono };   break;
            case Layout::monoWithStereoSidechain:   buses.inputBuses = { mono, stereo };   buses.outputBuses = { mono };   break;
        }

        return buses;
    }

    // A processor with a bus layout, a way to set parameters as a host does,
    // and blocks of audio to run through it.
    // Parameters set before the first block are in place from its start;
    // changes after it ramp.
    struct Rig
    {
        explicit Rig (Layout layout = Layout::stereo, double rate = 48000.0, int maximumBlockSize = 512)
            : sampleRate (rate), blockSize (maximumBlockSize)
        {
            // Fails the test without stopping it if the processor refuses the layout.
            EXPECT_TRUE (processor.setBusesLayout (busesFor (layout)));
        }

        void prepare()
        {
            processor.prepareToPlay (sampleRate, blockSize);
            prepared = true;
        }

        // Takes a plain value and passes its 0-to-1 form to the parameter, so the processor holds
        // whatever the parameter's range makes of it.
        void set (const char* id, float value)
        {
            auto* parameter = processor.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // Mode 1 passes all three bands at equal gain, and equal cutoffs make spread irrelevant.
        void setNeutral (float cutoff)
        {
            set ("switches", 1.0f);
            set ("cutoffl", cutoff);
            set ("cutoffr", cutoff);
        }

        // Reads what the processor actually holds after range conversion, so the reference starts
        // from the same values; the mode is rounded to the nearest integer.
        ReferenceParameters parameters() const
        {
            const auto value = [this] (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); };
            ReferenceParameters p;
            p.master = value ("master");
            p.cutoffl = value ("cutoffl");
            p.res = value ("res");
            p.low = value ("low");
            p.band = value ("band");
            p.high = value ("high");
            p.cutoffr = value ("cutoffr");
            p.spread = value ("spread");
            p.allpass = value ("allpass");
            p.image = value ("image");
            p.inject = value ("inject");
            p.lx = value ("lx");
            p.bx = value ("bx");
            p.hx = value ("hx");
            p.mode = juce::roundToInt (value ("switches"));
            return p;
        }

        int numChannels() const
        {
            // The buffer must hold every input channel, sidechain included, and every output
            // channel, so it takes the larger count.
            return juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        }

        // Runs one block; the input for channel c at sample n comes from the
        // signal function, and the processed buffer is returned.
        template <typename Signal>
        juce::AudioBuffer<float> run (int numSamples, Signal&& signal)
        {
            // Preparing here, on the first run, lets tests call set() beforehand.
            if (! prepared)
                prepare();

            juce::AudioBuffer<float> buffer (numChannels(), numSamples);
            // position + n is the absolute sample index, so a signal continues across blocks
            // without restarting its phase.
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int n = 0; n < numSamples; ++n)
                    buffer.setSample (c, n, signal (c, position + n));

            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            // Advanced only after processing: code that builds its own copy of the input must read
            // position before calling run.
            position += numSamples;
            return buffer;
        }

        PluginProcessor processor;
        double sampleRate;
        int blockSize;
        bool prepared = false;
        long position = 0;
    };

    std::function<float (int, long)> sine (double frequency, double amplitude, double sampleRate = 48000.0)
    {
        // The channel is ignored, so every channel gets the same sine.
        return [=] (int, long n) { return static_cast<float> (amplitude * std::sin (2.0 * pi * frequency * n / sampleRate)); };
    }

    double rms (const float* samples, int numSamples)
    {
        double sum = 0.0;
        for (int n = 0; n < numSamples; ++n)
            sum += static_cast<double> (samples[n]) * samples[n];
        return std::sqrt (sum / numSamples);
    }

    double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

    // Gain in dB of channel 0 for a small sine, measured over the settled
    // second of two seconds.
    double sineGain (Rig& rig, double frequency, double amplitude = 0.001)
    {
        // The first second lets the filter, the fade-in and the resamplers settle and is
        // discarded. A sine's RMS is amplitude / sqrt 2, so an unchanged level gives 0 dB.
        rig.run (48000, sine (frequency, amplitude));
        const auto out = rig.run (48000, sine (frequency, amplitude));
        return decibels (rms (out.getReadPointer (0), 48000) / (amplitude / std::sqrt (2.0)));
    }

    // Compares bit patterns, so +0 and -0 differ and a NaN equals only an identical NaN, unlike
    // ==.
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
}

//==============================================================================
TEST (SignalPath, SaturationAndClipCurves)
{
    // Both curves must pass through zero exactly.
    EXPECT_EQ (saturate (0.0), 0.0);
    EXPECT_EQ (softClip (0.0), 0.0);
    // For tiny x the ratio is the slope at zero; these are the slopes ReferenceSignalPath::curve
    // has with softness 0.1 and 0.01.
    EXPECT_NEAR (saturate (1.0e-6) / 1.0e-6, 1.0 / std::sqrt (1.1), 1.0e-9);
    EXPECT_NEAR (softClip (1.0e-6) / 1.0e-6, 1.0 / std::sqrt (1.01), 1.0e-9);

    // The clipper sees single-precision values and its result is rounded
    // to single precision: it never leaves -1 ... 1.
    for (float x = 0.001f; x < 1.0e30f; x *= 1.01f)
    {
        // x grows 1 % per step, about 7,600 values from 0.001 to 1e30, covering the linear region,
        // the knee and far beyond. Both curves must be odd to the last bit.
        EXPECT_EQ (softClip (-x), -softClip (x));
        EXPECT_EQ (saturate (-x), -saturate (x));
        EXPECT_LE (std::abs (static_cast<float> (softClip (x))), 1.0f) << x;
    }

    // Far out the clip sits within 1e-6 of its limit of 1.
    EXPECT_NEAR (softClip (1000.0), 1.0, 1.0e-6);
}

//==============================================================================
struct BitExactCase
{
    Layout layout;
    double sampleRate;
    // nameOf leaves this default out of the test name, so only other sizes show up there.
    int maximumBlockSize = 256;
};

const char* layoutName (Layout layout)
{
    static const char* const names[] { "Stereo", "StereoWithStereoSidechain", "StereoWithMonoSidechain",
                                       "Mono", "MonoWithMonoSidechain", "MonoWithStereoSidechain" };
    return names[static_cast<int> (layout)];
}

std::string nameOf (const BitExactCase& c)
{
    // For example, stereo at 48 kHz gives Stereo48000, and the last case below gives
    // StereoWithStereoSidechain48000MaximumBlock0.
    return layoutName (c.layout) + std::to_string (static_cast<int> (c.sampleRate))
         + (c.maximumBlockSize == 256 ? "" : "MaximumBlock" + std::to_string (c.maximumBlockSize));
}

class SignalPathBitExact : public ::testing::TestWithParam<BitExactCase> {};

// The processor against the plain per-sample formulas, over blocks of many
// sizes (including empty ones), with every control ramping, at rest, mode
// changes, loud passages and a second prepareToPlay.
TEST_P (SignalPathBitExact, MatchesThePlainFormulas)
{
    const auto [layout, sampleRate, maximumBlockSize] = GetParam();

    Rig rig (layout, sampleRate, maximumBlockSize);
    // The rig is prepared first and the reference then reads what it holds, so both start from the
    // same values.
    rig.prepare();
    ReferenceSignalPath reference;
    reference.prepare (sampleRate, maximumBlockSize, rig.parameters());

    // These counts choose the reference's input map row and whether it writes a right output.
    const int numInputs = rig.processor.getTotalNumInputChannels();
    const int numOutputs = rig.processor.getTotalNumOutputChannels();

    // A fixed seed makes every run draw the same parameter moves.
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    const char* const unitParameters[] { "res", "low", "band", "high", "spread", "allpass",
                                         "image", "inject", "lx", "bx", "hx" };
    // Includes empty blocks, single samples, odd sizes and 700, larger than the maximum block size
    // the first prepare is given.
    const int blockSizes[] { 64, 0, 1, 37, 300, 512, 128, 3, 256, 700 };

    for (int block = 0; block < 40; ++block)
    {
        if (block == 25)
        {
            // Both sides are re-prepared mid-run with a larger maximum block: the reference's ramp
            // length becomes 512 and its filter states restart, and the processor must match.
            rig.processor.prepareToPlay (sampleRate, 1024);
            reference.prepare (sampleRate, 1024, rig.parameters());
        }

        // Blocks 10 to 14 and 30 onwards leave the parameters alone; the
        // others move a random selection of them, sometimes all at once.
        const auto atRest = (block >= 10 && block < 15) || block >= 30;

        if (! atRest)
        {
            // Blocks 1, 5, 9 and so on move every parameter at once, except where the block is at
            // rest.
            const auto moveAll = block % 4 == 1;

            for (auto* id : unitParameters)
                if (moveAll || unit (random) < 0.3f)
                    rig.set (id, unit (random));

            if (moveAll || unit (random) < 0.5f)
                rig.set ("cutoffl", 10.0f + 22040.0f * unit (random) * unit (random));
            if (moveAll || unit (random) < 0.5f)
                rig.set ("cutoffr", 10.0f + 22040.0f * unit (random) * unit (random));
            if (moveAll || unit (random) < 0.3f)
                rig.set ("master", 3.98f * unit (random));
            if (moveAll || unit (random) < 0.3f)
                rig.set ("switches", static_cast<float> (static_cast<int> (unit (random) * 3.0f) % 3));
        }

        const auto numSamples = blockSizes[block % 10];
        // Blocks 3, 10, 17, 24, 31 and 38 use amplitude 6, driving saturation and clip hard.
        const auto loud = block % 7 == 3;

        const auto signal = [&, sampleRate = sampleRate] (int channel, long n)
        {
            const auto t = static_cast<double> (n) / sampleRate;
            const auto amplitude = loud ? 6.0 : 0.4;
            // Each channel gets its own sine plus a sweep whose frequency rises with time, so main
            // and sidechain channels all differ.
            return static_cast<float> (amplitude * std::sin (2.0 * pi * (110.0 + 530.0 * channel) * t)
                                       + 0.2 * std::sin (2.0 * pi * (3000.0 + 1700.0 * channel) * t * (1.0 + t)));
        };

        // Built before run(), which advances position; afterwards the indices would be one block
        // late.
        juce::AudioBuffer<float> expected (rig.numChannels(), numSamples);
        for (int c = 0; c < expected.getNumChannels(); ++c)
            for (int n = 0; n < numSamples; ++n)
                expected.setSample (c, n, signal (c, rig.position + n));

        // Taken before the run, matching what the processor's block sees.
        const auto parameters = rig.parameters();
        const auto actual = rig.run (numSamples, signal);
        // The reference processes its copy in place and must end with the processor's output bits.
        reference.process (expected.getArrayOfWritePointers(), numInputs, numOutputs, numSamples, parameters);

        // Only output channels are compared; the rest of the buffer still holds sidechain input.
        for (int c = 0; c < numOutputs; ++c)
            for (int n = 0; n < numSamples; ++n)
                ASSERT_TRUE (sameBits (actual.getSample (c, n), expected.getSample (c, n)))
                    << "block " << block << ", channel " << c << ", sample " << n << ": "
                    << actual.getSample (c, n) << " instead of " << expected.getSample (c, n);
    }
}

// Odd and extreme host rates and a zero maximum block size are included.
INSTANTIATE_TEST_SUITE_P (Layouts, SignalPathBitExact,
                          ::testing::Values (BitExactCase { Layout::stereo, 48000.0 },
                                             BitExactCase { Layout::stereoWithStereoSidechain, 48000.0 },
                                             BitExactCase { Layout::stereoWithMonoSidechain, 44100.0 },
                                             BitExactCase { Layout::mono, 48000.0 },
                                             BitExactCase { Layout::monoWithMonoSidechain, 96000.0 },
                                             BitExactCase { Layout::monoWithStereoSidechain, 48000.0 },
                                             BitExactCase { Layout::stereoWithStereoSidechain, 22051.0 },
                                             BitExactCase { Layout::stereo, 384000.0 },
                                             // No ramps at all: every control steps at the block start.
                                             BitExactCase { Layout::stereoWithStereoSidechain, 48000.0, 0 }),
                          [] (const auto& info) { return nameOf (info.param); });

//==============================================================================
// The vector path on its own, against the plain formulas: here the filter
// states, which carry more precision than the output, are compared too.
TEST (SignalPath, VectorPathKeepsEveryBitOfTheFilterStates)
{
    double coefficients[halfBandNumCoefficients];
    computeHalfBandCoefficients (coefficients, 0.05);

    // A second set of resamplers and filter states, coefficients as in the reference, for the
    // vector path to run on.
    HalfBandUpsampler mainUp[2], sideUp[2];
    HalfBandDecimator down[2];
    for (auto* u : { &mainUp[0], &mainUp[1], &sideUp[0], &sideUp[1] })
        u->setCoefficients (coefficients);
    for (auto& d : down)
        d.setCoefficients (coefficients);

    FilterState states[2];
    ReferenceSignalPath reference;
    reference.setSampleRate (44100.0);

    // Its rate matches the reference's 44100 Hz; make(c) turns each sample's controls into the
    // path's settings.
    SignalPathSettingsMaker maker;
    maker.prepare (44100.0);

    std::mt19937 random (99);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::uniform_real_distribution<float> audio (-1.5f, 1.5f);

    SignalPathControls c;

    for (int n = 0; n < 20000; ++n)
    {
        // Every control moves now and then, the cutoffs and resonance often;
        // in between they rest, so reused settings are covered as well.
        if (n % 97 == 0 || unit (random) < 0.05)
        {
            // Each keeps its value unless a 30 % draw replaces it with a new one in 0 to 1.
            for (auto* value : { &c.master, &c.low, &c.band, &c.high, &c.spread, &c.allpass, &c.image,
                                 &c.inject, &c.gainLow, &c.gainBand, &c.gainHigh, &c.lx, &c.bx, &c.hx })
                *value = unit (random) < 0.3 ? unit (random) : *value;
            c.master *= 3.98;
        }
        if (n % 3 == 0)
        {
            c.res = unit (random);
            // Both cutoffs range from 5 Hz to about 22105 Hz, past both ends of frame's 10 to
            // 22050 Hz clamp, so the clamping is covered.
            c.cutoffl = 5.0 + 22100.0 * unit (random) * unit (random);
            c.cutoffr = 5.0 + 22100.0 * unit (random);
        }

        // Four different inputs, so the crossfades see a nonzero side-minus-main difference.
        const float inputs[4] { audio (random), audio (random), audio (random), audio (random) };
        float expectedL, expectedR, actualL, actualR;

        {
            // Both sides run in the same denormal mode, since it changes results for tiny values.
            juce::ScopedNoDenormals noDenormals;
            reference.frame (c, inputs, expectedL, expectedR);

            // A new path is built each frame, so everything it carries forward must live in the
            // shared arrays and states that the checks below compare.
            OversampledFilterPath path (mainUp, sideUp, down, states);
            path.setSettings (maker.make (c));
            path.processFrame (inputs[0], inputs[1], inputs[2], inputs[3], actualL, actualR);
            path.store();
        }

        ASSERT_TRUE (sameBits (actualL, expectedL)) << n;
        ASSERT_TRUE (sameBits (actualR, expectedR)) << n;

        for (int ch = 0; ch < 2; ++ch)
        {
            // Exact bits of the doubles, not just the float output: differences below float
            // precision would otherwise build up unseen.
            ASSERT_EQ (std::memcmp (&states[ch].s1, &reference.s1[ch], sizeof (double)), 0) << n;
            ASSERT_EQ (std::memcmp (&states[ch].s2, &reference.s2[ch], sizeof (double)), 0) << n;
            ASSERT_EQ (std::memcmp (mainUp[ch].cells, reference.mainUp[ch].cells, sizeof (mainUp[ch].cells)), 0) << n;
            ASSERT_EQ (std::memcmp (sideUp[ch].cells, reference.sideUp[ch].cells, sizeof (sideUp[ch].cells)), 0) << n;
            ASSERT_EQ (std::memcmp (down[ch].cells, reference.down[ch].cells, sizeof (down[ch].cells)), 0) << n;
        }
    }
}

TEST (SignalPath, ScalarFilterStepMatchesThePlainFormulas)
{
    // filterStep, the one-channel form, against the plain formulas.
    ReferenceSignalPath reference;
    std::mt19937 random (5);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (int n = 0; n < 2000; ++n)
    {
        // g from 0.001 to about 10, skewed low by the product.
        const auto g = 0.001 + 10.0 * unit (random) * unit (random);
        const auto settings = makeFilterSettings (unit (random), unit (random), unit (random), unit (random), unit (random));
        const auto coefficients = makeFilterCoefficients (g, settings);
        // Random nonzero states and inputs, so every term of N contributes.
        FilterState state { unit (random) - 0.5, unit (random) - 0.5 };
        const double x[3] { unit (random) - 0.5, unit (random) - 0.5, unit (random) - 0.5 };

        // The lines below repeat one phase of frame's inner loop, with settings in place of the
        // controls.
        const auto k = settings.k;
        const double b = settings.gainBand * x[1];
        const double N = g * ((b + state.s1) + (b * (k - 1.0) - b) * settings.allpass)
                         + (state.s2 + settings.gainHigh * x[2]) + x[0] * (g * g * settings.gainLow);
        const double y = N * (1.0 / ((g + 1.0) + (g - k) * g));
        const double r = y == 0.0 ? 1.0 : ReferenceSignalPath::curve (y, 0.1) / y;
        const double v = (N * r) / (r * (g - k) * g + (r + g));
        const double s1 = state.s1 + 2.0 * g * (settings.gainLow * x[0] - v);
        const double s2 = state.s2 + 2.0 * (v - (state.s2 + settings.gainHigh * x[2]));

        const auto out = filterStep (state, coefficients, settings, x[0], x[1], x[2]);
        // The step returns a float, so only the rounded v is compared; the states are compared
        // exactly.
        ASSERT_TRUE (sameBits (out, static_cast<float> (v))) << n;
        ASSERT_EQ (std::memcmp (&state.s1, &s1, sizeof (double)), 0) << n;
        ASSERT_EQ (std::memcmp (&state.s2, &s2, sizeof (double)), 0) << n;
    }
}

//==============================================================================
struct ResponseCase
{
    const char* name;
    int mode;
    float res;
    double frequency;
    double expectedDecibels;
    double tolerance;
};

class SignalPathResponse : public ::testing::TestWithParam<ResponseCase> {};

// Small-signal responses at 48 kHz with both cutoffs at 1 kHz.
TEST_P (SignalPathResponse, SmallSineGain)
{
    // Each case sets mode and resonance on a neutral rig at 1 kHz and measures channel 0 with a
    // 0.001-amplitude sine.
    const auto& c = GetParam();
    Rig rig;
    rig.setNeutral (1000.0f);
    rig.set ("switches", static_cast<float> (c.mode));
    rig.set ("res", c.res);

    EXPECT_NEAR (sineGain (rig, c.frequency), c.expectedDecibels, c.tolerance);
}

// Two octaves from the cutoff, a two-state filter has fallen about 12 dB per octave, hence -24 dB
// in the low-pass and high-pass cases.
INSTANTIATE_TEST_SUITE_P (Cases, SignalPathResponse,
                          ::testing::Values (ResponseCase { "NeutralDipAtCutoff", 1, 0.0f, 1000.0, -0.46, 0.02 },
                                             ResponseCase { "NeutralFlatLow", 1, 0.0f, 100.0, 0.0, 0.1 },
                                             ResponseCase { "NeutralFlatHigh", 1, 0.0f, 15000.0, 0.0, 0.1 },
                                             ResponseCase { "LowPassTwoOctavesAbove", 0, 0.0f, 4000.0, -24.0, 1.0 },
                                             ResponseCase { "LowPassPassBand", 0, 0.0f, 100.0, 0.0, 0.1 },
                                             ResponseCase { "HighPassTwoOctavesBelow", 2, 0.0f, 250.0, -24.0, 1.0 },
                                             ResponseCase { "HighPassPassBand", 2, 0.0f, 15000.0, 0.0, 0.1 },
                                             ResponseCase { "ResonantPeak", 1, 0.9f, 1000.0, 19.5, 0.3 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (SignalPath, SaturationDeepensTheDipForLoudSignals)
{
    Rig rig;
    rig.setNeutral (1000.0f);
    // A 0.5 sine instead of 0.001 takes the saturation out of its near-linear region, and the dip
    // deepens from -0.46 to about -0.54 dB.
    EXPECT_NEAR (sineGain (rig, 1000.0, 0.5), -0.54, 0.03);
}

TEST (SignalPath, AllpassMorphTurnsTheBandPathAround)
{
    // allpass = 1 at res 0 turns the numerator s^2 + s + 1 into s^2 - s + 1:
    // the level stays, and the sum of both versions cancels at the cutoff.
    Rig neutral;
    neutral.setNeutral (1000.0f);
    Rig allpass;
    allpass.setNeutral (1000.0f);
    allpass.set ("allpass", 1.0f);

    EXPECT_NEAR (sineGain (neutral, 1000.0), -0.46, 0.02);
    EXPECT_NEAR (sineGain (allpass, 1000.0), -0.46, 0.02);

    // At the cutoff s = j, where s^2 + s + 1 and s^2 - s + 1 add to 2 (s^2 + 1) = 0. Both rigs run
    // the same signal from sample 0, so their outputs cancel.
    auto sum = neutral.run (4800, sine (1000.0, 0.001));
    sum.addFrom (0, 0, allpass.run (4800, sine (1000.0, 0.001)), 0, 0, 4800);
    EXPECT_LT (decibels (rms (sum.getReadPointer (0), 4800) / (0.001 / std::sqrt (2.0))), -30.0);
}

//==============================================================================
// An impulse into the filter at the given resonance; returns the peak of the
// last 100 ms of two seconds.
static float ringingAfterImpulse (float res)
{
    Rig rig;
    rig.setNeutral (1000.0f);
    rig.set ("res", res);
    rig.run (2048, [] (int, long) { return 0.0f; }); // let the fade-in finish
    // A single sample of 1.0 on every channel.
    rig.run (1, [] (int, long) { return 1.0f; });
    // Fills up to 96000 samples after the impulse, minus a 4800-sample tail of 100 ms at 48 kHz.
    rig.run (96000 - 4800, [] (int, long) { return 0.0f; });
    const auto tail = rig.run (4800, [] (int, long) { return 0.0f; });
    return tail.getMagnitude (0, 0, 4800);
}

TEST (SignalPath, SelfOscillatesAtFullResonance)
{
    // At res 1 the filter keeps ringing: two seconds on, its peak is still above 1e-3.
    EXPECT_GT (ringingAfterImpulse (1.0f), 1.0e-3f);
}

TEST (SignalPath, RingingDecaysJustBelowFullResonance)
{
    // At 0.99 the tail's peak must have fallen below 1e-10, that is -200 dB.
    EXPECT_LT (ringingAfterImpulse (0.99f), 1.0e-10f);
}

//==============================================================================
TEST (SignalPath, ImageSilencesIdenticalChannels)
{
    Rig rig;
    rig.set ("image", 1.0f);
    // Identical channels make v[1] - v[0] zero; image 1 mixes in only that side, and the clip of 0
    // is exactly 0.
    const auto out = rig.run (4096, sine (300.0, 0.5));

    EXPECT_EQ (out.getMagnitude (0, 0, 4096), 0.0f);
    EXPECT_EQ (out.getMagnitude (1, 0, 4096), 0.0f);
}

TEST (SignalPath, ImageWithInjectCarriesTheRightChannelOnBoth)
{
    // Different signals left and right: with image and inject at 1 both
    // outputs carry the right channel's filtered signal.
    const auto signal = [] (int channel, long n)
    {
        return static_cast<float> (0.3 * std::sin (2.0 * pi * (channel == 0 ? 200.0 : 2500.0) * n / 48000.0));
    };

    Rig plain;
    const auto reference = plain.run (4096, signal);

    Rig rig;
    rig.set ("image", 1.0f);
    rig.set ("inject", 1.0f);
    const auto out = rig.run (4096, signal);

    for (int n = 0; n < 4096; ++n)
    {
        // side is (v[1] - v[0]) + v[0], so it equals the right channel only up to the float
        // rounding of the difference, hence the tolerance.
        EXPECT_NEAR (out.getSample (0, n), reference.getSample (1, n), 1.0e-6f);
        EXPECT_NEAR (out.getSample (1, n), reference.getSample (1, n), 1.0e-6f);
    }
}

TEST (SignalPath, SpreadMovesOnlyTheRightCutoff)
{
    Rig none;
    none.set ("cutoffl", 500.0f);
    none.set ("cutoffr", 5000.0f);
    none.set ("spread", 0.0f);
    const auto atLeft = none.run (4096, sine (2000.0, 0.3));

    // spread 0 puts the right cutoff on the left one, so both channels match to the bit.
    for (int n = 0; n < 4096; ++n)
        ASSERT_TRUE (sameBits (atLeft.getSample (0, n), atLeft.getSample (1, n))) << n;

    Rig full;
    full.set ("cutoffl", 500.0f);
    full.set ("cutoffr", 5000.0f);
    full.set ("spread", 1.0f);
    const auto spread = full.run (4096, sine (2000.0, 0.3));

    Rig right;
    // Uses the value cutoffr holds rather than 5000.0f, so the cutoff matches full's right channel
    // bit for bit.
    right.set ("cutoffl", full.processor.apvts.getRawParameterValue ("cutoffr")->load());
    const auto atRight = right.run (4096, sine (2000.0, 0.3));

    for (int n = 0; n < 4096; ++n)
    {
        // With spread 1 the left channel keeps its own cutoff and the right channel follows
        // cutoffr.
        ASSERT_TRUE (sameBits (spread.getSample (0, n), atLeft.getSample (0, n))) << n;
        ASSERT_TRUE (sameBits (spread.getSample (1, n), atRight.getSample (1, n))) << n;
    }
}

//==============================================================================
struct FadeInCase
{
    int maximumBlockSize;
    int rampLength;
};

class SignalPathFadeIn : public ::testing::TestWithParam<FadeInCase> {};

// The first block after the first prepareToPlay fades in: at zero frequency
// the output follows the low-pass gain, which ramps from 0 over the ramp
// length (the filter at 20 kHz and the resamplers add a few samples of delay).
TEST_P (SignalPathFadeIn, SelectorGainsRampFromSilence)
{
    const auto [maximumBlockSize, rampLength] = GetParam();
    Rig rig (Layout::stereo, 48000.0, maximumBlockSize);
    rig.setNeutral (20000.0f);
    rig.prepare();

    const auto out = rig.run (2048, [] (int, long) { return 0.01f; });
    const auto settled = out.getSample (0, 2047);
    // At 20 kHz the filter leaves DC almost untouched, so the settled level is 0.01 times the
    // clip's slope at zero, 1 / sqrt 1.01, about 0.00995.
    EXPECT_NEAR (settled, 0.01f / std::sqrt (1.01f), 1.0e-6f);

    for (const auto fraction : { 0.25, 0.5, 0.75 })
    {
        // For example, a 256-sample ramp at fraction 0.5 checks sample 130.
        const auto n = static_cast<int> (fraction * rampLength) + 2;
        EXPECT_NEAR (out.getSample (0, n) / settled, fraction, 0.01) << "at sample " << n;
    }

    // 30 samples past the ramp's end the output must be within 1e-4 of settled.
    EXPECT_NEAR (out.getSample (0, rampLength + 30) / settled, 1.0, 1.0e-4);

    // A later prepareToPlay ends the ramp on its target: no second fade.
    rig.prepare();
    const auto again = rig.run (64, [] (int, long) { return 0.01f; });
    EXPECT_NEAR (again.getSample (0, 10) / settled, 1.0, 0.01);
}

// A maximum block of 1024 still gives a 512-sample ramp, since the length is capped at 512.
INSTANTIATE_TEST_SUITE_P (RampLengths, SignalPathFadeIn,
                          ::testing::Values (FadeInCase { 256, 256 }, FadeInCase { 1024, 512 }),
                          [] (const auto& info) { return "Ramp" + std::to_string (info.param.rampLength); });

TEST (SignalPath, InjectStepsAtTheBlockBoundaryWhileImageRamps)
{
    // Identical channels and image at 1: the side signal is inject times the
    // left output, so the output is silent until inject rises. The twin
    // without image gives the full signal for comparison. Samples 100 to 200
    // of the block after the change tell a step (the full signal, once the
    // decimators' memory of the silence has faded) from a ramp over 256
    // samples (40 to 80 % of it).
    const auto signal = sine (300.0, 0.5);

    Rig rig (Layout::stereo, 48000.0, 256);
    rig.set ("image", 1.0f);
    Rig twin (Layout::stereo, 48000.0, 256);

    // Warm-up blocks let the fade-in finish in both rigs before anything is measured.
    rig.run (1024, signal);
    twin.run (1024, signal);
    // Identical channels at image 1 and inject 0: exactly silent.
    EXPECT_EQ (rig.run (1024, signal).getMagnitude (0, 0, 1024), 0.0f);
    twin.run (1024, signal);

    rig.set ("inject", 1.0f);
    const auto stepped = rig.run (1024, signal);
    const auto full = twin.run (1024, signal);

    for (int n = 100; n < 200; ++n)
        EXPECT_NEAR (stepped.getSample (0, n), full.getSample (0, n), 0.005f) << n;

    // image, by contrast, ramps from 0 to 1 over the next 256 samples.
    twin.set ("image", 1.0f);
    const auto ramped = twin.run (1024, signal);
    const auto plain = rig.run (1024, signal);
    float largestGap = 0.0f;

    for (int n = 100; n < 200; ++n)
        largestGap = juce::jmax (largestGap, std::abs (ramped.getSample (0, n)));

    // Between samples 100 and 200 image has only partly risen, so the output is still well above
    // silence; from sample 300 on it must be silent.
    EXPECT_GT (largestGap, 0.1f);
    EXPECT_LT (ramped.getMagnitude (0, 300, 724), 1.0e-4f);
    // rig has been at image and inject 1 since the previous block and keeps the full signal.
    EXPECT_GT (plain.getMagnitude (0, 0, 1024), 0.4f);
}

//==============================================================================
TEST (SignalPath, CrossfadesSelectTheSidechainPerResponse)
{
    // LP mode, lx = 1: the low-pass input is the sidechain alone, whatever
    // the main input carries.
    const auto mainAndSidechain = [] (int channel, long n)
    {
        // Main channels carry 3 kHz and sidechain channels 150 Hz, each phase-shifted by its
        // channel index in radians, so no two channels are equal.
        const auto frequency = channel < 2 ? 3000.0 : 150.0;
        return static_cast<float> (0.3 * std::sin (2.0 * pi * frequency * n / 48000.0 + channel));
    };
    // Gives a plain stereo rig what the crossfaded rig gets on its sidechain.
    const auto sidechainAsMain = [&] (int channel, long n) { return mainAndSidechain (channel + 2, n); };

    Rig crossfaded (Layout::stereoWithStereoSidechain);
    crossfaded.setNeutral (1000.0f);
    crossfaded.set ("switches", 0.0f);
    crossfaded.set ("lx", 1.0f);
    const auto out = crossfaded.run (8192, mainAndSidechain);

    Rig plain (Layout::stereo);
    plain.setNeutral (1000.0f);
    plain.set ("switches", 0.0f);
    const auto expected = plain.run (8192, sidechainAsMain);

    // m + 1 × (side - m) equals side only up to rounding, hence a tolerance rather than a bit
    // comparison.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 8192; ++n)
            ASSERT_NEAR (out.getSample (c, n), expected.getSample (c, n), 1.0e-6f) << c << ", " << n;
}

TEST (SignalPath, CrossfadesDoNothingWithoutSidechain)
{
    Rig plain;
    const auto expected = plain.run (4096, sine (700.0, 0.3));

    Rig crossfaded;
    // Without a sidechain the side inputs copy the main ones, as in the reference's input map, so
    // the crossfades add zero and every bit is kept.
    for (auto* id : { "lx", "bx", "hx" })
        crossfaded.set (id, 1.0f);
    const auto out = crossfaded.run (4096, sine (700.0, 0.3));

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 4096; ++n)
            ASSERT_TRUE (sameBits (out.getSample (c, n), expected.getSample (c, n))) << c << ", " << n;
}

TEST (SignalPath, MonoBusFiltersChannelZeroOnBothPaths)
{
    Rig mono (Layout::mono);
    ASSERT_EQ (mono.numChannels(), 1);
    // A mono bus reads channel 0 for every path input, so its output must match the left output of
    // a stereo rig fed the same sine on both channels.
    const auto out = mono.run (4096, sine (700.0, 0.3));

    Rig stereo;
    const auto expected = stereo.run (4096, sine (700.0, 0.3));

    for (int n = 0; n < 4096; ++n)
        ASSERT_TRUE (sameBits (out.getSample (0, n), expected.getSample (0, n))) << n;
}

TEST (SignalPath, EmptyBlockOnlyMovesTargets)
{
    Rig rig (Layout::stereo, 48000.0, 256);
    rig.run (512, sine (700.0, 0.3));
    rig.set ("master", 0.0f);

    // A zero-length buffer: no samples, but the new master target is taken up.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    rig.processor.processBlock (empty, midi);

    // The ramp to silence started with the empty block: it ends 256 samples into the next.
    const auto out = rig.run (512, sine (700.0, 0.3));
    // The first window lies before the ramp's end at sample 256, the second after it.
    EXPECT_GT (out.getMagnitude (0, 0, 64), 0.01f);
    EXPECT_LT (out.getMagnitude (0, 400, 112), 1.0e-6f);
}

//==============================================================================
TEST (SignalPath, OutputStaysFiniteAtEveryHostRate)
{
    for (const auto sampleRate : { 8000.0, 11025.0, 16000.0, 22050.0, 22051.0, 32000.0, 44100.0, 48000.0,
                                   88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (sampleRate);
        Rig rig (Layout::stereoWithStereoSidechain, sampleRate, 512);
        // Extreme settings: cutoffs at both ends, full resonance, the top master value and noise
        // of ±8.
        rig.set ("cutoffl", 22050.0f);
        rig.set ("cutoffr", 10.0f);
        rig.set ("res", 1.0f);
        rig.set ("master", 3.98f);

        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-8.0f, 8.0f);

        for (int block = 0; block < 20; ++block)
        {
            // From block 10 spread moves the right cutoff from 22050 Hz towards 10 Hz.
            if (block == 10)
                rig.set ("spread", 1.0f);

            const auto out = rig.run (512, [&] (int, long) { return noise (random); });

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < 512; ++n)
                    ASSERT_TRUE (std::isfinite (out.getSample (c, n))) << "block " << block;

            // Clipped samples lie within -1 ... 1; the decimator's impulse
            // response sums to 3.62 in magnitude.
            EXPECT_LT (out.getMagnitude (0, 0, 512), 3.62f);
            EXPECT_LT (out.getMagnitude (1, 0, 512), 3.62f);
        }
    }
}

TEST (SignalPath, LowHostRatesLimitTheCutoffBelowTheHostRate)
{
    // At 16 kHz the top cutoffs would lie beyond the doubled rate's Nyquist
    // frequency; every cutoff from 14.4 kHz up acts like 14.4 kHz.
    const auto runAt = [] (float cutoff)
    {
        Rig rig (Layout::stereo, 16000.0);
        rig.set ("cutoffl", cutoff);
        return rig.run (4096, sine (1000.0, 0.3, 16000.0));
    };

    // 15 kHz and 22.05 kHz must give the same bits, since both lie above the limit; 14 kHz lies
    // below it and must differ.
    const auto top = runAt (22050.0f);
    const auto above = runAt (15000.0f);
    const auto below = runAt (14000.0f);

    for (int n = 0; n < 4096; ++n)
        ASSERT_TRUE (sameBits (top.getSample (0, n), above.getSample (0, n))) << n;

    EXPECT_GT (std::abs (top.getSample (0, 2000) - below.getSample (0, 2000)), 0.0f);
}

TEST (SignalPath, UnusableHostRatesFallBackTo44100)
{
    // A rate that is not a normal positive number gives the filter of
    // 44.1 kHz, bit for bit; a subnormal rate once gave NaN.
    const auto runAt = [] (double rate)
    {
        Rig rig (Layout::stereo, rate);
        rig.set ("cutoffl", 2000.0f);
        rig.set ("res", 0.8f);
        // The sine is generated at 44.1 kHz whatever the rig's rate, so only how the processor
        // treats the rate can change the output.
        return rig.run (2048, sine (1000.0, 0.3, 44100.0));
    };

    const auto expected = runAt (44100.0);

    // Zero, negative, NaN, both infinities and two subnormal rates.
    for (const auto rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min(), 1.0e-310 })
    {
        SCOPED_TRACE (rate);
        const auto out = runAt (rate);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 2048; ++n)
                ASSERT_TRUE (sameBits (out.getSample (c, n), expected.getSample (c, n))) << c << ", " << n;
    }
}

TEST (SignalPath, BadInputNeverSticks)
{
    // Infinities, NaNs and denormals count as silence: the output stays
    // finite and carries on exactly as if silence had come in.
    const auto bad = [] (int channel, long n) -> float
    {
        // Each channel cycles through the four kinds, offset by its index, so every sample is bad
        // on every channel.
        switch ((n + channel) % 4)
        {
            case 0:  return std::numeric_limits<float>::quiet_NaN();
            case 1:  return std::numeric_limits<float>::infinity();
            case 2:  return -std::numeric_limits<float>::infinity();
            default: return std::numeric_limits<float>::denorm_min() * 3.0f;
        }
    };

    Rig rig (Layout::stereoWithStereoSidechain);
    Rig twin (Layout::stereoWithStereoSidechain);
    // Both rigs share a clean history, so any difference afterwards comes from the bad block.
    rig.run (1000, sine (500.0, 0.5));
    twin.run (1000, sine (500.0, 0.5));

    const auto out = rig.run (512, bad);
    const auto silence = twin.run (512, [] (int, long) { return 0.0f; });

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 512; ++n)
            ASSERT_TRUE (sameBits (out.getSample (c, n), silence.getSample (c, n))) << c << ", " << n;

    const auto after = rig.run (512, sine (500.0, 0.5));
    const auto twinAfter = twin.run (512, sine (500.0, 0.5));
    // Back on clean input, the left outputs must still match bit for bit.
    for (int n = 0; n < 512; ++n)
        ASSERT_TRUE (sameBits (after.getSample (0, n), twinAfter.getSample (0, n))) << n;
}

TEST (SignalPath, OverflowingInputRecoversNextBlock)
{
    // Finite input beyond what single precision can carry through the
    // resamplers: the next block is finite and carries the signal.
    Rig rig;
    rig.set ("master", 3.98f);
    // Alternating ±3e38 at the top master value. This block's output is not checked; the next must
    // be finite and carry the 0.5 sine above 0.1.
    rig.run (512, [] (int channel, long n) { return (n + channel) % 2 == 0 ? 3.0e38f : -3.0e38f; });
    const auto out = rig.run (512, sine (500.0, 0.5));

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 512; ++n)
            ASSERT_TRUE (std::isfinite (out.getSample (c, n)));

    EXPECT_GT (out.getMagnitude (0, 0, 512), 0.1f);
}

// The input limit lies far above any signal: up to it, the processor still
// follows the plain formulas bit for bit, however loud.
TEST (SignalPath, InputUpToTheLimitFollowsThePlainFormulas)
{
    Rig rig (Layout::stereoWithStereoSidechain);
    rig.set ("master", 3.98f);
    rig.set ("res", 1.0f);
    rig.set ("lx", 0.5f);
    rig.set ("hx", 1.0f);
    rig.set ("image", 0.7f);
    rig.prepare();
    ReferenceSignalPath reference;
    reference.prepare (rig.sampleRate, rig.blockSize, rig.parameters());

    std::mt19937 random (99);
    // Values are drawn across the processor's own input limit.
    std::uniform_real_distribution<float> loud (-inputLimit, inputLimit);
    const auto signal = [&] (int channel, long n)
    {
        // Every 61st sample, offset by channel, is exactly ±inputLimit, its sign flipping from one
        // 61-sample stretch to the next.
        return (n + channel) % 61 == 0 ? ((n / 61) % 2 == 0 ? inputLimit : -inputLimit) : loud (random);
    };

    for (int block = 0; block < 8; ++block)
    {
        // The signal draws from the generator, so it is evaluated once into a buffer that both the
        // reference and the rig read.
        juce::AudioBuffer<float> input (rig.numChannels(), 512);
        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int n = 0; n < 512; ++n)
                input.setSample (c, n, signal (c, rig.position + n));

        auto expected = input;
        // Four inputs and two outputs match the stereo-with-stereo-sidechain layout.
        reference.process (expected.getArrayOfWritePointers(), 4, 2, 512, rig.parameters());
        // n % 512 turns the absolute index back into one inside this block; this works because
        // position starts at 0 and every block is 512 long.
        const auto actual = rig.run (512, [&] (int c, long n) { return input.getSample (c, static_cast<int> (n % 512)); });

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                ASSERT_TRUE (sameBits (actual.getSample (c, n), expected.getSample (c, n)))
                    << "block " << block << ", channel " << c << ", sample " << n;
    }
}

//==============================================================================
// Finite input of any size: every output sample stays finite and within the
// clipper's reach, in the block that brings it and in the clean blocks after
// it, and the path recovers: some clean blocks later it sounds as if the
// hostile samples had never come.
struct HostileInput
{
    const char* name;
    float (*sample) (int n); // the hostile value at sample n of its block, or 0 for none
};

constexpr float floatLimit = std::numeric_limits<float>::max();
constexpr int hostileBlockSize = 512;
// Half a second of clean blocks lies between the hostile block and the comparison.
constexpr double recoverySeconds = 0.5;

// Huge values at the block start, the middle, the last sample, near the end, on every sample, and
// as an eight-sample burst at the end.
const HostileInput hostileInputs[] {
    { "LimitAtBlockStart",     [] (int n) { return n == 0 ? floatLimit : 0.0f; } },
    { "MinusLimitInTheMiddle", [] (int n) { return n == 256 ? -floatLimit : 0.0f; } },
    { "LimitInTheLastSample",  [] (int n) { return n == hostileBlockSize - 1 ? floatLimit : 0.0f; } },
    { "LimitThreeBeforeEnd",   [] (int n) { return n == hostileBlockSize - 3 ? -floatLimit : 0.0f; } },
    { "TenToThe38AtTheEnd",    [] (int n) { return n == hostileBlockSize - 2 ? 1.0e38f : 0.0f; } },
    { "TenToThe30",            [] (int n) { return n == 300 ? 1.0e30f : 0.0f; } },
    { "AlternatingLimit",      [] (int n) { return n % 2 == 0 ? floatLimit : -floatLimit; } },
    { "BurstAtTheEnd",         [] (int n) { return n >= hostileBlockSize - 8 ? floatLimit : 0.0f; } }
};

// Which inputs carry the hostile samples; the sidechain ones need a layout
// with a sidechain.
enum class HostileTarget { main, sidechain, mainAgainstSidechain };

struct HostileSetting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
    bool selfOscillates; // then only the level of the recovered output is compared
};

// Defaults sets nothing. The second drives full resonance at the top cutoff and self-oscillates.
// The third turns on every cross-channel mix, so a hostile value on one input reaches both
// outputs.
const HostileSetting hostileSettings[] {
    { "Defaults", {}, false },
    { "MasterMaxFullResonanceLowPass",
      { { "master", 3.98f }, { "res", 1.0f }, { "switches", 0.0f }, { "cutoffl", 22050.0f }, { "cutoffr", 22050.0f } },
      true },
    { "HighPassImageCrossfadesAllpass",
      { { "master", 3.98f }, { "res", 0.9f }, { "switches", 2.0f }, { "cutoffl", 200.0f }, { "cutoffr", 22050.0f },
        { "spread", 1.0f }, { "allpass", 1.0f }, { "image", 1.0f }, { "inject", 1.0f },
        { "lx", 1.0f }, { "bx", 0.5f }, { "hx", 1.0f } },
      false }
};

struct HostileCase
{
    Layout layout;
    HostileTarget target;
};

std::string nameOf (const HostileCase& c)
{
    static const char* const targets[] { "Main", "Sidechain", "MainAgainstSidechain" };
    return std::string (layoutName (c.layout)) + "On" + targets[static_cast<int> (c.target)];
}

class SignalPathHostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P (SignalPathHostileInput, OutputStaysFiniteAndRecovers)
{
    const auto [layout, target] = GetParam();

    for (const auto sampleRate : { 22050.0, 48000.0, 96000.0 })
    {
        // Clean blocks before the output must sound as if nothing had happened.
        const auto recoveryBlocks = static_cast<int> (std::ceil (recoverySeconds * sampleRate / hostileBlockSize));

        for (const auto& setting : hostileSettings)
        {
            for (const auto& hostile : hostileInputs)
            {
                SCOPED_TRACE (std::string (setting.name) + ", " + hostile.name + " at "
                              + std::to_string (static_cast<int> (sampleRate)) + " Hz");

                // The rig gets the hostile samples; its twin the clean signal throughout.
                Rig rig (layout, sampleRate, hostileBlockSize), twin (layout, sampleRate, hostileBlockSize);
                for (const auto& [id, value] : setting.values)
                {
                    rig.set (id, value);
                    twin.set (id, value);
                }

                // Channels below numMain are main inputs, the rest sidechain.
                const auto numMain = rig.processor.getMainBusNumInputChannels();
                const auto numOutputs = rig.processor.getTotalNumOutputChannels();
                const auto clean = [sampleRate] (int channel, long n)
                {
                    return static_cast<float> (0.3 * std::sin (2.0 * pi * (440.0 + 110.0 * channel) * n / sampleRate));
                };
                const auto hostileSignal = [&, target = target] (int channel, long n)
                {
                    const auto value = hostile.sample (static_cast<int> (n % hostileBlockSize));
                    const auto isMain = channel < numMain;

                    // Samples without a hostile value stay clean on every channel.
                    if (value == 0.0f)
                        return clean (channel, n);

                    switch (target)
                    {
                        case HostileTarget::main:      return isMain ? value : clean (channel, n);
                        case HostileTarget::sidechain: return isMain ? clean (channel, n) : value;
                        // The value goes on main and its negative on the sidechain, for the
                        // largest main-minus-side difference.
                        default:                       return isMain ? value : -value;
                    }
                };

                // Block 0 is clean and block 1 hostile; blocks up to recoveryBlocks are only
                // bounds-checked, and the last block is compared with the twin. At 48 kHz,
                // recoveryBlocks is ceil(0.5 × 48000 / 512) = ceil(46.875) = 47, or 24064 samples;
                // it is 22 at 22.05 kHz and 94 at 96 kHz.
                for (int block = 0; block <= recoveryBlocks + 1; ++block)
                {
                    const auto out = block == 1 ? rig.run (hostileBlockSize, hostileSignal) : rig.run (hostileBlockSize, clean);
                    const auto expected = twin.run (hostileBlockSize, clean);

                    for (int c = 0; c < numOutputs; ++c)
                        for (int n = 0; n < hostileBlockSize; ++n)
                            ASSERT_TRUE (std::isfinite (out.getSample (c, n)) && std::abs (out.getSample (c, n)) < 3.62f)
                                << "block " << block << ", channel " << c << ", sample " << n << ": " << out.getSample (c, n);

                    if (block <= recoveryBlocks)
                        continue;

                    for (int c = 0; c < numOutputs; ++c)
                    {
                        // A self-oscillating filter rings at its own phase, so its RMS must lie
                        // within 1 dB of the twin's; otherwise every sample must lie within 1e-3.
                        if (setting.selfOscillates)
                            EXPECT_NEAR (decibels (rms (out.getReadPointer (c), hostileBlockSize)
                                                   / rms (expected.getReadPointer (c), hostileBlockSize)), 0.0, 1.0)
                                << "channel " << c;
                        else
                            for (int n = 0; n < hostileBlockSize; ++n)
                                ASSERT_NEAR (out.getSample (c, n), expected.getSample (c, n), 1.0e-3f)
                                    << "channel " << c << ", sample " << n;
                    }
                }
            }
        }
    }
}

// Sidechain targets are paired only with layouts that have a sidechain bus.
INSTANTIATE_TEST_SUITE_P (Inputs, SignalPathHostileInput,
                          ::testing::Values (HostileCase { Layout::stereo, HostileTarget::main },
                                             HostileCase { Layout::mono, HostileTarget::main },
                                             HostileCase { Layout::stereoWithStereoSidechain, HostileTarget::main },
                                             HostileCase { Layout::stereoWithStereoSidechain, HostileTarget::sidechain },
                                             HostileCase { Layout::stereoWithStereoSidechain, HostileTarget::mainAgainstSidechain },
                                             HostileCase { Layout::stereoWithMonoSidechain, HostileTarget::sidechain },
                                             HostileCase { Layout::monoWithMonoSidechain, HostileTarget::sidechain },
                                             HostileCase { Layout::monoWithStereoSidechain, HostileTarget::mainAgainstSidechain }),
                          [] (const auto& info) { return nameOf (info.param); });

TEST (SignalPath, ResamplerMemoriesSurvivePrepare)
{
    Rig rig;
    rig.run (2048, sine (5000.0, 0.8));
    // Re-preparing at the same rate must keep the path's memory: 16 silent samples afterwards
    // still carry some of the 5 kHz sine.
    rig.processor.prepareToPlay (48000.0, 512);
    const auto out = rig.run (16, [] (int, long) { return 0.0f; });
    EXPECT_GT (out.getMagnitude (0, 0, 16), 0.0f);
}
