#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Ends a mouse drag that is still going on in the slider, as the button's
// release would, so that its listeners (and through a parameter attachment the
// host) see the end of the gesture they saw begin. Used before a slider's
// attachment goes away while the user may still be dragging.
void finishDragInProgress (juce::Slider& slider);
