// The CLAP module's editor under host sizes beyond its largest, at host
// scales whose rounding once let the editor past it: no ratio above 6 is
// stored by a host's resize.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "ClapTestHost.h"
#include "SettingsFile.h"

#include <string>

TEST (ClapEditorRatio, HostSizesNeverStoreARatioAboveSix)
{
    // Skips when no X server is reachable.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    ClapTestHost host;
    ClapInstance plugin (host);
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    // A plain 1200 by 1200 window, mapped and synced before any editor is parented in it.
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 1200, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;

    // Six scales, four sizes and two ways each: 48 rounds, each with its own editor.
    for (const auto scale : { 0.26, 0.3, 0.7, 1.0, 1.3, 2.0 })
    {
        for (const auto& [width, height] : { std::make_pair (3000u, 1000u), std::make_pair (7680u, 4320u),
                                             std::make_pair (25000u, 25000u), std::make_pair (961u, 1442u) })
        {
            for (const auto adjustedFirst : { false, true })
            {
                SCOPED_TRACE ("scale " + std::to_string (scale) + ", " + std::to_string (width) + " by "
                              + std::to_string (height) + (adjustedFirst ? ", adjusted first" : ""));
                ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
                ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
                ASSERT_TRUE (gui->set_scale (plugin.get(), scale));

                auto asked = std::make_pair (width, height);
                if (adjustedFirst)
                    ASSERT_TRUE (gui->adjust_size (plugin.get(), &asked.first, &asked.second));

                // The result is ignored: unadjusted sizes may be refused, and only what destroy
                // stores is checked.
                gui->set_size (plugin.get(), asked.first, asked.second);
                plugin.pumpMessages (30);
                gui->destroy (plugin.get());

                double stored = 0.0;
                // The ratio stored on destroy must not exceed 6.
                EXPECT_LE (SettingsFile::forCurrentUser().read (stored), 6.0);
            }
        }
    }

    // The parent window outlives every editor made in the loop.
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
