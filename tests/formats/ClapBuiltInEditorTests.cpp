// The CLAP client built into this test, whose X connection and window the
// test can reach: what happens between the host's calls and the X server.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ClapPlugin.h"
#include "ClapTestHost.h"
#include "SettingsFile.h"
#include "X11ChildWindow.h"

#include <poll.h>

namespace
{
const char* features[] { "audio-effect", nullptr };
const clap_plugin_descriptor_t descriptor { { 1, 2, 7 }, "com.hollwen.porvenda", "Porvenda", "Hollwen", "", "", "",
                                            "1.0.3", "Porvenda", features };

constexpr unsigned long hostBackground = 0xff00ff;

bool readable (int fd)
{
    pollfd descriptor { fd, POLLIN, 0 };
    return poll (&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN) != 0;
}

// The editor at 320 by 480 in a host's window, with nothing left to paint.
class ClapBuiltInEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (hostDisplay == nullptr)
            GTEST_SKIP() << "no X display";

        SettingsFile::forCurrentUser().write (2.0);
        wrapper = new ClapPlugin (*host.get(), descriptor);
        plugin = wrapper->clapPlugin();
        ASSERT_TRUE (plugin->init (plugin));
        gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
        timers = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
        fds = static_cast<const ClapPluginPosixFdSupport*> (plugin->get_extension (plugin, clapExtPosixFdSupport));

        parent = makeHostWindow (hostDisplay, 800, hostBackground);
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE (gui->set_parent (plugin, &window));
        ASSERT_FALSE (host.timers.empty());

        for (int i = 0; i < 20; ++i)
        {
            timers->on_timer (plugin, host.timers.front());
            juce::Thread::sleep (10);
        }

        display = juce::XWindowSystem::getInstance()->getDisplay();
        ASSERT_NE (display, nullptr);
        ASSERT_NO_FATAL_FAILURE (settlePaintsInFlight());
        editorWindow = onlyChildOf (hostDisplay, parent);
        ASSERT_TRUE (editorWindow.found);
        ASSERT_EQ (pixelsOfColour (hostDisplay, editorWindow.window, editorWindow.width, editorWindow.height, hostBackground), 0);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
        {
            gui->destroy (plugin);
            plugin->destroy (plugin);
        }

        if (hostDisplay != nullptr)
        {
            XDestroyWindow (hostDisplay, parent);
            XCloseDisplay (hostDisplay);
        }
    }

    juce::ComponentPeer* editorPeer() const
    {
        auto* editor = wrapper->getProcessor().getActiveEditor();
        return editor != nullptr ? editor->getPeer() : nullptr;
    }

    // The window paints through shared memory and paints nothing more while
    // the X server has not reported its last images drawn. The last timer
    // callback may have just sent some: once the server has handled every
    // request, their reports are in Xlib's queue, and only they are taken
    // from it, so that the editor's next repaint is done at once.
    void settlePaintsInFlight()
    {
        auto* peer = editorPeer();
        ASSERT_NE (peer, nullptr);

        auto* windowSystem = juce::XWindowSystem::getInstance();
        const auto window = (::Window) peer->getNativeHandle();
        XSync (display, False);
        windowSystem->processPendingPaintsForWindow (window);
        ASSERT_EQ (windowSystem->getNumPaintsPendingForWindow (window), 0) << "images sent in set-up not reported drawn";
    }

    // Paints what the editor's window has marked for repainting, at once and
    // without handling any event from the X server, and counts the pixels of
    // the window that still show the host's background.
    long unpaintedAfterItsOwnRepaint()
    {
        auto* peer = editorPeer();

        if (peer == nullptr)
            return -1;

        peer->performAnyPendingRepaintsNow();
        XSync (display, False); // reads events into Xlib's queue, handles none
        const auto child = onlyChildOf (hostDisplay, parent);
        return pixelsOfColour (hostDisplay, child.window, child.width, child.height, hostBackground);
    }

    Display* hostDisplay = XOpenDisplay (nullptr);
    ClapTestHost host;
    ClapPlugin* wrapper = nullptr; // owned by the plug-in: deleted by destroy
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timers = nullptr;
    const ClapPluginPosixFdSupport* fds = nullptr;
    Window parent = 0;
    ::Display* display = nullptr;
    ChildWindow editorWindow;
};
} // namespace

// Xlib reads the events waiting on its connection into its own queue while it
// waits for a reply; the connection's descriptor then polls idle. Whatever
// callback the host gives the plug-in, no such event is left waiting.
TEST_F (ClapBuiltInEditor, LeavesNoEventInXlibsQueue)
{
    const auto connection = XConnectionNumber (display);

    const auto queueAnEvent = [&] {
        XEvent event {};
        event.xexpose.type = Expose;
        event.xexpose.window = editorWindow.window;
        event.xexpose.width = 10;
        event.xexpose.height = 10;
        XSendEvent (display, editorWindow.window, False, ExposureMask, &event);
        XSync (display, False);
        ASSERT_GT (XEventsQueued (display, QueuedAlready), 0);
        ASSERT_FALSE (readable (connection));
    };

    queueAnEvent();
    timers->on_timer (plugin, host.timers.front());
    EXPECT_EQ (XEventsQueued (display, QueuedAlready), 0) << "left waiting after a timer callback";

    queueAnEvent();
    juce::MessageManager::callAsync ([] {});
    auto called = false;

    for (auto fd : std::vector<int> (host.fds))
    {
        if (fd != connection && readable (fd))
        {
            fds->onFd (plugin, fd, clapPosixFdRead);
            called = true;
        }
    }

    EXPECT_TRUE (called) << "the framework's message descriptor was not registered";
    EXPECT_EQ (XEventsQueued (display, QueuedAlready), 0) << "left waiting after a descriptor callback";
}

// The editor's own repaint after the host enlarges it covers the whole
// window, without waiting for the X server to report the new area exposed.
TEST_F (ClapBuiltInEditor, RepaintsTheWholeWindowOnceTheHostEnlargesIt)
{
    uint32_t width = 480, height = 720;
    ASSERT_TRUE (gui->adjust_size (plugin, &width, &height));
    ASSERT_TRUE (gui->set_size (plugin, width, height));
    EXPECT_EQ (unpaintedAfterItsOwnRepaint(), 0);
}

TEST_F (ClapBuiltInEditor, RepaintsTheWholeWindowOnceTheHostScaleGrows)
{
    ASSERT_TRUE (gui->set_scale (plugin, 1.25));
    EXPECT_EQ (unpaintedAfterItsOwnRepaint(), 0);
}
