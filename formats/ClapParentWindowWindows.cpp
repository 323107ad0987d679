/*
 * Tells whether the handle the host gave names a live Windows window.
 */
#include "ClapParentWindow.h"

#include <windows.h>

bool parentWindowExists (void* nativeWindow)
{
    return nativeWindow != nullptr && IsWindow (static_cast<HWND> (nativeWindow)) != FALSE;
}
