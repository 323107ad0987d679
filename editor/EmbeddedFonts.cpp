#include "EmbeddedFonts.h"

#include "BinaryData.h"
#include "FontVerticalMetrics.h"
#include "ScaledTypeface.h"

const EmbeddedTypeface poppinsRegular;

namespace
{
// A typeface made from font data draws a font height as the font's own
// ascender - descender (its 'hhea' table) with the FreeType renderer, but as
// usWinAscent + usWinDescent (its 'OS/2' table) on Windows, which for Poppins
// is 1762 units against 1400: text would come out 0.79 times as large there.
// On Windows the typeface is scaled back to the FreeType size, with the
// FreeType ascent, so one font height gives the same text on every system.
juce::Typeface::Ptr withFreeTypeSizing (juce::Typeface::Ptr made, const void* data, size_t size)
{
   #if JUCE_WINDOWS
    if (const auto metrics = FontVerticalMetrics::read (data, size))
        return new ScaledTypeface (made,
                                   (float) metrics->winHeight() / (float) metrics->height(),
                                   (float) metrics->ascender / (float) metrics->height());
   #else
    juce::ignoreUnused (data, size);
   #endif

    return made;
}
} // namespace

juce::Typeface::Ptr EmbeddedTypeface::get() const
{
    static const juce::Typeface::Ptr typeface = []
    {
        const auto* data = BinaryData::PoppinsRegular_ttf;
        const auto size = (size_t) BinaryData::PoppinsRegular_ttfSize;
        juce::Typeface::Ptr made = juce::Typeface::createSystemTypefaceFor (data, size);

        // The framework hands back a typeface even when the data holds no usable face.
        return (made != nullptr && made->getName().isNotEmpty()) ? withFreeTypeSizing (made, data, size)
                                                                 : juce::Typeface::Ptr();
    }();

    return typeface;
}
