/*
 * Parses leading decimal text into a double by copying the sign, the point and at most eighteen
 * significant digits into a small character buffer, working out a bounded exponent, and handing
 * the result to strtodInCLocale. Integer digits dropped past the limit each add one to the
 * exponent, while dropped fraction digits are ignored. Exponents outside the double range are
 * decided before parsing, so the buffer never holds a long exponent, and any infinity from the
 * parse is clamped. toFiniteFloat narrows such a double without producing infinity or NaN.
 */
#include "NumberText.h"

#include "CLocaleNumber.h"

#include <cstdlib>
#include <limits>

namespace
{
// The framework keeps this many significant digits and drops the rest.
constexpr int maxSignificantDigits = 18;

// Exponents are counted only this far; anything beyond over- or underflows anyway.
constexpr long long exponentLimit = 100000;

bool isDecimalDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

// Callers pass only exponents already checked against the double exponent range, so the digits fit
// the eight-byte scratch array; they come out least significant first and are copied back
// reversed.
char* writeExponent (char* out, long long exponent) noexcept
{
    if (exponent < 0)
    {
        *out++ = '-';
        exponent = -exponent;
    }

    char digits[8];
    int numDigits = 0;

    do
    {
        digits[numDigits++] = (char) ('0' + exponent % 10);
        exponent /= 10;
    }
    while (exponent > 0);

    while (numDigits > 0)
        *out++ = digits[--numDigits];

    return out;
}

// Moves past an optional sign; true if it was a minus.
bool readSign (juce::String::CharPointerType& p) noexcept
{
    // The character is read before the pointer moves so the sign can still be reported after it
    // has been passed.
    const auto c = *p;

    if (c == '-' || c == '+')
        ++p;

    return c == '-';
}
} // namespace

double readNumber (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    const auto negative = readSign (p);

    // The significant digits, with the decimal point where it fell among
    // them, then the exponent: "-" + 18 digits + "." + "e-" + 6 digits + 0.
    char buffer[40];
    char* out = buffer;

    if (negative)
        *out++ = '-';

    int numSignificantDigits = 0;
    long long extraExponent = 0;
    bool pointFound = false, leadingZeros = false, nonZeroDigit = false;

    for (;;)
    {
        const auto c = *p;

        if (isDecimalDigit (c))
        {
            ++p;

            if (pointFound)
            {
                // Fraction digits beyond the limit only affect the value below the kept precision,
                // so they are skipped.
                if (numSignificantDigits >= maxSignificantDigits)
                    continue;
            }
            else
            {
                if (numSignificantDigits >= maxSignificantDigits)
                {
                    // Each integer digit dropped here multiplies the value by ten: for 20 integer
                    // digits, 18 are kept and the exponent gains 2.
                    if (extraExponent < exponentLimit)
                        ++extraExponent;
                    continue;
                }

                // Leading zeros before the point are dropped but remembered, so that "000" still
                // reads as a number rather than as no number.
                if (numSignificantDigits == 0 && c == '0')
                {
                    leadingZeros = true;
                    continue;
                }
            }

            *out++ = (char) c;
            ++numSignificantDigits;
            nonZeroDigit = nonZeroDigit || c != '0';
        }
        else if (! pointFound && c == '.')
        {
            ++p;
            *out++ = '.';
            pointFound = true;
        }
        else
        {
            break;
        }
    }

    // No digits at all, as in "", "-", "." or "abc", reads as 0.
    if (! leadingZeros && numSignificantDigits == 0)
        return 0.0;

    auto exponent = extraExponent;
    const auto hasExponentMark = (*p == 'e' || *p == 'E');

    if (hasExponentMark)
    {
        ++p;
        const auto negativeExponent = readSign (p);

        long long written = 0;

        while (isDecimalDigit (*p))
        {
            // Once the exponent reaches the limit, further digits are consumed but not added,
            // which keeps the count far from overflowing.
            if (written < exponentLimit)
                written = written * 10 + (long long) (*p - '0');
            ++p;
        }

        exponent += negativeExponent ? -written : written;
    }

    // Zero stays zero whatever its exponent says.
    if (! nonZeroDigit)
        exponent = 0;

    // Both checks allow one step of slack beyond the double's decimal exponent range and leave the
    // edge cases to the parse; below the range the result is zero with its sign kept.
    if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
        return negative ? -0.0 : 0.0;

    if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
        return negative ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();

    // An exponent is written when the text had one or when dropped digits need one; "12.5e3"
    // leaves the buffer as "12.5e3".
    if (hasExponentMark || exponent > 0)
    {
        *out++ = 'e';
        out = writeExponent (out, exponent);
    }

    *out = 0;

    const auto value = strtodInCLocale (buffer);

    // Only infinity can exceed the largest finite double here, from digits that round past it near
    // the top of the range.
    if (value > std::numeric_limits<double>::max())
        return std::numeric_limits<double>::max();

    if (value < std::numeric_limits<double>::lowest())
        return std::numeric_limits<double>::lowest();

    return value;
}

float toFiniteFloat (double value) noexcept
{
    // Only NaN compares unequal to itself; infinities fall into the two range checks below.
    if (value != value)
        return 0.0f;

    if (value > (double) std::numeric_limits<float>::max())
        return std::numeric_limits<float>::max();

    if (value < (double) std::numeric_limits<float>::lowest())
        return std::numeric_limits<float>::lowest();

    return (float) value;
}
