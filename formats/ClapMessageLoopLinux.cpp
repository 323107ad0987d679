#include "ClapMessageLoop.h"

#include "ClapPosixFdSupport.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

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
}

void ClapMessageLoop::onFd (int fd)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}
