/*
 * Checks the embedded regular typeface, the helpers that correct how it is sized, the update icon,
 * and the low knob's caption as the editor draws it. A small font-table reader, tableRecordOf and
 * bigEndian32At, finds the hhea and OS/2 records. The damaged-data test uses them to work out
 * where both tables end and to corrupt their offset and length fields. FontVerticalMetrics
 * supplies the typographic and win heights, whose ratio feeds two nested ScaledTypeface objects.
 * textOutline sets a test string so the drawn bounds can be compared with the original's. The last
 * test opens the editor at ratios 2 and 3 and holds the measured caption ink to the stored Linux
 * boxes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <iostream>
#include <vector>

#include "BinaryData.h"
#include "ControlTestSupport.h"
#include "EditorTestFixture.h"
#include "EmbeddedFonts.h"
#include "FontVerticalMetrics.h"
#include "LowCaptionInk.h"
#include "ScaledTypeface.h"

// poppinsRegular is a shared handle. Reading it twice must give the same typeface object, named
// and styled as the embedded file declares.
TEST (EmbeddedFont, PoppinsRegularIsMadeOnceFromTheEmbeddedData)
{
    // The exact metric values in the later tests hold only for this file, so its byte count is
    // pinned first.
    EXPECT_EQ (BinaryData::PoppinsRegular_ttfSize, 158240);

    const juce::Typeface::Ptr typeface = poppinsRegular;
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (poppinsRegular.get(), typeface); // the same object every time
    EXPECT_EQ (poppinsRegular->getName(), "Poppins");
    EXPECT_EQ (poppinsRegular->getStyle(), "Regular");

    // It has real outlines, and the default font resolves to it once installed as
    // the default sans-serif face (which the editor does).
    juce::Path outline;
    EXPECT_TRUE (poppinsRegular->getOutlineForGlyph ('R', outline));
    EXPECT_FALSE (outline.isEmpty());

    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    // Installing the face as the look-and-feel's default sans-serif makes a plain Font of any
    // height resolve to it. It is reset to nullptr straight after so the global default does not
    // carry into later tests.
    defaultLook.setDefaultSansSerifTypeface (poppinsRegular);
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr(), typeface);
    defaultLook.setDefaultSansSerifTypeface (nullptr);
    // Clearing the default neither releases nor replaces the shared typeface.
    EXPECT_EQ (poppinsRegular.get(), typeface);
}

namespace
{
// Raw bytes and length of the embedded font, shared by the metric tests below.
const auto* const poppinsData = BinaryData::PoppinsRegular_ttf;
const auto poppinsSize = (size_t) BinaryData::PoppinsRegular_ttfSize;

// The offset of a table's record in the font's table directory.
size_t tableRecordOf (const std::vector<char>& font, const char* tag)
{
    const auto count = (size_t) (((unsigned char) font[4] << 8) | (unsigned char) font[5]);
    for (size_t record = 12; record < 12 + 16 * count; record += 16)
        if (std::memcmp (font.data() + record, tag, 4) == 0)
            return record;
    return 0;
}

// Reads an unsigned big-endian 32-bit value. Bytes 00 00 01 0C give 268. In a table record, +8
// holds the table's offset and +12 its length.
size_t bigEndian32At (const std::vector<char>& font, size_t offset)
{
    size_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | (unsigned char) font[offset + i];
    return value;
}

// The outline of a line of text set in the typeface at the given height, its
// baseline at y = 0.
juce::Path textOutline (juce::Typeface::Ptr typeface, float height)
{
    // The glyphs are laid out from x = 0 on the baseline, and createPath merges their outlines.
    // The path's bounds are therefore the ink extents, with y negative above the baseline.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (typeface).withHeight (height), "LOW +x", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline;
}
} // namespace

TEST (FontVerticalMetrics, ReadsBothSetsOfHeightsFromTheFontData)
{
    // height() is ascender minus descender: 1050 - (-350) = 1400. winHeight() is winAscent plus
    // winDescent: 1135 + 627 = 1762.
    const auto metrics = FontVerticalMetrics::read (poppinsData, poppinsSize);
    ASSERT_TRUE (metrics);
    EXPECT_EQ (metrics->ascender, 1050);
    EXPECT_EQ (metrics->descender, -350);
    EXPECT_EQ (metrics->winAscent, 1135);
    EXPECT_EQ (metrics->winDescent, 627);
    EXPECT_EQ (metrics->height(), 1400);
    EXPECT_EQ (metrics->winHeight(), 1762);
}

TEST (FontVerticalMetrics, DamagedFontDataGivesNothing)
{
    const std::vector<char> font (poppinsData, poppinsData + poppinsSize);
    const auto full = FontVerticalMetrics::read (font.data(), font.size());
    ASSERT_TRUE (full);

    // A null pointer gives nothing whatever size is claimed.
    EXPECT_FALSE (FontVerticalMetrics::read (nullptr, 0));
    EXPECT_FALSE (FontVerticalMetrics::read (nullptr, 100));

    // Cut anywhere: nothing until both tables are whole, then the same heights.
    const auto hhea = tableRecordOf (font, "hhea"), os2 = tableRecordOf (font, "OS/2");
    ASSERT_GT (hhea, 0u);
    ASSERT_GT (os2, 0u);
    // The later of the two table ends. A cut gives heights only once it covers this byte count.
    const auto end = std::max (bigEndian32At (font, hhea + 8) + bigEndian32At (font, hhea + 12),
                               bigEndian32At (font, os2 + 8) + bigEndian32At (font, os2 + 12));

    // Steps by 1 through the first 400 bytes (header and directory) and within 8 bytes either side
    // of end, and by 397 elsewhere. The boundary is then checked byte by byte while the rest of
    // the file is crossed in few reads.
    for (size_t size = 0; size <= font.size(); size += (size < 400 || (size + 8 > end && size < end + 8)) ? 1 : 397)
    {
        SCOPED_TRACE (size);
        const auto cut = FontVerticalMetrics::read (font.data(), size);
        // At exactly end the read succeeds; one byte short it fails.
        EXPECT_EQ ((bool) cut, size >= end);
        if (cut)
            EXPECT_EQ (cut->winHeight(), full->winHeight());
    }

    // A table said to lie past the end, or to be too short.
    for (const auto& [record, field, value] : { std::tuple { os2, 8, 0xfffffff0u }, { hhea, 8, 0xfffffff0u },
                                                { os2, 12, 77u }, { hhea, 12, 35u }, { os2, 12, 0xffffffffu } })
    {
        // Each case overwrites one 4-byte field of a record. The two offsets point far past the
        // file. 77 and 35 declare tables too short for the fields read. 0xffffffff makes offset
        // plus length run past any file size.
        auto damaged = font;
        // Writes value big-endian, most significant byte first, shifting by 24, 16, 8 and 0.
        for (int i = 0; i < 4; ++i)
            damaged[record + (size_t) field + (size_t) i] = (char) (value >> (24 - 8 * i));
        EXPECT_FALSE (FontVerticalMetrics::read (damaged.data(), damaged.size()));
    }

    // No height to scale by.
    auto flat = font;
    const auto hheaTable = bigEndian32At (font, hhea + 8);
    // Bytes 4 to 7 of hhea are its ascender and descender. Zeroing both makes height() 0, leaving
    // no ratio to scale by, and read must refuse.
    std::fill (flat.begin() + (long) hheaTable + 4, flat.begin() + (long) hheaTable + 8, 0);
    EXPECT_FALSE (FontVerticalMetrics::read (flat.data(), flat.size()));
}

TEST (ScaledTypeface, IsTheOriginalScaledWithItsOwnAscent)
{
    const juce::Typeface::Ptr original = poppinsRegular;
    ASSERT_NE (original, nullptr);
    // Scale 1.25 and ascent 0.6. The test expects the descent to be the remaining 0.4, and widths,
    // offsets and outlines to grow by 1.25.
    const juce::Typeface::Ptr scaled = new ScaledTypeface (original, 1.25f, 0.6f);

    EXPECT_EQ (scaled->getName(), original->getName());
    EXPECT_EQ (scaled->getStyle(), original->getStyle());
    EXPECT_EQ (scaled->getAscent(), 0.6f);
    EXPECT_FLOAT_EQ (scaled->getDescent(), 0.4f);
    EXPECT_FLOAT_EQ (scaled->getStringWidth ("LOW"), 1.25f * original->getStringWidth ("LOW"));

    juce::Array<int> glyphs, scaledGlyphs;
    // scaledOffsets starts with 7.0 so the test can see that getGlyphPositions appends after
    // existing entries rather than clearing them.
    juce::Array<float> offsets, scaledOffsets { 7.0f };
    original->getGlyphPositions ("LOW", glyphs, offsets);
    scaled->getGlyphPositions ("LOW", scaledGlyphs, scaledOffsets);
    EXPECT_EQ (scaledGlyphs, glyphs);
    // One more entry than the original's list, because of the 7.0 kept in front.
    ASSERT_EQ (scaledOffsets.size(), offsets.size() + 1);
    EXPECT_EQ (scaledOffsets[0], 7.0f); // what was there before is left alone
    for (int i = 0; i < offsets.size(); ++i)
        EXPECT_FLOAT_EQ (scaledOffsets[i + 1], 1.25f * offsets[i]);

    juce::Path outline, scaledOutline;
    ASSERT_TRUE (original->getOutlineForGlyph (glyphs[0], outline));
    ASSERT_TRUE (scaled->getOutlineForGlyph (glyphs[0], scaledOutline));
    const auto bounds = outline.getBounds(), scaledBounds = scaledOutline.getBounds();
    EXPECT_FLOAT_EQ (scaledBounds.getWidth(), 1.25f * bounds.getWidth());
    // Scaling is about the glyph origin on the baseline, so edge positions as well as sizes
    // multiply by 1.25.
    EXPECT_FLOAT_EQ (scaledBounds.getBottom(), 1.25f * bounds.getBottom());
}

// A typeface sized the way Windows sizes the font, scaled back by the ratio of
// the font's own heights, draws what the original draws.
TEST (ScaledTypeface, UndoesTheWindowsSizingOfTheFont)
{
    const auto metrics = FontVerticalMetrics::read (poppinsData, poppinsSize);
    ASSERT_TRUE (metrics);
    // 1762 / 1400, about 1.2586. asOnWindows shrinks by its inverse, about 0.7946, with ascent
    // 1135 / 1762, about 0.644. corrected scales back by the ratio with ascent 1050 / 1400 = 0.75,
    // so the scale factors multiply to 1.
    const auto ratio = (float) metrics->winHeight() / (float) metrics->height();
    const juce::Typeface::Ptr original = poppinsRegular;
    const juce::Typeface::Ptr asOnWindows = new ScaledTypeface (original, 1.0f / ratio,
                                                                (float) metrics->winAscent / (float) metrics->winHeight());
    const juce::Typeface::Ptr corrected = new ScaledTypeface (asOnWindows, ratio,
                                                              (float) metrics->ascender / (float) metrics->height());

    for (const auto height : { 12.0f, 24.0f, 36.0f })
    {
        SCOPED_TRACE (height);
        const auto expected = textOutline (original, height).getBounds();
        const auto drawn = textOutline (corrected, height).getBounds();
        const auto tooSmall = textOutline (asOnWindows, height).getBounds();

        // The tolerance grows with height, for example 0.0036 pixels at 36.
        EXPECT_NEAR (drawn.getX(), expected.getX(), 1e-4f * height);
        EXPECT_NEAR (drawn.getY(), expected.getY(), 1e-4f * height);
        EXPECT_NEAR (drawn.getRight(), expected.getRight(), 1e-4f * height);
        EXPECT_NEAR (drawn.getBottom(), expected.getBottom(), 1e-4f * height);
        // The uncorrected face's width times the ratio matches the original's, confirming the
        // shrink that corrected undoes.
        EXPECT_NEAR (tooSmall.getWidth() * ratio, expected.getWidth(), 1e-4f * height);
        EXPECT_FLOAT_EQ (juce::Font (corrected).withHeight (height).getAscent(), juce::Font (original).withHeight (height).getAscent());
    }
}

TEST (UpdateIcon, IsTwoChasingArrowsOutlinedInDarkGrey)
{
    auto icon = juce::Drawable::createFromImageData (BinaryData::update_svg, (size_t) BinaryData::update_svgSize);
    ASSERT_NE (icon, nullptr);

    constexpr float scale = 10.0f;
    // 240 by 240 pixels, cleared to transparent, holds the icon's 24-unit design space drawn at
    // scale 10.
    juce::Image image (juce::Image::ARGB, 240, 240, true);
    {
        juce::Graphics g (image);
        icon->draw (g, 1.0f, juce::AffineTransform::scale (scale));
    }

    // Maps design coordinates to pixels by scaling and flooring, so (12, 3.75) reads pixel (120,
    // 37).
    auto pixel = [&] (float x, float y) { return image.getPixelAt ((int) std::floor (x * scale), (int) std::floor (y * scale)); };
    const juce::Colour stroke (0xff242424);

    // On the outline: the tops of both arcs (radius 8.25 about the centre), the two
    // arrow tips and the ends of their arms.
    for (auto p : { juce::Point<float> { 12.0f, 3.75f }, { 12.0f, 20.25f },
                    { 4.031f, 9.865f }, { 19.968f, 14.135f },
                    { 21.015f, 9.347f }, { 16.1f, 9.347f }, { 21.015f, 4.45f },
                    { 2.985f, 14.652f }, { 7.9f, 14.652f }, { 2.985f, 19.55f },
                    { 19.4f, 7.73f }, { 4.6f, 16.27f } })
    {
        SCOPED_TRACE (p.toString());
        // The exact opaque colour is required, not just some ink.
        EXPECT_EQ (pixel (p.x, p.y), stroke);
    }

    // Not filled, and nothing outside the arcs and arrows.
    for (auto p : { juce::Point<float> { 12.0f, 12.0f }, { 8.0f, 8.0f }, { 1.0f, 1.0f }, { 23.0f, 23.0f },
                    { 22.5f, 2.0f }, { 1.5f, 22.0f }, { 12.0f, 2.0f } })
    {
        SCOPED_TRACE (p.toString());
        // Alpha 0 means nothing was drawn there, inside the rings or outside the icon.
        EXPECT_EQ (pixel (p.x, p.y).getAlpha(), 0);
    }
}

TEST_F (EditorTest, LowCaptionInkAtScalesTwoAndThree)
{
    for (const auto& c : lowCaptionOnLinux)
    {
        SCOPED_TRACE (c.ratio);
        // Each scale writes its ratio to the stored settings before the editor opens, so the
        // editor lays itself out at that ratio.
        storeSettingsText ("{\"sizeRatio\":" + juce::String (c.ratio) + "}");
        auto editor = openEditor();
        ASSERT_EQ (editor->getWidth(), 160 * c.ratio);

        // Snapshot scale 1.0 keeps one image pixel per window pixel, matching the coordinates
        // lowCaptionInk scans.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto ink = lowCaptionInk (c.ratio, [&] (int x, int y) { return image.getPixelAt (x, y).getARGB(); });
        // The measured box is printed whether or not it matches. The stored box at ratio 2, 47 to
        // 81 by 214 to 225, prints as 35 by 12.
        std::cout << "[ measured ] LOW at " << c.ratio << ": " << ink.left << " " << ink.top << " " << ink.right << " " << ink.bottom
                  << " (" << ink.width() << " by " << ink.height() << ")\n";
        EXPECT_EQ (ink.left, c.onLinux.left);
        EXPECT_EQ (ink.top, c.onLinux.top);
        EXPECT_EQ (ink.right, c.onLinux.right);
        EXPECT_EQ (ink.bottom, c.onLinux.bottom);
    }
}
