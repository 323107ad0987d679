#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

#include "EditorTestSupport.h"

namespace
{
// Without a window manager the framework's window code meets X errors that
// Xlib's default handler would turn into an exit.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Keep the tests away from the real user's settings. A test program that
    // a test started as a child keeps the environment its parent made for it.
    const auto isChild = std::getenv (childProcessVariable) != nullptr;
    const auto home = isChild ? juce::File() : juce::File::createTempFile ("porvenda-editor-tests");

    if (! isChild)
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    XInitThreads();
    XSetErrorHandler (ignoreXError);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = RUN_ALL_TESTS();
    }

    if (! isChild)
        home.deleteRecursively();

    return result;
}
