#include "EmbeddedFonts.h"

#include "BinaryData.h"

const EmbeddedTypeface poppinsRegular;

juce::Typeface::Ptr EmbeddedTypeface::get() const
{
    static const juce::Typeface::Ptr typeface = []
    {
        juce::Typeface::Ptr made = juce::Typeface::createSystemTypefaceFor (BinaryData::PoppinsRegular_ttf,
                                                                            (size_t) BinaryData::PoppinsRegular_ttfSize);

        // The framework hands back a typeface even when the data holds no usable face.
        return (made != nullptr && made->getName().isNotEmpty()) ? made : juce::Typeface::Ptr();
    }();

    return typeface;
}
