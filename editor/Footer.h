#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginProcessor;

// The light strip along the bottom of the main panel: the product name in the
// middle and, at the left, a small button that opens the product's web page.
class Footer : public juce::Component
{
public:
    explicit Footer (PluginProcessor& processor);
    ~Footer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    static void onUpdateButtonClick();

    juce::DrawableButton updateButton { "update", juce::DrawableButton::ImageFitted };
    juce::Label titleLabel { "Porvenda", "Porvenda" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footer)
};
