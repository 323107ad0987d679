#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*  Checks on the text of a state block before the framework's XML parser
    sees it. The parser trusts its input: it reads past the end of a text
    whose UTF-8 or character reference is cut short, it recurses once per
    nesting level, a document type declaration or an unknown entity lets a
    text expand into more markup than it shows, an ampersand without a
    semicolon makes it scan the rest of the text again, and inside an element
    it steps back over a processing instruction that text follows and reads
    it again for ever. It also keeps an attribute that comes twice, which a
    value tree then reads one way and writes back another. And it builds an
    attribute value by copying the whole value so far at every entity
    reference and at every run of text after one: megabytes of references
    take seconds. A state text that fails any of these checks is refused
    unparsed.
*/
struct StateTextLimits
{
    // A saved state is a root with one level of children; some room is left
    // for content that another version may add.
    static constexpr int maxNestingDepth = 16;
    static constexpr int maxElements = 4096;
    static constexpr int maxAttributes = 16384;
    // The text, and what a save of the loaded tree writes (where each
    // character that the framework's writer escapes counts as the reference
    // it becomes): a saved state is well under 2 KiB.
    static constexpr size_t maxTextBytes = 1024 * 1024;
    // What the parser copies while it builds the attribute values of one
    // text, counted as the bytes of the value so far at each entity
    // reference and at each run of text after one: about 8,000 references in
    // a row, or 64 spread through a 512 KiB value. The same holds for the
    // text that a save of the loaded tree writes, where every character that
    // the writer escapes becomes a reference. A saved state writes none.
    static constexpr size_t maxAttributeCopyBytes = 32 * 1024 * 1024;
    // A loaded tree writes back every attribute it holds, and the framework's
    // writer looks each one up among those of its element before adding it:
    // thousands on one element make every later save take a second. Each
    // element keeps its "id" and "value" and this many of its other
    // attributes, the first ones; a saved state has none of those others.
    static constexpr int maxUnknownAttributesKept = 64;
};

/*  True if the bytes are well-formed UTF-8: no stray continuation bytes, no
    sequences cut short, no overlong forms, no surrogates, nothing above
    U+10FFFF.
*/
bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept;

/*  Checks that the text is an XML document whose structure the framework's
    parser reads the way this check does, within the limits above: an optional
    prolog of white space, comments and processing instructions (no document
    type declaration), then one root element, inside which there are no
    processing instructions. Attribute values are quoted, no attribute comes
    twice in one element ("base64:x" counts as "x", as a value tree reads
    it), entity references are the five predefined ones or character
    references to valid characters, and the parser's copying of attribute
    values stays within maxAttributeCopyBytes. A "base64:" value that a
    value tree reads as binary data states a length of plain digits that its
    characters can fill (the value tree allocates that length at once). Closing tags are taken as the parser
    takes them: any closing tag ends the innermost open element, whatever its
    name, and nothing after the root element is read.
    Returns the text to parse: the text itself, or a copy without the
    attributes beyond maxUnknownAttributesKept; nothing if a check fails.
*/
std::optional<juce::String> checkStateXml (const juce::String& text);
