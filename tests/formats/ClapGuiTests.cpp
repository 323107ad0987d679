/*
 * Tests the plug-in's CLAP GUI extension against a real X server. The fixture opens its own
 * display, builds a plug-in through a ClapTestHost and gives it a square host window. Each test
 * drives create, set_parent, set_scale, adjust_size, set_size and destroy, and pumps the plug-in's
 * messages between calls. It then checks what the editor reports, the X child window found under
 * the host's window, the resize requests the host received and the settings file written on
 * destroy. Every test is skipped when no display can be opened.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "ClapTestHost.h"
#include "HostResizeCases.h"
#include "SettingsFile.h"
#include "X11ChildWindow.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Side length of every host window made in this file, so the editor's child window always fits
// inside its parent.
constexpr unsigned int hostWindowSide = 1200;

// Reads the whole settings file as text, so that a test can compare it exactly with
// SettingsFile::formatSettings.
std::string storedSettings() { return SettingsFile::forCurrentUser().getFile().loadFileAsString().toStdString(); }

// Global because an Xlib error handler receives no user data; a test resets it before installing
// countXError.
int xErrors = 0;
// Counts each X error and returns 0, so that Xlib carries on instead of ending the process.
int countXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

// A host with an X11 window of its own for the editor, and its plug-in.
class ClapGui : public ::testing::Test
{
protected:
    // The plug-in and gui are built by the member initialisers before SetUp runs, so gui is
    // checked here rather than fetched here.
    void SetUp() override
    {
        if (display == nullptr)
            GTEST_SKIP() << "no X display";

        ASSERT_NE (gui, nullptr);
        parent = makeHostWindow (display, hostWindowSide, 0);
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
    }

    // Nothing was created when there is no display, so there is nothing to destroy.
    void TearDown() override
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, parent);
        XCloseDisplay (display);
    }

    // Uses EXPECT rather than ASSERT because it returns a value; on failure it returns the zero
    // pair that the default constructor gives.
    std::pair<uint32_t, uint32_t> editorSize() const
    {
        std::pair<uint32_t, uint32_t> size;
        EXPECT_TRUE (gui->get_size (plugin.get(), &size.first, &size.second));
        return size;
    }

    // Members are built in declaration order: host before plugin, and plugin before gui, which
    // reads plugin's extension.
    Display* display = XOpenDisplay (nullptr);
    ClapTestHost host;
    ClapInstance plugin { host };
    const clap_plugin_gui_t* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    Window parent = 0;
    clap_window_t window {};
};
} // namespace

TEST_F (ClapGui, EmbedsTheEditorInTheHostsX11Window)
{
    EXPECT_TRUE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_X11, false));
    // Only embedded X11 is offered: floating X11, Win32 and a null api are all refused.
    EXPECT_FALSE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (gui->is_api_supported (plugin.get(), nullptr, false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin.get(), &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    uint32_t width = 0, height = 0;
    // get_size fails until create has made an editor.
    EXPECT_FALSE (gui->get_size (plugin.get(), &width, &height)) << "no editor yet";
    EXPECT_FALSE (gui->create (plugin.get(), CLAP_WINDOW_API_COCOA, false));
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    // A second create while an editor exists is refused.
    EXPECT_FALSE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false)) << "one editor at a time";

    ASSERT_TRUE (gui->get_size (plugin.get(), &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    clap_window_t wrongApi = window;
    wrongApi.api = CLAP_WINDOW_API_WIN32;
    EXPECT_FALSE (gui->set_parent (plugin.get(), &wrongApi));
    EXPECT_FALSE (gui->set_parent (plugin.get(), nullptr));
    ASSERT_TRUE (gui->set_parent (plugin.get(), &window));

    // The host keeps JUCE's loop running through the timer and descriptors it was given.
    EXPECT_FALSE (host.timers.empty());
    // The descriptors are expected to be registered while messages are pumped, so host.fds is
    // checked only after pumping.
    plugin.pumpMessages (300);
    EXPECT_FALSE (host.fds.empty());

    auto child = onlyChildOf (display, parent);
    ASSERT_TRUE (child.found) << "the editor is not inside the host's window";
    EXPECT_TRUE (child.viewable) << "visible without a call to show";
    EXPECT_EQ ((uint32_t) child.width, width);
    EXPECT_EQ ((uint32_t) child.height, height);

    ASSERT_TRUE (gui->set_scale (plugin.get(), 2.0));
    plugin.pumpMessages (100);
    uint32_t scaledWidth = 0, scaledHeight = 0;
    ASSERT_TRUE (gui->get_size (plugin.get(), &scaledWidth, &scaledHeight));
    // Doubling the host scale is expected to double each side, within 2 pixels for rounding.
    EXPECT_NEAR ((double) scaledWidth, 2.0 * width, 2.0);
    EXPECT_NEAR ((double) scaledHeight, 2.0 * height, 2.0);
    child = onlyChildOf (display, parent);
    EXPECT_EQ ((uint32_t) child.width, scaledWidth);
    // A scale of zero and a NaN scale are both refused.
    EXPECT_FALSE (gui->set_scale (plugin.get(), 0.0));
    EXPECT_FALSE (gui->set_scale (plugin.get(), std::nan ("")));

    EXPECT_TRUE (gui->hide (plugin.get()));
    EXPECT_TRUE (gui->show (plugin.get()));

    gui->destroy (plugin.get());
    plugin.pumpMessages (50);
    EXPECT_FALSE (onlyChildOf (display, parent).found) << "the editor's window outlived the editor";
    // show fails once destroy has removed the editor.
    EXPECT_FALSE (gui->show (plugin.get()));

    // A host that destroys its window before the editor.
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    const auto doomed = makeHostWindow (display, hostWindowSide, 0);
    window.x11 = doomed;
    ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
    plugin.pumpMessages (100);
    // The host's window is destroyed while the editor is still parented in it; the test passes as
    // long as nothing aborts during the pumping and destroy that follow.
    XDestroyWindow (display, doomed);
    XSync (display, False);
    plugin.pumpMessages (50);
    gui->destroy (plugin.get());
    plugin.pumpMessages (50);
}

TEST_F (ClapGui, TheHostsWindowAndTheEditorEndAtTheSameSize)
{
    // Checks both the size that the editor reports and the size of the X child window inside the
    // host's window.
    const auto expectEditorAt = [&] (uint32_t width, uint32_t height) {
        uint32_t editorWidth = 0, editorHeight = 0;
        ASSERT_TRUE (gui->get_size (plugin.get(), &editorWidth, &editorHeight));
        EXPECT_EQ (editorWidth, width);
        EXPECT_EQ (editorHeight, height);
        const auto child = onlyChildOf (display, parent);
        EXPECT_EQ ((uint32_t) child.width, width);
        EXPECT_EQ ((uint32_t) child.height, height);
    };


    for (const auto& c : hostResizeCases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " by " + std::to_string (c.height));
        auto width = (uint32_t) c.width, height = (uint32_t) c.height;

        ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
        // Each host case is adjusted into 320..960 by 480..1440 with height about 1.5 times width,
        // and adjusting the result again must leave it unchanged.
        ASSERT_TRUE (gui->adjust_size (plugin.get(), &width, &height));
        EXPECT_GE (width, 320u);
        EXPECT_GE (height, 480u);
        EXPECT_LE (width, 960u);
        EXPECT_LE (height, 1440u);
        EXPECT_NEAR (height, 1.5 * width, 1.0);

        auto again = std::make_pair (width, height);
        ASSERT_TRUE (gui->adjust_size (plugin.get(), &again.first, &again.second));
        EXPECT_EQ (again, std::make_pair (width, height)) << "an adjusted size is adjusted again";

        // Cleared so that only requests caused by this set_size are counted.
        host.resizeRequests.clear();
        EXPECT_TRUE (gui->set_size (plugin.get(), width, height));
        plugin.pumpMessages (30);
        expectEditorAt (width, height);
        EXPECT_TRUE (host.resizeRequests.empty()) << "the editor took the host's size";
        gui->destroy (plugin.get());

        // The layout pass ran at the host's width: closing stores its ratio.
        EXPECT_EQ (storedSettings(), SettingsFile::formatSettings ((double) ((float) width / 160.0f)));
    }

    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->set_parent (plugin.get(), &window));

    // A host that sets a size it did not adjust: the editor takes the
    // adjusted size, says it could not take the host's and asks for a window
    // of its own size.
    for (const auto& [askedWidth, askedHeight] : { std::make_pair (200u, 300u), std::make_pair (333u, 600u),
                                                   std::make_pair (1000u, 701u) })
    {
        auto adjusted = std::make_pair (askedWidth, askedHeight);
        ASSERT_TRUE (gui->adjust_size (plugin.get(), &adjusted.first, &adjusted.second));
        host.resizeRequests.clear();

        // An unadjusted size is refused. The editor still moves to the adjusted size and sends
        // exactly one resize request with that size.
        EXPECT_FALSE (gui->set_size (plugin.get(), askedWidth, askedHeight));
        plugin.pumpMessages (30);
        expectEditorAt (adjusted.first, adjusted.second);
        // Asked once, and not again once the editor's layout has settled.
        EXPECT_EQ (host.resizeRequests, std::vector { adjusted });
    }

    // At a host scale of 2 the sizes the editor keeps are whole in both.
    ASSERT_TRUE (gui->set_scale (plugin.get(), 2.0));
    // Odd sizes at scale 2, so that adjustment must round them to sizes the editor can hold.
    uint32_t width = 801, height = 1201;
    ASSERT_TRUE (gui->adjust_size (plugin.get(), &width, &height));
    EXPECT_TRUE (gui->set_size (plugin.get(), width, height));
    plugin.pumpMessages (30);
    expectEditorAt (width, height);
    gui->destroy (plugin.get());

    // No host scale makes the window too large to be drawn: 32 physical
    // pixels per design unit at most.
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    // At scales 8 and 1000, 100000 by 100000 adjusts to 5120 by 7680. That is 160 by 240 design
    // units at the cap of 32 pixels each. The editor is created here but never parented.
    for (const auto scale : { 8.0, 1000.0 })
    {
        ASSERT_TRUE (gui->set_scale (plugin.get(), scale));
        width = 100000, height = 100000;
        ASSERT_TRUE (gui->adjust_size (plugin.get(), &width, &height));
        EXPECT_EQ (std::make_pair (width, height), std::make_pair (5120u, 7680u));
        EXPECT_TRUE (gui->set_size (plugin.get(), width, height));
        uint32_t editorWidth = 0, editorHeight = 0;
        ASSERT_TRUE (gui->get_size (plugin.get(), &editorWidth, &editorHeight));
        EXPECT_EQ (std::make_pair (editorWidth, editorHeight), std::make_pair (5120u, 7680u));
    }
    gui->destroy (plugin.get());
}

TEST_F (ClapGui, TakesTheSizeItReportsAtEveryHostScale)
{
    for (const auto ratio : { 2.0, 2.5, 3.14, 4.37 })
    {
        for (int step = 0; step <= 45; ++step)
        {
            // Scales from 0.75 to 3.0 in steps of 0.05, giving 46 per stored ratio.
            const auto scale = 0.75 + 0.05 * step;
            SCOPED_TRACE ("stored ratio " + std::to_string (ratio) + ", host scale " + std::to_string (scale));

            // As a host opens the editor.
            SettingsFile::forCurrentUser().write (ratio);
            ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
            ASSERT_TRUE (gui->set_scale (plugin.get(), scale));
            // The size is read before set_parent, as a host does when it opens the editor; setting
            // it back must be accepted without any resize request.
            const auto reported = editorSize();
            ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
            host.resizeRequests.clear();

            EXPECT_TRUE (gui->set_size (plugin.get(), reported.first, reported.second));
            plugin.pumpMessages (10);
            EXPECT_EQ (editorSize(), reported);
            // gtest evaluates this message only when the check fails, so front() is called only
            // when the list is not empty.
            EXPECT_TRUE (host.resizeRequests.empty()) << "asked for " << host.resizeRequests.front().first << " by "
                                                      << host.resizeRequests.front().second;

            // A size the host adjusted is one the editor takes too.
            auto adjusted = std::make_pair (reported.first + 37, reported.second + 61);
            ASSERT_TRUE (gui->adjust_size (plugin.get(), &adjusted.first, &adjusted.second));
            auto again = adjusted;
            ASSERT_TRUE (gui->adjust_size (plugin.get(), &again.first, &again.second));
            EXPECT_EQ (again, adjusted) << "an adjusted size is adjusted again";
            EXPECT_TRUE (gui->set_size (plugin.get(), adjusted.first, adjusted.second));
            plugin.pumpMessages (10);
            EXPECT_EQ (editorSize(), adjusted);
            const auto child = onlyChildOf (display, parent);
            EXPECT_EQ (std::make_pair ((uint32_t) child.width, (uint32_t) child.height), adjusted);
            EXPECT_TRUE (host.resizeRequests.empty());

            gui->destroy (plugin.get());
        }
    }
}

TEST_F (ClapGui, TakesEveryAdjustedSizeAtEveryHostScale)
{
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->set_parent (plugin.get(), &window));

    // Scales below 1, where several editor sizes share one window size, too.
    for (int step = 0; step <= 90; ++step)
    {
        // Scales from 0.25 to 4.75 in steps of 0.05.
        const auto scale = 0.25 + 0.05 * step;
        ASSERT_TRUE (gui->set_scale (plugin.get(), scale));

        // Widths from too small to too large, heights on and off the aspect ratio.
        for (uint32_t width = 150; width < 3000; width += 47)
        {
            for (const int heightOff : { -3, 0, 1, 2, 5, 100 })
            {
                // Integer halving: a width of 197 gives a base height of 295 before the offset is
                // added.
                auto adjusted = std::make_pair (width, (uint32_t) ((int) (width * 3 / 2) + heightOff));
                ASSERT_TRUE (gui->adjust_size (plugin.get(), &adjusted.first, &adjusted.second));
                auto again = adjusted;
                ASSERT_TRUE (gui->adjust_size (plugin.get(), &again.first, &again.second));
                host.resizeRequests.clear();
                // No messages are pumped here, so editorSize reads the size that set_size has just
                // applied.
                const auto taken = gui->set_size (plugin.get(), adjusted.first, adjusted.second);
                const auto size = editorSize();

                if (again != adjusted || ! taken || size != adjusted || ! host.resizeRequests.empty())
                {
                    ADD_FAILURE() << "host scale " << scale << ", asked " << width << " by " << width * 3 / 2 + heightOff
                                  << ": adjusted to " << adjusted.first << " by " << adjusted.second << ", again to "
                                  << again.first << " by " << again.second << (taken ? ", taken" : ", refused")
                                  << ", editor at " << size.first << " by " << size.second;
                    // Stops at the first mismatch so that one bad case reports one failure rather
                    // than thousands.
                    return;
                }
            }
        }
    }

    gui->destroy (plugin.get());
}

TEST_F (ClapGui, RefusesAParentWindowThatDoesNotExist)
{
    const auto gone = makeHostWindow (display, hostWindowSide, 0);
    // Synced so that the server has destroyed the window before its id is handed to the plug-in.
    XDestroyWindow (display, gone);
    XSync (display, False);

    // As a host's own handler: with Xlib's default one, any error would end
    // the host.
    const auto previousHandler = XSetErrorHandler (countXError);
    xErrors = 0;
    auto missing = window;

    // A window that is gone, and a number that never named one.
    for (const auto id : { gone, (Window) 0x7ffffff0 })
    {
        ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
        missing.x11 = id;
        EXPECT_FALSE (gui->set_parent (plugin.get(), &missing));
        // show is called even though set_parent failed, and its result is ignored.
        gui->show (plugin.get());
        plugin.pumpMessages (100);
        gui->destroy (plugin.get());
        plugin.pumpMessages (30);
    }

    EXPECT_EQ (xErrors, 0) << "X errors reached the host's error handler";
    // XSetErrorHandler returns the handler it replaces. Getting countXError back shows the plug-in
    // restored the host's handler, and this call reinstalls the previous one.
    EXPECT_EQ (XSetErrorHandler (previousHandler), &countXError) << "the host's error handler was not put back";

    // A window that exists is still taken.
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE (gui->set_parent (plugin.get(), &window));
    plugin.pumpMessages (50);
    EXPECT_TRUE (onlyChildOf (display, parent).found);
    gui->destroy (plugin.get());
}

// Host sizes beyond the editor's largest, at host scales whose rounding once
// let the editor past it: no ratio above 6 is stored by a host's resize.
TEST_F (ClapGui, HostSizesNeverStoreARatioAboveSix)
{
    for (const auto scale : { 0.26, 0.3, 0.7, 1.0, 1.3, 2.0 })
    {
        for (const auto& [width, height] : { std::make_pair (3000u, 1000u), std::make_pair (7680u, 4320u),
                                             std::make_pair (25000u, 25000u), std::make_pair (961u, 1442u) })
        {
            for (const auto adjustedFirst : { false, true })
            {
                SCOPED_TRACE ("scale " + std::to_string (scale) + ", " + std::to_string (width) + " by "
                              + std::to_string (height) + (adjustedFirst ? ", adjusted first" : ""));
                // Each round makes and destroys its own editor, and destroy stores the ratio that
                // is read back below.
                ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
                ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
                ASSERT_TRUE (gui->set_scale (plugin.get(), scale));

                auto asked = std::make_pair (width, height);
                if (adjustedFirst)
                    ASSERT_TRUE (gui->adjust_size (plugin.get(), &asked.first, &asked.second));

                // The result is ignored: unadjusted sizes may be refused, and only the stored
                // ratio matters here.
                gui->set_size (plugin.get(), asked.first, asked.second);
                plugin.pumpMessages (30);
                gui->destroy (plugin.get());

                double stored = 0.0;
                // Whatever size the host pushes, the stored ratio must not exceed 6, the ratio of
                // the largest editor width of 960.
                EXPECT_LE (SettingsFile::forCurrentUser().read (stored), 6.0);
            }
        }
    }
}
