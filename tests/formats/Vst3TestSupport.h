#pragma once

// What a test host needs of a VST3 module besides its instances: the
// parameters' ids and a stream for saved states.
#include "Vst3StateTestStreams.h"

#include <pluginterfaces/vst/vsttypes.h>

namespace Vst3Test
{
using namespace Steinberg;

// The same number that juce::String::hashCode gives for an ASCII identifier.
inline Vst::ParamID idOf (const char* identifier)
{
    int result = 0;
    for (auto* c = identifier; *c != 0; ++c)
        result = (int) (31u * (unsigned) result + (unsigned char) *c);
    return (Vst::ParamID) result & 0x7fffffffu;
}
} // namespace Vst3Test
