/*
 * Builds a release event for the main mouse source at the slider's origin, with the mouse buttons
 * removed from the current modifiers, and hands it to the slider's mouseUp so that a drag still
 * going on ends.
 */
#include "SliderDrag.h"

void finishDragInProgress (juce::Slider& slider)
{
    // With no button down there is no drag to end, and nothing is sent.
    if (! slider.isMouseButtonDown())
        return;

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), {},
                                    juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    juce::MouseInputSource::defaultRotation,
                                    juce::MouseInputSource::defaultTiltX,
                                    juce::MouseInputSource::defaultTiltY,
                                    &slider, &slider, now, {}, now, 1, true);
    slider.mouseUp (release);
}
