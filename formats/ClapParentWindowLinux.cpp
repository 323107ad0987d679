#include "ClapParentWindow.h"

// The framework's X11 display and its Xlib functions.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// While the window is looked up, the errors of that request are its answer,
// not faults: they are caught here instead of reaching the host's handler.
struct ErrorTrap
{
    ::Display* display;
    unsigned long firstRequest;
    XErrorHandler previousHandler;
    bool caught;
};

ErrorTrap* activeTrap = nullptr; // set only on the message thread

int trapError (::Display* display, XErrorEvent* event)
{
    if (activeTrap == nullptr)
        return 0;

    if (display == activeTrap->display && event->serial >= activeTrap->firstRequest)
    {
        activeTrap->caught = true;
        return 0;
    }

    // Another connection's error (another thread of the host): its own handler's.
    return activeTrap->previousHandler != nullptr ? activeTrap->previousHandler (display, event) : 0;
}
} // namespace

bool parentWindowExists (void* nativeWindow)
{
    const auto window = (::Window) reinterpret_cast<uintptr_t> (nativeWindow);
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (window == 0 || display == nullptr)
        return false;

    auto* xlib = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Errors of requests sent before this one still go to the host's handler.
    xlib->xSync (display, False);

    ErrorTrap trap { display, NextRequest (display), nullptr, false };
    trap.previousHandler = xlib->xSetErrorHandler (trapError);
    activeTrap = &trap;

    XWindowAttributes attributes {};
    const auto answered = xlib->xGetWindowAttributes (display, window, &attributes) != 0;
    xlib->xSync (display, False);

    xlib->xSetErrorHandler (trap.previousHandler);
    activeTrap = nullptr;

    return answered && ! trap.caught;
}
