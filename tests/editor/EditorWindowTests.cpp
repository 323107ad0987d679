#include "EditorTestFixture.h"

#include "EmbeddedFonts.h"

#include <limits>

namespace
{
struct OpeningCase
{
    const char* storedText; // nullptr: no settings file yet
    int width, height;
};

TEST_F (EditorTest, OpensAtTheStoredRatio)
{
    const OpeningCase cases[] = {
        { nullptr, 320, 480 },                           // first use stores 1.0, raised to 2
        { R"({"sizeRatio":2.5})", 400, 600 },
        { R"({"sizeRatio":10})", 1600, 2400 },           // the size limits do not cap it
        { R"({"sizeRatio":2.081249952316284})", 332, 498 }, // products in double, truncated: 332 by 499 first
        { R"({"sizeRatio":1})", 320, 480 },
        { R"({"sizeRatio":0.0042})", 320, 480 },         // 0 by 1 still runs a layout pass
        { R"({"sizeRatio":"3"})", 320, 480 },            // unreadable text
        { R"({"sizeRatio":0})", 320, 480 },              // would leave the window 0 by 0
        { R"({"sizeRatio":-1})", 320, 480 },
        { R"({"sizeRatio":0.004})", 320, 480 },
        { R"({"sizeRatio":1e-300})", 320, 480 },
        { R"({"sizeRatio":32})", 5120, 7680 },           // the largest window that is drawn
        { R"({"sizeRatio":32.01})", 320, 480 },          // too large to be drawn
        { R"({"sizeRatio":118})", 320, 480 },
        { R"({"sizeRatio":119})", 320, 480 },            // its image would pass 2^31 bytes
        { R"({"sizeRatio":5000})", 320, 480 },
        { R"({"sizeRatio":1e9})", 320, 480 },            // too large for a window size
        { R"({"sizeRatio":8947848.5})", 320, 480 },      // fits, but not once laid out in single precision
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedText != nullptr ? c.storedText : "no settings file");
        settings.getFolder().getParentDirectory().deleteRecursively();

        if (c.storedText != nullptr)
            storeSettingsText (c.storedText);

        auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);

        auto& panel = panelOf (*editor);
        const auto ratio = (float) c.width / 160.0f;
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 160, 240));
        EXPECT_EQ (panel.getTransform().mat00, ratio);
        EXPECT_EQ (panel.getTransform().mat11, ratio);

        editor.reset();
        EXPECT_EQ (storedSettingsText().toStdString(), SettingsFile::formatSettings ((double) ratio));
    }
}

TEST_F (EditorTest, StoredRatiosThatOpenNoWindowAreStillWhatLoadingReturns)
{
    storeSettingsText (R"({"sizeRatio":-1})");
    auto editor = openEditor();
    EXPECT_EQ (editor->loadSettings(), -1.0);
}

TEST_F (EditorTest, TheWidthDecidesTheSizeAndTheScale)
{
    const struct
    {
        int askedWidth, askedHeight, width, height;
        const char* storedAtClose;
    } cases[] = {
        { 400, 700, 400, 600, R"({"sizeRatio":2.5})" },
        { 200, 300, 320, 480, R"({"sizeRatio":2})" },
        { 333, 600, 333, 499, R"({"sizeRatio":2.081249952316284})" },
        // Heights that a host keeping the aspect ratio rounds differently stay.
        { 333, 500, 333, 500, R"({"sizeRatio":2.081249952316284})" },
        { 334, 500, 334, 500, R"({"sizeRatio":2.0875000953674316})" },
        { 334, 502, 334, 501, R"({"sizeRatio":2.0875000953674316})" },
        { 336, 503, 336, 503, R"({"sizeRatio":2.0999999046325684})" },
        { 336, 504, 336, 504, R"({"sizeRatio":2.0999999046325684})" },
        { 500, 100, 500, 750, R"({"sizeRatio":3.125})" },
        // Sizes from outside stop at the size limits, asked first or not.
        { 2000, 3000, 960, 1440, R"({"sizeRatio":6})" },
        { 20000, 30000, 960, 1440, R"({"sizeRatio":6})" },
        { 3000, 1000, 960, 1440, R"({"sizeRatio":6})" },
        { 7680, 4320, 960, 1440, R"({"sizeRatio":6})" },
        { 961, 1442, 960, 1440, R"({"sizeRatio":6})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedAtClose);
        auto editor = openEditor();
        editor->setSize (c.askedWidth, c.askedHeight);

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (panelOf (*editor).getTransform().mat00, (float) c.width / 160.0f);

        editor.reset();
        EXPECT_EQ (storedSettingsText(), c.storedAtClose);
    }

    // The ratio stored at close is the next editor's.
    auto editor = openEditor();
    editor->setSize (400, 600);
    editor.reset();
    editor = openEditor();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 400, 600));
}

