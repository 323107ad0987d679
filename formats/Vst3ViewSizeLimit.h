#pragma once

// Keeps the size that a VST3 host gives the plug-in's view within the
// editor's largest size, and says when the host is to be told the size the
// view took instead. The framework's client gave its window any size the host
// named, and the editor drew into it: 7680 by 4320 froze the host for
// seconds, 25000 by 25000 crashed the window's repaint.
class Vst3ViewSizeLimit
{
public:
    struct Size
    {
        int width = 0, height = 0;
        bool operator== (const Size& other) const noexcept { return width == other.width && height == other.height; }
        bool operator!= (const Size& other) const noexcept { return ! operator== (other); }
    };

    struct Taken
    {
        Size size;
        bool tellHost = false;
    };

    // The size the view takes of the host's, both in the view's units. The
    // host is to be told when the size was limited, except when it names the
    // same refused size again (a host whose window keeps its size answers a
    // request with it, and is not asked for ever).
    Taken take (Size hostSize, Size largest) noexcept;

private:
    Size lastRefused { -1, -1 };
};
