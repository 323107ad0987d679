#include "ClapMessageLoop.h"

// The host's message pump on the main thread dispatches JUCE's messages, so
// the plug-in registers no timer and watches no descriptor.
class ClapMessageLoop::Platform
{
};

ClapMessageLoop::ClapMessageLoop (const clap_host_t&) {}

ClapMessageLoop::~ClapMessageLoop() = default;

bool ClapMessageLoop::ownsTimer (clap_id) const noexcept
{
    return false;
}

void ClapMessageLoop::onTimer() {}

void ClapMessageLoop::onFd (int) {}
