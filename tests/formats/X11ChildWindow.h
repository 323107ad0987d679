#pragma once

#include <X11/Xlib.h>

// The one window that a plug-in placed into a host's X11 window, as the X
// server sees it.
struct ChildWindow
{
    bool found = false;
    Window window = 0;
    int width = 0, height = 0;
    bool viewable = false;
};

inline ChildWindow onlyChildOf (Display* display, Window parent)
{
    XSync (display, False);
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;
    ChildWindow result;

    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) && count == 1)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, children[0], &attributes);
        result = { true, children[0], attributes.width, attributes.height, attributes.map_state == IsViewable };
    }

    if (children != nullptr)
        XFree (children);

    return result;
}
