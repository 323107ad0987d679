// The editors of the Windows modules inside a host's Win32 window: the CLAP
// module through the CLAP "win32" window API, the VST3 module through an
// IPlugView attached to an HWND. Pixels are read back from the editor's
// window, as the user would see them.
#include <gtest/gtest.h>

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <shlobj.h>

#include <pluginterfaces/gui/iplugview.h>

#include "ClapTestHost.h"
#include "LowCaptionInk.h"
#include "Vst3TestInstance.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
constexpr int editorWidth = 320, editorHeight = 480;

// A host's plain top-level window, larger than the editor.
class HostWindow
{
public:
    explicit HostWindow (int width = editorWidth + 100, int height = editorHeight + 100)
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.lpszClassName = L"PorvendaTestHost";
        windowClass.hbrBackground = (HBRUSH) GetStockObject (WHITE_BRUSH);
        RegisterClassW (&windowClass);

        handle = CreateWindowExW (0, L"PorvendaTestHost", L"Porvenda test host",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                  20, 20, width, height,
                                  nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    }

    ~HostWindow() { DestroyWindow (handle); }

    // The one child window that the editor placed into this window.
    HWND editorWindow() const { return FindWindowExW (handle, nullptr, nullptr, nullptr); }

    HWND handle = nullptr;
};

// Serves the thread's messages, as a host's message loop does.
void pumpMessages (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    do
    {
        MSG message;

        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }

        Sleep (5);
    } while (std::chrono::steady_clock::now() < end);
}

uint32_t pixelAt (HWND window, int x, int y)
{
    auto* dc = GetDC (window);
    const auto colour = GetPixel (dc, x, y);
    ReleaseDC (window, dc);
    return 0xff000000u | ((uint32_t) GetRValue (colour) << 16) | ((uint32_t) GetGValue (colour) << 8) | GetBValue (colour);
}

// The editor as first opened at the scale of 2: a few places whose colour
// the design fixes.
void expectEditorLooksRight (HWND editor)
{
    ASSERT_NE (editor, nullptr) << "the editor made no child window";

    RECT client {};
    GetClientRect (editor, &client);
    EXPECT_EQ (client.right - client.left, editorWidth);
    EXPECT_EQ (client.bottom - client.top, editorHeight);

    struct Place { int x, y; uint32_t argb; const char* what; };
    const Place places[] { { 256, 376, 0xff262626u, "the empty cell" },
                           { 160, 88, 0xffb84f4eu, "the NEUTRAL dot, on" },
                           { 64, 88, 0xffdededeu, "the LP dot, off" },
                           { 300, 464, 0xffdededeu, "the footer strip" },
                           { 2, 2, 0xff262626u, "the top left corner" } };

    // Painting may take a few rounds of the message loop.
    for (int attempt = 0; attempt < 100 && pixelAt (editor, places[0].x, places[0].y) != places[0].argb; ++attempt)
        pumpMessages (50);

    for (const auto& place : places)
        EXPECT_EQ (pixelAt (editor, place.x, place.y), place.argb) << std::hex << place.what;
}

// The settings file in the user's roaming application-data folder.
std::filesystem::path settingsPath()
{
    char folder[MAX_PATH] {};
    if (FAILED (SHGetFolderPathA (nullptr, CSIDL_APPDATA, nullptr, 0, folder)))
        return {};

    return std::filesystem::path (folder) / "Hollwen" / "Porvenda" / "settings.json";
}

std::string settingsText()
{
    std::ifstream file (settingsPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void storeSettingsText (const std::string& text)
{
    std::filesystem::create_directories (settingsPath().parent_path());
    std::ofstream (settingsPath(), std::ios::binary) << text;
}

// The pixels of a window's client area, 0x00RRGGBB, row by row.
std::vector<uint32_t> windowPixels (HWND window, int& width, int& height)
{
    RECT client {};
    GetClientRect (window, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    auto* source = GetDC (window);
    auto* memory = CreateCompatibleDC (source);
    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;

    if (bitmap != nullptr)
    {
        auto* previous = SelectObject (memory, bitmap);
        BitBlt (memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
        GdiFlush();
        pixels.assign (static_cast<const uint32_t*> (bits), static_cast<const uint32_t*> (bits) + width * height);
        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (window, source);
    return pixels;
}
} // namespace

TEST (WindowsClapEditor, OpensInTheHostsWin32Window)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    EXPECT_TRUE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_WIN32, true));
    EXPECT_FALSE (gui->is_api_supported (plugin.get(), CLAP_WINDOW_API_X11, false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin.get(), &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_WIN32);
    EXPECT_FALSE (floating);

    EXPECT_FALSE (gui->create (plugin.get(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_WIN32, false));

    // The host's message pump alone delivers the editor's messages: the
    // plug-in asks for no timer on Windows.
    EXPECT_TRUE (host.timers.empty());

    HostWindow parent;
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent.handle;
    ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
    EXPECT_TRUE (gui->show (plugin.get()));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin.get(), &width, &height));
    EXPECT_EQ (width, (uint32_t) editorWidth);
    EXPECT_EQ (height, (uint32_t) editorHeight);

    pumpMessages (200);
    const auto editor = parent.editorWindow();
    expectEditorLooksRight (editor);
    EXPECT_EQ (GetParent (editor), parent.handle);

    gui->destroy (plugin.get());
    pumpMessages (50);
    EXPECT_EQ (parent.editorWindow(), nullptr) << "the editor's window outlived the editor";

    // Closing the editor stored its scale in the roaming application data.
    EXPECT_EQ (settingsText(), "{\"sizeRatio\":2}");

    // A host that destroys its window before the editor.
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_WIN32, false));
    {
        HostWindow doomed;
        window.win32 = doomed.handle;
        ASSERT_TRUE (gui->set_parent (plugin.get(), &window));
        pumpMessages (100);
    }
    pumpMessages (50);
    gui->destroy (plugin.get());
    pumpMessages (50);
}

