#include "HoverLabel.h"

HoverLabel::HoverLabel() = default;

HoverLabel::~HoverLabel()
{
    stopTimer();
}

void HoverLabel::mouseMove (const juce::MouseEvent&)
{
    repaint();
}

void HoverLabel::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void HoverLabel::paint (juce::Graphics& g)
{
    if (isBeingEdited())
    {
        juce::Label::paint (g);
        return;
    }

    g.setColour (juce::Colour (0xffdedede));
    g.setFont ((float) fontHeight);

    const auto text = (isMouseOver (false) || showValue) ? getText() : caption;
    g.drawText (text, getLocalBounds().toFloat(), juce::Justification::centred, true);
}

// Takes over from the label's own handler: the text is only ever set through
// setText, which needs no further reaction.
void HoverLabel::valueChanged (juce::Value&)
{
    stopTimer();
    startTimer (valueDisplayMilliseconds);
    showValue = (changeCount != 0);
    changeCount = 1;
    repaint();
}

void HoverLabel::timerCallback()
{
    showValue = false;
    repaint();
    stopTimer();
}
