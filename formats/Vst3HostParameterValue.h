#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

// A normalised parameter value from a VST3 host as the processor may take
// it: limited to 0 to 1, or nothing when it is not a finite number. The
// framework's client limits with comparisons that let NaN through, and
// casts to float first on the audio thread, where a huge double becomes an
// infinity.
inline std::optional<double> usableNormalisedValue (double hostValue) noexcept
{
    if (! std::isfinite (hostValue))
        return std::nullopt;

    return std::clamp (hostValue, 0.0, 1.0);
}
