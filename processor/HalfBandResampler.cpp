#include "HalfBandResampler.h"

// Placeholder until the design and the section step land.
void computeHalfBandCoefficients (double* coefficients, double)
{
    for (int i = 0; i < halfBandNumCoefficients; ++i)
        coefficients[i] = 0.0;
}

void HalfBandUpsampler::setCoefficients (const double* coefficients) noexcept
{
    for (int i = 0; i < halfBandNumCoefficients; ++i)
        cells[i + 2].coefficient = static_cast<float> (coefficients[i]);
}

void HalfBandUpsampler::processSample (float input, float& first, float& second) noexcept
{
    first = input;
    second = input;
}

void HalfBandDecimator::setCoefficients (const double* coefficients) noexcept
{
    for (int i = 0; i < halfBandNumCoefficients; ++i)
        cells[i + 2].coefficient = static_cast<float> (coefficients[i]);
}

float HalfBandDecimator::processSample (float first, float) noexcept
{
    return first;
}
