#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// A host's own top-level window, mapped, with the given size and background.
inline Window makeHostWindow (Display* display, unsigned int side, unsigned long background)
{
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, side, side, 0, 0, background);
    XMapWindow (display, window);
    XSync (display, False);
    return window;
}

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

// How many pixels of the window's area from its top left corner show the
// given 24-bit colour; -1 when its image cannot be read.
inline long pixelsOfColour (Display* display, Window window, int width, int height, unsigned long rgb)
{
    auto* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return -1;

    long count = 0;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((XGetPixel (image, x, y) & 0xffffff) == rgb)
                ++count;

    XDestroyImage (image);
    return count;
}
