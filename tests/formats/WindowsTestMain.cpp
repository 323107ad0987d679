// The Windows module tests run under Wine in a throw-away prefix, so the
// modules' settings file lands in that prefix's roaming application data.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The tests call the processor directly too; it needs a message thread.
    const juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