TEST (WindowsClapEditor, RefusesAParentWindowThatDoesNotExist)
{
    ClapTestHost host;
    ClapInstance plugin (host);
    const auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    HWND gone = nullptr;
    {
        HostWindow doomed;
        gone = doomed.handle;
    }

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = gone;
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (gui->set_parent (plugin.get(), &window));
    pumpMessages (50);
    gui->destroy (plugin.get());

    // A window that exists is still taken.
    HostWindow parent;
    window.win32 = parent.handle;
    ASSERT_TRUE (gui->create (plugin.get(), CLAP_WINDOW_API_WIN32, false));
    EXPECT_TRUE (gui->set_parent (plugin.get(), &window));
    pumpMessages (50);
    EXPECT_NE (parent.editorWindow(), nullptr);
    gui->destroy (plugin.get());
}

TEST (WindowsVst3Editor, AttachesToAnHwnd)
{
    using namespace Steinberg;

    Vst3Test::Vst3Instance instance;
    auto* view = instance.controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);
    EXPECT_NE (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

    {
        HostWindow parent;
        ASSERT_EQ (view->attached (parent.handle, kPlatformTypeHWND), kResultOk);

        ViewRect size {};
        EXPECT_EQ (view->getSize (&size), kResultOk);
        EXPECT_EQ (size.getWidth(), editorWidth);
        EXPECT_EQ (size.getHeight(), editorHeight);

        pumpMessages (200);
        expectEditorLooksRight (parent.editorWindow());

        EXPECT_EQ (view->removed(), kResultOk);
        pumpMessages (50);
        EXPECT_EQ (parent.editorWindow(), nullptr) << "the editor's window outlived the editor";
    }

    view->release();
    EXPECT_EQ (settingsText(), "{\"sizeRatio\":2}");
}

// The same font height draws the same text as on Linux: the caption "LOW"
// puts its ink within a pixel of where the Linux build puts it.
TEST (WindowsVst3Editor, TextIsTheSizeItIsOnLinux)
{
    using namespace Steinberg;

    for (const auto& c : lowCaptionOnLinux)
    {
        SCOPED_TRACE (c.ratio);
        storeSettingsText ("{\"sizeRatio\":" + std::to_string (c.ratio) + "}");

        Vst3Test::Vst3Instance instance;
        auto* view = instance.controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);

        {
            HostWindow parent (160 * c.ratio + 100, 240 * c.ratio + 100);
            ASSERT_EQ (view->attached (parent.handle, kPlatformTypeHWND), kResultOk);
            const auto editor = parent.editorWindow();
            ASSERT_NE (editor, nullptr);

            // Painted once the empty cell shows the background.
            for (int attempt = 0; attempt < 100 && pixelAt (editor, 128 * c.ratio, 188 * c.ratio) != 0xff262626u; ++attempt)
                pumpMessages (50);
            pumpMessages (100);

            int width = 0, height = 0;
            const auto pixels = windowPixels (editor, width, height);
            ASSERT_EQ (width, 160 * c.ratio);
            ASSERT_EQ (height, 240 * c.ratio);

            const auto ink = lowCaptionInk (c.ratio, [&] (int x, int y) { return pixels[(size_t) (y * width + x)]; });
            std::cout << "[ measured ] LOW at " << c.ratio << ": " << ink.left << " " << ink.top << " " << ink.right << " "
                      << ink.bottom << " (" << ink.width() << " by " << ink.height() << "), on Linux "
                      << c.onLinux.width() << " by " << c.onLinux.height() << "\n";

            EXPECT_NEAR (ink.left, c.onLinux.left, 1);
            EXPECT_NEAR (ink.right, c.onLinux.right, 1);
            EXPECT_NEAR (ink.top, c.onLinux.top, 1);
            EXPECT_NEAR (ink.bottom, c.onLinux.bottom, 1);
            EXPECT_NEAR (ink.width(), c.onLinux.width(), 1);
            EXPECT_NEAR (ink.height(), c.onLinux.height(), 1);

            EXPECT_EQ (view->removed(), kResultOk);
            pumpMessages (50);
        }

        view->release();
    }

    // Back at the scale the other editor tests open at.
    storeSettingsText ("{\"sizeRatio\":2}");
}
