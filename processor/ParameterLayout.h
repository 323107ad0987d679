#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The fifteen automatable parameters, in the order hosts see them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Value texts shown by hosts and the editor, and the parsing of typed texts.
juce::String gainStringFromValue (float value, int maximumLength);
float gainValueFromString (const juce::String& text);
juce::String frequencyStringFromValue (float value, int maximumLength);
float frequencyValueFromString (const juce::String& text);
juce::String percentStringFromValue (float value, int maximumLength);
float percentValueFromString (const juce::String& text);
