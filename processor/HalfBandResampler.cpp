/*
 * Designs the eight allpass coefficients of a two-branch polyphase half-band filter and runs them
 * in two ways. The upsampler feeds one input to both branches and returns one output per branch.
 * The decimator feeds its two inputs to the branches and averages their outputs. Both share
 * runSections over ten cells: cells 0 and 1 hold only the two branch inputs from the previous
 * sample, and cells 2 to 9 each hold a coefficient and that section's last output. Cells start
 * with zero coefficients until setCoefficients loads them.
 */
#include "HalfBandResampler.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793238462643383279502884;
    constexpr double piOver17 = 0.18479956785822313;
    constexpr int filterOrder = 2 * halfBandNumCoefficients + 1;

    static_assert (filterOrder == 17, "the series constant above is pi over the filter order");

    // q raised to a non-negative integer power, by repeated squaring.
    double integerPower (double base, long long exponent) noexcept
    {
        double result = 1.0;

        while (exponent > 0)
        {
            if ((exponent & 1) != 0)
                result *= base;

            base *= base;
            exponent >>= 1;
        }

        return result;
    }

    constexpr double seriesThreshold = 1.0e-100;

    // Runs the shared allpass sections of both branches. s0 feeds the branch
    // of cells 2, 4, 6, 8 and s1 the branch of cells 3, 5, 7, 9.
    inline void runSections (HalfBandCell* cells, float& s0, float& s1) noexcept
    {
        for (int j = 2; j < 10; j += 2)
        {
            // Each section computes y = (x - previous y) * a + previous x: before being
            // overwritten, cells[j].memory still holds the section's previous output and cells[j -
            // 2].memory its previous input.
            const float t0 = (s0 - cells[j].memory) * cells[j].coefficient + cells[j - 2].memory;
            const float t1 = (s1 - cells[j + 1].memory) * cells[j + 1].coefficient + cells[j - 1].memory;
            cells[j - 2].memory = s0;
            cells[j - 1].memory = s1;
            s0 = t0;
            s1 = t1;
        }

        // The loop only writes memories two cells behind the current section, so the last section
        // outputs are stored here.
        cells[8].memory = s0;
        cells[9].memory = s1;
    }

    void loadCoefficients (HalfBandCell* cells, const double* coefficients) noexcept
    {
        for (int i = 0; i < halfBandNumCoefficients; ++i)
            cells[i + 2].coefficient = static_cast<float> (coefficients[i]);
    }
}

void computeHalfBandCoefficients (double* coefficients, double transitionBandwidth)
{
    auto k = std::tan (transitionBandwidth * (-pi / 2.0) + pi / 4.0);
    k = k * k;

    const auto kk = std::sqrt (std::sqrt (1.0 - k * k));
    const auto e = (0.5 - 0.5 * kk) / (kk + 1.0);
    const auto e4 = (e * e) * (e * e);
    const auto q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
    const auto q4 = std::sqrt (std::sqrt (q));

    for (int i = 0; i < halfBandNumCoefficients; ++i)
    {
        const long long c = i + 1;

        double numerator = 0.0;

        for (long long m = 0;; ++m)
        {
            const auto sign = (m % 2 == 0) ? 1.0 : -1.0;
            const auto term = sign * integerPower (q, m * (m + 1))
                            * std::sin (static_cast<double> ((2 * m + 1) * c) * piOver17);
            numerator += term;

            // Written as a negated comparison so that a NaN term also ends the series instead of
            // looping on.
            if (! (std::abs (term) > seriesThreshold))
                break;
        }

        double denominator = 0.0;

        // Same stopping rule as the numerator series.
        for (long long m = 1;; ++m)
        {
            const auto sign = (m % 2 == 0) ? 1.0 : -1.0;
            const auto term = sign * integerPower (q, m * m)
                            * std::cos (static_cast<double> (2 * c * m) * piOver17);
            denominator += term;

            if (! (std::abs (term) > seriesThreshold))
                break;
        }

        auto w = (numerator * q4) / (denominator + 0.5);
        w = w * w;

        const auto x = std::sqrt ((1.0 - w * k) * (1.0 - w * (1.0 / k))) / (w + 1.0);
        // Maps each x to the allpass coefficient (1 - x) / (1 + x); coefficients[0..7] are later
        // placed in cells 2 to 9 by loadCoefficients.
        coefficients[i] = (1.0 - x) / (1.0 + x);
    }
}

void HalfBandUpsampler::setCoefficients (const double* coefficients) noexcept
{
    loadCoefficients (cells, coefficients);
}

void HalfBandUpsampler::processSample (float input, float& first, float& second) noexcept
{
    // Both branches get the same input; first comes from the branch of even cells, second from the
    // branch of odd cells.
    float s0 = input;
    float s1 = input;
    runSections (cells, s0, s1);
    first = s0;
    second = s1;
}

void HalfBandDecimator::setCoefficients (const double* coefficients) noexcept
{
    loadCoefficients (cells, coefficients);
}

float HalfBandDecimator::processSample (float first, float second) noexcept
{
    // second enters the branch of even cells and first the odd cells, the reverse of the
    // upsampler's output order; the average of the two branch outputs is the decimated sample.
    float s0 = second;
    float s1 = first;
    runSections (cells, s0, s1);
    return (s0 + s1) * 0.5f;
}