// A ratio beyond the size limits comes only from the editor's own sizing: a
// stored ratio keeps its window when the host sets its scale again, and the
// first size from outside brings it within the limits.
TEST_F (EditorTest, OnlyAStoredRatioGoesBeyondTheSizeLimits)
{
    storeSettingsText (R"({"sizeRatio":10})");
    auto editor = openEditor();
    editor->setScaleFactor (1.0f);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1600, 2400));

    editor->setSize (1700, 2550);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 960, 1440));
    EXPECT_EQ (panelOf (*editor).getTransform().mat00, 6.0f);

    editor.reset();
    EXPECT_EQ (storedSettingsText(), R"({"sizeRatio":6})");
}

TEST_F (EditorTest, HostAndCornerResizingAreConstrained)
{
    auto editor = openEditor();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 160.0 / 240.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 320);
    EXPECT_EQ (constrainer->getMinimumHeight(), 480);
    EXPECT_EQ (constrainer->getMaximumWidth(), 960);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1440);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (editor->isOpaque());

    // The framework's corner resizer sits in the bottom right corner.
    auto corners = childrenOfType<juce::ResizableCornerComponent> (*editor);
    ASSERT_EQ (corners.size(), 1u);
    EXPECT_EQ (corners.front()->getBounds(), juce::Rectangle<int> (302, 462, 18, 18));
}

TEST_F (EditorTest, HostScalesNeverMakeAWindowTooLargeToDraw)
{
    auto editor = openEditor();
    auto* constrainer = editor->getConstrainer();
    const auto physicalSize = [&] { return editor->getBounds() * editor->getTransform().mat00; };

    // At 8 physical pixels per editor pixel the ratio stops at 4, for the
    // editor's own sizing, the host's and the corner's alike.
    editor->setScaleFactor (8.0f);
    EXPECT_EQ (editor->getTransform().mat00, 8.0f);
    EXPECT_EQ (constrainer->getMaximumWidth(), 640);
    EXPECT_EQ (constrainer->getMaximumHeight(), 960);
    editor->setSize (2000, 3000);
    EXPECT_EQ (physicalSize(), juce::Rectangle<int> (0, 0, 5120, 7680));
    EXPECT_EQ (panelOf (*editor).getTransform().mat00, 4.0f);
    editor->setSize (320, 480);
    constrainer->setBoundsForComponent (editor.get(), { 0, 0, 4000, 6000 }, false, false, true, true);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 640, 960));

    // A larger scale shrinks an open window; scales beyond 16 leave no room
    // even for the smallest window and are cut to 16.
    editor->setScaleFactor (10.0f);
    EXPECT_EQ (physicalSize(), juce::Rectangle<int> (0, 0, 5120, 7680));
    editor->setScaleFactor (1000.0f);
    EXPECT_EQ (editor->getTransform().mat00, 16.0f);
    EXPECT_EQ (physicalSize(), juce::Rectangle<int> (0, 0, 5120, 7680));
    EXPECT_EQ (constrainer->getMaximumWidth(), 320);

    // Scales that are no scale change nothing.
    for (auto bad : { 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        editor->setScaleFactor (bad);
    EXPECT_EQ (editor->getTransform().mat00, 16.0f);

    editor->setScaleFactor (1.0f);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 320, 480));
    EXPECT_EQ (constrainer->getMaximumWidth(), 960);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1440);
}

TEST_F (EditorTest, BlockedSettingsStillOpenTheEditorAndWriteNothing)
{
    // A folder where the file should be.
    ASSERT_TRUE (settings.getFile().getChildFile ("keep").create().wasOk());
    {
        auto editor = openEditor();
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 320, 480));
        editor->setSize (400, 600);
    }
    EXPECT_TRUE (settings.getFile().isDirectory());

    // A file where the product folder should be.
    settings.getFolder().deleteRecursively();
    ASSERT_TRUE (settings.getFolder().replaceWithText ("x"));
    {
        auto editor = openEditor();
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 320, 480));
        editor->setSize (400, 600);
    }
    EXPECT_EQ (settings.getFolder().loadFileAsString(), "x");
}

TEST_F (EditorTest, PaintsTheDarkBackgroundBehindThePanel)
{
    auto editor = openEditor();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    // The empty cell at (104, 176) in design units, and the margins.
    EXPECT_EQ (image.getPixelAt (2 * 128, 2 * 188).getARGB(), 0xff262626u);
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff262626u);
    EXPECT_EQ (image.getPixelAt (317, 200).getARGB(), 0xff262626u);
}

TEST_F (EditorTest, MakesTheEmbeddedFaceTheModulesDefaultTypeface)
{
    ASSERT_NE (poppinsRegular.get(), nullptr);
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();

    openEditor().reset();
    EXPECT_EQ (defaultLookAndFeel.getTypefaceForFont (juce::Font (12.0f)).get(), poppinsRegular.get().get());

    // A second editor changes nothing; the face stays after both are gone.
    openEditor().reset();
    EXPECT_EQ (defaultLookAndFeel.getTypefaceForFont (juce::Font (12.0f)).get(), poppinsRegular.get().get());
    EXPECT_EQ (poppinsRegular->getName(), "Poppins");
}
} // namespace
