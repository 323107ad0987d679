#include "ClapEditorHost.h"

#include "ClapParentWindow.h"

#include <cmath>
#include <tuple>
#include <utility>

namespace
{
const clap_host_gui_t* hostGuiOf (const clap_host_t& host)
{
    if (host.get_extension == nullptr)
        return nullptr;

    return static_cast<const clap_host_gui_t*> (host.get_extension (&host, CLAP_EXT_GUI));
}

uint32_t toPixels (int logical, double scale)
{
    return (uint32_t) juce::jmax (1, juce::roundToInt (logical * scale));
}
} // namespace

// The top-level component placed into the host's window: it holds the editor
// at its top left corner and takes the editor's (scaled) size.
class ClapEditorHost::EditorWindow : public juce::Component,
                                     private juce::ComponentListener
{
public:
    EditorWindow (juce::AudioProcessorEditor* editorToHold, const clap_host_t& hostToTell)
        : editor (editorToHold), host (hostToTell), hostGui (hostGuiOf (hostToTell))
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        followEditor();
    }

    ~EditorWindow() override
    {
        editor->removeComponentListener (this);
        removeFromDesktop();
        removeChildComponent (editor.get());
        editor.reset();
    }

    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }

    // Physical pixels per logical pixel of this window.
    double platformScale() const
    {
        if (auto* peer = getPeer())
            return peer->getPlatformScaleFactor();

        return 1.0;
    }

    // The physical pixels of the window's side for an editor side.
    uint32_t pixelsFor (int editorSide) const
    {
        return toPixels (windowSideFor (editorSide, appliedScale), platformScale());
    }

    // The editor's bounds for a window of at most the given physical pixels,
    // within the editor's own limits. With a fixed aspect ratio, either the
    // constrainer picks the side that the other follows, as for a corner
    // drag, or the height follows the width.
    juce::Rectangle<int> editorBoundsWithin (uint32_t width, uint32_t height, bool heightFollowsWidth) const
    {
        auto bounds = juce::Rectangle<int> (editorSideWithin (width), editorSideWithin (height));

        if (auto* constrainer = editor->getConstrainer())
            constrainer->checkBounds (bounds, editor->getBounds().withZeroOrigin(), {}, false, false,
                                      ! heightFollowsWidth, true);

        return bounds;
    }

    void applyHostScale (double hostScale)
    {
        hostScaleFactor = hostScale;
        updateEditorScale();
    }

    void setEditorSizeFromHost (int width, int height)
    {
        const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);

        // The window first: a component repaints itself as it takes its new
        // bounds, and the framework clips that to its window's bounds of the
        // moment, so an editor grown inside a window not yet grown would be
        // left unpainted beyond its old size.
        setSize (windowSideFor (width, appliedScale), windowSideFor (height, appliedScale));
        editor->setSize (width, height);
        followEditor();
    }

    void requestHostResize (uint32_t width, uint32_t height)
    {
        if (hostGui != nullptr && hostGui->request_resize != nullptr)
            hostGui->request_resize (&host, width, height);
    }

    void updateEditorScale()
    {
        // The editor's transform holds the scale in single precision.
        const auto wanted = (double) (float) juce::jlimit (0.25, 8.0, hostScaleFactor / platformScale());

        if (std::abs (wanted - appliedScale) < 1.0e-9)
            return;

        appliedScale = wanted;
        const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);

        // The window first, as for a size from the host.
        setSize (windowSideFor (editor->getWidth(), appliedScale), windowSideFor (editor->getHeight(), appliedScale));
        editor->setScaleFactor ((float) appliedScale);
        followEditor();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (! wasResized)
            return;

        followEditor();

        // The editor changed its own size: ask the host for a window to match.
        if (! resizingFromHost)
        {
            const auto scale = platformScale();
            requestHostResize (toPixels (getWidth(), scale), toPixels (getHeight(), scale));
        }
    }

    void followEditor()
    {
        editor->setTopLeftPosition (0, 0);
        setSize (windowSideFor (editor->getWidth(), appliedScale), windowSideFor (editor->getHeight(), appliedScale));
    }

    // The window's side for an editor side: the editor's extent at its scale
    // in whole pixels, rounded up. A float error of up to a thousandth of a
    // pixel is not rounded up: that sliver of the editor cannot be seen, and
    // the window would come out a pixel larger than the scale gives.
    static int windowSideFor (int editorSide, double scale)
    {
        return juce::jmax (1, (int) std::ceil (editorSide * scale - 1.0e-3));
    }

    // The largest editor side whose window side takes at most the given
    // physical pixels. At a scale below 1 several editor sides share one
    // window side; taking the largest makes the answer for the pixels of an
    // editor side that was itself an answer the same side again.
    int editorSideWithin (uint32_t pixels) const
    {
        const auto pixelsPerEditorPixel = appliedScale * platformScale();
        auto side = (int) juce::jmin (1.0e6, pixels / pixelsPerEditorPixel) + 2;

        while (side > 1 && pixelsFor (side) > pixels)
            --side;

        return side;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const clap_host_t& host;
    const clap_host_gui_t* hostGui = nullptr;
    double hostScaleFactor = 1.0;
    double appliedScale = 1.0;
    bool resizingFromHost = false;
};

