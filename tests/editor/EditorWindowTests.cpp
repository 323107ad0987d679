#include "EditorTestFixture.h"

#include "EmbeddedFonts.h"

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
        { 333, 500, 333, 499, R"({"sizeRatio":2.081249952316284})" },
        { 500, 100, 500, 750, R"({"sizeRatio":3.125})" },
        { 2000, 3000, 2000, 3000, R"({"sizeRatio":12.5})" },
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

TEST_F (EditorTest, HostAndCornerResizingAreConstrained)
{
    auto editor = openEditor();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 160.0 / 240.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 160);
    EXPECT_EQ (constrainer->getMinimumHeight(), 240);
    EXPECT_EQ (constrainer->getMaximumWidth(), 960);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1440);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (editor->isOpaque());

    // The framework's corner resizer sits in the bottom right corner.
    auto corners = childrenOfType<juce::ResizableCornerComponent> (*editor);
    ASSERT_EQ (corners.size(), 1u);
    EXPECT_EQ (corners.front()->getBounds(), juce::Rectangle<int> (302, 462, 18, 18));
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
    EXPECT_EQ (defaultLookAndFeel.getTypefaceForFont (juce::Font (12.0f)).get(), poppinsRegular.get());

    // A second editor changes nothing; the face stays after both are gone.
    openEditor().reset();
    EXPECT_EQ (defaultLookAndFeel.getTypefaceForFont (juce::Font (12.0f)).get(), poppinsRegular.get());
    EXPECT_EQ (poppinsRegular->getName(), "Poppins");
}
} // namespace
