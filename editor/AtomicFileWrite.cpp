#include "AtomicFileWrite.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cstdio>
#endif

namespace
{
// Puts source in target's place, replacing target if it is a file.
bool replaceFile (const juce::File& source, const juce::File& target)
{
   #if JUCE_WINDOWS
    return MoveFileExW (source.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
   #else
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
}
} // namespace

bool writeFileAtomically (const juce::File& target, std::string_view text)
{
    // A new hidden file next to the target, removed again unless it took the
    // target's place. (The framework's own overwriteTargetFileWithTemporary
    // deletes the target before moving, which leaves a moment with no file.)
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile());

        if (stream.failedToOpen())
            return false;

        stream.setPosition (0);
        stream.truncate();

        if (! stream.write (text.data(), text.size()))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    return replaceFile (temporary.getFile(), target);
}
