/*
 * Opens the processor's editor on the desktop, checks that it has a width, then destroys it and
 * runs the message loop once more.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "PluginProcessor.h"

TEST (EditorSmoke, OpensAndClosesTheEditor)
{
    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (50);
    EXPECT_GT (editor->getWidth(), 0);
    editor.reset();
    pumpMessages (10);
}
