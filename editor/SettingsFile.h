#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// The per-user file "settings.json" that remembers the editor's size ratio
// between windows, sessions, instances and both plug-in formats. It holds one
// JSON object with the single member "sizeRatio".
//
// Every failure falls back quietly: a read that fails gives 2.0, a write that
// cannot start writes nothing.
class SettingsFile
{
public:
    // folder is the folder that holds (or will hold) settings.json; with no
    // folder (an empty juce::File) there is no file: reading gives 2.0 and
    // writing writes nothing.
    explicit SettingsFile (juce::File folder);

    // The current user's file: <settings folder>/Hollwen/Porvenda/settings.json,
    // or none when the user has no sane settings folder (userSettingsFolder).
    static SettingsFile forCurrentUser();

    juce::File getFolder() const { return folder; }
    juce::File getFile() const   { return hasFolder() ? folder.getChildFile ("settings.json") : juce::File(); }

    // Makes the folder and, when missing, a file holding the ratio 1.0, then
    // reads the file into sizeRatio. Returns sizeRatio after a successful read
    // (left as it was when the object has no "sizeRatio" member) and 2.0 on any
    // failure, in which case sizeRatio may hold a partly read value.
    double read (double& sizeRatio) const;

    // Makes the folder when missing, then replaces the file's text with the
    // given ratio in one step: a reader in another process finds the old text
    // or the new one, never an empty or partly written file. Failures leave
    // the file as it was.
    void write (double sizeRatio) const;

    // Reads text as the settings object. Each "sizeRatio" member found is
    // stored into sizeRatio as it is read; returns false as soon as the text
    // is not an object made only of "sizeRatio" members holding finite numbers.
    // Text after the closing brace is ignored.
    static bool parse (std::string_view text, double& sizeRatio);

    // The number as the file stores it: the shortest digits that read back as
    // the same double, plain for decimal exponents from -4 to 15 (without a
    // fraction part when integral), otherwise as in 1.5E16 or 9.5E-5;
    // "null" for infinities and NaN.
    static std::string formatNumber (double value);

    // The whole text written for a ratio.
    static std::string formatSettings (double sizeRatio);

    // Larger files are not read: no settings file we write comes anywhere near.
    static constexpr juce::int64 maximumFileSize = 1 << 20;

private:
    bool hasFolder() const { return folder != juce::File(); }

    juce::File folder;
};
