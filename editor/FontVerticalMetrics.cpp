/*
 * Reads the four vertical metrics from a font's table directory through bounds-checked big-endian
 * reads. read asks FontBytes::findTable for the 'hhea' and 'OS/2' records, then reads two signed
 * values from the first and two unsigned ones from the second. A missing or short table, any read
 * past the data, or a height of zero or less gives nothing.
 */
#include "FontVerticalMetrics.h"

#include <cstdint>
#include <cstring>

namespace
{
// Big-endian reads at an offset into the font data; false past its end.
class FontBytes
{
public:
    FontBytes (const void* data, size_t sizeInBytes) : bytes (static_cast<const uint8_t*> (data)), size (sizeInBytes) {}

    bool readUnsigned16 (size_t offset, int& value) const
    {
        // The offset is checked first so that size - offset cannot wrap; with size 10, offset 9
        // fails because only one byte remains.
        if (bytes == nullptr || offset > size || size - offset < 2)
            return false;

        value = (bytes[offset] << 8) | bytes[offset + 1];
        return true;
    }

    bool readSigned16 (size_t offset, int& value) const
    {
        if (! readUnsigned16 (offset, value))
            return false;

        // Reinterprets the 16 bits as two's complement, so 0xFFFF becomes -1.
        value = (int16_t) (uint16_t) value;
        return true;
    }

    bool readUnsigned32 (size_t offset, uint32_t& value) const
    {
        int high = 0, low = 0;

        if (! readUnsigned16 (offset, high) || ! readUnsigned16 (offset + 2, low))
            return false;

        // The high word comes first, as in the font data.
        value = ((uint32_t) high << 16) | (uint32_t) low;
        return true;
    }

    bool hasTag (size_t offset, const char* tag) const
    {
        return bytes != nullptr && offset <= size && size - offset >= 4 && std::memcmp (bytes + offset, tag, 4) == 0;
    }

    // The offset of a table that lies whole inside the data and holds at
    // least minimumLength bytes.
    std::optional<size_t> findTable (const char* tag, uint32_t minimumLength) const
    {
        int tableCount = 0;

        // The table count sits at byte 4 of the header; the 16-byte records start at byte 12, with
        // a table's offset at +8 and its length at +12.
        if (! readUnsigned16 (4, tableCount))
            return std::nullopt;

        for (int i = 0; i < tableCount; ++i)
        {
            const auto record = 12 + 16 * (size_t) i;
            uint32_t offset = 0, length = 0;

            // A record lying past the end of the data fails this test and is skipped rather than
            // ending the search.
            if (! hasTag (record, tag))
                continue;

            // The first record with the tag decides: a bad one gives nothing, with no search for
            // another record of the same tag.
            if (! readUnsigned32 (record + 8, offset) || ! readUnsigned32 (record + 12, length)
                || length < minimumLength || offset > size || size - offset < length)
                return std::nullopt;

            return offset;
        }

        return std::nullopt;
    }

private:
    const uint8_t* bytes;
    size_t size;
};
} // namespace

std::optional<FontVerticalMetrics> FontVerticalMetrics::read (const void* fontData, size_t size)
{
    const FontBytes font (fontData, size);
    const auto hhea = font.findTable ("hhea", 36);
    // The OS/2 minimum of 78 ends exactly after usWinDescent, the last field read at offset 76.
    const auto os2 = font.findTable ("OS/2", 78);

    if (! hhea || ! os2)
        return std::nullopt;

    FontVerticalMetrics metrics;

    if (! font.readSigned16 (*hhea + 4, metrics.ascender) || ! font.readSigned16 (*hhea + 6, metrics.descender)
        || ! font.readUnsigned16 (*os2 + 74, metrics.winAscent) || ! font.readUnsigned16 (*os2 + 76, metrics.winDescent))
        return std::nullopt;

    // An ascender of 1000 and a descender of -400 give a height of 1400.
    if (metrics.height() <= 0 || metrics.winHeight() <= 0)
        return std::nullopt;

    return metrics;
}
