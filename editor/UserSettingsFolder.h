#pragma once

#include <juce_core/juce_core.h>

// The folder under which this user's programs keep their settings, or no
// folder (an empty juce::File) when the environment names none that is sane.
//
// On Windows this is the user's roaming application data. Elsewhere it is
// $XDG_CONFIG_HOME when that is an absolute path, else $HOME/.config when HOME
// is an absolute path to an existing folder other than the filesystem's root.
// Only the environment is read: no file is opened on the way (the framework's
// own lookup reads ~/.config/user-dirs.dirs whole, whatever it is).
juce::File userSettingsFolder();
