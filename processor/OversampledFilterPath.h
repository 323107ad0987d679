#pragma once

#include <emmintrin.h>

#include "FilterStep.h"
#include "FilterState.h"
#include "HalfBandResampler.h"

// Largest input magnitude the path takes as it is (+72 dB over full scale);
// larger finite samples are limited to it. No audio comes near it, so the
// path stays exactly the plain formulas for every real signal, but every
// value in the path stays bounded. The four allpass sections of a resampler
// branch raise a peak by less than 3^4, so the single-precision memories and
// the difference of sidechain and main stay below 2^24; unlimited, a lone
// sample at the float limit overflowed a section's input minus its previous
// output a few samples later, and the infinities turned into NaN. The
// filter's saturation holds its output below (1 + g + g^2) / g whatever comes
// in, but its first integrator winds up in proportion to the input and drains
// at a fixed rate afterwards: one sample of 1e30 left it so large that the
// saturation curve lost all precision and the filter fell silent for good.
// At this limit a burst of ten samples drains within about half a second.
constexpr float inputLimit = 4096.0f;

// Everything that one host sample of the signal path needs besides audio:
// the current values of the seventeen smoothed controls.
struct SignalPathControls
{
    double master = 0.0, cutoffl = 0.0, res = 0.0, low = 0.0, band = 0.0, high = 0.0,
           cutoffr = 0.0, spread = 0.0, allpass = 0.0, image = 0.0, inject = 0.0,
           gainLow = 0.0, gainBand = 0.0, gainHigh = 0.0, lx = 0.0, bx = 0.0, hx = 0.0;
};

// The controls turned into what the per-sample arithmetic uses.
struct SignalPathSettings
{
    FilterSettings filter;
    FilterCoefficients channels[2]; // left, right
    double lx = 0.0, bx = 0.0, hx = 0.0, image = 0.0, inject = 0.0, master = 0.0;
};

// Turns controls into settings. It keeps the last results per channel and
// reuses them while their inputs are unchanged, which gives the same bits as
// computing them again: the sines and divisions run only when a cutoff,
// the resonance or the low-pass gain moves.
class SignalPathSettingsMaker
{
public:
    void prepare (double hostSampleRate) noexcept;
    const SignalPathSettings& make (const SignalPathControls& controls) noexcept;

private:
    double reciprocalOfDoubledRate = 1.0 / 88200.0;
    double ceiling = maximumCutoff;

    SignalPathSettings settings;
    double lastCutoff[2] {};
    double lastK[2] {}, lastGainLow[2] {}, lastG[2] {};
    bool valid[2] {};
};

// Runs the oversampled path of both channels, host sample by host sample.
// Constructed on the stack for one block: it takes the resampler memories and
// filter states into vector registers and hands them back in store().
// The four upsamplers run as four lanes (two per vector, one lane per branch),
// the two decimators as the four lanes of one vector, the two channels' filter
// steps side by side in two double lanes; every lane does exactly the scalar
// arithmetic of HalfBandUpsampler, HalfBandDecimator and filterStep.
class OversampledFilterPath
{
public:
    OversampledFilterPath (HalfBandUpsampler* mainUpsamplers, HalfBandUpsampler* sidechainUpsamplers,
                           HalfBandDecimator* decimators, FilterState* filterStates) noexcept;

    // Writes the memories and states back to the objects given at construction.
    // If any of them is no longer finite, all of them are cleared first.
    void store() noexcept;

    // Loads the settings that processFrame uses until the next call.
    void setSettings (const SignalPathSettings& settings) noexcept;

    // One host sample: main and sidechain inputs in, left and right outputs out.
    // Samples that are not finite are taken as silence; finite samples beyond
    // inputLimit are limited to it.
    inline void processFrame (float mainLeft, float mainRight, float sidechainLeft, float sidechainRight,
                              float& outLeft, float& outRight) noexcept;

private:
    struct Lanes
    {
        __m128 memory[5];
        __m128 coefficient[5];
    };

    static void loadPair (Lanes& lanes, const HalfBandCell* a, const HalfBandCell* b) noexcept;
    static void storePair (const Lanes& lanes, HalfBandCell* a, HalfBandCell* b) noexcept;

    static inline __m128 runSections (Lanes& lanes, __m128 s) noexcept
    {
        for (int i = 1; i < 5; ++i)
        {
            const auto t = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (s, lanes.memory[i]), lanes.coefficient[i]),
                                       lanes.memory[i - 1]);
            lanes.memory[i - 1] = s;
            s = t;
        }

        lanes.memory[4] = s;
        return s;
    }

    bool allFinite() const noexcept;

    inline __m128d filterPair (__m128d xLow, __m128d xBand, __m128d xHigh) noexcept;
    inline __m128 stereoStage (__m128d v) const noexcept;

    HalfBandUpsampler* mainTargets;
    HalfBandUpsampler* sidechainTargets;
    HalfBandDecimator* decimatorTargets;
    FilterState* stateTargets;

    Lanes mainLanes, sidechainLanes, decimatorLanes;
    __m128d s1, s2;

    // Settings as vectors: per-channel pairs and shared values in both lanes.
    __m128d g, twoG, gMinusK, reciprocal, gSquaredGainLow;
    __m128d kMinusOne, gainLow, gainBand, gainHigh, allpass;
    __m128d lx, bx, hx, image, inject, master;
};

