// The settings file as any program, a crash half way through a write, or a
// hand edit may have left it, read the way an opening editor reads it.
//
// Reading never fails loudly: it gives a finite ratio, 2.0 when the text is
// refused. A text that the parser accepts holds a finite number, and that
// number written back and read again is the same double.

#include "FuzzCheck.h"
#include "SettingsFile.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
bool sameDouble (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

// A settings folder of its own for the run, removed at the end; in memory
// where the system offers it, as a disk would slow every input down.
struct TemporarySettings
{
    TemporarySettings() { FUZZ_CHECK (folder.createDirectory().wasOk()); }
    ~TemporarySettings() { folder.deleteRecursively(); }

    static juce::File parentFolder()
    {
        const juce::File memory ("/dev/shm");
        return memory.isDirectory() ? memory : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    const juce::File folder = parentFolder().getNonexistentChildFile ("porvenda-settings-fuzz", "");
    const SettingsFile settings { folder };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    auto parsed = 2.0;
    const auto accepted = SettingsFile::parse (text, parsed);

    if (accepted)
    {
        FUZZ_CHECK (std::isfinite (parsed));

        auto again = 2.0;
        FUZZ_CHECK (SettingsFile::parse (SettingsFile::formatSettings (parsed), again));
        FUZZ_CHECK (sameDouble (again, parsed));
    }

    // The same bytes as the file on disk; an empty input would stand for a
    // missing file, which the reader replaces with its default.
    if (size == 0)
        return 0;

    static TemporarySettings temporary;
    FUZZ_CHECK (temporary.settings.getFile().replaceWithData (data, size));

    auto read = 2.0;
    const auto ratio = temporary.settings.read (read);
    FUZZ_CHECK (std::isfinite (ratio));

    if (! accepted)
        FUZZ_CHECK (sameDouble (ratio, 2.0));

    return 0;
}
