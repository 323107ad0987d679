#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*  The state object keeps its own copy of each parameter's value in the
    parameter's units, and that copy is what it saves. Setting a parameter to
    a normalised position n leaves the parameter holding from (n) and the
    state object holding
        heldValueAt (n) = from (to (from (n)))
    where to and from are the parameter's conversions to and from 0..1. On a
    skewed range these are no exact inverses in single precision: loading a
    value v through the position to (v) can leave a copy that differs from v
    in its last bits, and every further save and load can walk further.
*/
float heldValueAt (const juce::RangedAudioParameter& parameter, float normalised) noexcept;

/*  Where to set a parameter for a value read from a saved state. */
struct ParameterSetting
{
    float normalised = 0.0f;    // the position to give the parameter
    float value = 0.0f;         // what the state object then holds for it
};

/*  Finds a position for a value (finite, in the parameter's units) such that
    loading is a fixed point:
    - if some position near to (value) makes the state object hold exactly
      the value, that position (the nearest such one); every value the state
      object can hold is found this way (on the gain range, all but a few
      below 1e-28), so a saved value loads back exactly;
    - otherwise, the nearest position whose held value t loads back exactly
      from to (t). A value beyond the range lands on its end.
    So settingForValue (p, settingForValue (p, v).value).value always equals
    settingForValue (p, v).value.
*/
ParameterSetting settingForValue (const juce::RangedAudioParameter& parameter, float value) noexcept;
