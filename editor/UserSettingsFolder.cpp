/*
 * Gives the user's settings folder from the framework's application-data location on Windows and
 * from environment variables alone elsewhere.
 */
#include "UserSettingsFolder.h"

#if ! JUCE_WINDOWS
 #include <cstdlib>
 #include <cstring>
 #include <optional>

namespace
{
// An environment variable's value as an absolute path, or nothing.
std::optional<juce::File> absolutePathIn (const char* variable)
{
    const auto* value = std::getenv (variable);

    // A value that is relative or not valid UTF-8 is refused, so no folder is built from it.
    if (value == nullptr || value[0] != '/'
        || ! juce::CharPointer_UTF8::isValidString (value, (int) std::strlen (value)))
        return std::nullopt;

    return juce::File (juce::CharPointer_UTF8 (value));
}
} // namespace
#endif

juce::File userSettingsFolder()
{
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #else
    if (const auto configuration = absolutePathIn ("XDG_CONFIG_HOME"))
        return *configuration;

    // The root is refused as a home, so that settings never go to /.config.
    if (const auto home = absolutePathIn ("HOME"); home && *home != juce::File ("/") && home->isDirectory())
        return home->getChildFile (".config");

    return {};
   #endif
}
