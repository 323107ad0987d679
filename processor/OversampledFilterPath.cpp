/*
 * Turns smoothed controls into filter coefficients per host sample and moves resampler memories
 * and filter states between their objects and vector registers. SignalPathSettingsMaker::prepare
 * fixes the doubled-rate reciprocal and the cutoff ceiling. make then builds settings, recomputing
 * a channel's coefficients only when its cutoff, the resonance term k or the low-pass gain
 * changed. An OversampledFilterPath reads both resampler pairs and both filter states at
 * construction and takes settings through setSettings before processFrame runs. It must end with
 * store, which writes the memories and states back to the same objects.
 */
#include "OversampledFilterPath.h"

#include <cmath>
#include <initializer_list>

void SignalPathSettingsMaker::prepare (double hostSampleRate) noexcept
{
    // A host that reports no usable rate still gets a defined filter: zero,
    // negative, not a number, infinite, or so small (subnormal) that the
    // reciprocal of the doubled rate overflows.
    if (! (std::isnormal (hostSampleRate) && hostSampleRate > 0.0))
        hostSampleRate = 44100.0;

    // The prewarped gains built in make depend on this value, so the per-channel caches are
    // cleared to force a full recompute on the next call.
    reciprocalOfDoubledRate = 1.0 / (2.0 * hostSampleRate);
    ceiling = cutoffCeiling (hostSampleRate);
    valid[0] = valid[1] = false;
}

const SignalPathSettings& SignalPathSettingsMaker::make (const SignalPathControls& c) noexcept
{
    // The shared filter settings are rebuilt on every call; each band gain is the product of that
    // band's level and its gain control.
    settings.filter = makeFilterSettings (c.res, c.low * c.gainLow, c.band * c.gainBand,
                                          c.high * c.gainHigh, c.allpass);

    const auto cutoffs = computeCutoffs (c.cutoffl, c.cutoffr, c.spread, ceiling);
    const double cutoff[2] { cutoffs.left, cutoffs.right };

    for (int channel = 0; channel < 2; ++channel)
    {
        // g is reused only while the channel's cutoff is exactly equal to the last one, so
        // prewarpedGain runs only when the cutoff changes.
        const auto sameCutoff = valid[channel] && cutoff[channel] == lastCutoff[channel];
        const auto g = sameCutoff ? lastG[channel] : prewarpedGain (cutoff[channel], reciprocalOfDoubledRate);

        // Coefficients depend on g, k and gainLow; while all three match, the values from an
        // earlier call stay in settings.channels and the caches are left as they are.
        if (! (sameCutoff && settings.filter.k == lastK[channel] && settings.filter.gainLow == lastGainLow[channel]))
        {
            settings.channels[channel] = makeFilterCoefficients (g, settings.filter);
            lastCutoff[channel] = cutoff[channel];
            lastG[channel] = g;
            lastK[channel] = settings.filter.k;
            lastGainLow[channel] = settings.filter.gainLow;
            valid[channel] = true;
        }
    }

    // These mix values pass straight through; the returned reference points into this maker and is
    // overwritten by the next call.
    settings.lx = c.lx;
    settings.bx = c.bx;
    settings.hx = c.hx;
    settings.image = c.image;
    settings.inject = c.inject;
    settings.master = c.master;
    return settings;
}

OversampledFilterPath::OversampledFilterPath (HalfBandUpsampler* mainUpsamplers, HalfBandUpsampler* sidechainUpsamplers,
                                              HalfBandDecimator* decimators, FilterState* filterStates) noexcept
    : mainTargets (mainUpsamplers),
      sidechainTargets (sidechainUpsamplers),
      decimatorTargets (decimators),
      stateTargets (filterStates)
{
    // Each pointer names two objects, index 0 and 1, and must stay valid until store writes back
    // through it.
    loadPair (mainLanes, mainUpsamplers[0].cells, mainUpsamplers[1].cells);
    loadPair (sidechainLanes, sidechainUpsamplers[0].cells, sidechainUpsamplers[1].cells);
    loadPair (decimatorLanes, decimators[0].cells, decimators[1].cells);
    s1 = _mm_setr_pd (filterStates[0].s1, filterStates[1].s1);
    s2 = _mm_setr_pd (filterStates[0].s2, filterStates[1].s2);
    // Default settings give every settings register a defined value before the first setSettings
    // call.
    setSettings ({});
}

