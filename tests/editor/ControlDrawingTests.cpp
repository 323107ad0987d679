#include <gtest/gtest.h>

#include <cmath>

#include "CRotary.h"
#include "ControlTestSupport.h"
#include "Defaults.h"
#include "HorizontalLookAndFeel.h"
#include "RadioLookAndFeel.h"

namespace
{
const juce::Colour lightGrey (0xffdedede);
const juce::Colour red (0xffb84f4e);
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

// Records what a look draws for a slider of the given size.
template <typename LookAndFeel>
std::vector<DrawnShape> drawSlider (LookAndFeel& look, int width, int height, float sliderPos)
{
    juce::Slider slider;
    slider.setSize (width, height);

    juce::Image image (juce::Image::ARGB, 64, 64, true);
    RecordingContext context (image);
    juce::Graphics g (context);
    // The rectangle arguments are deliberately wrong: the looks take their area from the slider.
    look.drawRotarySlider (g, 3, 5, 7, 9, sliderPos, startAngle, endAngle, slider);
    return context.shapes;
}

void expectNear (juce::Point<float> actual, juce::Point<float> expected, float tolerance)
{
    EXPECT_NEAR (actual.x, expected.x, tolerance);
    EXPECT_NEAR (actual.y, expected.y, tolerance);
}

void expectRectangle (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance = 1.0e-4f)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance);
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance);
}
} // namespace

//==============================================================================
struct KnobCase
{
    int width, height;
    float sliderPos;
    juce::Rectangle<float> circle;
    juce::Point<float> outer, inner;
};

class KnobDrawing : public ::testing::TestWithParam<KnobCase> {};

TEST_P (KnobDrawing, DrawsAThinCircleAndAPointerThatStopsShortOfTheCentre)
{
    const auto& c = GetParam();
    CRotary look;
    const auto shapes = drawSlider (look, c.width, c.height, c.sliderPos);

    ASSERT_EQ (shapes.size(), 2u);

    // The circle: a ring 1.5 units wide around the given rectangle, not filled.
    EXPECT_EQ (shapes[0].colour, lightGrey);
    // (An outline that is not a circle is stroked along curves, so its bounds are less exact.)
    const bool isCircle = c.circle.getWidth() == c.circle.getHeight();
    expectRectangle (shapes[0].path.getBounds(), c.circle.expanded (0.75f), isCircle ? 1.0e-4f : 0.05f);

    if (c.circle.getWidth() > 4.0f)
        EXPECT_FALSE (shapes[0].path.contains (c.circle.getCentre()));

    // The pointer: a line 1.5 units thick from the outer point inward.
    EXPECT_EQ (shapes[1].colour, lightGrey);
    const auto pointer = lineOfThickLine (shapes[1].path);
    expectNear (pointer.getStart(), c.outer, 0.006f);
    expectNear (pointer.getEnd(), c.inner, 0.006f);
}

INSTANTIATE_TEST_SUITE_P (
    EdgeCases, KnobDrawing,
    ::testing::Values (
        // 48 by 48: inset 6, circle radius 18.
        KnobCase { 48, 48, 0.5f, { 6, 6, 36, 36 }, { 24.5f, 6.5f }, { 24.171f, 18.002f } },
        KnobCase { 48, 48, 0.0f, { 6, 6, 36, 36 }, { 13.920f, 39.062f }, { 20.662f, 28.987f } },
        KnobCase { 48, 48, 1.0f, { 6, 6, 36, 36 }, { 35.080f, 39.062f }, { 27.555f, 28.833f } },
        // The inset is a truncated eighth of the width and serves the height too.
        KnobCase { 50, 30, 0.5f, { 6, 6, 38, 18 }, { 25.5f, 6.5f }, { 25.0f + 0.5f * 6.0f / std::hypot (0.5f, 8.5f),
                                                                      15.0f - 8.5f * 6.0f / std::hypot (0.5f, 8.5f) } },
        // Narrower than 8: no inset, the circle fills the area and the pointer ends at the centre.
        KnobCase { 7, 7, 0.5f, { 0, 0, 7, 7 }, { 3.5f, 0.5f }, { 3.0f, 3.0f } },
        // Nothing to draw in: a circle of no size, a pointer from the shifted centre to the origin.
        KnobCase { 0, 0, 0.3f, { 0, 0, 0, 0 }, { 0.5f, 0.5f }, { 0.0f, 0.0f } }));

//==============================================================================
struct BarCase
{
    int width, height;
    float sliderPos;
    juce::Rectangle<float> track, thumb;
};

class BarDrawing : public ::testing::TestWithParam<BarCase> {};

TEST_P (BarDrawing, DrawsATrackAndARoundThumb)
{
    const auto& c = GetParam();
    HorizontalLookAndFeel look;
    const auto shapes = drawSlider (look, c.width, c.height, c.sliderPos);

    ASSERT_EQ (shapes.size(), 2u);
    EXPECT_EQ (shapes[0].colour, lightGrey);
    EXPECT_EQ (shapes[1].colour, lightGrey);
    expectRectangle (shapes[0].path.getBounds(), c.track);
    expectRectangle (shapes[1].path.getBounds(), c.thumb);
}

