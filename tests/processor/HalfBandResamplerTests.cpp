/*
 * Checks the half-band upsampler and decimator built from computeHalfBandCoefficients: the
 * designed values against a table and their float bit patterns, where they sit in the filters'
 * cells, exact first outputs, silence, gain at zero frequency, and frequency responses measured on
 * sines. Each test builds fresh filters through makeUpsampler or makeDecimator, so tests share no
 * filter state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "HalfBandResampler.h"

namespace
{
    // Copies the float's bytes so that tests can compare exact float roundings instead of using a
    // tolerance.
    std::uint32_t bitsOf (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    struct DesignedCoefficients
    {
        // Fills all halfBandNumCoefficients doubles from a design run with 0.05.
        DesignedCoefficients() { computeHalfBandCoefficients (values, 0.05); }
        double values[halfBandNumCoefficients];
    };

    HalfBandUpsampler makeUpsampler()
    {
        const DesignedCoefficients c;
        HalfBandUpsampler upsampler;
        upsampler.setCoefficients (c.values);
        return upsampler;
    }

    HalfBandDecimator makeDecimator()
    {
        const DesignedCoefficients c;
        HalfBandDecimator decimator;
        decimator.setCoefficients (c.values);
        return decimator;
    }

    constexpr double pi = 3.141592653589793238462643383279502884;

    // Level in dB of the settled second half of the decimated output for a
    // unit sine at the given frequency (relative to the host rate) fed at
    // the doubled rate.
    double decimatedLevel (double frequencyOverHostRate)
    {
        auto decimator = makeDecimator();
        constexpr int numSamples = 16384;
        std::vector<float> output (numSamples);

        for (int n = 0; n < numSamples; ++n)
        {
            // Frequency over host rate times one half is frequency over the doubled rate; for 0.25
            // the phase step is 0.25π per doubled sample, and samples 2n and 2n+1 form each input
            // pair.
            const auto phase = 2.0 * pi * frequencyOverHostRate * 0.5;
            const auto first = static_cast<float> (std::sin (phase * (2 * n)));
            const auto second = static_cast<float> (std::sin (phase * (2 * n + 1)));
            output[static_cast<size_t> (n)] = decimator.processSample (first, second);
        }

        double sum = 0.0;
        // Only the second half, 8192 outputs, is summed, which leaves the filter's start-up
        // transient out.
        for (int n = numSamples / 2; n < numSamples; ++n)
            sum += static_cast<double> (output[static_cast<size_t> (n)]) * output[static_cast<size_t> (n)];

        const auto rms = std::sqrt (sum / (numSamples / 2));
        // Dividing by √0.5, the RMS of a unit sine, makes unit gain read 0 dB; an RMS of 0.5 gives
        // −3.01 dB. The tiny offset keeps log10 finite for an all-zero output.
        return 20.0 * std::log10 (rms / std::sqrt (0.5) + 1.0e-300);
    }
}

TEST (HalfBandResampler, DesignMatchesTheTable)
{
    const DesignedCoefficients c;

    const double expected[] { 0.0358327884310621, 0.134090141943067, 0.272040143396458, 0.424324871271869,
                              0.572057197235700, 0.706292142138639, 0.827124761997323, 0.941503094173755 };
    const std::uint32_t expectedBits[] { 0x3D12C567, 0x3E094EED, 0x3E8B48D8, 0x3ED9411C,
                                         0x3F127257, 0x3F34CF90, 0x3F53BE73, 0x3F710659 };

    for (int i = 0; i < halfBandNumCoefficients; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (c.values[i], expected[i], 1.0e-15);
        // Beyond the 1e-15 tolerance, each value must also round to exactly the listed float bits.
        EXPECT_EQ (bitsOf (static_cast<float> (c.values[i])), expectedBits[i]);
    }
}

TEST (HalfBandResampler, CoefficientsLoadIntoCellsTwoToNine)
{
    const DesignedCoefficients c;
    const auto upsampler = makeUpsampler();
    const auto decimator = makeDecimator();

    for (int cell = 0; cell < 10; ++cell)
    {
        // Cells 0 and 1 hold zero, and design value i lands in cell i + 2; for example, cell 5
        // holds values[3].
        const auto expected = cell < 2 ? 0.0f : static_cast<float> (c.values[cell - 2]);
        EXPECT_EQ (upsampler.cells[cell].coefficient, expected);
        EXPECT_EQ (decimator.cells[cell].coefficient, expected);
        EXPECT_EQ (upsampler.cells[cell].memory, 0.0f);
    }
}

TEST (HalfBandResampler, FirstUpsampledPairIsTheProductOfEachBranch)
{
    auto upsampler = makeUpsampler();
    float first = 0.0f, second = 0.0f;
    upsampler.processSample (1.0f, first, second);

    EXPECT_EQ (bitsOf (first), 0x3B97235Cu);
    EXPECT_EQ (bitsOf (second), 0x3D1AF995u);
}

TEST (HalfBandResampler, SilenceStaysSilent)
{
    auto upsampler = makeUpsampler();
    auto decimator = makeDecimator();

    for (int n = 0; n < 100; ++n)
    {
        // Preset to 1.0 so that the test sees both outputs overwritten with zero.
        float first = 1.0f, second = 1.0f;
        upsampler.processSample (0.0f, first, second);
        EXPECT_EQ (first, 0.0f);
        EXPECT_EQ (second, 0.0f);
        EXPECT_EQ (decimator.processSample (0.0f, 0.0f), 0.0f);
    }
}

TEST (HalfBandResampler, UnitGainAtZeroFrequency)
{
    auto upsampler = makeUpsampler();
    auto decimator = makeDecimator();

    // 1000 samples of constant input settle both filters before their outputs are checked.
    for (int n = 0; n < 1000; ++n)
    {
        float first, second;
        upsampler.processSample (1.0f, first, second);
        decimator.processSample (1.0f, 1.0f);
    }

    for (int n = 0; n < 100; ++n)
    {
        float first, second;
        upsampler.processSample (1.0f, first, second);
        EXPECT_NEAR (first, 1.0f, 1.0e-6f);
        EXPECT_NEAR (second, 1.0f, 1.0e-6f);
        EXPECT_NEAR (decimator.processSample (1.0f, 1.0f), 1.0f, 1.0e-6f);
    }
}

TEST (HalfBandResampler, DecimatorResponse)
{
    // Pass band flat, half-band point at -3 dB, stop band beyond 0.55 fs.
    for (const auto f : { 0.01, 0.1, 0.3, 0.45 })
        EXPECT_NEAR (decimatedLevel (f), 0.0, 0.001) << "at " << f << " fs";

    // At the half-band point, −3.01 dB means half the power passes.
    EXPECT_NEAR (decimatedLevel (0.5), -3.01, 0.02);

    for (const auto f : { 0.55, 0.6, 0.7, 0.8, 0.9, 0.99 })
        EXPECT_LT (decimatedLevel (f), -106.0) << "at " << f << " fs";
}

TEST (HalfBandResampler, UpsampledSineCarriesNoImage)
{
    // A sine at 0.25 fs, upsampled: its image at 0.75 fs lies in the stop
    // band. Both fall on exact bins of the measured stretch.
    auto upsampler = makeUpsampler();
    constexpr int numSamples = 8192;
    std::vector<float> doubled (2 * numSamples);

    // At 0.25 of the host rate, the input is sin(πn/2).
    for (int n = 0; n < numSamples; ++n)
        upsampler.processSample (static_cast<float> (std::sin (2.0 * pi * 0.25 * n)),
                                 doubled[static_cast<size_t> (2 * n)], doubled[static_cast<size_t> (2 * n + 1)]);

    const auto levelAt = [&] (double frequencyOverDoubledRate)
    {
        double re = 0.0, im = 0.0;
        // A single-frequency DFT over the second 8192 doubled samples; 0.125 of the doubled rate
        // makes 1024 whole cycles, an exact bin, and 2|X|/N turns a unit sine into 1, or 0 dB.
        for (int n = numSamples; n < 2 * numSamples; ++n)
        {
            re += doubled[static_cast<size_t> (n)] * std::cos (2.0 * pi * frequencyOverDoubledRate * n);
            im += doubled[static_cast<size_t> (n)] * std::sin (2.0 * pi * frequencyOverDoubledRate * n);
        }
        return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / numSamples + 1.0e-300);
    };

    EXPECT_NEAR (levelAt (0.125), 0.0, 0.01);
    // 0.375 of the doubled rate is the image at 0.75 of the host rate.
    EXPECT_LT (levelAt (0.375), -106.0);
}
