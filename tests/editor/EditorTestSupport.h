#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// Defined by the framework's Linux message loop; not declared in its headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Set in the environment of a test program that a test starts as a child
// process: the program then leaves HOME and XDG_CONFIG_HOME as given.
constexpr const char* childProcessVariable = "PORVENDA_TEST_CHILD";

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

// Time since construction. Checks that only hold while a caption's 250 ms are
// running use it to tell a fault from a machine that stalled the test.
struct Stopwatch
{
    juce::uint32 start = juce::Time::getMillisecondCounter();

    juce::uint32 elapsed() const { return juce::Time::getMillisecondCounter() - start; }
    bool within (juce::uint32 milliseconds) const { return elapsed() < milliseconds; }
};

// Well inside the captions' 250 ms.
constexpr juce::uint32 captionTimeMargin = 200;
