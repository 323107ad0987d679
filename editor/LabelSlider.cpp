/*
 * Gives a slider a HoverLabel text box that covers its whole area, and styles the label's text
 * editor when a double-click opens it. createSliderTextBox records each new label in lastLabel,
 * which onLabelEditorShow then reads to reach the editor.
 */
#include "LabelSlider.h"


LabelSlider::~LabelSlider() = default;

juce::Label* LabelSlider::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new HoverLabel();
    lastLabel = label;

    // The caption is taken from the slider's name only when the label is made, so a later name
    // change shows once the box is rebuilt.
    label->caption = slider.getName();
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (0xffebebeb));

    // Double-click edits; losing the keyboard focus keeps what was typed.
    label->setEditable (false, true, false);
    // Captures the slider by reference; this label belongs to that slider.
    label->onEditorShow = [this, &slider] { onLabelEditorShow (slider); };

    return label;
}

juce::Slider::SliderLayout LabelSlider::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // Empty slider bounds leave no area for a knob or track.
    layout.sliderBounds = {};
    layout.textBoxBounds = slider.getLocalBounds();
    return layout;
}

void LabelSlider::onLabelEditorShow (juce::Slider& slider)
{
    if (lastLabel == nullptr)
        return;

    auto* editor = lastLabel->getCurrentTextEditor();

    if (editor == nullptr)
        return;

    editor->setBorder (juce::BorderSize<int> (0));
    // The editor opens on the slider's current value text with surrounding spaces trimmed.
    editor->setText (slider.getTextFromValue (slider.getValue()).trim(), true);
    editor->setJustification (juce::Justification::centred);
    editor->applyColourToAllText (juce::Colours::white);
    editor->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colours::white.darker (0.4f));
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
}
