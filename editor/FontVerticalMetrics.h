#pragma once

#include <cstddef>
#include <optional>

// The vertical metrics of a TrueType or OpenType font, read from its font
// data, in font units. Systems size a font's height by different ones: the
// FreeType renderer by the ascender and descender of the 'hhea' table,
// Windows by usWinAscent and usWinDescent of the 'OS/2' table.
struct FontVerticalMetrics
{
    int ascender = 0;    // hhea ascender, above the baseline
    int descender = 0;   // hhea descender, below the baseline (negative)
    int winAscent = 0;   // OS/2 usWinAscent
    int winDescent = 0;  // OS/2 usWinDescent

    // Nothing unless both tables are there, whole, and give heights above 0.
    static std::optional<FontVerticalMetrics> read (const void* fontData, size_t size);

    int height() const { return ascender - descender; }
    int winHeight() const { return winAscent + winDescent; }
};
