// Drives Porvenda.vst3's editor view the way a Linux VST3 host does: embedded
// in an X11 window, sized through checkSizeConstraint and onSize.
#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include "Vst3TestInstance.h"
#include "Vst3TestSupport.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HostResizeCases.h"
#include "SettingsFile.h"
#include "X11ChildWindow.h"

using namespace Steinberg;
using namespace Vst3Test;

namespace
{
// The host's side of an embedded plug-in view: its window follows the view's
// resize requests (the host resizes, then tells the view with onSize), and
// its run loop serves the plug-in's file descriptors on the test's thread,
// which makes that thread the plug-in's message thread.
class HostFrame : public IPlugFrame, public Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame_iid) || FUnknownPrivate::iidEqual (iid, FUnknown_iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop_iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
            *obj = nullptr;

        return *obj != nullptr ? kResultOk : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        ++resizeRequests;

        if (! keepsItsSize)
            size = *newSize;

        if (! answersLater)
            return view->onSize (&size);

        // Some hosts resize their window first and tell the view from their
        // run loop.
        pendingAnswer = { view, size };
        return kResultTrue;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(),
                                        [handler] (const auto& h) { return h.first == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kResultTrue; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kResultTrue; }

    // Delivers what is pending on the plug-in's descriptors.
    void pump()
    {
        for (int round = 0; round < 20; ++round)
        {
            for (auto [handler, fd] : std::vector (handlers))
            {
                pollfd p { fd, POLLIN, 0 };
                if (poll (&p, 1, 0) > 0)
                {
                    const auto start = std::chrono::steady_clock::now();
                    handler->onFDIsSet (fd);
                    longestCall = std::max (longestCall, std::chrono::steady_clock::now() - start);
                }
            }

            if (auto [view, answer] = std::exchange (pendingAnswer, {}); view != nullptr)
                view->onSize (&answer);
        }
    }

    // Runs the host's loop for a while, so that the plug-in's timers and
    // repaints come round.
    void pumpFor (std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;

        while (std::chrono::steady_clock::now() < end)
        {
            pump();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    ViewRect size {};
    int resizeRequests = 0;
    std::chrono::steady_clock::duration longestCall {}; // the longest the host's loop was held by one call
    bool answersLater = false;
    bool keepsItsSize = false; // a host whose window cannot take the size asked for

private:
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::pair<IPlugView*, ViewRect> pendingAnswer {};
};

// The editor's view of an instance, embedded in an X window of the host's.
class EmbeddedView
{
public:
    EmbeddedView (Vst3Instance& instance, Display* displayToUse) : display (displayToUse)
    {
        view = instance.controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
            throw std::runtime_error ("no X11 editor view");

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 1200, 0, 0, 0);
        XSync (display, False);
        view->setFrame (&frame);
        if (view->attached ((void*) parent, kPlatformTypeX11EmbedWindowID) != kResultTrue)
            throw std::runtime_error ("the view did not attach");
        frame.pump();
    }

    ~EmbeddedView()
    {
        view->removed();
        view->setFrame (nullptr);
        view->release();
        XDestroyWindow (display, parent);
        XSync (display, False);
    }

    // As a host resizes a view: the size is checked, the host's window takes
    // the checked size and the view is told.
    ViewRect resizeAsHost (int32 width, int32 height)
    {
        ViewRect rect { 0, 0, width, height };
        EXPECT_EQ (view->checkSizeConstraint (&rect), kResultTrue);
        frame.size = rect;
        EXPECT_EQ (view->onSize (&rect), kResultTrue);
        frame.pump();
        return rect;
    }

    // As a host that sizes its window without asking the view first (which
    // VST3 allows): the host's window takes the size and the view is told.
    void resizeUncheckedAsHost (int32 width, int32 height)
    {
        ViewRect rect { 0, 0, width, height };
        frame.size = rect;
        EXPECT_EQ (view->onSize (&rect), kResultTrue);
    }

    ChildWindow window() const { return onlyChildOf (display, parent); }

    // Shows the host's window, as a host does once the view is attached.
    void show()
    {
        XMapWindow (display, parent);
        XSync (display, False);
        frame.pump();
    }

    // The colour on screen at a point of the view, as 0xRRGGBB.
    unsigned long pixelAt (int x, int y) const
    {
        XSync (display, False);
        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned int count = 0;
        unsigned long pixel = 0;

        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) && count == 1)
        {
            if (auto* image = XGetImage (display, children[0], x, y, 1, 1, AllPlanes, ZPixmap))
            {
                pixel = XGetPixel (image, 0, 0) & 0xffffffu;
                XDestroyImage (image);
            }
        }

        if (children != nullptr)
            XFree (children);

        return pixel;
    }

    ViewRect editorSize() const
    {
        ViewRect rect {};
        EXPECT_EQ (view->getSize (&rect), kResultTrue);
        return rect;
    }

    IPlugView* view = nullptr;
    HostFrame frame;

