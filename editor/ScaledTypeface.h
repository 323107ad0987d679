#pragma once

#include <juce_graphics/juce_graphics.h>

// Another typeface drawn at a different size for the same font height: its
// outlines, advances and widths multiplied by one factor, with the ascent
// given here. Glyphs are drawn from their outlines as they are, without the
// framework's vertical hinting of small sizes.
class ScaledTypeface : public juce::Typeface
{
public:
    // ascent is the part of the font height above the baseline, 0 to 1.
    ScaledTypeface (juce::Typeface::Ptr original, float scale, float ascent);

    float getAscent() const override { return ascent; }
    float getDescent() const override { return 1.0f - ascent; }
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

private:
    const juce::Typeface::Ptr original;
    const float scale;
    const float ascent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledTypeface)
};
