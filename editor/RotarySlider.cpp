#include "RotarySlider.h"

#include "SliderDrag.h"

RotarySlider::RotarySlider (PluginProcessor& processorToUse, const juce::String& parameterID,
                            const juce::String& caption)
    : processor (processorToUse),
      paramID (parameterID),
      knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      valueSlider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow),
      knobAttachment (processor.apvts, paramID, knob),
      valueAttachment (processor.apvts, paramID, valueSlider)
{
    knob.setLookAndFeel (&knobLookAndFeel);

    // Builds the first caption label; the slider has no name yet, so its
    // caption stays empty until the next look-and-feel change.
    valueSlider.setLookAndFeel (&labelLookAndFeel);

    addAndMakeVisible (knob);
    addAndMakeVisible (valueSlider);

    // Both already hold the parameter's value: nothing moves, nothing is sent.
    valueSlider.getValueObject().referTo (knob.getValueObject());

    valueSlider.setName (caption);

    // A whole sweep in 64 design units of vertical drag.
    knob.setMouseDragSensitivity (64);
}

RotarySlider::~RotarySlider()
{
    // The attachments go before the sliders: a drag still in progress must end
    // its gesture while the host can still be told.
    finishDragInProgress (knob);

    knob.setLookAndFeel (nullptr);
    valueSlider.setLookAndFeel (nullptr);
}

void RotarySlider::resized()
{
    knob.setBounds (0, 0, knobSize, knobSize);
    valueSlider.setBounds (0, knobSize, knobSize, labelHeight);
}
