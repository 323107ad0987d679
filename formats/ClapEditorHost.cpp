#include "ClapEditorHost.h"

#include <cmath>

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

    double editorScale() const noexcept { return appliedScale; }

    void applyHostScale (double hostScale)
    {
        hostScaleFactor = hostScale;
        updateEditorScale();
    }

    void setEditorSizeFromHost (int width, int height)
    {
        const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);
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
        const auto wanted = juce::jlimit (0.25, 8.0, hostScaleFactor / platformScale());

        if (std::abs (wanted - appliedScale) < 1.0e-9)
            return;

        appliedScale = wanted;
        const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);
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
        const auto area = editor->getBoundsInParent();
        setSize (juce::jmax (1, area.getRight()), juce::jmax (1, area.getBottom()));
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
    if (window == nullptr || nativeWindow == nullptr)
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

    const auto scale = window->platformScale() * window->editorScale();
    auto bounds = juce::Rectangle<int> (juce::roundToInt (width / scale), juce::roundToInt (height / scale));

    auto& editor = window->getEditor();

    if (auto* constrainer = editor.getConstrainer())
    {
        const auto current = editor.getBounds();
        constrainer->checkBounds (bounds, current.withZeroOrigin(), {}, false, false, true, true);
    }

    width = toPixels (bounds.getWidth(), scale);
    height = toPixels (bounds.getHeight(), scale);
    return true;
}

bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
{
    if (window == nullptr)
        return false;

    if (canResize())
    {
        auto adjustedWidth = width, adjustedHeight = height;
        adjustSize (adjustedWidth, adjustedHeight);

        const auto scale = window->platformScale() * window->editorScale();
        window->setEditorSizeFromHost (juce::roundToInt (adjustedWidth / scale), juce::roundToInt (adjustedHeight / scale));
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
