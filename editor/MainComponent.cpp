#include "MainComponent.h"

namespace
{
constexpr int modeRadioGroup = 33;
}

MainComponent::MainComponent (PluginProcessor& processorToUse) : processor (processorToUse)
{
    for (auto* control : std::initializer_list<juce::Component*> { &low, &band, &high, &master, &cutoffl, &cutoffr,
                                                                    &spread, &res, &image, &inject, &allpass })
        addAndMakeVisible (control);

    for (auto* button : { &lpButton, &neutralButton, &hpButton })
        addAndMakeVisible (button);

    for (auto* button : { &lpButton, &neutralButton, &hpButton })
        button->setLookAndFeel (&radioLookAndFeel);

    for (auto* button : { &lpButton, &neutralButton, &hpButton })
        button->setRadioGroupId (modeRadioGroup);

    if (auto* switches = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("switches")))
    {
        const auto index = switches->getIndex();

        // The attachment has already brought the slider to this value, so this
        // sends nothing.
        switchesSlider.setValue (index, juce::sendNotificationAsync);
        showMode (index);
    }

    // The attachment brings every change of the parameter to the slider on the
    // message thread; the dots show it.
    switchesSlider.onValueChange = [this] { showMode (juce::roundToInt (switchesSlider.getValue())); };

    lpButton.onClick = [this] { onLpButtonClick(); };
    neutralButton.onClick = [this] { onNeutralButtonClick(); };
    hpButton.onClick = [this] { onHpButtonClick(); };

    for (auto* control : std::initializer_list<juce::Component*> { &lx, &bx, &hx, &footer })
        addAndMakeVisible (control);
}

MainComponent::~MainComponent()
{
    for (auto* button : { &lpButton, &neutralButton, &hpButton })
        button->setLookAndFeel (nullptr);
}

void MainComponent::onLpButtonClick()      { selectMode (0); }
void MainComponent::onNeutralButtonClick() { selectMode (1); }
void MainComponent::onHpButtonClick()      { selectMode (2); }

void MainComponent::selectMode (int index)
{
    // The radio group clicks the dot it turns off before the clicked one, so
    // the clicked dot's handler runs last and its index is the one sent.
    switchesSlider.setValue (index, juce::sendNotificationAsync);
    showMode (index);
}

void MainComponent::showMode (int index)
{
    lpButton.setToggleState (index == 0, juce::dontSendNotification);
    neutralButton.setToggleState (index == 1, juce::dontSendNotification);
    hpButton.setToggleState (index == 2, juce::dontSendNotification);
}

void MainComponent::resized()
{
    lx.setBounds (8, 8, 48, 24);
    bx.setBounds (56, 8, 48, 24);
    hx.setBounds (104, 8, 48, 24);

    lpButton.setBounds (20, 32, 24, 24);
    neutralButton.setBounds (68, 32, 24, 24);
    hpButton.setBounds (116, 32, 24, 24);

    low.setBounds (8, 56, 48, 60);
    band.setBounds (56, 56, 48, 60);
    high.setBounds (104, 56, 48, 60);

    cutoffl.setBounds (8, 116, 48, 60);
    cutoffr.setBounds (56, 116, 48, 60);
    res.setBounds (104, 116, 48, 60);

    allpass.setBounds (8, 176, 48, 24);
    spread.setBounds (56, 176, 48, 24);

    image.setBounds (8, 200, 48, 24);
    inject.setBounds (56, 200, 48, 24);
    master.setBounds (104, 200, 48, 24);

    footer.setBounds (0, 224, 160, 16);
}
