#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

// Replaces a file's contents so that every reader, in any process, finds
// either the whole old text or the whole new one: the text goes to a new file
// in the same folder, which then takes the target's place in one step. When
// anything fails the target is left as it was and false is returned.
bool writeFileAtomically (const juce::File& target, std::string_view text);
