#pragma once

#include <juce_core/juce_core.h>

/*  Reads the decimal number at the start of a text: leading white space, an
    optional sign, digits with an optional decimal point, and an optional
    exponent, as far as the text goes on matching that form. Anything after
    the number is ignored, and a text that does not start with a number
    reads as 0.

    The digits are taken the way juce::String::getDoubleValue takes them, so
    both give the same value for ordinary numbers (they may differ for
    extreme exponents or very long runs of digits); unlike it, "nan", "inf"
    and the like are no numbers here, and a number too large for a double
    reads as the largest finite double of its sign. The result is always
    finite.
*/
double readNumber (const juce::String& text) noexcept;

/*  Narrows a double to a float, saturating at the largest finite float of
    either sign instead of overflowing; NaN reads as 0.
*/
float toFiniteFloat (double value) noexcept;