ClapEditorHost::ClapEditorHost (juce::AudioProcessor& processor, const clap_host_t& host)
{
    if (! processor.hasEditor() || processor.getActiveEditor() != nullptr)
        return;

    if (auto* editor = processor.createEditorIfNeeded())
        window = std::make_unique<EditorWindow> (editor, host);
}

ClapEditorHost::~ClapEditorHost() = default;

bool ClapEditorHost::setParent (void* nativeWindow)
{
    if (window == nullptr || nativeWindow == nullptr || ! parentWindowExists (nativeWindow))
        return false;

    if (window->isOnDesktop())
        window->removeFromDesktop();

    // Visible at once: some hosts never call show().
    window->setVisible (true);
    window->addToDesktop (0, nativeWindow);
    window->updateEditorScale();
    return window->isOnDesktop();
}

bool ClapEditorHost::setScale (double scale)
{
    if (window == nullptr || ! std::isfinite (scale) || scale <= 0.0)
        return false;

    window->applyHostScale (scale);
    return true;
}

bool ClapEditorHost::getSize (uint32_t& width, uint32_t& height) const
{
    if (window == nullptr)
        return false;

    const auto scale = window->platformScale();
    width = toPixels (window->getWidth(), scale);
    height = toPixels (window->getHeight(), scale);
    return true;
}

bool ClapEditorHost::canResize() const
{
    return window != nullptr && window->getEditor().isResizable();
}

bool ClapEditorHost::getResizeHints (clap_gui_resize_hints_t& hints) const
{
    if (! canResize())
        return false;

    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    hints.preserve_aspect_ratio = false;
    hints.aspect_ratio_width = 0;
    hints.aspect_ratio_height = 0;

    if (auto* constrainer = window->getEditor().getConstrainer())
    {
        const auto ratio = constrainer->getFixedAspectRatio();

        if (ratio > 0.0)
        {
            hints.preserve_aspect_ratio = true;
            hints.aspect_ratio_width = (uint32_t) juce::roundToInt (ratio * 1000.0);
            hints.aspect_ratio_height = 1000;
        }
    }

    return true;
}

bool ClapEditorHost::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return false;

    adjustedEditorBounds (width, height);
    return true;
}

juce::Rectangle<int> ClapEditorHost::adjustedEditorBounds (uint32_t& width, uint32_t& height) const
{
    const auto pixelsOf = [this] (juce::Rectangle<int> bounds) {
        return std::make_pair (window->pixelsFor (bounds.getWidth()), window->pixelsFor (bounds.getHeight()));
    };

    // The editor's own size, and any other size that it takes as it is,
    // come back unchanged.
    if (isCurrentSize (width, height))
        return window->getEditor().getBounds().withZeroOrigin();

    auto bounds = window->editorBoundsWithin (width, height, true);

    if (pixelsOf (bounds) == std::make_pair (width, height))
        return bounds;

    // The limits and the aspect ratio hold in editor pixels, while the host
    // counts window pixels at its scale. The constrainer picks the side to
    // follow; then, with that side kept, the height follows the width until
    // the editor's bounds give back the pixels they were made from (at once
    // at scales from 1; below 1, where several editor sides share one window
    // side, within a round or two).
    bounds = window->editorBoundsWithin (width, height, false);

    for (int round = 0; round < 4; ++round)
    {
        std::tie (width, height) = pixelsOf (bounds);
        const auto next = window->editorBoundsWithin (width, height, true);

        if (next == bounds)
            break;

        bounds = next;
    }

    std::tie (width, height) = pixelsOf (bounds);
    return bounds;
}

bool ClapEditorHost::isCurrentSize (uint32_t width, uint32_t height) const
{
    uint32_t currentWidth = 0, currentHeight = 0;
    return getSize (currentWidth, currentHeight) && currentWidth == width && currentHeight == height;
}

bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
{
    if (window == nullptr)
        return false;

    // The size the editor reports is one it takes as it is.
    if (isCurrentSize (width, height))
        return true;

    if (canResize())
    {
        auto adjustedWidth = width, adjustedHeight = height;
        const auto bounds = adjustedEditorBounds (adjustedWidth, adjustedHeight);
        window->setEditorSizeFromHost (bounds.getWidth(), bounds.getHeight());
    }

    uint32_t editorWidth = 0, editorHeight = 0;
    getSize (editorWidth, editorHeight);

    if (editorWidth == width && editorHeight == height)
        return true;

    // The editor cannot take the host's size (the host did not adjust it
    // first): ask the host for a window of the editor's size instead.
    window->requestHostResize (editorWidth, editorHeight);
    return false;
}

bool ClapEditorHost::show()
{
    if (window == nullptr)
        return false;

    window->setVisible (true);
    return true;
}

bool ClapEditorHost::hide()
{
    if (window == nullptr)
        return false;

    window->setVisible (false);
    return true;
}
