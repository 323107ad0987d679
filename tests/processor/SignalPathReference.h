/*
 * A scalar reference for the oversampled filter path. Each host sample is doubled by half-band
 * upsamplers on the main and sidechain pairs. Each half is run through a saturating two-state
 * filter per channel, mixed for image and inject, scaled, soft-clipped and halved again by
 * half-band decimators. prepare() must come before process(): it sets the ramp length and the
 * smoothers' starting values. process() then advances every smoother one step per sample and hands
 * the values to frame(). Tests may also call frame() directly after setSampleRate() and compare
 * the public filter states and resampler memories.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#include "HalfBandResampler.h"
#include "OversampledFilterPath.h"

// The signal path written out as plainly as possible, one scalar operation
// after the other, every sine and division recomputed each sample. The
// processor must reproduce it bit for bit.
struct ReferenceParameters
{
    float master = 1.0f, cutoffl = 440.0f, res = 0.0f, low = 1.0f, band = 1.0f, high = 1.0f,
          cutoffr = 440.0f, spread = 0.0f, allpass = 0.0f, image = 0.0f, inject = 0.0f,
          lx = 0.0f, bx = 0.0f, hx = 0.0f;
    // mode picks the selector gains in process(): 0 passes low only, 1 all three, any other value
    // high only.
    int mode = 1;
};

class ReferenceSignalPath
{
public:
    ReferenceSignalPath()
    {
        // All six resamplers share one coefficient set, built the same way the vector test builds
        // its own, so their memories stay comparable bit for bit.
        double coefficients[halfBandNumCoefficients];
        computeHalfBandCoefficients (coefficients, 0.05);

        for (auto& u : mainUp)
            u.setCoefficients (coefficients);
        for (auto& u : sideUp)
            u.setCoefficients (coefficients);
        for (auto& d : down)
            d.setCoefficients (coefficients);
    }

    void prepare (double newSampleRate, int maximumBlockSize, const ReferenceParameters& p)
    {
        // Ramps last as long as the largest block, capped at 512 samples: a maximum block of 256
        // gives 256, 1024 gives 512, and 0 gives no ramp, so every change lands at once.
        const auto rampLength = maximumBlockSize < 512 ? maximumBlockSize : 512;
        fs = newSampleRate;
        // Filter states restart from zero on each prepare; the resampler memories are not touched
        // here.
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0;

        // JUCE's reset also ends any running ramp on its target, so a second prepare gives no
        // fade. inject is not in this list and keeps a default smoother's zero step count, so each
        // setTargetValue moves it at once: inject steps at block boundaries while the others ramp.
        for (auto* s : { &master, &cutoffl, &res, &low, &band, &high, &cutoffr, &spread, &allpass, &image,
                         &gainLow, &gainBand, &gainHigh, &lx, &bx, &hx })
            s->reset (rampLength);

        // The three selector gains get no starting value. After the first prepare they sit at zero
        // and ramp up in the first block, giving the fade-in; a later prepare snaps them to their
        // old targets through reset.
        master.setCurrentAndTargetValue (p.master);
        cutoffl.setCurrentAndTargetValue (p.cutoffl);
        spread.setCurrentAndTargetValue (p.spread);
        res.setCurrentAndTargetValue (p.res);
        low.setCurrentAndTargetValue (p.low);
        band.setCurrentAndTargetValue (p.band);
        high.setCurrentAndTargetValue (p.high);
        cutoffr.setCurrentAndTargetValue (p.cutoffr);
        image.setCurrentAndTargetValue (p.image);
        allpass.setCurrentAndTargetValue (p.allpass);
        lx.setCurrentAndTargetValue (p.lx);
        bx.setCurrentAndTargetValue (p.bx);
        hx.setCurrentAndTargetValue (p.hx);
    }

    void process (float* const* channels, int numInputs, int numOutputs, int numSamples, const ReferenceParameters& p)
    {
        juce::ScopedNoDenormals noDenormals;

        master.setTargetValue (p.master);
        cutoffl.setTargetValue (p.cutoffl);
        res.setTargetValue (p.res);
        low.setTargetValue (p.low);
        band.setTargetValue (p.band);
        high.setTargetValue (p.high);
        cutoffr.setTargetValue (p.cutoffr);
        image.setTargetValue (p.image);
        inject.setTargetValue (p.inject);
        allpass.setTargetValue (p.allpass);
        spread.setTargetValue (p.spread);

        // Rows are the low, band and high selector gains; the index sends mode 0 to row 0, 1 to
        // row 1 and anything else, negative values included, to row 2.
        const double modeGains[3][3] { { 1, 0, 0 }, { 1, 1, 1 }, { 0, 0, 1 } };
        const auto& gains = modeGains[p.mode == 0 ? 0 : (p.mode == 1 ? 1 : 2)];
        gainLow.setTargetValue (gains[0]);
        gainBand.setTargetValue (gains[1]);
        gainHigh.setTargetValue (gains[2]);

        lx.setTargetValue (p.lx);
        bx.setTargetValue (p.bx);
        hx.setTargetValue (p.hx);

        // Row numInputs - 1 lists which buffer channel feeds main left, main right, side left and
        // side right; numInputs must lie in 1 to 4. With four inputs each reads its own channel;
        // with one, all four read channel 0, so the side-minus-main difference is zero and the
        // crossfades do nothing.
        const int map[4][4] { { 0, 0, 0, 0 }, { 0, 1, 0, 1 }, { 0, 1, 2, 2 }, { 0, 1, 2, 3 } };

        for (int j = 0; j < numSamples; ++j)
        {
            // Every smoother advances exactly once per sample, so the controls of one sample all
            // come from the same ramp step.
            SignalPathControls c;
            c.master = master.getNextValue();
            c.cutoffl = cutoffl.getNextValue();
            c.res = res.getNextValue();
            c.low = low.getNextValue();
            c.band = band.getNextValue();
            c.high = high.getNextValue();
            c.cutoffr = cutoffr.getNextValue();
            c.spread = spread.getNextValue();
            c.allpass = allpass.getNextValue();
            c.image = image.getNextValue();
            c.inject = inject.getNextValue();
            c.gainLow = gainLow.getNextValue();
            c.gainBand = gainBand.getNextValue();
            c.gainHigh = gainHigh.getNextValue();
            c.lx = lx.getNextValue();
            c.bx = bx.getNextValue();
            c.hx = hx.getNextValue();

            float inputs[4];
            for (int i = 0; i < 4; ++i)
                inputs[i] = channels[map[numInputs - 1][i]][j];

            float outL, outR;
            frame (c, inputs, outL, outR);

            // The output overwrites the input in place only after all four inputs of this sample
            // were read; with a single output only the left result is kept.
            channels[0][j] = outL;
            if (numOutputs == 2)
                channels[1][j] = outR;
        }
    }

    // One host sample from the current values of the seventeen controls.
    void frame (const SignalPathControls& c, const float* inputs, float& outL, float& outR)
    {
        const double pi = juce::MathConstants<double>::pi;

        const double vMaster = c.master, vCutoffl = c.cutoffl, vRes = c.res, vLow = c.low, vBand = c.band,
                     vHigh = c.high, vCutoffr = c.cutoffr, vSpread = c.spread, vAllpass = c.allpass,
                     vImage = c.image, vInject = c.inject, vGainLow = c.gainLow, vGainBand = c.gainBand,
                     vGainHigh = c.gainHigh, vLx = c.lx, vBx = c.bx, vHx = c.hx;

        // Each band's level is its knob times its selector gain; for example, low at 0.5 in mode 2
        // gives gl = 0.
        const double gl = vLow * vGainLow, gb = vBand * vGainBand, gh = vHigh * vGainHigh;

        // The left cutoff is clamped to 10 to 22050 Hz first, then spread moves the right cutoff
        // from it towards the unclamped cutoffr. For example, fL 500, cutoffr 5000 and spread 0.5
        // give 2750 Hz, and that result is clamped again.
        const double fL = juce::jlimit (10.0, 22050.0, vCutoffl);
        const double fm = (vCutoffr - fL) * vSpread + fL;
        const double fR = fm > 22050.0 ? 22050.0 : juce::jmax (fm, 10.0);

        float mainPair[2][2], sidePair[2][2];
        mainUp[0].processSample (inputs[0], mainPair[0][0], mainPair[0][1]);
        mainUp[1].processSample (inputs[1], mainPair[1][0], mainPair[1][1]);
        sideUp[0].processSample (inputs[2], sidePair[0][0], sidePair[0][1]);
        sideUp[1].processSample (inputs[3], sidePair[1][0], sidePair[1][1]);

        double g[2];
        const double f[2] { fL, fR };
        for (int ch = 0; ch < 2; ++ch)
        {
            // sin(w + pi/2) is cos(w), so g is tan(w) with w = pi f / (2 fs), prewarped for the
            // doubled rate. At fs 48000 and f 1000, w and g are both about 0.0327.
            const double w = (1.0 / (2.0 * fs)) * (f[ch] * pi);
            g[ch] = std::sin (w) / std::sin (w + pi / 2.0);
        }

        const double k = 1.049 * vRes;
        float yOut[2][2];

        for (int phase = 0; phase < 2; ++phase)
        {
            float v[2];

            for (int ch = 0; ch < 2; ++ch)
            {
                const float m = mainPair[ch][phase];
                const float d = sidePair[ch][phase] - m;
                // Each crossfade blends from main (0) to sidechain (1). The casts and
                // parenthesisation here and below fix the rounding the processor must reproduce;
                // reordering any of them changes result bits.
                const float xLow = (float) ((double) m + vLx * (double) d);
                const float xBand = (float) ((double) m + vBx * (double) d);
                const float xHigh = (float) ((double) m + vHx * (double) d);

                const double b = gb * xBand;
                // allpass scales the term b (k - 2): at allpass 1 and res 0 the band input enters
                // as -b instead of +b.
                const double N = g[ch] * ((b + s1[ch]) + (b * (k - 1.0) - b) * vAllpass)
                                 + (s2[ch] + gh * xHigh) + xLow * (g[ch] * g[ch] * gl);
                // y solves the linear filter for this sample, and r is how much the curve would
                // scale y. out re-solves the same equation with that scale; with r = 1 it equals
                // y. y is zero only when N is, and then out is zero for any finite r, so r = 1
                // only avoids curve(0) / 0.
                const double y = N * (1.0 / ((g[ch] + 1.0) + (g[ch] - k) * g[ch]));
                const double r = y == 0.0 ? 1.0 : curve (y, 0.1) / y;
                const double out = (N * r) / (r * (g[ch] - k) * g[ch] + (r + g[ch]));
                // The states integrate the differences just formed and carry full double precision
                // from sample to sample, while v keeps only a float.
                s1[ch] = s1[ch] + 2.0 * g[ch] * (gl * xLow - out);
                s2[ch] = s2[ch] + 2.0 * (out - (s2[ch] + gh * xHigh));
                v[ch] = (float) out;
            }

            // With equal channels the difference is zero, so image 1 with inject 0 gives silence.
            // With inject 1, side equals v[1] on both channels up to the float rounding of the
            // difference.
            const float difference = v[1] - v[0];
            const double side = (double) difference + vInject * (double) v[0];

            for (int ch = 0; ch < 2; ++ch)
            {
                const float mix = (float) ((double) v[ch] + vImage * (side - (double) v[ch]));
                // master scales before the clip, so a large master drives the curve harder instead
                // of lifting the output past it.
                const float scaled = (float) ((double) mix * vMaster);
                yOut[ch][phase] = (float) curve (scaled, 0.01);
            }
        }

        outL = down[0].processSample (yOut[0][0], yOut[0][1]);
        outR = down[1].processSample (yOut[1][0], yOut[1][1]);
    }

    // A smooth odd limiter: curve(0) is 0 and its slope there is 1 / sqrt(1 + softness), about
    // 0.953 for 0.1 and 0.995 for 0.01. For large |x| it approaches ±1, since the two roots then
    // differ by about 2.
    static double curve (double x, double softness)
    {
        return 0.5 * (std::sqrt ((x + 1.0) * (x + 1.0) + softness) - std::sqrt ((x - 1.0) * (x - 1.0) + softness));
    }

    // Lets frame() run without prepare(); otherwise the filter assumes 44100 Hz.
    void setSampleRate (double newSampleRate) { fs = newSampleRate; }

    // Public so the tests can compare them with the processor's vector path.
    double s1[2] {}, s2[2] {};
    HalfBandUpsampler mainUp[2], sideUp[2];
    HalfBandDecimator down[2];

private:
    using Smoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;
    Smoother master, cutoffl, res, low, band, high, cutoffr, spread, allpass, image, inject,
             gainLow, gainBand, gainHigh, lx, bx, hx;

    double fs = 44100.0;
};
