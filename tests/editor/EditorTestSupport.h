#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// Defined by the framework's Linux message loop; not declared in its headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Runs the message loop for the given time, delivering asynchronous updates,
// timers and repaints.
inline void pumpMessages (int milliseconds = 20)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}
