// The CLAP module's editor in a host that serves the plug-in's descriptors
// itself: painted whole soon after it grows, whichever way it grows.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "ClapTestHost.h"
#include "SettingsFile.h"
#include "X11ChildWindow.h"

#include <poll.h>

#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr unsigned long hostBackground = 0xff00ff;
constexpr int tickMilliseconds = 10;
constexpr int paintDeadlineMilliseconds = 100;
// Far beyond the deadline, so that a slow machine does not fail the test;
// the time measured is printed.
constexpr int longestWaitMilliseconds = 3000;

// Serves the plug-in every 10 ms as Carla does: each registered descriptor in
// the order of registration, called back only when poll finds it readable,
// then every timer whose period has passed.
class DescriptorServingLoop
{
public:
    explicit DescriptorServingLoop (ClapInstance& pluginToServe)
        : plugin (pluginToServe),
          fdSupport (plugin.extension<ClapPluginPosixFdSupport> (clapExtPosixFdSupport)),
          timerSupport (plugin.extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT))
    {
    }

    void tick()
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (tickMilliseconds));

        for (auto fd : std::vector<int> (plugin.host.fds))
        {
            pollfd descriptor { fd, POLLIN, 0 };

            if (poll (&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN) != 0)
                fdSupport->onFd (plugin.get(), fd, clapPosixFdRead);
        }

        const auto now = Clock::now();

        for (auto timer : std::vector<clap_id> (plugin.host.timers))
        {
            auto& due = nextTimerCall[timer];

            if (now >= due)
            {
                timerSupport->on_timer (plugin.get(), timer);
                due = now + std::chrono::milliseconds (plugin.host.timerPeriods[timer]);
            }
        }
    }

    void run (int milliseconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);

        while (Clock::now() < end)
            tick();
    }

private:
    ClapInstance& plugin;
    const ClapPluginPosixFdSupport* fdSupport;
    const clap_plugin_timer_support_t* timerSupport;
    std::map<clap_id, Clock::time_point> nextTimerCall;
};

struct PaintMeasurement
{
    long unpaintedAtDeadline = -1; // at the first round past the deadline
    int millisecondsToWhole = -1;  // -1: never painted whole
    uint32_t width = 0, height = 0;
};

class ClapEditorPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            GTEST_SKIP() << "no X display";

        SettingsFile::forCurrentUser().write (2.0);
        gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);

        parent = makeHostWindow (display, 1000, hostBackground);
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
        ASSERT_TRUE (gui->show (plugin.get()));

        const auto opened = measurePaint();
        ASSERT_EQ (std::make_pair (opened.width, opened.height), std::make_pair (320u, 480u));
        ASSERT_GE (opened.millisecondsToWhole, 0) << "the editor was never painted whole after opening";
    }

    void TearDown() override
    {
        if (display == nullptr)
            return;

        if (gui != nullptr)
            gui->destroy (plugin.get());

        loop.run (30);
        XDestroyWindow (display, parent);
        XCloseDisplay (display);
    }

    // Serves the plug-in until the area of the host's window that the
    // editor reports as its size shows none of the host's background and the
    // editor's window has that size, or until the longest wait is over.
    PaintMeasurement measurePaint()
    {
        PaintMeasurement result;
        const auto start = Clock::now();

        for (;;)
        {
            loop.tick();
            const auto elapsed = (int) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();

            EXPECT_TRUE (gui->get_size (plugin.get(), &result.width, &result.height));
            const auto unpainted = pixelsOfColour (display, parent, (int) result.width, (int) result.height, hostBackground);
            const auto child = onlyChildOf (display, parent);
            const auto atSize = child.found && (uint32_t) child.width == result.width && (uint32_t) child.height == result.height;

            if (result.unpaintedAtDeadline < 0 && elapsed >= paintDeadlineMilliseconds)
                result.unpaintedAtDeadline = unpainted;

            if (atSize && unpainted == 0)
            {
                result.millisecondsToWhole = elapsed;

                if (result.unpaintedAtDeadline < 0)
                    result.unpaintedAtDeadline = 0;

                return result;
            }

            if (elapsed >= longestWaitMilliseconds)
                return result;
        }
    }

    void setSizeFromHost (uint32_t width, uint32_t height)
    {
        ASSERT_TRUE (gui->adjust_size (plugin.get(), &width, &height));
        EXPECT_TRUE (gui->set_size (plugin.get(), width, height));
    }

    void expectPaintedWholeAt (uint32_t width, uint32_t height, const std::string& what)
    {
        const auto measured = measurePaint();
        std::cout << what << ": " << measured.width << " by " << measured.height << ", "
                  << measured.unpaintedAtDeadline << " unpainted pixels at " << paintDeadlineMilliseconds
                  << " ms, painted whole after " << measured.millisecondsToWhole << " ms\n";

        EXPECT_EQ (std::make_pair (measured.width, measured.height), std::make_pair (width, height));
        EXPECT_GE (measured.millisecondsToWhole, 0)
            << what << ": still " << measured.unpaintedAtDeadline << " pixels of the host's background at "
            << paintDeadlineMilliseconds << " ms and parts unpainted after " << longestWaitMilliseconds << " ms";
    }

    Display* display = nullptr;
    Window parent = 0;
    ClapTestHost host;
    ClapInstance plugin { host };
    DescriptorServingLoop loop { plugin };
    const clap_plugin_gui_t* gui = nullptr;
};
} // namespace

TEST_F (ClapEditorPaint, WholeAfterTheHostEnlargesItInOneStep)
{
    setSizeFromHost (480, 720);
    expectPaintedWholeAt (480, 720, "one step");
}

TEST_F (ClapEditorPaint, WholeAfterTheHostEnlargesItInManySmallSteps)
{
    // As a host's window corner is dragged: one size per round.
    for (uint32_t width = 340; width <= 480; width += 20)
    {
        setSizeFromHost (width, width * 3 / 2);
        loop.tick();
    }

    expectPaintedWholeAt (480, 720, "eight steps");
}

TEST_F (ClapEditorPaint, WholeAfterTheHostScaleGrows)
{
    ASSERT_TRUE (gui->set_scale (plugin.get(), 1.5));
    expectPaintedWholeAt (480, 720, "host scale 1.5");
}

TEST_F (ClapEditorPaint, WholeAfterItsOwnCornerIsDragged)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        GTEST_SKIP() << "no XTEST extension to drag with";

    // The editor's corner resizer covers its bottom right 18 by 18 pixels;
    // the host's window sits at the top left of the screen.
    host.resizeRequests.clear();
    XTestFakeMotionEvent (display, -1, 315, 475, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    loop.tick();

    for (int step = 1; step <= 8; ++step)
    {
        XTestFakeMotionEvent (display, -1, 315 + 20 * step, 475 + 30 * step, CurrentTime);
        XSync (display, False);
        loop.tick();
    }

    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);

    expectPaintedWholeAt (480, 720, "corner drag");
    ASSERT_FALSE (host.resizeRequests.empty()) << "the editor did not ask the host for its new size";
    EXPECT_EQ (host.resizeRequests.back(), std::make_pair (480u, 720u));
}
