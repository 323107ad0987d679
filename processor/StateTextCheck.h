#pragma once

#include <juce_core/juce_core.h>

/*  Checks on the text of a state block before the framework's XML parser
    sees it. The parser trusts its input: it reads past the end of a text
    whose UTF-8 or character reference is cut short, it recurses once per
    nesting level, a document type declaration or an unknown entity lets a
    text expand into more markup than it shows, an ampersand without a
    semicolon makes it scan the rest of the text again, and inside an element
    it steps back over a processing instruction that text follows and reads
    it again for ever. It also keeps an attribute that comes twice, which a
    value tree then reads one way and writes back another. A state text that
    fails any of these checks is refused unparsed.
*/
struct StateTextLimits
{
    // A saved state is a root with one level of children; some room is left
    // for content that another version may add.
    static constexpr int maxNestingDepth = 16;
    static constexpr int maxElements = 4096;
    static constexpr int maxAttributes = 16384;
    static constexpr size_t maxTextBytes = 4 * 1024 * 1024;
};

/*  True if the bytes are well-formed UTF-8: no stray continuation bytes, no
    sequences cut short, no overlong forms, no surrogates, nothing above
    U+10FFFF.
*/
bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept;

/*  True if the text is an XML document whose structure the framework's parser
    reads the way this check does, within the limits above: an optional
    prolog of white space, comments and processing instructions (no document
    type declaration), then one root element, inside which there are no
    processing instructions. Attribute values are quoted, no attribute comes
    twice in one element ("base64:x" counts as "x", as a value tree reads
    it), entity references are the five predefined ones or character
    references to valid characters. Closing tags are taken as the parser
    takes them: any closing tag ends the innermost open element, whatever its
    name, and nothing after the root element is read.
*/
bool isSafeStateXml (const juce::String& text);
