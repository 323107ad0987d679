#include "SettingsFile.h"

#include "AtomicFileWrite.h"
#include "UserSettingsFolder.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace
{
constexpr double failedReadRatio = 2.0;
constexpr std::string_view textWhenMissingAtRead = "{\"sizeRatio\":1.0}";

// A cursor over the settings text. The accepted grammar is deliberately
// narrow: one object whose members are all "sizeRatio" with a plain JSON
// number, so nothing here recurses or allocates.
class SettingsTextReader
{
public:
    explicit SettingsTextReader (std::string_view textToRead) : text (textToRead) {}

    void skipWhitespace() noexcept
    {
        while (position < text.size() && isJsonWhitespace (text[position]))
            ++position;
    }

    bool take (char c) noexcept
    {
        if (position < text.size() && text[position] == c)
        {
            ++position;
            return true;
        }

        return false;
    }

    bool take (std::string_view word) noexcept
    {
        if (text.substr (position, word.size()) != word)
            return false;

        position += word.size();
        return true;
    }

    // A JSON number: optional minus, "0" or digits not starting with 0, an
    // optional fraction with at least one digit, an optional exponent with at
    // least one digit. Numbers that overflow to infinity, or that have a
    // non-zero digit yet would become 0, are refused.
    bool readNumber (double& value) noexcept
    {
        const auto start = position;

        take ('-');

        if (! take ('0'))
        {
            if (! isDigit())
                return false;

            skipDigits();
        }

        if (take ('.'))
        {
            if (! isDigit())
                return false;

            skipDigits();
        }

        if (take ('e') || take ('E'))
        {
            if (! take ('+'))
                take ('-');

            if (! isDigit())
                return false;

            skipDigits();
        }

        const auto* first = text.data() + start;
        const auto* last = text.data() + position;
        double result = 0.0;
        const auto [end, error] = std::from_chars (first, last, result);

        // from_chars reports both overflow and underflow to zero as out of
        // range, and rounds correctly otherwise (subnormal results included).
        if (error != std::errc() || end != last)
            return false;

        value = result;
        return true;
    }

private:
    static bool isJsonWhitespace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    bool isDigit() const noexcept { return position < text.size() && text[position] >= '0' && text[position] <= '9'; }

    void skipDigits() noexcept
    {
        while (isDigit())
            ++position;
    }

    std::string_view text;
    size_t position = 0;
};

// Reads the whole file as bytes. A file of size 0 (which is also what the
// file system reports for pipes and devices) or above the size limit is not
// opened at all.
bool readWholeFile (const juce::File& file, std::string& text)
{
    const auto size = file.getSize();

    if (size <= 0 || size > SettingsFile::maximumFileSize)
        return false;

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return false;

    text.resize ((size_t) size);
    const auto bytesRead = stream.read (text.data(), (int) size);

    if (bytesRead < 0 || stream.getStatus().failed())
        return false;

    text.resize ((size_t) bytesRead);
    return true;
}
} // namespace

SettingsFile::SettingsFile (juce::File folderToUse) : folder (std::move (folderToUse)) {}

SettingsFile SettingsFile::forCurrentUser()
{
    const auto base = userSettingsFolder();

    if (base == juce::File())
        return SettingsFile (juce::File());

    return SettingsFile (base.getChildFile ("Hollwen").getChildFile ("Porvenda"));
}

double SettingsFile::read (double& sizeRatio) const
{
    if (! hasFolder() || folder.createDirectory().failed())
        return failedReadRatio;

    const auto file = getFile();

    if (! file.existsAsFile() && ! writeFileAtomically (file, textWhenMissingAtRead))
        return failedReadRatio;

    std::string text;

    if (! readWholeFile (file, text))
        return failedReadRatio;

    return parse (text, sizeRatio) ? sizeRatio : failedReadRatio;
}

void SettingsFile::write (double sizeRatio) const
{
    if (! hasFolder() || folder.createDirectory().failed())
        return;

    writeFileAtomically (getFile(), formatSettings (sizeRatio));
}

bool SettingsFile::parse (std::string_view text, double& sizeRatio)
{
    SettingsTextReader reader (text);

    reader.skipWhitespace();

    if (! reader.take ('{'))
        return false;

    reader.skipWhitespace();

    if (reader.take ('}'))
        return true;

    for (;;)
    {
        // The key must be exactly these nine characters: an escape sequence
        // spelling the same name is not the same key.
        if (! reader.take ("\"sizeRatio\""))
            return false;

        reader.skipWhitespace();

        if (! reader.take (':'))
            return false;

        reader.skipWhitespace();

        if (! reader.readNumber (sizeRatio))
            return false;

        reader.skipWhitespace();

        if (reader.take ('}'))
            return true;

        if (! reader.take (','))
            return false;

        reader.skipWhitespace();
    }
}

std::string SettingsFile::formatNumber (double value)
{
    if (! std::isfinite (value))
        return "null";

    char buffer[64];
    const auto scientific = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::scientific);
    const std::string_view shortest (buffer, (size_t) (scientific.ptr - buffer));

    // The shortest round-trip digits as d.ddde±xx: the exponent is the decimal
    // place of the first significant digit.
    const auto exponentStart = shortest.find ('e');
    const auto mantissa = shortest.substr (0, exponentStart);
    const auto exponent = std::stoi (std::string (shortest.substr (exponentStart + 1)));

    if (exponent >= -4 && exponent <= 15)
    {
        // The same shortest digits written out in full; integral values get
        // no fraction part, zero keeps its sign.
        const auto fixed = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed);
        return std::string (buffer, fixed.ptr);
    }

    return std::string (mantissa) + "E" + std::to_string (exponent);
}

std::string SettingsFile::formatSettings (double sizeRatio)
{
    return "{\"sizeRatio\":" + formatNumber (sizeRatio) + "}";
}
