#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor window's own look: the framework's defaults, with the window's
// resizing corner left invisible (it still takes drags).
class Defaults : public juce::LookAndFeel_V4
{
public:
    Defaults() = default;
    ~Defaults() override;

    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Defaults)
};