private:
    Display* display;
    Window parent = 0;
};

std::string storedSettings() { return SettingsFile::forCurrentUser().getFile().loadFileAsString().toStdString(); }

// The three mode dots as drawn, in the order LP, NEUTRAL, HP: the centre of
// an "on" dot is red, of an "off" dot light grey; anything else is shown as
// its colour.
std::vector<unsigned long> dotsOnScreen (const EmbeddedView& embedded)
{
    const auto ratio = (double) embedded.editorSize().getWidth() / 160.0;
    std::vector<unsigned long> dots;

    for (const auto centreX : { 32, 80, 128 })
        dots.push_back (embedded.pixelAt ((int) (centreX * ratio), (int) (44 * ratio)));

    return dots;
}

constexpr unsigned long dotOn = 0xb84f4e, dotOff = 0xdedede;

// Serves the view until its dots show the expected colours, or a second has passed.
std::vector<unsigned long> dotsOnceSettled (EmbeddedView& embedded, const std::vector<unsigned long>& expected)
{
    for (int round = 0; round < 100 && dotsOnScreen (embedded) != expected; ++round)
    {
        embedded.frame.pump();
        usleep (10000);
    }

    return dotsOnScreen (embedded);
}
} // namespace


TEST (Vst3ModuleView, TheHostsWindowAndTheEditorEndAtTheSameSize)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    Vst3Instance instance;


    for (const auto& c : hostResizeCases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " by " + std::to_string (c.height));
        int32 hostWidth = 0;
        {
            EmbeddedView embedded (instance, display);
            const auto host = embedded.resizeAsHost (c.width, c.height);
            hostWidth = host.getWidth();
            const auto editor = embedded.editorSize();

            EXPECT_EQ (editor.getWidth(), host.getWidth());
            EXPECT_EQ (editor.getHeight(), host.getHeight());
            EXPECT_GE (host.getWidth(), 320);
            EXPECT_GE (host.getHeight(), 480);
            EXPECT_LE (host.getWidth(), 960);
            EXPECT_LE (host.getHeight(), 1440);
            EXPECT_NEAR (host.getHeight(), 1.5 * host.getWidth(), 1.0);

            // The check answers its own answer unchanged.
            auto again = host;
            embedded.view->checkSizeConstraint (&again);
            EXPECT_EQ (again.getWidth(), host.getWidth());
            EXPECT_EQ (again.getHeight(), host.getHeight());
            EXPECT_EQ (embedded.frame.size.getWidth(), host.getWidth());
        }

        // The layout pass ran at the host's width: closing stores its ratio.
        EXPECT_EQ (storedSettings(), SettingsFile::formatSettings ((double) ((float) hostWidth / 160.0f)));
    }

    XCloseDisplay (display);
}

TEST (Vst3ModuleView, NoHostScaleMakesTheWindowTooLargeToDraw)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    {
        Vst3Instance instance;
        EmbeddedView embedded (instance, display);
        auto* scaling = queryFrom<IPlugViewContentScaleSupport> (embedded.view, IPlugViewContentScaleSupport_iid);
        ASSERT_NE (scaling, nullptr);

        // 32 physical pixels per design unit at most, however large the
        // host's scale and the size it asks for.
        for (const auto factor : { 8.0f, 100.0f })
        {
            SCOPED_TRACE (factor);
            EXPECT_EQ (scaling->setContentScaleFactor (factor), kResultTrue);
            embedded.frame.pump();
            const auto host = embedded.resizeAsHost (100000, 100000);
            const auto editor = embedded.editorSize();

            EXPECT_EQ (host.getWidth(), 5120);
            EXPECT_EQ (host.getHeight(), 7680);
            EXPECT_EQ (editor.getWidth(), host.getWidth());
            EXPECT_EQ (editor.getHeight(), host.getHeight());
        }

        scaling->release();
    }

    XCloseDisplay (display);
}