inline __m128d OversampledFilterPath::filterPair (__m128d xLow, __m128d xBand, __m128d xHigh) noexcept
{
    const auto one = _mm_set1_pd (1.0);
    const auto half = _mm_set1_pd (0.5);
    const auto tenth = _mm_set1_pd (0.1);
    const auto two = _mm_set1_pd (2.0);

    const auto b = _mm_mul_pd (gainBand, xBand);
    const auto high = _mm_mul_pd (gainHigh, xHigh);
    const auto bandPart = _mm_add_pd (_mm_add_pd (b, s1),
                                      _mm_mul_pd (_mm_sub_pd (_mm_mul_pd (b, kMinusOne), b), allpass));
    const auto n = _mm_add_pd (_mm_add_pd (_mm_mul_pd (g, bandPart), _mm_add_pd (s2, high)),
                               _mm_mul_pd (xLow, gSquaredGainLow));
    const auto y = _mm_mul_pd (n, reciprocal);

    const auto above = _mm_add_pd (y, one);
    const auto below = _mm_sub_pd (y, one);
    const auto saturated = _mm_mul_pd (half, _mm_sub_pd (_mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (above, above), tenth)),
                                                         _mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (below, below), tenth))));
    const auto isZero = _mm_cmpeq_pd (y, _mm_setzero_pd());
    const auto r = _mm_or_pd (_mm_and_pd (isZero, one), _mm_andnot_pd (isZero, _mm_div_pd (saturated, y)));

    const auto v = _mm_div_pd (_mm_mul_pd (n, r),
                               _mm_add_pd (_mm_mul_pd (_mm_mul_pd (r, gMinusK), g), _mm_add_pd (r, g)));

    s1 = _mm_add_pd (s1, _mm_mul_pd (twoG, _mm_sub_pd (_mm_mul_pd (gainLow, xLow), v)));
    s2 = _mm_add_pd (s2, _mm_mul_pd (two, _mm_sub_pd (v, _mm_add_pd (s2, high))));
    return v;
}

inline __m128 OversampledFilterPath::stereoStage (__m128d v) const noexcept
{
    const auto one = _mm_set1_pd (1.0);
    const auto half = _mm_set1_pd (0.5);
    const auto hundredth = _mm_set1_pd (0.01);

    const auto outputs = _mm_cvtpd_ps (v);                                   // vL, vR in single precision
    const auto swapped = _mm_shuffle_ps (outputs, outputs, _MM_SHUFFLE (0, 0, 0, 1));
    const auto difference = _mm_cvtps_pd (_mm_sub_ss (swapped, outputs));    // vR - vL, single precision
    const auto widened = _mm_cvtps_pd (outputs);

    auto side = _mm_add_sd (difference, _mm_mul_sd (inject, widened));
    side = _mm_unpacklo_pd (side, side);

    const auto mix = _mm_cvtpd_ps (_mm_add_pd (widened, _mm_mul_pd (image, _mm_sub_pd (side, widened))));
    const auto x = _mm_cvtps_pd (_mm_cvtpd_ps (_mm_mul_pd (_mm_cvtps_pd (mix), master)));

    const auto above = _mm_add_pd (x, one);
    const auto below = _mm_sub_pd (x, one);
    const auto clipped = _mm_mul_pd (half, _mm_sub_pd (_mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (above, above), hundredth)),
                                                       _mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (below, below), hundredth))));
    return _mm_cvtpd_ps (clipped);
}

inline void OversampledFilterPath::processFrame (float mainLeft, float mainRight, float sidechainLeft,
                                                 float sidechainRight, float& outLeft, float& outRight) noexcept
{
    auto input = _mm_setr_ps (mainLeft, mainRight, sidechainLeft, sidechainRight);
    const auto finite = _mm_cmpeq_ps (_mm_sub_ps (input, input), _mm_setzero_ps());
    input = _mm_and_ps (input, finite);
    input = _mm_min_ps (_mm_max_ps (input, _mm_set1_ps (-inputLimit)), _mm_set1_ps (inputLimit));

    // Lanes: left phase 0, left phase 1, right phase 0, right phase 1.
    const auto main = runSections (mainLanes, _mm_unpacklo_ps (input, input));
    const auto sidechain = runSections (sidechainLanes, _mm_unpackhi_ps (input, input));
    const auto difference = _mm_sub_ps (sidechain, main);

    // Reordered to: left phase 0, right phase 0, left phase 1, right phase 1.
    const auto mainByPhase = _mm_shuffle_ps (main, main, _MM_SHUFFLE (3, 1, 2, 0));
    const auto differenceByPhase = _mm_shuffle_ps (difference, difference, _MM_SHUFFLE (3, 1, 2, 0));

    const auto crossfade = [] (__m128d m, __m128d d, __m128d amount)
    {
        return _mm_cvtps_pd (_mm_cvtpd_ps (_mm_add_pd (m, _mm_mul_pd (amount, d))));
    };

    __m128 y[2];

    for (int phase = 0; phase < 2; ++phase)
    {
        const auto m = _mm_cvtps_pd (phase == 0 ? mainByPhase : _mm_movehl_ps (mainByPhase, mainByPhase));
        const auto d = _mm_cvtps_pd (phase == 0 ? differenceByPhase
                                                : _mm_movehl_ps (differenceByPhase, differenceByPhase));
        const auto v = filterPair (crossfade (m, d, lx), crossfade (m, d, bx), crossfade (m, d, hx));
        y[phase] = stereoStage (v);
    }

    // Decimator lanes: left branch 0 (later sample), left branch 1 (earlier),
    // then the same for the right channel.
    const auto decimated = runSections (decimatorLanes, _mm_unpacklo_ps (y[1], y[0]));
    const auto sum = _mm_mul_ps (_mm_add_ps (decimated, _mm_shuffle_ps (decimated, decimated, _MM_SHUFFLE (2, 3, 0, 1))),
                                 _mm_set1_ps (0.5f));

    outLeft = _mm_cvtss_f32 (sum);
    outRight = _mm_cvtss_f32 (_mm_movehl_ps (sum, sum));
}
