#include <gtest/gtest.h>

#include "PluginProcessor.h"

TEST (Processor, FixedAnswers)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.getName(), "Porvenda");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getParameters().size(), 15);
}
