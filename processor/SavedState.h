#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*  Reads the XML document out of a state block: the magic number, the length
    field, then the text up to the length, the end of the block or the first
    zero byte, whichever comes first. Returns nothing if any of these is
    wrong, if the text is not valid UTF-8, or if it fails the structure checks
    of StateTextCheck.h; otherwise the framework's parser has the last word,
    on the text without the attributes that those checks drop.
*/
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

// The largest state that a format layer takes from a host's stream.
constexpr size_t largestStateBlockBytes = 16u * 1024u * 1024u;

/*  Installs a loaded tree in the state object so that the framework changes
    exactly what the tree says, and so that each parameter's "value" in the
    tree is exactly what the state object holds for it (and so saves):
    - a parameter that no child names keeps its current value: a "PARAM" child
      holding that value is appended for it, in byte order of the identifiers;
    - a parameter that children name is set from the last of them: its
      "value" read as a number (see NumberText.h), or the default if it has
      none, moved to the nearest value that a later save and load give back
      unchanged (see ParameterSetting.h); every child naming it then holds
      that value, written as a number.
    Children that name no parameter, and all other content, are left alone.
*/
void installLoadedState (juce::ValueTree tree, juce::AudioProcessorValueTreeState& state);