INSTANTIATE_TEST_SUITE_P (
    EdgeCases, BarDrawing,
    ::testing::Values (
        BarCase { 48, 8, 0.0f, { 0, 3, 44, 2 }, { 0, 0, 8, 8 } },
        BarCase { 48, 8, 0.5f, { 0, 3, 44, 2 }, { 18, 0, 8, 8 } },
        BarCase { 48, 8, 1.0f, { 0, 3, 44, 2 }, { 36, 0, 8, 8 } },
        // 48 - 4.5 = 43.5 is truncated; the thumb ends where the track ends.
        BarCase { 48, 9, 0.0f, { 0, 3, 43, 2 }, { 0, 0, 9, 9 } },
        BarCase { 48, 9, 1.0f, { 0, 3, 43, 2 }, { 34, 0, 9, 9 } },
        // Narrower than half its height: no track, and the thumb moves left of the origin.
        BarCase { 3, 8, 1.0f, { 0, 3, 0, 2 }, { -8, 0, 8, 8 } },
        BarCase { 3, 8, 0.5f, { 0, 3, 0, 2 }, { -4, 0, 8, 8 } }));

TEST (BarDrawing, TrackIsRoundedAndThinInPixels)
{
    HorizontalLookAndFeel look;
    juce::Slider slider;
    slider.setSize (48, 8);

    // At four times the size: the track row is light, the rows above and below it are not.
    juce::Image image (juce::Image::ARGB, 48 * 4, 8 * 4, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (4.0f));
        look.drawRotarySlider (g, 0, 0, 48, 8, 0.0f, startAngle, endAngle, slider);
    }

    EXPECT_EQ (image.getPixelAt (30 * 4, 4 * 4), lightGrey);       // on the track
    EXPECT_EQ (image.getPixelAt (30 * 4, 2 * 4).getAlpha(), 0);     // above it
    EXPECT_EQ (image.getPixelAt (30 * 4, 6 * 4).getAlpha(), 0);     // below it
    EXPECT_EQ (image.getPixelAt (46 * 4, 4 * 4).getAlpha(), 0);     // past its end
    EXPECT_EQ (image.getPixelAt (4 * 4, 4 * 4), lightGrey);         // in the thumb
}

//==============================================================================
struct DotCase
{
    int width, height;
    juce::Rectangle<float> dot;
};

class DotDrawing : public ::testing::TestWithParam<DotCase> {};

TEST_P (DotDrawing, FillsADotAtTheLeftInTheColourOfItsState)
{
    const auto& c = GetParam();
    RadioLookAndFeel look;
    juce::ToggleButton button;
    button.setSize (c.width, c.height);

    for (const bool on : { false, true })
    {
        for (const bool highlighted : { false, true })
        {
            button.setToggleState (on, juce::dontSendNotification);

            juce::Image image (juce::Image::ARGB, 64, 64, true);
            RecordingContext context (image);
            juce::Graphics g (context);
            look.drawToggleButton (g, button, highlighted, highlighted);

            // An unnamed button draws no text, only its dot.
            ASSERT_EQ (context.shapes.size(), 1u);
            EXPECT_EQ (context.glyphsDrawn, 0);
            EXPECT_EQ (context.shapes[0].colour, on ? red : lightGrey);
            expectRectangle (context.shapes[0].path.getBounds(), c.dot);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    EdgeCases, DotDrawing,
    ::testing::Values (
        DotCase { 24, 24, { 6, 6, 12, 12 } },
        DotCase { 40, 24, { 6, 6, 12, 12 } },
        DotCase { 24, 40, { 10, 10, 4, 20 } },
        DotCase { 10, 7, { 1, 1, 5, 5 } },
        DotCase { 0, 0, { 0, 0, 0, 0 } }));

TEST (DotDrawing, HoveringAndPressingChangeNothingOnScreen)
{
    RadioLookAndFeel look;
    juce::ToggleButton button;
    button.setLookAndFeel (&look);
    button.setSize (24, 24);

    for (const bool on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        button.setState (juce::Button::buttonNormal);
        const auto normal = renderComponent (button, 4.0f);
        button.setState (juce::Button::buttonOver);
        const auto over = renderComponent (button, 4.0f);
        button.setState (juce::Button::buttonDown);
        const auto down = renderComponent (button, 4.0f);

        EXPECT_TRUE (imagesEqual (normal, over));
        EXPECT_TRUE (imagesEqual (normal, down));
        EXPECT_EQ (normal.getPixelAt (48, 48), on ? red : lightGrey);
    }

    button.setLookAndFeel (nullptr);
}

TEST (DotDrawing, NamedButtonShowsItsNameCentredInARectangleShiftedByAnEighthOfTheHeight)
{
    RadioLookAndFeel look;
    juce::ToggleButton button ("MM");
    button.setToggleState (true, juce::dontSendNotification); // a red dot, so grey pixels are text
    button.setSize (120, 24);

    constexpr int scale = 4;
    juce::Image image (juce::Image::ARGB, 120 * scale, 24 * scale, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        look.drawToggleButton (g, button, false, false);
    }

    int left = image.getWidth(), right = -1;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getAlpha() > 128 && pixel.getRed() == pixel.getBlue())
            {
                if (pixel.getAlpha() == 255)
                    EXPECT_EQ (pixel, lightGrey);

                left = std::min (left, x);
                right = std::max (right, x);
            }
        }
    }

    ASSERT_GE (right, left);
    // Centred in (3, 0, 120, 24): the middle at 63, not at the button's 60.
    EXPECT_NEAR ((float) (left + right + 1) / (2.0f * (float) scale), 63.0f, 0.75f);
}

//==============================================================================
TEST (WindowCorner, ResizingCornerIsInvisible)
{
    juce::Component window;
    window.setSize (100, 100);
    juce::ResizableCornerComponent corner (&window, nullptr);
    window.addAndMakeVisible (corner);
    corner.setBounds (82, 82, 18, 18);

    // With the framework's own look the corner shows...
    EXPECT_FALSE (imageIsEmpty (renderComponent (window)));

    // ...with the editor's look it shows nothing at all.
    Defaults look;
    window.setLookAndFeel (&look);
    EXPECT_TRUE (imageIsEmpty (renderComponent (window)));
    window.setLookAndFeel (nullptr);
}
