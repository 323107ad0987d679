#include "EditorTestFixture.h"

namespace
{
// Where the picture of the opened editor goes: $PORVENDA_EDITOR_SCREENSHOT, or
// editor-screenshot.png next to the test program.
juce::File screenshotFile()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("PORVENDA_EDITOR_SCREENSHOT", {});

    if (fromEnvironment.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (fromEnvironment);

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("editor-screenshot.png");
}

// Renders the editor as a host would show it at ratio 2, for a person to look
// at, and checks the colours that must be there.
TEST_F (EditorTest, ScreenshotAtRatioTwo)
{
    auto editor = openEditor();
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (100);
    ASSERT_EQ (editor->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 320, 480));

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    const auto file = screenshotFile();
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }
    std::cout << "editor screenshot: " << file.getFullPathName() << std::endl;

    EXPECT_EQ (image.getPixelAt (2 * 128, 2 * 188).getARGB(), 0xff262626u); // the empty cell
    EXPECT_EQ (image.getPixelAt (2 * 80, 2 * 44).getARGB(), 0xffb84f4eu);   // NEUTRAL dot, on
    EXPECT_EQ (image.getPixelAt (2 * 32, 2 * 44).getARGB(), 0xffdededeu);   // LP dot, off
    EXPECT_EQ (image.getPixelAt (2 * 150, 2 * 232).getARGB(), 0xffdededeu); // footer strip
    EXPECT_EQ (image.getPixelAt (319, 479).getARGB(), 0xffdededeu);         // the corner draws nothing

    editor->removeFromDesktop();
}
} // namespace
