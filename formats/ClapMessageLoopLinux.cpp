#include "ClapMessageLoop.h"

#include "ClapPosixFdSupport.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

// The framework's X11 display and its Xlib functions.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace juce
{
// Defined by JUCE's Linux message loop, declared in none of its headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr uint32_t timerPeriodMilliseconds = 16;
constexpr int mostMessagesPerCall = 256;

template <typename Extension>
const Extension* hostExtension (const clap_host_t& host, const char* id)
{
    if (host.get_extension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host.get_extension (&host, id));
}

// Runs whatever JUCE has queued, a bounded number of messages at a time.
void dispatchPendingMessages()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const juce::MessageManagerLock lock;

    for (int i = 0; i < mostMessagesPerCall && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Xlib reads every event waiting on the X connection into its own queue
// whenever it waits for a reply (the framework's window code asks the server
// for properties while it handles a resize, for one). The connection's
// descriptor then no longer polls readable, so a loop that serves the
// descriptor only when poll says so would leave those events (the Expose
// after a resize among them) waiting until some other event arrives. Run the
// framework's handler for the connection whenever Xlib holds events: it
// dispatches until none is left.
void dispatchEventsQueuedByXlib()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    auto* xlib = juce::X11Symbols::getInstance();
    int queued = 0;

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = xlib->xEventsQueued (display, QueuedAlready);
    }

    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (xlib->xConnectionNumber (display));
}
} // namespace

class ClapMessageLoop::Platform : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit Platform (const clap_host_t& hostToUse)
        : host (hostToUse)
    {
        timerSupport = hostExtension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT);
        fdSupport = hostExtension<ClapHostPosixFdSupport> (host, clapExtPosixFdSupport);

        if (timerSupport != nullptr && timerSupport->register_timer != nullptr)
            timerRegistered = timerSupport->register_timer (&host, timerPeriodMilliseconds, &timer);

        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        updateWatchedFds();
    }

    ~Platform() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);

        if (fdSupport != nullptr && fdSupport->unregisterFd != nullptr)
            for (auto fd : watchedFds)
                fdSupport->unregisterFd (&host, fd);

        if (timerRegistered && timerSupport->unregister_timer != nullptr)
            timerSupport->unregister_timer (&host, timer);
    }

    bool ownsTimer (clap_id timerId) const noexcept { return timerRegistered && timerId == timer; }

private:
    void fdCallbacksChanged() override
    {
        // JUCE registers its descriptors on the message thread; a change seen on
        // another thread is picked up with the next one.
        if (juce::MessageManager::existsAndIsCurrentThread())
            updateWatchedFds();
    }

    void updateWatchedFds()
    {
        if (fdSupport == nullptr || fdSupport->registerFd == nullptr || fdSupport->unregisterFd == nullptr)
            return;

        auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::sort (wanted.begin(), wanted.end());

        for (auto fd : watchedFds)
            if (! std::binary_search (wanted.begin(), wanted.end(), fd))
                fdSupport->unregisterFd (&host, fd);

        std::vector<int> nowWatched;

        for (auto fd : wanted)
        {
            const auto alreadyWatched = std::find (watchedFds.begin(), watchedFds.end(), fd) != watchedFds.end();

            if (alreadyWatched || fdSupport->registerFd (&host, fd, clapPosixFdRead))
                nowWatched.push_back (fd);
        }

        watchedFds = std::move (nowWatched);
    }

    const clap_host_t& host;
    const clap_host_timer_support_t* timerSupport = nullptr;
    const ClapHostPosixFdSupport* fdSupport = nullptr;

    clap_id timer = CLAP_INVALID_ID;
    bool timerRegistered = false;
    std::vector<int> watchedFds;
};

ClapMessageLoop::ClapMessageLoop (const clap_host_t& host)
    : platform (std::make_unique<Platform> (host))
{
}

ClapMessageLoop::~ClapMessageLoop() = default;

bool ClapMessageLoop::ownsTimer (clap_id timerId) const noexcept
{
    return platform->ownsTimer (timerId);
}

void ClapMessageLoop::onTimer()
{
    dispatchPendingMessages();
    dispatchEventsQueuedByXlib();
}

void ClapMessageLoop::onFd (int fd)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    dispatchEventsQueuedByXlib();
}
