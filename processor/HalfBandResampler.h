#pragma once

// Polyphase IIR half-band filter (two branches of four first-order allpass
// sections each) used to run the filter at twice the host rate.

constexpr int halfBandNumCoefficients = 8;

// Designs the eight allpass coefficients for the given transition bandwidth
// (relative to the doubled rate).
void computeHalfBandCoefficients (double* coefficients, double transitionBandwidth);

struct HalfBandCell
{
    float coefficient = 0.0f;
    float memory = 0.0f;
};

class HalfBandUpsampler
{
public:
    void setCoefficients (const double* coefficients) noexcept;
    void processSample (float input, float& first, float& second) noexcept;

    HalfBandCell cells[10] {};
};

class HalfBandDecimator
{
public:
    void setCoefficients (const double* coefficients) noexcept;
    float processSample (float first, float second) noexcept;

    HalfBandCell cells[10] {};
};
