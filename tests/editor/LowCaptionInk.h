#pragma once

// Where the caption "LOW" under the low knob puts its ink in the editor's
// window, and where the Linux build puts it at the scales 2 and 3. The
// Windows editor tests hold the Windows build to these numbers.
#include <cstdint>

struct InkBox
{
    int left = -1, top = -1, right = -1, bottom = -1; // inclusive pixel bounds; -1 when no ink

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

struct LowCaptionAtScale
{
    int ratio;
    InkBox onLinux;
};

// Measured from the Linux build.
constexpr LowCaptionAtScale lowCaptionOnLinux[] { { 2, { 47, 214, 81, 225 } }, { 3, { 70, 321, 122, 338 } } };

// The caption's cell is 48 by 12 design units at (8, 104). A pixel is ink
// when its green channel is past halfway from the background (0x26) to the
// caption's colour (0xde); pixelAt (x, y) gives 0x..RRGGBB in window pixels.
template <typename PixelAt>
InkBox lowCaptionInk (int ratio, PixelAt&& pixelAt)
{
    InkBox box;

    for (int y = 104 * ratio; y < 116 * ratio; ++y)
    {
        for (int x = 8 * ratio; x < 56 * ratio; ++x)
        {
            if (((pixelAt (x, y) >> 8) & 0xffu) <= (0x26 + 0xde) / 2)
                continue;

            if (box.left < 0)
                box = { x, y, x, y };

            box.left = x < box.left ? x : box.left;
            box.right = x > box.right ? x : box.right;
            box.top = y < box.top ? y : box.top;
            box.bottom = y > box.bottom ? y : box.bottom;
        }
    }

    return box;
}
