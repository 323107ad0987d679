#include "EmbeddedFonts.h"

#include "BinaryData.h"

const juce::Typeface::Ptr poppinsRegular =
    juce::Typeface::createSystemTypefaceFor (BinaryData::PoppinsRegular_ttf,
                                             (size_t) BinaryData::PoppinsRegular_ttfSize);
