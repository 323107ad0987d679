#pragma once

#include <juce_graphics/juce_graphics.h>

// The module's one Poppins Regular typeface, made from the embedded font data
// and released when the module unloads. It is made on first use rather than
// while the module's static objects are built: making a typeface reads the
// system's font configuration through framework objects that may not exist yet
// at that point. Every use gets the same object; it is never made again.
// Empty if the data cannot be made into a typeface.
class EmbeddedTypeface
{
public:
    constexpr EmbeddedTypeface() = default;

    juce::Typeface::Ptr get() const;

    operator juce::Typeface::Ptr() const { return get(); }
    juce::Typeface* operator->() const { return get().get(); }
};

extern const EmbeddedTypeface poppinsRegular;
