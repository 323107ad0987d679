#pragma once

// Whether the window that a host hands over as the editor's parent exists
// (an X11 window on Linux, an HWND on Windows). An editor placed into a window
// that is gone, or never was, would draw nowhere, and on X11 every request
// for it would draw an error that the host's error handler may turn into an
// exit. Call on the message thread.
bool parentWindowExists (void* nativeWindow);
