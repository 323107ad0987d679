#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The caption line of a knob or bar: shows the control's caption at rest, and
// the value text while the pointer is over it or for a moment after each
// change of the text. A double-click opens a text editor for typing a value.
class HoverLabel : public juce::Label,
                   public juce::Timer
{
public:
    HoverLabel();
    ~HoverLabel() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void valueChanged (juce::Value& value) override;
    void timerCallback() override;

    // Paint the value text even while the pointer is elsewhere.
    bool showValue = false;
    // 0 until the first text-change notice has arrived, 1 from then on: the
    // text a label is given while it is built never shows the value.
    int changeCount = 0;
    // Height of the painted text, in design units.
    int fontHeight = 12;
    // Painted at rest.
    juce::String caption;

    // How long the value stays visible after the last change of the text.
    static constexpr int valueDisplayMilliseconds = 250;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverLabel)
};
