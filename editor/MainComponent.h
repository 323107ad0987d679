#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Footer.h"
#include "HorizontalSlider.h"
#include "PluginProcessor.h"
#include "RadioLookAndFeel.h"
#include "RotarySlider.h"

// The editor's content: every control of the plug-in in a fixed 160 by 240
// grid of design units, which the editor scales as a whole.
//
// The three mode dots set "switches" through a hidden slider bound to the
// parameter, and show the mode the parameter holds: the slider follows every
// change of it on the message thread (automation, a restored state, a host's
// own controls) and the dots follow the slider.
class MainComponent : public juce::Component
{
public:
    explicit MainComponent (PluginProcessor& processor);
    ~MainComponent() override;

    void resized() override;

private:
    void onLpButtonClick();
    void onNeutralButtonClick();
    void onHpButtonClick();

    // Sends the mode to the parameter (asynchronously, as a plain change) and
    // shows it on the dots.
    void selectMode (int index);
    void showMode (int index);

    PluginProcessor& processor;

    RotarySlider low { processor, "low", "LOW" };
    RotarySlider band { processor, "band", "BAND" };
    RotarySlider high { processor, "high", "HIGH" };
    HorizontalSlider master { processor, "master", "MASTER" };
    RotarySlider cutoffl { processor, "cutoffl", "CUTOFF" };
    RotarySlider cutoffr { processor, "cutoffr", "RIGHT" };
    HorizontalSlider spread { processor, "spread", "SPREAD" };
    RotarySlider res { processor, "res", "RES" };
    HorizontalSlider allpass { processor, "allpass", "ALLPASS" };
    HorizontalSlider image { processor, "image", "SIDE" };
    HorizontalSlider inject { processor, "inject", "+LEFT" };

    RadioLookAndFeel radioLookAndFeel;
    juce::ToggleButton lpButton;
    juce::ToggleButton neutralButton;
    juce::ToggleButton hpButton;
    juce::Slider switchesSlider;
    juce::AudioProcessorValueTreeState::SliderAttachment switchesAttachment { processor.apvts, "switches", switchesSlider };

    HorizontalSlider lx { processor, "lx", "x" };
    HorizontalSlider bx { processor, "bx", "x" };
    HorizontalSlider hx { processor, "hx", "x" };
    Footer footer { processor };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