TEST (Vst3ModuleView, TheHostsWindowFollowsTheEditorAfterAnUncheckedSize)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    Vst3Instance instance;

    for (const auto answersLater : { false, true })
    {
        for (const auto& c : hostResizeCases)
        {
            SCOPED_TRACE (std::to_string (c.width) + " by " + std::to_string (c.height)
                          + (answersLater ? ", host answers later" : ", host answers at once"));
            EmbeddedView embedded (instance, display);
            auto& frame = embedded.frame;
            frame.answersLater = answersLater;
            const auto requestsBefore = frame.resizeRequests;

            embedded.resizeUncheckedAsHost (c.width, c.height);
            frame.pump();
            const auto editor = embedded.editorSize();
            const auto keptHostsSize = editor.getWidth() == c.width && editor.getHeight() == c.height;

            // The editor laid itself out at a size of its own, and the host's
            // window was asked to take it, once.
            EXPECT_EQ (frame.resizeRequests - requestsBefore, keptHostsSize ? 0 : 1);
            EXPECT_EQ (frame.size.getWidth(), editor.getWidth());
            EXPECT_EQ (frame.size.getHeight(), editor.getHeight());
            const auto window = embedded.window();
            ASSERT_TRUE (window.found);
            EXPECT_EQ (window.width, editor.getWidth());
            EXPECT_EQ (window.height, editor.getHeight());
            EXPECT_GE (editor.getWidth(), 320);
            EXPECT_NEAR (editor.getHeight(), 1.5 * editor.getWidth(), 1.0);

            // Settled: the host's answer at the editor's size is kept as it is.
            const auto requestsSettled = frame.resizeRequests;
            frame.pump();
            EXPECT_EQ (frame.resizeRequests, requestsSettled);
            const auto after = embedded.editorSize();
            EXPECT_EQ (after.getWidth(), editor.getWidth());
            EXPECT_EQ (after.getHeight(), editor.getHeight());
        }

        // A host whose window keeps a size the editor refuses, and which
        // answers every request with that size, is asked once, not for ever.
        // Once it has taken the editor's size, a refused size is told again.
        SCOPED_TRACE (answersLater ? "host answers later" : "host answers at once");
        EmbeddedView embedded (instance, display);
        auto& frame = embedded.frame;
        frame.answersLater = answersLater;
        frame.keepsItsSize = true;
        const auto requestsBefore = frame.resizeRequests;

        embedded.resizeUncheckedAsHost (200, 300);
        for (int i = 0; i < 5; ++i)
            frame.pump();

        EXPECT_EQ (frame.resizeRequests - requestsBefore, 1);
        EXPECT_EQ (frame.size.getWidth(), 200);
        EXPECT_EQ (embedded.window().width, 200) << "the plug-in's window fills the host's";
        EXPECT_EQ (embedded.editorSize().getWidth(), 320);

        frame.keepsItsSize = false;
        embedded.resizeUncheckedAsHost (320, 480);
        frame.pump();
        embedded.resizeUncheckedAsHost (200, 300);
        frame.pump();
        EXPECT_EQ (frame.resizeRequests - requestsBefore, 2);
        EXPECT_EQ (frame.size.getWidth(), 320);
        EXPECT_EQ (embedded.window().width, 320);
    }

    // A view closed before its message loop runs again leaves nothing behind
    // that reaches the closed editor.
    {
        EmbeddedView closedAtOnce (instance, display);
        closedAtOnce.resizeUncheckedAsHost (200, 300);
    }
    {
        EmbeddedView next (instance, display);
        const auto requestsBefore = next.frame.resizeRequests;
        next.frame.pump();
        EXPECT_EQ (next.frame.resizeRequests, requestsBefore);
    }

    XCloseDisplay (display);
}

