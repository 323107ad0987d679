#pragma once

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <clap/ext/timer-support.h>

#include "ClapPosixFdSupport.h"

#include <vector>

// Inside a CLAP host nobody runs JUCE's message loop unless the plug-in asks:
// this asks the host for a timer and, where the host offers it, to watch
// JUCE's file descriptors, and dispatches JUCE's pending messages when either
// fires. Everything here runs on the host's main thread, which is JUCE's
// message thread.
class ClapMessageLoop : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit ClapMessageLoop (const clap_host_t& host);
    ~ClapMessageLoop() override;

    bool ownsTimer (clap_id timerId) const noexcept { return timerRegistered && timerId == timer; }

    void onTimer();
    void onFd (int fd);

    // Runs whatever JUCE has queued, a bounded number of messages at a time.
    static void dispatchPendingMessages();

private:
    void fdCallbacksChanged() override;
    void updateWatchedFds();

    const clap_host_t& host;
    const clap_host_timer_support_t* timerSupport = nullptr;
    const ClapHostPosixFdSupport* fdSupport = nullptr;

    clap_id timer = CLAP_INVALID_ID;
    bool timerRegistered = false;
    std::vector<int> watchedFds;

    JUCE_DECLARE_NON_COPYABLE (ClapMessageLoop)
};
