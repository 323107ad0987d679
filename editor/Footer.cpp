/*
 * Builds the footer strip: a centred product-name label and an icon button whose click opens the
 * product page in the default browser, over a light grey fill.
 */
#include "Footer.h"

#include "BinaryData.h"

// The processor reference is not used.
Footer::Footer (PluginProcessor&)
{
    addAndMakeVisible (titleLabel);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff262626));
    titleLabel.setFont (juce::Font (12.0f));
    titleLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (updateButton);

    // The button keeps its own copy of the icon; the same image serves for
    // hover and press.
    const auto icon = juce::Drawable::createFromImageData (BinaryData::update_svg, (size_t) BinaryData::update_svgSize);
    updateButton.setImages (icon.get());
    // The handler is static, so it binds to onClick without capturing this.
    updateButton.onClick = onUpdateButtonClick;
}

Footer::~Footer() = default;

void Footer::onUpdateButtonClick()
{
    juce::URL (PORVENDA_PRODUCT_URL).launchInDefaultBrowser();
}

void Footer::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffdedede));
    g.fillAll();
}

void Footer::resized()
{
    updateButton.setBounds (0, 0, 12, 16);
    // The label is inset 40 on each side and never gets a negative width; a 160-wide footer gives
    // it 80.
    titleLabel.setBounds (40, 0, juce::jmax (getWidth() - 80, 0), getHeight());
}
