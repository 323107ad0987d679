/*
 * Clamps each axis of the host's size to the largest, and says to tell the host unless it repeats
 * the last refused size.
 */
#include "Vst3ViewSizeLimit.h"

#include <algorithm>

Vst3ViewSizeLimit::Taken Vst3ViewSizeLimit::take (Size hostSize, Size largest) noexcept
{
    const Size size { std::min (hostSize.width, largest.width), std::min (hostSize.height, largest.height) };

    if (size == hostSize)
    {
        // Resetting lets a later refusal of that same size be told again.
        lastRefused = { -1, -1 };
        return { size, false };
    }

    const auto tellHost = hostSize != lastRefused;
    lastRefused = hostSize;
    return { size, tellHost };
}