void OversampledFilterPath::store() noexcept
{
    // Limited input keeps every memory and state finite; should one ever not
    // be, the path starts from rest instead of staying silent for good.
    if (! allFinite())
    {
        // Only memories and the two filter states are reset; coefficients are left as loaded.
        for (auto* lanes : { &mainLanes, &sidechainLanes, &decimatorLanes })
            for (auto& memory : lanes->memory)
                memory = _mm_setzero_ps();

        s1 = s2 = _mm_setzero_pd();
    }

    storePair (mainLanes, mainTargets[0].cells, mainTargets[1].cells);
    storePair (sidechainLanes, sidechainTargets[0].cells, sidechainTargets[1].cells);
    storePair (decimatorLanes, decimatorTargets[0].cells, decimatorTargets[1].cells);

    // _mm_store_pd needs a 16-byte aligned target.
    alignas (16) double values[2];
    _mm_store_pd (values, s1);
    stateTargets[0].s1 = values[0];
    stateTargets[1].s1 = values[1];
    _mm_store_pd (values, s2);
    stateTargets[0].s2 = values[0];
    stateTargets[1].s2 = values[1];
}

bool OversampledFilterPath::allFinite() const noexcept
{
    // x - x is zero for every finite x and NaN for an infinity or NaN, so each comparison gives
    // all ones only for finite values; after the cast, each double's mask covers two float lanes.
    auto finite = _mm_castpd_ps (_mm_and_pd (_mm_cmpeq_pd (_mm_sub_pd (s1, s1), _mm_setzero_pd()),
                                             _mm_cmpeq_pd (_mm_sub_pd (s2, s2), _mm_setzero_pd())));

    for (const auto* lanes : { &mainLanes, &sidechainLanes, &decimatorLanes })
        for (const auto& memory : lanes->memory)
            finite = _mm_and_ps (finite, _mm_cmpeq_ps (_mm_sub_ps (memory, memory), _mm_setzero_ps()));

    // All four lanes set means both filter states and every resampler memory are finite.
    return _mm_movemask_ps (finite) == 0xf;
}

void OversampledFilterPath::setSettings (const SignalPathSettings& s) noexcept
{
    const auto& left = s.channels[0];
    const auto& right = s.channels[1];
    g = _mm_setr_pd (left.g, right.g);
    twoG = _mm_setr_pd (left.twoG, right.twoG);
    gMinusK = _mm_setr_pd (left.gMinusK, right.gMinusK);
    reciprocal = _mm_setr_pd (left.reciprocal, right.reciprocal);
    gSquaredGainLow = _mm_setr_pd (left.gSquaredGainLow, right.gSquaredGainLow);

    // Shared values go to both lanes, while the per-channel values above put left in the low lane
    // and right in the high lane.
    kMinusOne = _mm_set1_pd (s.filter.kMinusOne);
    gainLow = _mm_set1_pd (s.filter.gainLow);
    gainBand = _mm_set1_pd (s.filter.gainBand);
    gainHigh = _mm_set1_pd (s.filter.gainHigh);
    allpass = _mm_set1_pd (s.filter.allpass);

    lx = _mm_set1_pd (s.lx);
    bx = _mm_set1_pd (s.bx);
    hx = _mm_set1_pd (s.hx);
    image = _mm_set1_pd (s.image);
    inject = _mm_set1_pd (s.inject);
    master = _mm_set1_pd (s.master);
}

void OversampledFilterPath::loadPair (Lanes& lanes, const HalfBandCell* a, const HalfBandCell* b) noexcept
{
    for (int i = 0; i < 5; ++i)
    {
        // Vector i holds cells 2i and 2i+1 of a, then of b, one lane per branch: vector 0 carries
        // the branch inputs and vectors 1 to 4 the four sections, matching the indices the vector
        // runSections walks.
        lanes.memory[i] = _mm_setr_ps (a[2 * i].memory, a[2 * i + 1].memory, b[2 * i].memory, b[2 * i + 1].memory);
        lanes.coefficient[i] = _mm_setr_ps (a[2 * i].coefficient, a[2 * i + 1].coefficient,
                                            b[2 * i].coefficient, b[2 * i + 1].coefficient);
    }
}

void OversampledFilterPath::storePair (const Lanes& lanes, HalfBandCell* a, HalfBandCell* b) noexcept
{
    for (int i = 0; i < 5; ++i)
    {
        // Only memories are written back; the cells keep the coefficients they already had.
        alignas (16) float values[4];
        _mm_store_ps (values, lanes.memory[i]);
        a[2 * i].memory = values[0];
        a[2 * i + 1].memory = values[1];
        b[2 * i].memory = values[2];
        b[2 * i + 1].memory = values[3];
    }
}
