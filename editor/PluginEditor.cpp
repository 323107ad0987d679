#include "PluginEditor.h"

#include "EmbeddedFonts.h"
#include "SettingsFile.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double fallbackRatio = 2.0;
constexpr float minimumRatio = 2.0f;

// Host and corner resizing go up to this ratio; the editor's own sizing (a
// stored ratio) may go further.
constexpr int largestResizeRatio = 6;

// No limit but what can be drawn.
constexpr float noRatioLimit = std::numeric_limits<float>::max();

// The most physical pixels per design unit that the window is drawn at, the
// host's scale included: at most 5120 by 7680 pixels, a 157 MB image. The
// framework's software renderer fails once a window's image passes 2^31 bytes
// (a ratio of about 118); this stays more than 13 times below that, so a
// display that scales by 3 on top of it still draws.
constexpr float maximumPixelRatio = 32.0f;

// Host scales that still leave room for the smallest window.
constexpr float minimumHostScale = 0.25f;
constexpr float maximumHostScale = maximumPixelRatio / minimumRatio;

// Whether the window can open at a stored ratio. Below 1/240 both sides of the
// window come out 0, no layout pass ever runs and the window would stay
// invisible for good (the same ratio being written back when it closes).
// Above the largest ratio the window could not be drawn.
bool opensAWindowAt (double ratio, int baseHeight)
{
    return (double) baseHeight * ratio >= 1.0 && ratio <= (double) maximumPixelRatio;
}

// Whether a height matches a width at the panel's aspect ratio to within the
// rounding of a host that keeps that ratio: one side is the other's exact
// value rounded up or to the nearest pixel.
bool heightMatchesWidth (int width, int height, int baseWidth, int baseHeight)
{
    const auto scaledHeight = (juce::int64) height * baseWidth;
    const auto scaledWidth = (juce::int64) width * baseHeight;
    return scaledHeight > scaledWidth - baseHeight && scaledHeight < scaledWidth + baseWidth;
}
} // namespace

PluginEditor::PluginEditor (PluginProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      mainComponent (processorToEdit)
{
    addAndMakeVisible (mainComponent);

    getConstrainer()->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    updateSizeLimits();

    auto ratio = loadSettings();

    if (! opensAWindowAt (ratio, baseHeight))
        ratio = fallbackRatio;

    // With no parent and no look-and-feel of its own yet, this is the module's
    // default look-and-feel: from now on every default font of the module is
    // the embedded face. Later editors set the same typeface, which changes
    // nothing.
    getLookAndFeel().setDefaultSansSerifTypeface (poppinsRegular);

    setOpaque (true);
    setResizable (true, true);
    ownWidth = (int) ((double) baseWidth * ratio);
    setSize (ownWidth, (int) ((double) baseHeight * ratio));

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
    // A width from outside (a host's, the corner's) goes no further than the
    // size limits, even where the host did not ask for its size to be checked
    // first: a ratio beyond them would be stored for every later editor. The
    // width the editor chose itself (from a stored ratio) stays as it is.
    const auto fromOutside = getWidth() != ownWidth;
    const auto layout = layoutFor (getWidth(), getHeight(), fromOutside ? (float) largestResizeRatio : noRatioLimit);
    sizeRatio = (double) layout.ratio;
    ownWidth = layout.width;

    setResizable (true, true);

    if (layout.width != getWidth() || layout.height != getHeight())
    {
        setSize (layout.width, layout.height);
        tellParentOfSizeLater();
    }

    mainComponent.setBounds (0, 0, baseWidth, baseHeight);
    mainComponent.setTransform (juce::AffineTransform::scale (layout.ratio, layout.ratio));
}

void PluginEditor::setScaleFactor (float newScale)
{
    if (! (std::isfinite (newScale) && newScale > 0.0f))
        return;

    juce::AudioProcessorEditor::setScaleFactor (juce::jlimit (minimumHostScale, maximumHostScale, newScale));
    updateSizeLimits();
    resized();
}

PluginEditor::Layout PluginEditor::layoutFor (int width, int height, float ratioLimit) const
{
    // Only the width counts: the scale follows it, never below 2 nor beyond
    // the limit or what can be drawn at the host's scale, and the height
    // follows the scale.
    const auto hostScale = getTransform().mat00; // the host's scale is the editor's only transform
    const auto largestRatio = juce::jmax (minimumRatio, juce::jmin (ratioLimit, maximumPixelRatio / hostScale));
    const auto ratio = juce::jlimit (minimumRatio, largestRatio, (float) width / (float) baseWidth);
    const auto laidOutWidth = (int) ((float) baseWidth * ratio);

    // A height that a host rounded differently is kept: the host's window and
    // the editor must stay the same size, and a host that resizes the window
    // is not told of a change made while it does so.
    if (width == laidOutWidth && heightMatchesWidth (width, height, baseWidth, baseHeight))
        return { ratio, width, height };

    return { ratio, laidOutWidth, (int) ((float) baseHeight * ratio) };
}

void PluginEditor::updateSizeLimits()
{
    const auto smallest = layoutFor (0, 0, noRatioLimit);
    const auto largest = layoutFor (largestResizeRatio * baseWidth, largestResizeRatio * baseHeight, noRatioLimit);
    getConstrainer()->setSizeLimits (smallest.width, smallest.height, largest.width, largest.height);
}

void PluginEditor::tellParentOfSizeLater()
{
    // A format window that resizes the editor for its host ignores the
    // editor's own size change made meanwhile (the framework's VST3 client
    // does), so the host's window would keep a size the editor refused. Told
    // afterwards, it asks the host for the editor's size; the host's answer
    // is a size the layout pass keeps. A host that answers with its window's
    // old size is asked once: that answer changes no size, so no layout pass
    // runs. An editor without a parent yet is being built, and its parent
    // will take the size it ends at.
    if (parentToBeTold || getParentComponent() == nullptr)
        return;

    parentToBeTold = true;
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<PluginEditor> (this)]
    {
        if (editor == nullptr)
            return;

        editor->parentToBeTold = false;

        if (auto* parent = editor->getParentComponent())
            if (parent->getLocalBounds() != editor->getBoundsInParent())
                parent->childBoundsChanged (editor.getComponent());
    });
}

double PluginEditor::loadSettings()
{
    return SettingsFile::forCurrentUser().read (sizeRatio);
}

void PluginEditor::saveSettings()
{
    SettingsFile::forCurrentUser().write (sizeRatio);
}
