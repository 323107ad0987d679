#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*  Reads the XML document out of a state block: the magic number, the length
    field, then the text up to the length, the end of the block or the first
    zero byte, whichever comes first. Returns nothing if any of these is
    wrong, if the text is not valid UTF-8, or if it fails the structure checks
    of StateTextCheck.h; otherwise the framework's parser has the last word.
*/
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

/*  Prepares a loaded tree for installing in the state object, so that the
    framework changes exactly what the tree says:
    - a parameter that no child names keeps its current value: a "PARAM" child
      holding that value is appended for it, in byte order of the identifiers;
    - a child that names a parameter but holds no "value" gets the parameter's
      default, written out so that later saves carry it;
    - a "value" that the framework would read as not-a-number or infinity is
      read as a number instead (see NumberText.h), so no parameter is ever
      given a value that is not finite.
    Children that name no parameter, and all other content, are left alone.
*/
void completeLoadedState (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state);
