#include "StateTextCheck.h"

#include <cstring>
#include <set>

bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const juce::uint8*> (bytes);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int numContinuations;
        juce::uint32 codePoint, minimum;

        if (lead >= 0xc2 && lead <= 0xdf)       { numContinuations = 1; codePoint = lead & 0x1fu; minimum = 0x80; }
        else if (lead >= 0xe0 && lead <= 0xef)  { numContinuations = 2; codePoint = lead & 0x0fu; minimum = 0x800; }
        else if (lead >= 0xf0 && lead <= 0xf4)  { numContinuations = 3; codePoint = lead & 0x07u; minimum = 0x10000; }
        else                                    return false;

        if (end - p < numContinuations)
            return false;

        for (int i = 0; i < numContinuations; ++i)
        {
            const auto next = *p++;

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

namespace
{
using CharPointer = juce::String::CharPointerType;

bool isSpace (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters that the parser takes into element and attribute names.
bool isNameCharacter (juce::juce_wchar c) noexcept
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';

    return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
}

bool isValidCharacterReference (juce::int64 codePoint) noexcept
{
    return codePoint > 0 && codePoint <= 0x10ffff && ! (codePoint >= 0xd800 && codePoint <= 0xdfff);
}

/*  Walks the text the way the parser walks it, keeping only counts: the
    element nesting, the elements and the attributes. Wherever the parser
    would take a path that this walk does not follow, the walk gives up and
    the text is refused.
*/
class XmlStructureWalk
{
public:
    explicit XmlStructureWalk (CharPointer start) noexcept : p (start) {}

    bool isSafe()
    {
        if (skipGap (Instructions::allowed) != Gap::beforeMarkup || *p != '<' || startsWith ("<!DOCTYPE"))
            return false;

        const auto rootTag = readStartTag();

        if (rootTag == Tag::broken)
            return false;

        // The parser keeps a root whose start tag the text cuts off.
        if (rootTag != Tag::open)
            return true;

        int depth = 1;

        while (depth > 0)
        {
            // Inside an element the parser steps back over a processing
            // instruction that text follows, and reads it again for ever.
            // The saved state never holds one there.
            if (skipGap (Instructions::refused) != Gap::beforeMarkup)
                return false;

            if (*p != '<')
            {
                if (! readText())
                    return false;

                continue;
            }

            if (p[1] == '/')
            {
                const auto endOfTag = p.indexOf ((juce::juce_wchar) '>');

                // A closing tag that never ends closes every open element.
                if (endOfTag < 0)
                    return true;

                p += endOfTag + 1;
                --depth;
                continue;
            }

            if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("<![CDATA[", "]]>"))
                    return false;

                continue;
            }

            const auto tag = readStartTag();

            if (tag == Tag::broken || tag == Tag::cutOff)
                return false;

            if (tag == Tag::open && ++depth > StateTextLimits::maxNestingDepth)
                return false;
        }

        // Whatever follows the root element is never read.
        return true;
    }

private:
    enum class Gap { beforeMarkup, endOfText, unterminated, refused };
    enum class Instructions { allowed, refused };
    enum class Tag { open, empty, cutOff, broken };

    CharPointer p;
    int numElements = 0, numAttributes = 0;

    bool startsWith (const char* ascii) const noexcept
    {
        for (auto q = p; *ascii != 0; ++ascii, ++q)
            if (*q != (juce::juce_wchar) (juce::uint8) *ascii)
                return false;

        return true;
    }

    // Moves past the opening mark and then past the next closing mark.
    bool skipPast (const char* opening, const char* closing) noexcept
    {
        p += (int) std::strlen (opening);
        const auto index = p.indexOf (juce::CharPointer_ASCII (closing));

        if (index < 0)
            return false;

        p += index + (int) std::strlen (closing);
        return true;
    }

    // White space, comments and, where allowed, processing instructions.
    Gap skipGap (Instructions instructions) noexcept
    {
        for (;;)
        {
            while (isSpace (*p))
                ++p;

            if (*p == 0)
                return Gap::endOfText;

            if (startsWith ("<!--"))
            {
                if (! skipPast ("<!--", "-->"))
                    return Gap::unterminated;

                continue;
            }

            if (startsWith ("<?"))
            {
                if (instructions == Instructions::refused)
                    return Gap::refused;

                if (! skipPast ("<?", "?>"))
                    return Gap::unterminated;

                continue;
            }

            return Gap::beforeMarkup;
        }
    }

    void skipSpace() noexcept
    {
        while (isSpace (*p))
            ++p;
    }

    // At a '<' that opens an element: the name, the attributes and the end of the tag.
    // No attribute may come twice; a value tree takes "base64:x" as "x".
    Tag readStartTag()
    {
        ++p;

        if (! isNameCharacter (*p))
            return Tag::broken;

        while (isNameCharacter (*p))
            ++p;

        if (++numElements > StateTextLimits::maxElements)
            return Tag::broken;

        std::set<juce::String> names;

        for (;;)
        {
            skipSpace();
            const auto c = *p;

            if (c == 0)
                return Tag::cutOff;

            if (c == '/' && p[1] == '>')
            {
                p += 2;
                return Tag::empty;
            }

            if (c == '>')
            {
                ++p;
                return Tag::open;
            }

            if (! isNameCharacter (c))
                return Tag::broken;

            const auto nameStart = p;

            while (isNameCharacter (*p))
                ++p;

            const auto name = juce::String (nameStart, p);
            const auto key = name.startsWith ("base64:") ? name.substring (7) : name;

            if (key.isEmpty() || ! names.insert (key).second)
                return Tag::broken;

            skipSpace();

            if (*p != '=')
                return Tag::broken;

            ++p;
            skipSpace();

            const auto quote = *p;

            if (quote != '"' && quote != '\'')
                return Tag::broken;

            ++p;

            if (++numAttributes > StateTextLimits::maxAttributes || ! readQuotedValue (quote))
                return Tag::broken;
        }
    }

    bool readQuotedValue (juce::juce_wchar quote) noexcept
    {
        for (;;)
        {
            const auto c = *p;

            if (c == quote)
            {
                ++p;
                return true;
            }

            if (c == 0)
                return false;

            if (c == '&')
            {
                if (! readReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // Character data up to the next markup.
    bool readText() noexcept
    {
        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == '<')
            {
                if (! startsWith ("<!--"))
                    return true;

                if (! skipPast ("<!--", "-->"))
                    return false;
            }
            else if (c == '&')
            {
                if (! readReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // At a '&': one of the five predefined entities or a character reference.
    bool readReference() noexcept
    {
        ++p;

        for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (name);

            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                p += length;
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        const auto hexadecimal = (*p == 'x' || *p == 'X');

        if (hexadecimal)
            ++p;

        juce::int64 codePoint = 0;
        int numDigits = 0;

        for (;; ++p)
        {
            const auto c = *p;

            if (c == ';')
                break;

            const auto digit = hexadecimal ? juce::CharacterFunctions::getHexDigitValue (c)
                                           : ((c >= '0' && c <= '9') ? (int) (c - '0') : -1);

            if (digit < 0 || ++numDigits > (hexadecimal ? 8 : 12))
                return false;

            codePoint = codePoint * (hexadecimal ? 16 : 10) + digit;
        }

        ++p;
        return numDigits > 0 && isValidCharacterReference (codePoint);
    }
};
} // namespace

bool isSafeStateXml (const juce::String& text)
{
    return XmlStructureWalk (text.getCharPointer()).isSafe();
}
