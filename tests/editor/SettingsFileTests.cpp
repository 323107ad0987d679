/*
 * Tests the settings file that stores the window's size ratio: its strict parser, shortest-digit
 * number formatting and round trip, creating and replacing the file, paths blocked by the wrong
 * kind of entry, and finding the user's folder from the environment. SettingsFileTest makes a
 * fresh temporary root for each test and deletes it afterwards. productFolder sits two levels
 * below that root. readStoredText writes raw bytes into the settings file and reads them back.
 * ScopedEnvironment sets or unsets variables and restores the earlier values when it goes out of
 * scope.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <juce_core/juce_core.h>

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <limits>
#include <random>

#include "SettingsFile.h"
#include "UserSettingsFolder.h"

namespace
{
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name not yet taken, so runs never share or inherit a
        // folder.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("porvenda-settings", "");
        ASSERT_TRUE (root.createDirectory().wasOk());
    }

    void TearDown() override { root.deleteRecursively(); }

    // The product folder two levels below the temporary root, as below the
    // user's application data.
    juce::File productFolder() const { return root.getChildFile ("Hollwen").getChildFile ("Porvenda"); }

    static std::string contentsOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.toString().toStdString();
    }

    static void writeBytes (const juce::File& file, const std::string& bytes)
    {
        // JUCE's FileOutputStream writes after any existing content. The file is deleted first so
        // a shorter text leaves no old tail. A failed ASSERT here returns only from this helper.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (stream.write (bytes.data(), bytes.size()));
    }

    double readStoredText (const std::string& text)
    {
        SettingsFile settings (productFolder());
        writeBytes (settings.getFile(), text);
        // Refused texts come back as 2.0, which is also the fallback below.
        double sizeRatio = 2.0;
        return settings.read (sizeRatio);
    }

    juce::File root;
};

struct ParseCase
{
    std::string text;
    double expected;
};

const double fallback = 2.0;

TEST_F (SettingsFileTest, StoredTextsReadAsTheExpectedRatio)
{
    // Whitespace may be space, tab, CR or LF, but not a form feed or a byte-order mark. Text after
    // the closing brace is ignored, and a repeated key keeps the last value. 9007199254740993 is
    // 2^53 + 1, halfway between 2^53 and 2^53 + 2, so it rounds to the even 9007199254740992. An
    // overflow to infinity or an underflow below the smallest subnormal is refused. An empty
    // object is accepted but sets nothing.
    const ParseCase cases[] = {
        // Accepted
        { R"({"sizeRatio":2.5})", 2.5 },
        { " \t\r\n{ \"sizeRatio\" \n:\t3 }\r\n", 3.0 },
        { R"({"sizeRatio":3}xyz)", 3.0 },
        { R"({"sizeRatio":3} {"sizeRatio":4})", 3.0 },
        { R"({"sizeRatio":1,"sizeRatio":4})", 4.0 },
        { R"({"sizeRatio":1 , "sizeRatio":4.5})", 4.5 },
        { R"({"sizeRatio":1E1})", 10.0 },
        { R"({"sizeRatio":25e-1})", 2.5 },
        { R"({"sizeRatio":0.25E+1})", 2.5 },
        { R"({"sizeRatio":-1})", -1.0 },
        { R"({"sizeRatio":0})", 0.0 },
        { R"({"sizeRatio":2.081249952316284})", 2.081249952316284 },
        { R"({"sizeRatio":9007199254740993})", 9007199254740992.0 },        // tie, rounds to even
        { R"({"sizeRatio":1.7976931348623157e308})", DBL_MAX },
        { R"({"sizeRatio":5e-324})", std::numeric_limits<double>::denorm_min() },
        { "{}", fallback },
        { " { } ", fallback },

        // Refused
        { "", fallback },
        { " \r\n", fallback },
        { "\xEF\xBB\xBF{\"sizeRatio\":3}", fallback },
        { "\f{\"sizeRatio\":3}", fallback },
        { R"([3])", fallback },
        { R"(3)", fallback },
        { R"({)", fallback },
        { R"({"sizeRatio")", fallback },
        { R"({"sizeRatio":)", fallback },
        { R"({"sizeRatio":3)", fallback },
        { R"({"SizeRatio":3})", fallback },
        { R"({"sizeratio":3})", fallback },
        { R"({"size\u0052atio":3})", fallback },
        { R"({"sizeRatio ":3})", fallback },
        { R"({sizeRatio:3})", fallback },
        { R"({"sizeRatio":3,"other":1})", fallback },
        { R"({"other":1,"sizeRatio":3})", fallback },
        { R"({"sizeRatio" 3})", fallback },
        { R"({"sizeRatio":"3"})", fallback },
        { R"({"sizeRatio":+3})", fallback },
        { R"({"sizeRatio":03})", fallback },
        { R"({"sizeRatio":-03})", fallback },
        { R"({"sizeRatio":3.})", fallback },
        { R"({"sizeRatio":3.e1})", fallback },
        { R"({"sizeRatio":.5})", fallback },
        { R"({"sizeRatio":3e})", fallback },
        { R"({"sizeRatio":3e+})", fallback },
        { R"({"sizeRatio":-})", fallback },
        { R"({"sizeRatio":null})", fallback },
        { R"({"sizeRatio":true})", fallback },
        { R"({"sizeRatio":false})", fallback },
        { R"({"sizeRatio":NaN})", fallback },
        { R"({"sizeRatio":Infinity})", fallback },
        { R"({"sizeRatio":[3]})", fallback },
        { R"({"sizeRatio":{}})", fallback },
        { R"({"sizeRatio":3,})", fallback },
        { R"({"sizeRatio":3 "sizeRatio":4})", fallback },
        { R"({,})", fallback },
        { R"({"sizeRatio":1e999})", fallback },
        { R"({"sizeRatio":-1e999})", fallback },
        { R"({"sizeRatio":1e99999999999999999999999})", fallback },
        { R"({"sizeRatio":1e-400})", fallback },
        { std::string ("{\"sizeRatio\":3\0}", 16), fallback },
        { std::string ("\0\xff\xfe\x01{\"sizeRatio\":3}", 18), fallback },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("text: " + c.text);
        EXPECT_EQ (readStoredText (c.text), c.expected);
    }
}

TEST_F (SettingsFileTest, EachMemberIsStoredAsItIsRead)
{
    // A member read before the text turns out bad has already been stored;
    // the caller gets 2.0 and lays the window out afresh anyway.
    double sizeRatio = 7.0;
    // Members are stored as they are parsed, so 5 is already written when "other" fails the parse.
    EXPECT_FALSE (SettingsFile::parse (R"({"sizeRatio":5,"other":1})", sizeRatio));
    EXPECT_EQ (sizeRatio, 5.0);

    sizeRatio = 7.0;
    // An empty object parses but leaves the value as it was.
    EXPECT_TRUE (SettingsFile::parse ("{}", sizeRatio));
    EXPECT_EQ (sizeRatio, 7.0);
}

// Plain decimals cover roughly 1e-4 up to below 1e16; outside that, a capital E with no plus sign
// is used. Whole numbers carry no ".0". Negative zero keeps its sign, and non-finite values become
// null.
TEST (SettingsNumberFormat, WritesTheShortestDigitsInTheStoredLayout)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        { 2.0, "2" },
        { 6.0, "6" },
        { 2.5, "2.5" },
        { 3.125, "3.125" },
        { (double) (333.0f / 160.0f), "2.081249952316284" },
        { 0.0001, "0.0001" },
        { 0.00015, "0.00015" },
        { 1.2345e15, "1234500000000000" },
        { 1e15, "1000000000000000" },
        { 1e15 + 0.5, "1000000000000000.5" },
        { 1e-5, "1E-5" },
        { 9.5e-5, "9.5E-5" },
        { 1e16, "1E16" },
        { 1.5e16, "1.5E16" },
        { 1e22, "1E22" },
        { 123456789012345678.0, "1.2345678901234568E17" },
        { DBL_MAX, "1.7976931348623157E308" },
        { std::numeric_limits<double>::denorm_min(), "5E-324" },
        { -2.5, "-2.5" },
        { -1e-5, "-1E-5" },
        { 0.0, "0" },
        { -0.0, "-0" },
        { std::numeric_limits<double>::infinity(), "null" },
        { -std::numeric_limits<double>::infinity(), "null" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SettingsFile::formatNumber (c.value), c.text);
    }

    // formatSettings wraps the formatted number as the single member of an object.
    EXPECT_EQ (SettingsFile::formatSettings (2.0), R"({"sizeRatio":2})");
}

TEST (SettingsNumberFormat, WrittenTextsReadBackAsTheSameDouble)
{
    // A fixed seed makes any failure reproducible.
    std::mt19937_64 random (20240601);

    for (int i = 0; i < 20000; ++i)
    {
        // Every bit pattern is fair game: tiny, huge, subnormal and ordinary values.
        auto bits = random();
        double value;
        std::memcpy (&value, &bits, sizeof (value));

        // Even iterations instead take the top 53 bits, scaled into [0, 2) by 2^-52, and multiply
        // by a power of ten from 1e-3 to 1e5. This yields ordinary decimal-sized values that the
        // raw bit patterns seldom produce.
        if (i % 2 == 0)
            value = std::ldexp ((double) (bits >> 11), -52) * std::pow (10.0, (int) (bits % 9) - 3);

        // Non-finite values format as null and could not be read back as a number.
        if (! std::isfinite (value))
            continue;

        const auto text = SettingsFile::formatSettings (value);
        SCOPED_TRACE (text);

        double readBack = 0.0;
        ASSERT_TRUE (SettingsFile::parse (text, readBack));
        // Comparing bytes also tells -0 from 0, which == would treat as equal.
        ASSERT_EQ (std::memcmp (&readBack, &value, sizeof (value)), 0);

        // An independent reader agrees that it is valid JSON with that value.
        const auto json = nlohmann::json::parse (text);
        ASSERT_EQ (json.at ("sizeRatio").get<double>(), value);
    }
}

TEST_F (SettingsFileTest, FirstUseMakesTheFoldersAndTheDefaultFile)
{
    SettingsFile settings (productFolder());
    ASSERT_FALSE (root.getChildFile ("Hollwen").exists());

    double sizeRatio = 2.0;
    EXPECT_EQ (settings.read (sizeRatio), 1.0);
    // With no file, read writes and returns 1.0, and the default text keeps "1.0", unlike
    // formatNumber's "2" style.
    EXPECT_EQ (contentsOf (settings.getFile()), R"({"sizeRatio":1.0})");

    settings.write (2.0);
    EXPECT_EQ (contentsOf (settings.getFile()), R"({"sizeRatio":2})");
    EXPECT_EQ (settings.read (sizeRatio), 2.0);

    // A write when the file is missing makes it, folders included.
    productFolder().getParentDirectory().deleteRecursively();
    settings.write (2.5);
    EXPECT_EQ (contentsOf (settings.getFile()), R"({"sizeRatio":2.5})");
}

TEST_F (SettingsFileTest, WriteReplacesTheWholeText)
{
    SettingsFile settings (productFolder());
    // Existing text with padded digits and trailing junk must be wholly replaced, not overwritten
    // in part.
    writeBytes (settings.getFile(), R"({ "sizeRatio" : 3.0000000000000000000000000000 }   trailing text)");

    settings.write (3.125);
    EXPECT_EQ (contentsOf (settings.getFile()), R"({"sizeRatio":3.125})");
}

TEST_F (SettingsFileTest, AFolderInPlaceOfTheFileBlocksReadingAndWriting)
{
    SettingsFile settings (productFolder());
    const auto blocker = settings.getFile();
    ASSERT_TRUE (blocker.getChildFile ("keep").create().wasOk());

    // A folder where the file belongs reads as 2.0, and writing leaves the folder and its one
    // child as they were.
    double sizeRatio = 2.0;
    EXPECT_EQ (settings.read (sizeRatio), 2.0);
    settings.write (3.0);

    EXPECT_TRUE (blocker.isDirectory());
    EXPECT_TRUE (blocker.getChildFile ("keep").existsAsFile());
    EXPECT_EQ (blocker.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Nothing written for the blocked file is left beside it.
    EXPECT_EQ (productFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (SettingsFileTest, AFileInPlaceOfTheProductFolderBlocksReadingAndWriting)
{
    SettingsFile settings (productFolder());
    // A file where the product folder belongs must be left with its text unchanged.
    writeBytes (productFolder(), "not a folder");

    double sizeRatio = 2.0;
    EXPECT_EQ (settings.read (sizeRatio), 2.0);
    settings.write (3.0);

    EXPECT_TRUE (productFolder().existsAsFile());
    EXPECT_EQ (contentsOf (productFolder()), "not a folder");
}

TEST_F (SettingsFileTest, UnusableFilesGiveTheDefaultWithoutHanging)
{
    SettingsFile settings (productFolder());
    double sizeRatio = 2.0;

    // Too large to be ours, even though it starts like a settings text.
    std::string huge = R"({"sizeRatio":3})";
    // One byte over maximumFileSize is refused even though the text begins validly.
    huge.resize ((size_t) SettingsFile::maximumFileSize + 1, ' ');
    EXPECT_EQ (readStoredText (huge), 2.0);

    // Just below the limit, padding is still only whitespace.
    std::string padded ((size_t) SettingsFile::maximumFileSize - 20, ' ');
    padded += R"({"sizeRatio":3})";
    EXPECT_EQ (readStoredText (padded), 3.0);

    // Random bytes.
    std::mt19937 random (7);
    std::string binary (4096, '\0');
    for (auto& c : binary)
        c = (char) random();
    EXPECT_EQ (readStoredText (binary), 2.0);

    // A named pipe with no writer would block a plain open for reading.
    settings.getFile().deleteFile();
    // A FIFO with no writer at the settings path; read must return 2.0 rather than block on
    // opening it.
    ASSERT_EQ (mkfifo (settings.getFile().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (settings.read (sizeRatio), 2.0);
}
// Sets environment variables for its lifetime (unset where no value is
// given) and puts the old values back afterwards.
class ScopedEnvironment
{
public:
    // Each variable's earlier value, or its absence, is recorded before it is changed, so the
    // destructor can put it back.
    ScopedEnvironment (std::initializer_list<std::pair<const char*, std::optional<std::string>>> values)
    {
        for (const auto& [name, value] : values)
        {
            const auto* old = std::getenv (name);
            saved.push_back ({ name, old != nullptr ? std::optional<std::string> (old) : std::nullopt });
            set (name, value);
        }
    }

    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved)
            set (name, value);
    }

private:
    static void set (const char* name, const std::optional<std::string>& value)
    {
        // An empty string still sets the variable; only a missing value unsets it.
        if (value)
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F (SettingsFileTest, TheUsersFolderComesFromTheEnvironmentAlone)
{
    const auto home = root.getFullPathName().toStdString();
    const auto missing = root.getChildFile ("missing").getFullPathName().toStdString();
    const juce::File none;

    // An absolute XDG_CONFIG_HOME is used as is. An empty or relative one falls back to
    // HOME/.config. HOME must be absolute, existing, not the root and valid UTF-8, though a
    // trailing slash is allowed. Any other case gives no folder.
    const struct
    {
        std::optional<std::string> configuration, home;
        juce::File expected;
    } cases[] = {
        { "/srv/config", home, juce::File ("/srv/config") },
        { "/srv/config", std::nullopt, juce::File ("/srv/config") },
        { std::nullopt, home, root.getChildFile (".config") },
        { "", home, root.getChildFile (".config") },
        { "relative/config", home, root.getChildFile (".config") },
        { std::nullopt, home + "/", root.getChildFile (".config") },
        { std::nullopt, "", none },
        { std::nullopt, std::nullopt, none },
        { std::nullopt, "relative/home", none },
        { std::nullopt, "/", none },
        { std::nullopt, "//", none },
        { std::nullopt, missing, none },
        { std::nullopt, home + "/\xff\xfe", none },
        { "/srv/\xc3(", std::nullopt, none },
        { "relative/config", "", none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("XDG_CONFIG_HOME " + c.configuration.value_or ("unset") + ", HOME " + c.home.value_or ("unset"));
        const ScopedEnvironment environment { { "XDG_CONFIG_HOME", c.configuration }, { "HOME", c.home } };
        EXPECT_EQ (userSettingsFolder(), c.expected);

        if (c.expected == none)
        {
            // With no folder, forCurrentUser gives an empty file and creates no missing directory
            // on the way.
            EXPECT_EQ (SettingsFile::forCurrentUser().getFile(), none);
            EXPECT_FALSE (juce::File (missing).exists());
        }
    }
}

TEST_F (SettingsFileTest, NoFolderReadsTheDefaultAndWritesNothing)
{
    const SettingsFile settings { juce::File() };
    EXPECT_EQ (settings.getFile(), juce::File());

    double sizeRatio = 5.0;
    // Even with 5.0 passed in, an empty path reads as 2.0.
    EXPECT_EQ (settings.read (sizeRatio), 2.0);
    settings.write (3.0);

    // The working folder stays as it was.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("settings.json").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Hollwen").exists());
    EXPECT_FALSE (juce::File ("/settings.json").exists());
}
} // namespace
