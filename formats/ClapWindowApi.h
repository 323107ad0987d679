#pragma once

#include <clap/ext/gui.h>

#include <cstdint>

// The one window system that the editor embeds into on each platform: the
// host's X11 window on Linux, its HWND on Windows.
#if defined (_WIN32)
static constexpr const char* clapEditorWindowApi = CLAP_WINDOW_API_WIN32;

inline void* nativeParentWindow (const clap_window_t& window) noexcept
{
    return window.win32;
}
#else
static constexpr const char* clapEditorWindowApi = CLAP_WINDOW_API_X11;

inline void* nativeParentWindow (const clap_window_t& window) noexcept
{
    return reinterpret_cast<void*> ((uintptr_t) window.x11);
}
#endif