// Sizes a host names far beyond the editor's largest, with the host's
// checkSizeConstraint or without it (one once left a 3000 by 4500 editor
// with its ratio stored for every later editor, froze the host or crashed
// the window's repaint). The window and the editor stay within 960 by 1440,
// the host is told the editor's size, and no ratio above 6 is stored.
TEST (Vst3ModuleView, HostSizesBeyondTheLargestStayWithinIt)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    struct OversizeCase
    {
        int32 width, height;
    };

    const OversizeCase cases[] { { 3000, 1000 }, { 7680, 4320 }, { 25000, 25000 }, { 100000, 100000 },
                                 { 961, 1442 }, { 960, 100000 }, { 100000, 1440 }, { 1 << 30, 1 << 30 } };

    Vst3Instance instance;

    for (const auto checked : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (c.width) + " by " + std::to_string (c.height)
                          + (checked ? ", checked first" : ", unchecked"));
            int32 hostWidth = 0;
            {
                EmbeddedView embedded (instance, display);
                embedded.frame.longestCall = {};
                const auto start = std::chrono::steady_clock::now();

                if (checked)
                {
                    embedded.resizeAsHost (c.width, c.height);
                }
                else
                {
                    embedded.resizeUncheckedAsHost (c.width, c.height);
                    const auto window = embedded.window();
                    ASSERT_TRUE (window.found);
                    EXPECT_LE (window.width, 960) << "the plug-in's window at once";
                    EXPECT_LE (window.height, 1440) << "the plug-in's window at once";
                }

                const auto resized = std::chrono::steady_clock::now() - start;
                embedded.frame.pumpFor (std::chrono::milliseconds (300));
                std::cout << "[          ] " << c.width << " by " << c.height << (checked ? " checked" : " unchecked")
                          << ": onSize " << std::chrono::duration<double, std::milli> (resized).count()
                          << " ms, longest call after it "
                          << std::chrono::duration<double, std::milli> (embedded.frame.longestCall).count() << " ms\n";

                const auto editor = embedded.editorSize();
                hostWidth = editor.getWidth();
                EXPECT_LE (editor.getWidth(), 960);
                EXPECT_LE (editor.getHeight(), 1440);
                EXPECT_NEAR (editor.getHeight(), 1.5 * editor.getWidth(), 1.0);
                EXPECT_EQ (embedded.frame.size.getWidth(), editor.getWidth()) << "the host is told";
                EXPECT_EQ (embedded.frame.size.getHeight(), editor.getHeight()) << "the host is told";
                const auto window = embedded.window();
                EXPECT_EQ (window.width, editor.getWidth());
                EXPECT_EQ (window.height, editor.getHeight());
            }

            EXPECT_EQ (storedSettings(), SettingsFile::formatSettings ((double) ((float) hostWidth / 160.0f)));

            // The next editor opens within the limits too.
            EmbeddedView next (instance, display);
            const auto editor = next.editorSize();
            EXPECT_LE (editor.getWidth(), 960);
            EXPECT_LE (editor.getHeight(), 1440);
        }
    }

    // A host whose window keeps the size, and which answers every request
    // with it, is asked once, not for ever.
    for (const auto answersLater : { false, true })
    {
        SCOPED_TRACE (answersLater ? "host answers later" : "host answers at once");
        EmbeddedView embedded (instance, display);
        embedded.frame.keepsItsSize = true;
        embedded.frame.answersLater = answersLater;
        const auto requestsBefore = embedded.frame.resizeRequests;

        embedded.resizeUncheckedAsHost (25000, 25000);
        for (int i = 0; i < 5; ++i)
            embedded.frame.pump();

        EXPECT_EQ (embedded.frame.resizeRequests - requestsBefore, 1);
        EXPECT_EQ (embedded.window().width, 960);
        EXPECT_EQ (embedded.editorSize().getWidth(), 960);
    }

    XCloseDisplay (display);
}

// A window the editor opened beyond the size limits itself, from a stored
// ratio, keeps its size when the host answers with it.
TEST (Vst3ModuleView, AStoredRatioBeyondTheLimitsKeepsItsWindow)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    Vst3Instance instance;
    SettingsFile::forCurrentUser().write (10.0);
    {
        EmbeddedView embedded (instance, display);
        EXPECT_EQ (embedded.editorSize().getWidth(), 1600);
        embedded.resizeUncheckedAsHost (1600, 2400);
        embedded.frame.pump();
        EXPECT_EQ (embedded.editorSize().getWidth(), 1600);
        EXPECT_EQ (embedded.editorSize().getHeight(), 2400);
        EXPECT_EQ (embedded.window().width, 1600);
    }

    EXPECT_EQ (storedSettings(), SettingsFile::formatSettings (10.0));
    SettingsFile::forCurrentUser().write (2.0);
    XCloseDisplay (display);
}

// A host that makes the view when it loads the plug-in and restores the
// project afterwards; then changes the mode from its own parameter view.
TEST (Vst3ModuleView, DotsShowTheModeOfARestoredProject)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    const std::vector<unsigned long> lpOn { dotOn, dotOff, dotOff }, neutralOn { dotOff, dotOn, dotOff },
                                    hpOn { dotOff, dotOff, dotOn };
    MemoryStream project;
    {
        Vst3Instance saved;
        saved.controller->setParamNormalized (idOf ("switches"), 0.0);
        ASSERT_EQ (saved.component->getState (&project), kResultOk);
    }

    {
        Vst3Instance instance;
        EmbeddedView embedded (instance, display);
        embedded.show();
        ASSERT_EQ (dotsOnceSettled (embedded, neutralOn), neutralOn);

        project.position = 0;
        ASSERT_EQ (instance.component->setState (&project), kResultOk);
        project.position = 0;
        instance.controller->setComponentState (&project);
        EXPECT_EQ (dotsOnceSettled (embedded, lpOn), lpOn);

        instance.controller->setParamNormalized (idOf ("switches"), 1.0);
        EXPECT_EQ (dotsOnceSettled (embedded, hpOn), hpOn);
    }

    XCloseDisplay (display);
}
