#include "PluginEditor.h"

#include "EmbeddedFonts.h"
#include "SettingsFile.h"

namespace
{
constexpr double fallbackRatio = 2.0;

bool fitsInt (double size) { return size < 2147483648.0; }

// Whether the window can open at a stored ratio. Below 1/240 both sides of the
// window come out 0, no layout pass ever runs and the window would stay
// invisible for good (the same ratio being written back when it closes).
// Above, the size in pixels, or the one the first layout pass recomputes in
// single precision, no longer fits an int.
bool opensAWindowAt (double ratio, int baseWidth, int baseHeight)
{
    const auto height = (double) baseHeight * ratio;

    if (! (height >= 1.0 && fitsInt (height)))
        return false;

    const auto width = (int) ((double) baseWidth * ratio);
    const auto layoutRatio = juce::jmax ((float) width / (float) baseWidth, 2.0f);
    return fitsInt ((double) ((float) baseHeight * layoutRatio));
}
} // namespace

PluginEditor::PluginEditor (PluginProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      mainComponent (processorToEdit)
{
    addAndMakeVisible (mainComponent);

    getConstrainer()->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    getConstrainer()->setSizeLimits (baseWidth, baseHeight, 6 * baseWidth, 6 * baseHeight);

    auto ratio = loadSettings();

    if (! opensAWindowAt (ratio, baseWidth, baseHeight))
        ratio = fallbackRatio;

    // With no parent and no look-and-feel of its own yet, this is the module's
    // default look-and-feel: from now on every default font of the module is
    // the embedded face. Later editors set the same typeface, which changes
    // nothing.
    getLookAndFeel().setDefaultSansSerifTypeface (poppinsRegular);

    setOpaque (true);
    setResizable (true, true);
    setSize ((int) ((double) baseWidth * ratio), (int) ((double) baseHeight * ratio));

    // Last, so that the controls' captions are rebuilt once more with every
    // name in place.
    setLookAndFeel (&lookAndFeel);
}

PluginEditor::~PluginEditor()
{
    setLookAndFeel (nullptr);
    saveSettings();
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff262626));
    g.fillAll();
}

void PluginEditor::resized()
{
    // Only the width counts: the height is recomputed from it, and the scale
    // never drops below 2.
    const auto ratio = juce::jmax ((float) getWidth() / (float) baseWidth, 2.0f);
    sizeRatio = (double) ratio;

    setResizable (true, true);
    setSize ((int) ((float) baseWidth * ratio), (int) ((float) baseHeight * ratio));

    mainComponent.setBounds (0, 0, baseWidth, baseHeight);
    mainComponent.setTransform (juce::AffineTransform::scale (ratio, ratio));
}

double PluginEditor::loadSettings()
{
    return SettingsFile::forCurrentUser().read (sizeRatio);
}

void PluginEditor::saveSettings()
{
    SettingsFile::forCurrentUser().write (sizeRatio);
}
