#include <gtest/gtest.h>

#include "NumberText.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{
// Switches the process to a locale whose decimal point is a comma, if the
// system has one, and back.
class CommaLocale
{
public:
    CommaLocale() : previous (std::setlocale (LC_ALL, nullptr))
    {
        for (auto* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "German", "deu" })
            if (std::setlocale (LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',')
                return;

        std::setlocale (LC_ALL, previous.c_str());
    }

    ~CommaLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    bool active() const { return *std::localeconv()->decimal_point == ','; }

private:
    std::string previous;
};
} // namespace

// A host that sets a user's locale must not change what a typed value or a
// stored text reads as.
TEST (NumberText, ReadsTheSameWhateverTheProcessLocale)
{
    const CommaLocale comma;

    if (! comma.active())
    {
        // The test builds compile one and point LOCPATH at it: there, a
        // missing locale is a fault, not a reason to skip.
        if (std::getenv ("LOCPATH") != nullptr)
            FAIL() << "the test set-up's decimal-comma locale could not be selected";

        GTEST_SKIP() << "no locale with a decimal comma on this system";
    }

    // The C library itself now reads "2.5" as 2.
    ASSERT_EQ (std::strtod ("2.5", nullptr), 2.0);

    EXPECT_EQ (readNumber ("2.5"), 2.5);
    EXPECT_EQ (readNumber ("-6.02 dB"), -6.02);
    EXPECT_EQ (readNumber ("1.5e3"), 1500.0);
    EXPECT_EQ (readNumber ("1,5"), 1.0);
}
