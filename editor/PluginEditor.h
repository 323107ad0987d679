#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Defaults.h"
#include "MainComponent.h"
#include "PluginProcessor.h"

// The plug-in's window. It shows the 160 by 240 design-unit panel scaled by
// sizeRatio, which follows the window's width and is never below 2; the height
// always follows the width. The last ratio is remembered per user: read when
// an editor opens, written when it closes.
class PluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit PluginEditor (PluginProcessor& processorToEdit);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Reads the stored ratio from the settings file into sizeRatio and returns
    // it, or returns 2.0 when the file cannot be made, read or parsed.
    double loadSettings();

    // Writes sizeRatio to the settings file; failures are ignored.
    void saveSettings();

private:
    double sizeRatio = 2.0;
    Defaults lookAndFeel;
    MainComponent mainComponent;
    int baseWidth = 160;
    int baseHeight = 240;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
