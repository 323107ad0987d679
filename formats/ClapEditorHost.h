#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/ext/gui.h>

#include <memory>

// The processor's editor inside a window that the host owns (an X11 window on
// Linux, an HWND on Windows).
// Sizes given to and taken from the host are in physical pixels. All calls
// come from the host's main thread.
class ClapEditorHost
{
public:
    // Creates the processor's editor; hasEditor() tells whether there is one.
    ClapEditorHost (juce::AudioProcessor& processor, const clap_host_t& host);
    ~ClapEditorHost();

    bool hasEditor() const noexcept { return window != nullptr; }

    bool setParent (void* nativeWindow);
    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool show();
    bool hide();

private:
    // Whether the editor's window has this size in physical pixels.
    bool isCurrentSize (uint32_t width, uint32_t height) const;

    // The editor's bounds for a host's size, which becomes the size in
    // physical pixels that those bounds give.
    juce::Rectangle<int> adjustedEditorBounds (uint32_t& width, uint32_t& height) const;

    class EditorWindow;
    std::unique_ptr<EditorWindow> window;

    JUCE_DECLARE_NON_COPYABLE (ClapEditorHost)
};
