#pragma once

#include <clap/ext/timer-support.h>

#include "ClapPosixFdSupport.h"

#include <juce_core/juce_core.h>

#include <memory>

// Delivers JUCE's messages to the editor inside a CLAP host. Everything here
// runs on the host's main thread, which is JUCE's message thread.
//
// On Linux nobody runs JUCE's message loop unless the plug-in asks: this asks
// the host for a timer and, where the host offers it, to watch JUCE's file
// descriptors, and dispatches JUCE's pending messages when either fires,
// then any X events that Xlib has already read off the connection
// (ClapMessageLoopLinux.cpp). On Windows JUCE posts its messages to a hidden
// window of the message thread, which the host's own message pump serves:
// there is nothing to do (ClapMessageLoopWindows.cpp).
class ClapMessageLoop
{
public:
    explicit ClapMessageLoop (const clap_host_t& host);
    ~ClapMessageLoop();

    bool ownsTimer (clap_id timerId) const noexcept;

    void onTimer();
    void onFd (int fd);

private:
    class Platform;
    std::unique_ptr<Platform> platform;

    JUCE_DECLARE_NON_COPYABLE (ClapMessageLoop)
};
