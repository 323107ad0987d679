#include <gtest/gtest.h>

#include <cmath>

#include "BinaryData.h"
#include "ControlTestSupport.h"
#include "EmbeddedFonts.h"

TEST (EmbeddedFont, PoppinsRegularIsMadeOnceFromTheEmbeddedData)
{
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
    defaultLook.setDefaultSansSerifTypeface (poppinsRegular);
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr(), typeface);
    defaultLook.setDefaultSansSerifTypeface (nullptr);
    EXPECT_EQ (poppinsRegular.get(), typeface);
}

TEST (UpdateIcon, IsTwoChasingArrowsOutlinedInDarkGrey)
{
    auto icon = juce::Drawable::createFromImageData (BinaryData::update_svg, (size_t) BinaryData::update_svgSize);
    ASSERT_NE (icon, nullptr);

    constexpr float scale = 10.0f;
    juce::Image image (juce::Image::ARGB, 240, 240, true);
    {
        juce::Graphics g (image);
        icon->draw (g, 1.0f, juce::AffineTransform::scale (scale));
    }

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
        EXPECT_EQ (pixel (p.x, p.y), stroke);
    }

    // Not filled, and nothing outside the arcs and arrows.
    for (auto p : { juce::Point<float> { 12.0f, 12.0f }, { 8.0f, 8.0f }, { 1.0f, 1.0f }, { 23.0f, 23.0f },
                    { 22.5f, 2.0f }, { 1.5f, 22.0f }, { 12.0f, 2.0f } })
    {
        SCOPED_TRACE (p.toString());
        EXPECT_EQ (pixel (p.x, p.y).getAlpha(), 0);
    }
}
