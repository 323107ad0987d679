#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Defaults.h"
#include "MainComponent.h"
#include "PluginProcessor.h"

// The plug-in's window. It shows the 160 by 240 design-unit panel scaled by
// sizeRatio, which follows the window's width, is never below 2, never above
// 6 after a size from outside and never so large that the window could not be
// drawn; the height follows the width (a host's rounding of it is kept). The last ratio is remembered per user: read
// when an editor opens, written when it closes.
class PluginEditor : public juce::AudioProcessorEditor
{
public:
    explicit PluginEditor (PluginProcessor& processorToEdit);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The host's scale (physical pixels per editor pixel), kept within what
    // the window can be drawn at; the window shrinks when it no longer fits.
    void setScaleFactor (float newScale) override;

    // Reads the stored ratio from the settings file into sizeRatio and returns
    // it, or returns 2.0 when the file cannot be made, read or parsed.
    double loadSettings();

    // Writes sizeRatio to the settings file; failures are ignored.
    void saveSettings();

private:
    struct Layout
    {
        float ratio;
        int width, height;
    };

    // The panel's scale and the window size a layout pass ends at, for a
    // window of the given size, with the scale at most ratioLimit.
    Layout layoutFor (int width, int height, float ratioLimit) const;
    void updateSizeLimits();

    // Once the current resize is over, tells the parent (the format's
    // window) of a size the layout pass chose when the parent has not taken it.
    void tellParentOfSizeLater();

    double sizeRatio = 2.0;
    Defaults lookAndFeel;
    MainComponent mainComponent;
    int baseWidth = 160;
    int baseHeight = 240;
    bool parentToBeTold = false;
    int ownWidth = 0; // the width the last layout pass, or the editor itself, chose

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
