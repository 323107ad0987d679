#include "StateTextCheck.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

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

// How many bytes a save writes for one character of an attribute value: the
// framework's writer keeps letters, digits and some punctuation as they are
// and writes every other character as a reference.
struct KeptCharacters
{
    constexpr KeptCharacters()
    {
        for (int c = 0; c < 128; ++c)
            kept[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

        for (auto* c = " .,;:-()_+=?!$#@[]/|*%~{}'\\"; *c != 0; ++c)
            kept[(int) *c] = true;
    }

    bool kept[128] {};
};

size_t savedLength (juce::juce_wchar c) noexcept
{
    static constexpr KeptCharacters table;

    if (c >= 0 && c < 128 && table.kept[c])
        return 1;

    switch (c)
    {
        case '&':  return 5;
        case '"':  return 6;
        case '<':
        case '>':  return 4;
        default:   break;
    }

    size_t numDigits = 1;

    for (auto rest = (juce::uint32) c; rest >= 10; rest /= 10)
        ++numDigits;

    return numDigits + 3;
}

/*  One attribute value as the walk reads it, character by character: what
    the parser copies while building it, what a save writes for it and what
    the parser copies when it reads that back, and, for
    a value that a value tree reads as binary data ("base64:" names, a
    length, a dot and the characters), whether that length is one the
    characters can fill. The value tree allocates the length at once.
*/
class AttributeValue
{
public:
    explicit AttributeValue (bool binaryName) noexcept : isBinaryName (binaryName) {}

    void add (juce::juce_wchar c) noexcept
    {
        const auto numSavedBytes = savedLength (c);
        savedBytes += numSavedBytes;

        // Read back, each escaped character is a reference and the characters
        // between them a run: the parser copies the value so far for each.
        const auto escaped = numSavedBytes > 1;

        if (escaped || ! inSavedRun)
            savedCopyBytes += decodedBytes;

        inSavedRun = ! escaped;
        decodedBytes += juce::CharPointer_UTF8::getBytesRequiredFor (c);

        if (! isBinaryName)
            return;

        if (afterDot)
            ++numDataCharacters;
        else if (c == '.')
            afterDot = true;
        else if (c >= '0' && c <= '9' && ++numLengthDigits <= 9)
            length = length * 10 + (size_t) (c - '0');
        else
            lengthIsPlain = false;
    }

    // The parser appends each entity reference and each run of text to the
    // value so far, copying all of it.
    size_t appendCopies (size_t numBytes) noexcept
    {
        const auto copied = valueBytes;
        valueBytes += numBytes;
        return copied;
    }

    bool hasFittingLength() const noexcept
    {
        return ! afterDot || (lengthIsPlain && numLengthDigits <= 9 && length <= numDataCharacters * 6 / 8 + 1);
    }

    size_t savedBytes = 0, savedCopyBytes = 0;

private:
    bool isBinaryName;
    size_t decodedBytes = 0;
    bool inSavedRun = false;
    size_t valueBytes = 0;
    bool afterDot = false, lengthIsPlain = true;
    int numLengthDigits = 0;
    size_t length = 0, numDataCharacters = 0;
};

/*  Walks the text the way the parser walks it, keeping only counts: the
    element nesting, the elements and the attributes. Wherever the parser
    would take a path that this walk does not follow, the walk gives up and
    the text is refused.
*/
class XmlStructureWalk
{
public:
    explicit XmlStructureWalk (CharPointer start) noexcept : p (start) {}

    // Where the attributes beyond the number kept stand in the text, each
    // with the white space before it.
    struct Span { const char* start; const char* end; };
    std::vector<Span> droppedAttributes;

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
    size_t attributeCopyBytes = 0;

    // What a save of the loaded tree writes, counted generously: the
    // declaration and the parameters' own children, then each element and
    // each attribute that the tree keeps (a value tree keeps no text).
    size_t savedBytes = 2048;
    size_t savedCopyBytes = 0;

    bool addSaved (size_t numBytes) noexcept
    {
        savedBytes += numBytes;
        return savedBytes <= StateTextLimits::maxTextBytes;
    }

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

        const auto* tagNameStart = p.getAddress();

        while (isNameCharacter (*p))
            ++p;

        if (++numElements > StateTextLimits::maxElements
            || ! addSaved (2 * (size_t) (p.getAddress() - tagNameStart) + 5))
            return Tag::broken;

        std::set<juce::String> names;
        int numUnknown = 0;

        for (;;)
        {
            const auto* attributeStart = p.getAddress();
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

            AttributeValue value (name != key);

            if (++numAttributes > StateTextLimits::maxAttributes || ! readQuotedValue (quote, value)
                || ! value.hasFittingLength())
                return Tag::broken;

            if (name == "id" || name == "value" || ++numUnknown <= StateTextLimits::maxUnknownAttributesKept)
            {
                // A value is saved as a number, which can be longer than the one loaded;
                // binary data is saved with its length written afresh.
                const auto isNumber = name == "value";
                const auto numValueBytes = isNumber ? std::max<size_t> (value.savedBytes, 32)
                                                    : value.savedBytes + (name != key ? 16 : 0);

                if (! isNumber)
                    savedCopyBytes += value.savedCopyBytes;

                if (! addSaved ((size_t) name.getNumBytesAsUTF8() + 4 + numValueBytes)
                    || savedCopyBytes > StateTextLimits::maxAttributeCopyBytes)
                    return Tag::broken;
            }
            else
            {
                droppedAttributes.push_back ({ attributeStart, p.getAddress() });
            }
        }
    }

    bool readQuotedValue (juce::juce_wchar quote, AttributeValue& value) noexcept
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

            size_t numBytes = 0;

            if (c == '&')
            {
                juce::juce_wchar character = 0;

                if (! readReference (character))
                    return false;

                value.add (character);
                numBytes = juce::CharPointer_UTF8::getBytesRequiredFor (character);
            }
            else
            {
                const auto* runStart = p.getAddress();

                for (auto next = *p; next != quote && next != '&' && next != 0; next = *++p)
                    value.add (next);

                numBytes = (size_t) (p.getAddress() - runStart);
            }

            attributeCopyBytes += value.appendCopies (numBytes);

            if (attributeCopyBytes > StateTextLimits::maxAttributeCopyBytes)
                return false;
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
                juce::juce_wchar character = 0;

                if (! readReference (character))
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // At a '&': one of the five predefined entities or a character reference,
    // giving the character it stands for.
    bool readReference (juce::juce_wchar& character) noexcept
    {
        ++p;

        struct Entity { const char* name; char character; };

        for (auto entity : { Entity { "amp;", '&' }, Entity { "quot;", '"' }, Entity { "apos;", '\'' },
                             Entity { "lt;", '<' }, Entity { "gt;", '>' } })
        {
            const auto length = (int) std::strlen (entity.name);

            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (entity.name), length) == 0)
            {
                p += length;
                character = (juce::juce_wchar) entity.character;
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
        character = (juce::juce_wchar) codePoint;
        return numDigits > 0 && isValidCharacterReference (codePoint);
    }
};
} // namespace

std::optional<juce::String> checkStateXml (const juce::String& text)
{
    XmlStructureWalk walk (text.getCharPointer());

    if (! walk.isSafe())
        return {};

    if (walk.droppedAttributes.empty())
        return text;

    juce::MemoryOutputStream kept;
    const auto* from = text.toRawUTF8();

    for (const auto& span : walk.droppedAttributes)
    {
        kept.write (from, (size_t) (span.start - from));
        from = span.end;
    }

    kept.write (from, std::strlen (from));
    return kept.toUTF8();
}
