// The CLAP client built into this test, whose X connection the test can reach.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ClapPlugin.h"
#include "ClapTestHost.h"
#include "X11ChildWindow.h"

#include <poll.h>

namespace
{
// Feature list for the descriptor below; CLAP reads feature arrays up to a null pointer, so the
// trailing nullptr ends it.
const char* features[] { "audio-effect", nullptr };
// Descriptor handed to the plug-in object created in the test; its version fields are 1, 2, 7 and
// its features are the list above.
const clap_plugin_descriptor_t descriptor { { 1, 2, 7 }, "com.hollwen.porvenda", "Porvenda", "Hollwen", "", "", "",
                                            "1.0.3", "Porvenda", features };

// A zero timeout makes poll return at once. The result is true only when bytes are waiting on the
// descriptor itself, not when events already sit in a library's own queue.
bool readable (int fd)
{
    pollfd descriptor { fd, POLLIN, 0 };
    return poll (&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN) != 0;
}
} // namespace

// Xlib reads the events waiting on its connection into its own queue while it
// waits for a reply; the connection's descriptor then polls idle. Whatever
// callback the host gives the plug-in, no such event is left waiting.
TEST (ClapMessageLoop, LeavesNoEventInXlibsQueue)
{
    // The test's own connection, kept apart from the framework's, so that making and syncing the
    // parent window puts nothing into the queue under test. A machine without a display skips the
    // test.
    auto* hostDisplay = XOpenDisplay (nullptr);
    if (hostDisplay == nullptr)
        GTEST_SKIP() << "no X display";

    ClapTestHost host;
    const auto* plugin = (new ClapPlugin (*host.get(), descriptor))->clapPlugin();
    ASSERT_TRUE (plugin->init (plugin));
    const auto* gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
    const auto* timers = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
    const auto* fds = static_cast<const ClapPluginPosixFdSupport*> (plugin->get_extension (plugin, clapExtPosixFdSupport));

    // The 800 by 800 parent is mapped and synced before set_parent, so the server knows the window
    // when the editor is placed inside it.
    const auto parent = XCreateSimpleWindow (hostDisplay, DefaultRootWindow (hostDisplay), 0, 0, 800, 800, 0, 0, 0);
    XMapWindow (hostDisplay, parent);
    XSync (hostDisplay, False);
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    // set_parent must have registered a timer with the host, because the first timer is driven by
    // hand below.
    ASSERT_FALSE (host.timers.empty());

    // The first ticks run before anything is measured, so whatever they start is finished before
    // an event is queued.
    for (int i = 0; i < 10; ++i)
        timers->on_timer (plugin, host.timers.front());

    // The framework's connection is the one whose queue is checked. The host connection above
    // never sees the events sent here.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    const auto connection = XConnectionNumber (display);
    // The editor is found as the parent's only child; 0 means the editor made no window there.
    const auto editorWindow = onlyChildOf (hostDisplay, parent).window;
    ASSERT_NE (editorWindow, 0u);

    // Sends an Expose to the editor through the framework's connection. XSync waits for a reply,
    // and while it waits Xlib reads the event into its queue. Afterwards the queue holds an event
    // while the descriptor polls idle, which is the case the test is about. The ASSERTs only leave
    // the lambda.
    const auto queueAnEvent = [&] {
        XEvent event {};
        event.xexpose.type = Expose;
        event.xexpose.window = editorWindow;
        event.xexpose.width = 10;
        event.xexpose.height = 10;
        XSendEvent (display, editorWindow, False, ExposureMask, &event);
        XSync (display, False);
        ASSERT_GT (XEventsQueued (display, QueuedAlready), 0);
        ASSERT_FALSE (readable (connection));
    };

    queueAnEvent();
    timers->on_timer (plugin, host.timers.front());
    EXPECT_EQ (XEventsQueued (display, QueuedAlready), 0) << "left waiting after a timer callback";

    queueAnEvent();
    // Posting an empty message makes the framework's message descriptor readable, so the loop
    // below finds something to dispatch.
    juce::MessageManager::callAsync ([] {});
    auto called = false;

    // The loop runs over a copy, so onFd may change the host's list without breaking the
    // iteration.
    for (auto fd : std::vector<int> (host.fds))
    {
        // The X connection is skipped. It polls idle in this state anyway, so only the framework's
        // message descriptor is what drains the queue here.
        if (fd != connection && readable (fd))
        {
            fds->onFd (plugin, fd, clapPosixFdRead);
            called = true;
        }
    }

    EXPECT_TRUE (called) << "the framework's message descriptor was not registered";
    EXPECT_EQ (XEventsQueued (display, QueuedAlready), 0) << "left waiting after a descriptor callback";

    gui->destroy (plugin);
    plugin->destroy (plugin);
    XDestroyWindow (hostDisplay, parent);
    XCloseDisplay (hostDisplay);
}
