#pragma once

#include <cmath>

#include "FilterState.h"

// The saturating state-variable filter and the output clipper, one sample at
// a time, in double precision. Every expression keeps the order of operations
// of the reference formulas: the results are reproducible bit for bit, so
// nothing here may be rearranged or fused.

// The filter's saturation curve: odd, slope 1/sqrt(1.1) at 0, tends to +-1.
inline double saturate (double y) noexcept
{
    const auto above = y + 1.0;
    const auto below = y - 1.0;
    return 0.5 * (std::sqrt (above * above + 0.1) - std::sqrt (below * below + 0.1));
}

// The output clipper: odd, slope 1/sqrt(1.01) at 0, tends to +-1.
inline double softClip (double x) noexcept
{
    const auto above = x + 1.0;
    const auto below = x - 1.0;
    return 0.5 * (std::sqrt (above * above + 0.01) - std::sqrt (below * below + 0.01));
}

// Settings that both channels share for one sample.
struct FilterSettings
{
    double k = 0.0;          // resonance feedback, 1.049 * res
    double kMinusOne = -1.0;
    double gainLow = 0.0;
    double gainBand = 0.0;
    double gainHigh = 0.0;
    double allpass = 0.0;
};

inline FilterSettings makeFilterSettings (double res, double gainLow, double gainBand,
                                          double gainHigh, double allpass) noexcept
{
    FilterSettings settings;
    settings.k = 1.049 * res;
    settings.kMinusOne = settings.k - 1.0;
    settings.gainLow = gainLow;
    settings.gainBand = gainBand;
    settings.gainHigh = gainHigh;
    settings.allpass = allpass;
    return settings;
}

// Values of one channel that depend only on its prewarped cutoff g, on k and
// on the low-pass gain; they stay constant while none of those moves.
struct FilterCoefficients
{
    double g = 0.0;
    double twoG = 0.0;
    double gMinusK = 0.0;
    double reciprocal = 1.0;       // 1 / ((g + 1) + (g - k) g)
    double gSquaredGainLow = 0.0;  // g^2 gainLow
};

inline FilterCoefficients makeFilterCoefficients (double g, const FilterSettings& settings) noexcept
{
    FilterCoefficients c;
    c.g = g;
    c.twoG = 2.0 * g;
    c.gMinusK = g - settings.k;
    c.reciprocal = 1.0 / ((g + 1.0) + c.gMinusK * g);
    c.gSquaredGainLow = (g * g) * settings.gainLow;
    return c;
}

// Lowest and highest cutoff in hertz.
constexpr double minimumCutoff = 10.0;
constexpr double maximumCutoff = 22050.0;

// Highest cutoff that keeps the filter defined at the given host rate. The
// filter runs at twice the host rate, so a cutoff must stay below the host
// rate itself; at host rates above the highest cutoff the limit never applies.
inline double cutoffCeiling (double hostSampleRate) noexcept
{
    return hostSampleRate > maximumCutoff ? maximumCutoff : 0.9 * hostSampleRate;
}

struct Cutoffs
{
    double left = 0.0;
    double right = 0.0;
};

// The left cutoff, and the right one moved from it towards cutoffr by spread.
inline Cutoffs computeCutoffs (double cutoffl, double cutoffr, double spread, double ceiling) noexcept
{
    Cutoffs f;
    f.left = cutoffl < minimumCutoff ? minimumCutoff : (cutoffl > maximumCutoff ? maximumCutoff : cutoffl);

    const auto moved = (cutoffr - f.left) * spread + f.left;
    f.right = moved > maximumCutoff ? maximumCutoff : (moved < minimumCutoff ? minimumCutoff : moved);

    if (f.left > ceiling)
        f.left = ceiling;
    if (f.right > ceiling)
        f.right = ceiling;

    return f;
}

// tan (w) for the cutoff prewarped at the doubled rate, as sin (w) / sin (w + pi/2).
// reciprocalOfDoubledRate is 1 / (2 fs).
inline double prewarpedGain (double cutoff, double reciprocalOfDoubledRate) noexcept
{
    constexpr double pi = 3.141592653589793238462643383279502884;
    const auto w = reciprocalOfDoubledRate * (cutoff * pi);
    return std::sin (w) / std::sin (w + pi / 2.0);
}

// One step of the filter for one channel, solved without delay in its
// feedback loop; the saturation acts on the damping. Returns the output
// rounded to single precision.
inline float filterStep (FilterState& state, const FilterCoefficients& c, const FilterSettings& s,
                         double xLow, double xBand, double xHigh) noexcept
{
    const auto b = s.gainBand * xBand;
    const auto high = s.gainHigh * xHigh;
    const auto n = c.g * ((b + state.s1) + (b * s.kMinusOne - b) * s.allpass)
                 + (state.s2 + high)
                 + xLow * c.gSquaredGainLow;
    const auto y = n * c.reciprocal;
    const auto r = y == 0.0 ? 1.0 : saturate (y) / y;
    const auto v = (n * r) / (r * c.gMinusK * c.g + (r + c.g));

    state.s1 = state.s1 + c.twoG * (s.gainLow * xLow - v);
    state.s2 = state.s2 + 2.0 * (v - (state.s2 + high));
    return static_cast<float> (v);
}
