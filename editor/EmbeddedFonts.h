#pragma once

#include <juce_graphics/juce_graphics.h>

// Poppins Regular, made once from the module's embedded font data when the
// module loads, and released when it unloads. Empty if the data could not be
// made into a typeface.
extern const juce::Typeface::Ptr poppinsRegular;
