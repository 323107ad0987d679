#include "HorizontalSlider.h"

#include "SliderDrag.h"

HorizontalSlider::HorizontalSlider (PluginProcessor& processorToUse, const juce::String& parameterID,
                                    const juce::String& caption)
    : processor (processorToUse),
      paramID (parameterID),
      bar (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      valueSlider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow),
      knobAttachment (processor.apvts, paramID, bar),
      valueAttachment (processor.apvts, paramID, valueSlider)
{
    bar.setLookAndFeel (&barLookAndFeel);

    // Builds the first caption label; the slider has no name yet, so its
    // caption stays empty until the next look-and-feel change.
    valueSlider.setLookAndFeel (&labelLookAndFeel);

    addAndMakeVisible (bar);
    addAndMakeVisible (valueSlider);

    // A whole sweep in 40 design units of drag, right and up raising.
    bar.setMouseDragSensitivity (40);

    valueSlider.setName (caption);

    // Both already hold the parameter's value: nothing moves, nothing is sent.
    valueSlider.getValueObject().referTo (bar.getValueObject());

    bar.setName (caption);
}

HorizontalSlider::~HorizontalSlider()
{
    // The attachments go before the sliders: a drag still in progress must end
    // its gesture while the host can still be told.
    finishDragInProgress (bar);

    bar.setLookAndFeel (nullptr);
    valueSlider.setLookAndFeel (nullptr);
}

void HorizontalSlider::resized()
{
    bar.setBounds (0, 0, getWidth(), 8);
    valueSlider.setBounds (0, 12, getWidth(), 8);
}
