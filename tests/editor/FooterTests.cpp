/*
 * Tests the footer strip. The update button keeps 12 by 16 at the left. The title label spans from
 * x 40 to the width minus 40, never narrower than zero, and carries the product name. The button
 * shows one drawable in every state. FooterTest owns a processor and a footer built on it.
 * child<T>() returns the first child of type T by dynamic_cast, throwing when there is none so the
 * test fails instead of dereferencing null.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "Footer.h"
#include "PluginProcessor.h"

namespace
{
class FooterTest : public ::testing::Test
{
protected:
    template <typename ComponentType>
    ComponentType& child()
    {
        for (auto* c : footer.getChildren())
            if (auto* found = dynamic_cast<ComponentType*> (c))
                return *found;

        throw std::runtime_error ("missing child");
    }

    PluginProcessor processor;
    Footer footer { processor };
};

TEST_F (FooterTest, PlacesTheButtonAndTheCentredTitle)
{
    // Title width is the footer width minus 80, floored at zero: 160 gives 80, 100 gives 20, and
    // 80 or less gives 0, while x stays at 40.
    const struct
    {
        int width;
        juce::Rectangle<int> title;
    } cases[] = {
        { 160, { 40, 0, 80, 16 } },
        { 100, { 40, 0, 20, 16 } },
        { 80, { 40, 0, 0, 16 } },
        { 60, { 40, 0, 0, 16 } },
        { 0, { 40, 0, 0, 16 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        footer.setBounds (0, 0, c.width, 16);
        EXPECT_EQ (child<juce::Label>().getBounds(), c.title);
        EXPECT_EQ (child<juce::DrawableButton>().getBounds(), juce::Rectangle<int> (0, 0, 12, 16));
    }
}

TEST_F (FooterTest, ShowsTheProductNameInDarkTextOnTheLightStrip)
{
    auto& title = child<juce::Label>();
    EXPECT_EQ (title.getText(), "Porvenda");
    EXPECT_EQ (title.getName(), "Porvenda");
    EXPECT_EQ (title.findColour (juce::Label::textColourId).getARGB(), 0xff262626u);
    EXPECT_EQ (title.getFont().getHeight(), 12.0f);
    EXPECT_FALSE (title.getFont().isBold());
    EXPECT_EQ (title.getJustificationType(), juce::Justification (juce::Justification::centred));

    footer.setBounds (0, 0, 160, 16);
    const auto image = footer.createComponentSnapshot (footer.getLocalBounds(), true, 4.0f);
    // Design point (140, 8) lies past the title, so at 4x it shows the strip's own background.
    EXPECT_EQ (image.getPixelAt (4 * 140, 4 * 8).getARGB(), 0xffdededeu);

    // Some of the title's ink is dark, and it sits in the title's area.
    int darkInTitle = 0, darkElsewhere = 0;

    // Scans from x = 48 (design 12, past the button) at 4x. The title area is design 40 to 120,
    // which is pixels 160 to 480.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 4 * 12; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                ++(x >= 4 * 40 && x < 4 * 120 ? darkInTitle : darkElsewhere);

    EXPECT_GT (darkInTitle, 50);
    EXPECT_EQ (darkElsewhere, 0);
}

TEST_F (FooterTest, TheUpdateButtonShowsOneIconInEveryState)
{
    auto& button = child<juce::DrawableButton>();
    EXPECT_EQ (button.getName(), "update");
    EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageFitted);
    ASSERT_NE (button.getNormalImage(), nullptr);
    // The over and down states use the very same drawable pointer as the normal state.
    EXPECT_EQ (button.getOverImage(), button.getNormalImage());
    EXPECT_EQ (button.getDownImage(), button.getNormalImage());
    EXPECT_TRUE (button.onClick != nullptr);
    // The label is added before the button, so it is child 0.
    EXPECT_EQ (footer.getIndexOfChildComponent (&child<juce::Label>()), 0);
    EXPECT_EQ (footer.getIndexOfChildComponent (&button), 1);
}
} // namespace
