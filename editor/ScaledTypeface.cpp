/*
 * Wraps another typeface and multiplies its string widths, glyph advances, outlines and
 * height-to-points factor by one factor, with the ascent fixed at construction. Edge tables are
 * built here from the scaled outlines, not asked of the original.
 */
#include "ScaledTypeface.h"

ScaledTypeface::ScaledTypeface (juce::Typeface::Ptr originalToUse, float scaleToUse, float ascentToUse)
    : juce::Typeface (originalToUse->getName(), originalToUse->getStyle()),
      original (std::move (originalToUse)),
      scale (scaleToUse),
      ascent (ascentToUse)
{
}

float ScaledTypeface::getHeightToPointsFactor() const
{
    return original->getHeightToPointsFactor() * scale;
}

float ScaledTypeface::getStringWidth (const juce::String& text)
{
    return original->getStringWidth (text) * scale;
}

void ScaledTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // Offsets already in the array before this call sit below firstOffset and are left unscaled;
    // only the ones the original appends are multiplied.
    const auto firstOffset = xOffsets.size();
    original->getGlyphPositions (text, glyphs, xOffsets);

    for (auto i = firstOffset; i < xOffsets.size(); ++i)
        xOffsets.getReference (i) *= scale;
}

bool ScaledTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    juce::Path outline;

    if (! original->getOutlineForGlyph (glyphNumber, outline))
        return false;

    outline.applyTransform (juce::AffineTransform::scale (scale));
    path.addPath (outline);
    return true;
}

juce::EdgeTable* ScaledTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float)
{
    juce::Path outline;

    if (! getOutlineForGlyph (glyphNumber, outline) || outline.isEmpty())
        return nullptr;

    // The table's bounds are the transformed outline's box, rounded out to whole pixels and
    // widened by one pixel on the left and right.
    return new juce::EdgeTable (outline.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                outline, transform);
}
