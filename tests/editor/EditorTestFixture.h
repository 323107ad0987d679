/*
 * Fixture for editor tests: one processor plus the current user's settings file, whose parent
 * folder is deleted before and after each test so that no test sees stored settings. Helpers open
 * editors, find children by type, and read or write the settings text and the "switches"
 * parameter.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "EditorTestSupport.h"
#include "MainComponent.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SettingsFile.h"

// A processor and the current user's settings file, emptied before each test
// (the test program points the user's folders at a temporary home).
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { settings.getFolder().getParentDirectory().deleteRecursively(); }
    void TearDown() override { settings.getFolder().getParentDirectory().deleteRecursively(); }

    void storeSettingsText (const juce::String& text)
    {
        ASSERT_TRUE (settings.getFolder().createDirectory().wasOk());
        ASSERT_TRUE (settings.getFile().replaceWithText (text));
    }

    juce::String storedSettingsText() const { return settings.getFile().loadFileAsString(); }

    std::unique_ptr<PluginEditor> openEditor()
    {
        // A failed cast only records a failure and returns an empty pointer, so a caller cannot
        // count on holding an editor.
        auto* editor = dynamic_cast<PluginEditor*> (processor.createEditor());
        EXPECT_NE (editor, nullptr);
        return std::unique_ptr<PluginEditor> (editor);
    }

    template <typename ComponentType>
    static std::vector<ComponentType*> childrenOfType (juce::Component& parent)
    {
        std::vector<ComponentType*> found;

        for (auto* child : parent.getChildren())
            if (auto* c = dynamic_cast<ComponentType*> (child))
                found.push_back (c);

        return found;
    }

    static MainComponent& panelOf (PluginEditor& editor)
    {
        auto panels = childrenOfType<MainComponent> (editor);
        EXPECT_EQ (panels.size(), 1u);
        return *panels.front();
    }

    void setSwitches (int index)
    {
        auto* switches = processor.apvts.getParameter ("switches");
        // The index is first mapped into the parameter's 0..1 range, because setValueNotifyingHost
        // takes a normalised value.
        switches->setValueNotifyingHost (switches->convertTo0to1 ((float) index));
    }

    // Reads the raw value, which is the index itself rather than the normalised one.
    int switchesIndex() const { return (int) processor.apvts.getRawParameterValue ("switches")->load(); }

    const SettingsFile settings = SettingsFile::forCurrentUser();
    PluginProcessor processor;
};
