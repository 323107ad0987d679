#include <gtest/gtest.h>

#include "NumberText.h"
#include "PluginProcessor.h"
#include "StateTextCheck.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <random>
#include <thread>

namespace
{
constexpr juce::uint32 magic = 0x21324356;

const char* const idsInByteOrder[] = { "allpass", "band", "bx", "cutoffl", "cutoffr", "high", "hx", "image",
                                       "inject", "low", "lx", "master", "res", "spread", "switches" };

juce::MemoryBlock save (PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

std::string textOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

void load (PluginProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A state block around any text: magic, length field, text, zero byte.
juce::MemoryBlock blockWith (const std::string& text,
                             std::optional<juce::uint32> lengthField = {},
                             juce::uint32 magicNumber = magic)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magicNumber);
    out.writeInt ((int) lengthField.value_or ((juce::uint32) text.size() + 1));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

std::string param (const char* id, const char* value)
{
    return std::string ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
}

float valueOf (PluginProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Moves every parameter away from its default, each to a value of its own.
void setDistinctValues (PluginProcessor& processor)
{
    auto position = 0.11f;

    for (auto* parameter : processor.getParameters())
    {
        parameter->setValueNotifyingHost (position);
        position += 0.05f;
    }
}

std::vector<float> allValues (PluginProcessor& processor)
{
    std::vector<float> values;
    for (auto* id : idsInByteOrder)
        values.push_back (valueOf (processor, id));
    return values;
}

int countOf (const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++count;
    return count;
}

// Loads a block into a processor holding other values, and expects the load
// to change nothing. The load runs on its own thread: if it has not returned
// after a generous time, the test program ends with a failure instead of
// hanging (the stuck thread cannot be stopped any other way).
void expectRefusedUnchanged (const juce::MemoryBlock& block)
{
    PluginProcessor processor;
    setDistinctValues (processor);
    const auto before = save (processor);
    const auto values = allValues (processor);

    std::promise<void> returned;
    auto hasReturned = returned.get_future();
    std::thread loader ([&]
    {
        load (processor, block);
        returned.set_value();
    });

    if (hasReturned.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        std::fprintf (stderr, "%s: setStateInformation did not return\n",
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::fflush (stderr);
        std::_Exit (1);
    }

    loader.join();
    EXPECT_EQ (allValues (processor), values);
    EXPECT_EQ (save (processor), before);
}

// Every "PARAM" child of a saved block holds exactly what the processor holds.
void expectSavedValuesAreHeld (PluginProcessor& processor, const juce::MemoryBlock& saved)
{
    const auto xml = juce::parseXML (juce::String (textOf (saved)));
    ASSERT_NE (xml, nullptr);

    for (auto* id : idsInByteOrder)
    {
        SCOPED_TRACE (id);
        const auto* child = xml->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (toFiniteFloat (readNumber (child->getStringAttribute ("value"))), valueOf (processor, id));
    }
}

// What a new processor saves after loading the block.
juce::MemoryBlock reopened (const juce::MemoryBlock& block)
{
    PluginProcessor processor;
    load (processor, block);
    const auto saved = save (processor);
    expectSavedValuesAreHeld (processor, saved);
    return saved;
}
} // namespace

//==============================================================================
TEST (SavedState, BlockLayout)
{
    PluginProcessor processor;
    juce::MemoryBlock block ("previous contents that must go", 30);
    processor.getStateInformation (block);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_EQ (text.rfind (declaration + "<state>", 0), 0u) << text;
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.substr (text.size() - 8), "</state>");
}

TEST (SavedState, NewProcessorSavesEveryParameterInByteOrder)
{
    PluginProcessor processor;
    const auto xml = juce::parseXML (juce::String (textOf (save (processor))));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "state");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), 15);

    int index = 0;

    for (auto* child : xml->getChildIterator())
    {
        const auto* id = idsInByteOrder[index++];
        SCOPED_TRACE (id);
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        EXPECT_EQ (child->getStringAttribute ("id"), id);
        EXPECT_EQ (child->getNumChildElements(), 0);

        // Values in the parameters' own units; the defaults, as the framework
        // holds them after one trip through the normalised position.
        auto* parameter = processor.apvts.getParameter (id);
        const auto defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"), defaultValue);
    }

    EXPECT_EQ (xml->getChildByAttribute ("id", "switches")->getStringAttribute ("value"), "1.0");
    EXPECT_FLOAT_EQ ((float) xml->getChildByAttribute ("id", "master")->getDoubleAttribute ("value"), 1.0f);
    EXPECT_FLOAT_EQ ((float) xml->getChildByAttribute ("id", "cutoffl")->getDoubleAttribute ("value"), 440.0f);
}

TEST (SavedState, RoundTripRestoresEveryParameter)
{
    PluginProcessor processor;
    setDistinctValues (processor);
    const auto saved = save (processor);
    const auto values = allValues (processor);

    PluginProcessor other;
    load (other, saved);
    EXPECT_EQ (allValues (other), values);
    EXPECT_EQ (save (other), saved);

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.9f);

    load (processor, saved);
    EXPECT_EQ (allValues (processor), values);
    EXPECT_EQ (save (processor), saved);
}

//==============================================================================
// Blocks that must be ignored: nothing in the processor may change.
TEST (SavedState, RefusedBlocksChangeNothing)
{
    PluginProcessor reference;
    const auto valid = save (reference);
    const auto validText = textOf (valid);
    const auto res = param ("res", "0.5");

    std::vector<std::pair<std::string, juce::MemoryBlock>> blocks;

    for (size_t size = 0; size <= 8; ++size)
        blocks.push_back ({ "only " + std::to_string (size) + " bytes", juce::MemoryBlock (valid.getData(), size) });

    blocks.push_back ({ "other magic", blockWith (validText, {}, 0x21324357) });
    blocks.push_back ({ "magic in big-endian order", blockWith (validText, {}, 0x56433221) });
    blocks.push_back ({ "length 0", blockWith (validText, 0u) });
    blocks.push_back ({ "length with the top bit set", blockWith (validText, 0x80000000u) });
    blocks.push_back ({ "length -1", blockWith (validText, 0xffffffffu) });
    blocks.push_back ({ "empty text", blockWith ("") });
    blocks.push_back ({ "text starting with a zero byte", blockWith (std::string ("\0", 1) + validText) });
    blocks.push_back ({ "not XML", blockWith ("hello") });
    blocks.push_back ({ "declaration only", blockWith (declaration) });
    blocks.push_back ({ "root never closed", blockWith ("<state>" + res) });
    blocks.push_back ({ "unquoted attribute", blockWith ("<state><PARAM id=res value=0.5/></state>") });
    blocks.push_back ({ "another plug-in's root", blockWith ("<other>" + res + "</other>") });
    blocks.push_back ({ "root with a longer name", blockWith ("<states>" + res + "</states>") });
    blocks.push_back ({ "root with a shorter name", blockWith ("<stat>" + res + "</stat>") });
    blocks.push_back ({ "text cut by its length field", blockWith (validText, 40u) });
    blocks.push_back ({ "unknown entity", blockWith ("<state>" + param ("res", "&half;") + "</state>") });
    blocks.push_back ({ "character reference to 0", blockWith ("<state>" + param ("res", "0&#0;5") + "</state>") });
    blocks.push_back ({ "character reference to a surrogate", blockWith ("<state>" + param ("res", "&#xD800;") + "</state>") });
    blocks.push_back ({ "document type with entities",
                        blockWith ("<!DOCTYPE state [<!ENTITY half \"0.5\">]><state>" + param ("res", "&half;") + "</state>") });

    // Invalid UTF-8 in an otherwise good state. Cut short at the end of the
    // text, a sequence would lead the parser past the end of its buffer.
    for (const auto& bad : { std::string ("\xf0"), std::string ("\xc3"), std::string ("\x80"), std::string ("\xc0\xaf"),
                             std::string ("\xed\xa0\x80"), std::string ("\xf4\x90\x80\x80"), std::string ("\xff") })
    {
        blocks.push_back ({ "invalid UTF-8 inside", blockWith ("<state>" + res + "<X a=\"" + bad + "\"/></state>") });
        blocks.push_back ({ "invalid UTF-8 at the end", blockWith ("<state>" + res + "<X a=\"" + bad) });
    }

    for (const auto& [description, block] : blocks)
    {
        SCOPED_TRACE (description);
        expectRefusedUnchanged (block);
    }

    // A null pointer with any size is no block either.
    PluginProcessor processor;
    const auto before = save (processor);
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (save (processor), before);
}

// Texts built to take the parser down: refused before it sees them, quickly.
TEST (SavedState, HostileTextsAreRefusedUnparsed)
{
    const auto start = std::chrono::steady_clock::now();

    std::string deep = "<state>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    std::string deepAndClosed = deep;
    for (int i = 0; i < 200000; ++i)
        deepAndClosed += "</a>";
    deepAndClosed += "</state>";

    // Quotes hide nothing from the count of open elements.
    std::string deepWithAttributes = "<state>";
    for (int i = 0; i < 100000; ++i)
        deepWithAttributes += "<a b=\"/>\">";

    std::string manyElements = "<state>";
    for (int i = 0; i <= StateTextLimits::maxElements; ++i)
        manyElements += "<e" + std::to_string (i) + "/>";
    manyElements += "</state>";

    std::string manyAttributes = "<state>";
    for (int element = 0; element < 100; ++element)
    {
        manyAttributes += "<e";
        for (int i = 0; i < StateTextLimits::maxAttributes / 99; ++i)
            manyAttributes += " a" + std::to_string (element) + "_" + std::to_string (i) + "=\"\"";
        manyAttributes += "/>";
    }
    manyAttributes += "</state>";

    const auto enormous = "<state>" + std::string (StateTextLimits::maxTextBytes, ' ') + "</state>";

    std::string nestedEntities = "<!DOCTYPE state [<!ENTITY a \"&b;&b;&b;&b;\"><!ENTITY b \"&a;&a;\">]><state>&a;</state>";

    const std::pair<const char*, std::string> texts[] = {
        { "200000 levels, never closed", deep },
        { "200000 levels, closed", deepAndClosed },
        { "100000 levels behind attributes", deepWithAttributes },
        { "too many elements", manyElements },
        { "too many attributes", manyAttributes },
        { "enormous", enormous },
        { "entities that refer to each other", nestedEntities },
    };

    for (const auto& [description, text] : texts)
    {
        SCOPED_TRACE (description);
        PluginProcessor processor;
        setDistinctValues (processor);
        const auto before = save (processor);

        load (processor, blockWith (text));
        load (processor, blockWith (text, 0x7fffffffu));

        EXPECT_EQ (save (processor), before);
    }

    // A generous bound: the refusals above take milliseconds, a parse of the
    // deep texts would never come back.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (20));
}

TEST (SavedState, NestingLimit)
{
    auto nested = [] (int depth)
    {
        std::string text = "<state>" + param ("res", "0.25");
        for (int i = 1; i < depth; ++i)
            text += "<deeper>";
        text += "<leaf/>";
        for (int i = 1; i < depth; ++i)
            text += "</deeper>";
        return text + "</state>";
    };

    PluginProcessor processor;
    load (processor, blockWith (nested (StateTextLimits::maxNestingDepth)));
    EXPECT_EQ (valueOf (processor, "res"), 0.25f);
    EXPECT_NE (textOf (save (processor)).find ("<leaf/>"), std::string::npos);

    load (processor, blockWith (nested (StateTextLimits::maxNestingDepth + 1)));
    EXPECT_EQ (valueOf (processor, "res"), 0.25f);
    EXPECT_EQ (countOf (textOf (save (processor)), "<deeper>"), StateTextLimits::maxNestingDepth - 1);
}

//==============================================================================
TEST (SavedState, RootTagIsComparedIgnoringCase)
{
    PluginProcessor processor;
    load (processor, blockWith (declaration + "<STATE>" + param ("res", "0.25") + "</STATE>"));
    EXPECT_EQ (valueOf (processor, "res"), 0.25f);

    // The loaded tag becomes the tree's type: later saves write it.
    const auto text = textOf (save (processor));
    EXPECT_EQ (text.rfind (declaration + "<STATE>", 0), 0u) << text;
    EXPECT_EQ (text.substr (text.size() - 8), "</STATE>");

    load (processor, blockWith ("<state>" + param ("res", "0.5") + "</state>"));
    EXPECT_EQ (valueOf (processor, "res"), 0.5f);

    load (processor, blockWith ("<State>" + param ("res", "0.75") + "</State>"));
    EXPECT_EQ (valueOf (processor, "res"), 0.75f);
    EXPECT_EQ (textOf (save (processor)).rfind (declaration + "<State>", 0), 0u);
}

TEST (SavedState, MissingValueGivesTheDefault)
{
    PluginProcessor processor;
    setDistinctValues (processor);
    const auto master = valueOf (processor, "master");

    load (processor, blockWith ("<state><PARAM id=\"res\"/>" + param ("master", "0.5") + "</state>"));
    EXPECT_EQ (valueOf (processor, "res"), 0.0f);
    EXPECT_EQ (valueOf (processor, "master"), 0.5f);
    EXPECT_NE (master, 0.5f);

    // The default is written out, as for every other parameter.
    const auto xml = juce::parseXML (juce::String (textOf (save (processor))));
    EXPECT_EQ (xml->getChildByAttribute ("id", "res")->getStringAttribute ("value"), "0.0");
}

TEST (SavedState, MissingChildKeepsTheValueAndComesBack)
{
    PluginProcessor processor;
    setDistinctValues (processor);
    const auto values = allValues (processor);

    // Every child but master, in reverse order.
    std::string children;
    for (int i = 14; i >= 0; --i)
        if (std::string (idsInByteOrder[i]) != "master")
            children += param (idsInByteOrder[i], "0");

    load (processor, blockWith ("<state>" + children + "</state>"));

    for (int i = 0; i < 15; ++i)
    {
        SCOPED_TRACE (idsInByteOrder[i]);

        if (std::string (idsInByteOrder[i]) == "master")
            EXPECT_EQ (valueOf (processor, "master"), values[(size_t) i]);
        else
            EXPECT_EQ (valueOf (processor, idsInByteOrder[i]),
                       processor.apvts.getParameter (idsInByteOrder[i])->getNormalisableRange().snapToLegalValue (0.0f));
    }

    // The loaded order stays; master's child is appended at the end.
    const auto xml = juce::parseXML (juce::String (textOf (save (processor))));
    ASSERT_EQ (xml->getNumChildElements(), 15);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "switches");
    EXPECT_EQ (xml->getChildElement (14)->getStringAttribute ("id"), "master");
    EXPECT_EQ ((float) xml->getChildElement (14)->getDoubleAttribute ("value"), values[11]);
}

TEST (SavedState, ParametersNamedByNoChildKeepTheirValues)
{
    PluginProcessor processor;
    setDistinctValues (processor);
    const auto values = allValues (processor);

    load (processor, blockWith ("<state version=\"2\"/>"));
    EXPECT_EQ (allValues (processor), values);

    // Appended in byte order of the identifiers; the root keeps its attributes.
    const auto xml = juce::parseXML (juce::String (textOf (save (processor))));
    EXPECT_EQ (xml->getStringAttribute ("version"), "2");
    ASSERT_EQ (xml->getNumChildElements(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("id"), idsInByteOrder[i]);
}

TEST (SavedState, UnknownContentIsKeptAndWrittenBack)
{
    PluginProcessor processor;
    const auto extra = "<PARAM id=\"future\" value=\"3\"/><NOTES text=\"a &amp; b &lt;c&gt;\" n=\"1\"><LINE/></NOTES>";

    load (processor, blockWith (declaration + "<state>" + param ("res", "0.25") + extra + param ("spread", "0.5") + "</state>"));
    EXPECT_EQ (valueOf (processor, "res"), 0.25f);
    EXPECT_EQ (valueOf (processor, "spread"), 0.5f);

    const auto text = textOf (save (processor));
    EXPECT_NE (text.find (std::string (param ("res", "0.25")) + extra + param ("spread", "0.5")), std::string::npos) << text;

    // And again after another round.
    PluginProcessor other;
    load (other, save (processor));
    EXPECT_EQ (textOf (save (other)), text);
}

// The framework's parser decides what else it takes; these it does.
TEST (SavedState, LenientTextsTheParserAccepts)
{
    const std::pair<const char*, std::string> texts[] = {
        { "mismatched closing tag", "<state>" + param ("res", "0.25") + "</other>" },
        { "closing tag cut short", "<state>" + param ("res", "0.25") + "</sta" },
        { "content after the root", "<state>" + param ("res", "0.25") + "</state><more>" },
        { "comments and instructions", "<!-- saved --><?app x?>\n<state>\n  <!-- one -->" + param ("res", "0.25") + "\n</state>" },
        { "single quotes and spaces", "<state ><PARAM id = 'res' value= '0.25' /></state>" },
        { "character references", "<state>" + param ("res", "0&#46;2&#x35;") + "</state>" },
        { "text and CDATA", "<state>text<![CDATA[<a>]]>" + param ("res", "0.25") + "</state>" },
    };

    for (const auto& [description, text] : texts)
    {
        SCOPED_TRACE (description);
        PluginProcessor processor;
        load (processor, blockWith (text));
        EXPECT_EQ (valueOf (processor, "res"), 0.25f);
    }
}

TEST (SavedState, BytesBeyondTheTextAreNeverRead)
{
    const auto text = "<state>" + param ("res", "0.25") + "</state>";

    // A length field beyond the end of the block, and trailing bytes after the zero.
    auto block = blockWith (text, 0x7fffffffu);
    block.append ("<garbage", 8);

    PluginProcessor processor;
    load (processor, block);
    EXPECT_EQ (valueOf (processor, "res"), 0.25f);

    // No zero byte at all: the text ends with the block.
    PluginProcessor other;
    const auto unterminated = blockWith (text);
    other.setStateInformation (unterminated.getData(), (int) unterminated.getSize() - 1);
    EXPECT_EQ (valueOf (other, "res"), 0.25f);
}

// A value that is no number (in the sense of the value texts) reads as 0; a
// number too large for the range lands on its end. No parameter may end up
// holding a value that is not finite.
TEST (SavedState, ValuesThatAreNotFiniteNumbers)
{
    struct Case { const char* id; const char* value; float expected; };

    const Case cases[] = {
        { "res", "nan", 0.0f },
        { "spread", "-NaN", 0.0f },
        { "master", "inf", 0.0f },
        { "cutoffl", "-inf", 10.0f },
        { "cutoffr", "1e999", 22050.0f },
        { "lx", "-1e999", 0.0f },
        { "image", "1e300", 1.0f },
        { "bx", "Infinity", 0.0f },
        { "hx", "0.5", 0.5f },
        { "switches", "nan", 0.0f },
    };

    std::string children;
    for (const auto& c : cases)
        children += param (c.id, c.value);

    PluginProcessor processor;
    setDistinctValues (processor);
    load (processor, blockWith ("<state>" + children + "</state>"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = processor.apvts.getParameter (c.id);
        EXPECT_TRUE (std::isfinite (valueOf (processor, c.id)));
        EXPECT_TRUE (std::isfinite (parameter->getValue()));
        EXPECT_EQ (valueOf (processor, c.id), c.expected);
    }

    const auto text = textOf (save (processor));
    EXPECT_EQ (text.find ("nan"), std::string::npos) << text;
    EXPECT_EQ (text.find ("inf"), std::string::npos) << text;
}

//==============================================================================
// Texts that would send the framework's parser into an endless loop, past the
// end of its text, or into scanning the text again for each character. Each
// is refused promptly and changes nothing.
TEST (SavedState, TextsThatWouldTrapTheParserAreRefused)
{
    const auto params = param ("res", "0.25") + param ("master", "0.5");
    const std::string ampersands (200000, '&');

    const std::pair<const char*, std::string> texts[] = {
        // Inside an element the parser steps back over an instruction that text follows.
        { "instruction then text in the root", "<state><?x?>y</state>" },
        { "instruction then text after good children", declaration + "<state>" + params + "<?pi data?>tail</state>" },
        { "instruction then text in a child", "<state>" + params + "<legacy><?x?>y</legacy></state>" },
        { "white space around the instruction", "<state>" + params + " <?x?> y</state>" },
        { "instruction, comment, then text", "<state><?x?><!-- c -->y</state>" },
        { "text, instruction, text", "<state>a<?x?>b</state>" },
        { "instructions in a row, then text", "<state><?a?><?b?>c</state>" },
        { "instruction then a reference", "<state><?x?>&amp;</state>" },
        { "instruction then markup", "<state><?x?>" + params + "</state>" },
        { "instruction before the closing tag", "<state>" + params + "<?x?></state>" },
        { "instruction never closed", "<state>" + params + "<?x" },
        // Gaps the parser skips inside tags.
        { "instruction inside a start tag", "<state><PARAM <?x?> id=\"res\" value=\"0.25\"/></state>" },
        { "comment inside a start tag", "<state><PARAM <!-- x --> id=\"res\" value=\"0.25\"/></state>" },
        { "gap after the opening bracket", "<state>< PARAM id=\"res\" value=\"0.25\"/></state>" },
        { "vertical tab between attributes", "<state><PARAM id=\"res\"\vvalue=\"0.25\"/></state>" },
        // References.
        { "character reference cut off by the end of the text", "<state>" + params + "&#x" },
        { "hexadecimal reference with a bad digit", "<state>" + params + "&#x4g;</state>" },
        { "decimal reference with letters", "<state>" + param ("res", "&#1a;") + "</state>" },
        { "entity whose name is markup", "<state>&<PARAM id=\"res\" value=\"0.75\"/>;</state>" },
        { "ampersands without semicolons", "<state>" + ampersands + params + "</state>" },
        // Constructs the end of the text cuts off.
        { "comment never closed", "<state>" + params + "<!-- x" },
        { "CDATA never closed", "<state>" + params + "<![CDATA[x" },
        { "attribute value never closed", "<state>" + params + "<X a=\"x" },
        { "child start tag cut off", "<state>" + params + "<X a=\"1\"" },
    };

    for (const auto& [description, text] : texts)
    {
        SCOPED_TRACE (description);
        expectRefusedUnchanged (blockWith (text));
    }

    // Instructions before the root stay welcome.
    PluginProcessor processor;
    load (processor, blockWith (declaration + "<?app x?><!-- c --><?other?>\n<state>" + params + "</state><?after?>z"));
    EXPECT_EQ (valueOf (processor, "res"), 0.25f);
}

// XML allows no attribute twice in one element; the framework would keep both
// and read one but write back the other.
TEST (SavedState, RepeatedAttributesAreRefused)
{
    const auto params = param ("res", "0.25") + param ("master", "0.5");

    const std::pair<const char*, std::string> texts[] = {
        { "value twice", "<state><PARAM id=\"cutoffr\" value=\"100\" value=\"0\"/></state>" },
        { "id twice", "<state><PARAM id=\"master\" value=\"0.5\" id=\"lx\"/></state>" },
        { "once in each quote", "<state><PARAM id=\"res\" value='0.5' value=\"0.5\"/></state>" },
        { "on the root", "<state a=\"1\" a=\"2\">" + params + "</state>" },
        { "on a root that the text cuts off", "<state a=\"1\" a=\"2\"" },
        { "on unknown content", "<state>" + params + "<NOTES n=\"1\"><LINE k=\"a\" k=\"a\"/></NOTES></state>" },
        { "plain and as base64", "<state><PARAM id=\"res\" value=\"0.25\" base64:value=\"AAAA\"/></state>" },
    };

    for (const auto& [description, text] : texts)
    {
        SCOPED_TRACE (description);
        expectRefusedUnchanged (blockWith (text));
    }

    // Names that only look alike are different attributes.
    PluginProcessor processor;
    load (processor, blockWith ("<state><PARAM id=\"res\" value=\"0.25\" Value=\"0.5\" values=\"1\"/></state>"));
    EXPECT_EQ (valueOf (processor, "res"), 0.25f);
    EXPECT_NE (textOf (save (processor)).find ("Value=\"0.5\" values=\"1\""), std::string::npos);
}

// Exponents far beyond any float, which the framework's own number reader
// cannot count without overflowing.
TEST (SavedState, HugeExponentsAreReadAsNumbers)
{
    struct Case { const char* id; std::string value; float expected; };

    const auto masterEnd = PluginProcessor().apvts.getParameter ("master")->getNormalisableRange().end;

    const Case cases[] = {
        { "res", "1e3900000000", 1.0f },
        { "spread", "-1e3900000000", 0.0f },
        { "image", "1e-3900000000", 0.0f },
        { "master", "1e3900000000", masterEnd },
        { "cutoffl", "1e3900000000", 22050.0f },
        { "cutoffr", "0e3900000000", 10.0f },
        { "hx", "1e+2147483647", 1.0f },
        { "inject", "5e-2147483649", 0.0f },
        { "lx", "1" + std::string (400, '0') + "e-2147483647", 0.0f },
        { "bx", "-0.0e2147483647", 0.0f },
        { "switches", "2e3900000000", 2.0f },
        { "allpass", "25e-2", 0.25f },
    };

    std::string children;
    for (const auto& c : cases)
        children += param (c.id, c.value.c_str());

    // Where no parameter reads it, such a number stays text and is written back as it was.
    const auto unread = "<NOTES n=\"1e3900000000\"/>" + param ("future", "-1e3900000000");

    PluginProcessor processor;
    setDistinctValues (processor);
    load (processor, blockWith ("<state v=\"1e3900000000\">" + children + unread + "</state>"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (valueOf (processor, c.id), c.expected);
    }

    const auto saved = save (processor);
    expectSavedValuesAreHeld (processor, saved);
    EXPECT_NE (textOf (saved).find ("<state v=\"1e3900000000\">"), std::string::npos);
    EXPECT_NE (textOf (saved).find (unread), std::string::npos);
}

//==============================================================================
// A saved value is exactly what the processor holds, and a new processor that
// loads it holds exactly the same: from the first save on, reopening a block
// gives the same block, however often.
TEST (SavedState, ValuesStayExactOverRepeatedReopening)
{
    const auto expectStable = [] (const juce::MemoryBlock& first)
    {
        auto block = first;

        for (int round = 0; round < 3; ++round)
        {
            block = reopened (block);
            ASSERT_EQ (textOf (block), textOf (first)) << "reopening " << round + 1;
        }
    };

    // A new processor's block, with the defaults as it holds them.
    {
        PluginProcessor fresh;
        expectStable (save (fresh));
    }

    // The value that walked further with every reopening.
    const auto master = reopened (blockWith ("<state>" + param ("master", "0.9999") + "</state>"));
    expectStable (master);
    {
        PluginProcessor processor;
        load (processor, master);
        // Within a few steps of the position from the value read.
        EXPECT_NEAR (valueOf (processor, "master"), 0.9999f, 1.0e-5f);
    }

    // A value beyond the range is saved as the value the parameter holds.
    {
        PluginProcessor processor;
        load (processor, blockWith ("<state>" + param ("res", "-1e39") + param ("cutoffl", "3e38") + "</state>"));
        EXPECT_EQ (valueOf (processor, "res"), 0.0f);
        EXPECT_EQ (valueOf (processor, "cutoffl"), 22050.0f);

        const auto saved = save (processor);
        expectSavedValuesAreHeld (processor, saved);
        EXPECT_NE (textOf (saved).find (param ("res", "0.0")), std::string::npos) << textOf (saved);
        EXPECT_NE (textOf (saved).find (param ("cutoffl", "22050.0")), std::string::npos) << textOf (saved);
    }

    // Two children for one parameter: the last decides, and both then hold
    // what the parameter holds, so a reload does not pass through the first.
    {
        PluginProcessor processor;
        load (processor, blockWith ("<state>" + param ("res", "0.25") + param ("spread", "0.5") + param ("res", "0.75") + "</state>"));
        EXPECT_EQ (valueOf (processor, "res"), 0.75f);

        const auto saved = save (processor);
        EXPECT_EQ (countOf (textOf (saved), param ("res", "0.75")), 2) << textOf (saved);
        expectStable (saved);
    }

    std::mt19937 random (20261217);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    // Values as a saved text gives them, anywhere in (and a little beyond) each range.
    for (int block = 0; block < 60; ++block)
    {
        SCOPED_TRACE ("text block " + std::to_string (block));
        PluginProcessor reference;
        std::string children;

        for (auto* id : idsInByteOrder)
        {
            const auto range = reference.apvts.getParameter (id)->getNormalisableRange();
            const auto span = static_cast<double> (range.end - range.start);
            const auto value = range.start - 0.05 * span + 1.1 * span * static_cast<double> (unit (random));
            char text[40];
            std::snprintf (text, sizeof (text), block % 2 == 0 ? "%.9g" : "%.17g", value);
            children += param (id, text);
        }

        expectStable (reopened (blockWith ("<state>" + children + "</state>")));
    }

    // Positions as a host sets them, among them the stretch just below the
    // middle where the gain range walked.
    for (int block = 0; block < 60; ++block)
    {
        SCOPED_TRACE ("host block " + std::to_string (block));
        PluginProcessor processor;

        for (auto* parameter : processor.getParameters())
        {
            auto position = unit (random);

            if (block % 3 == 0)
                position = 0.5f - static_cast<float> (random() % 4000) * std::numeric_limits<float>::epsilon() * 0.25f;

            parameter->setValueNotifyingHost (position);
        }

        const auto saved = save (processor);
        expectSavedValuesAreHeld (processor, saved);
        expectStable (saved);
    }
}

//==============================================================================
namespace
{
std::string repeated (const std::string& part, size_t times)
{
    std::string result;
    result.reserve (part.size() * times);
    for (size_t i = 0; i < times; ++i)
        result += part;
    return result;
}

// The time one load and one save after it take, in milliseconds.
struct LoadAndSave
{
    double loadMs, saveMs;
};

LoadAndSave timeLoadAndSave (PluginProcessor& processor, const juce::MemoryBlock& block)
{
    const auto start = std::chrono::steady_clock::now();
    load (processor, block);
    const auto loaded = std::chrono::steady_clock::now();
    save (processor);
    const auto saved = std::chrono::steady_clock::now();
    return { std::chrono::duration<double, std::milli> (loaded - start).count(),
             std::chrono::duration<double, std::milli> (saved - loaded).count() };
}

// A generous bound on each load and on the save after it: the texts below
// took seconds before they were limited, and take milliseconds now.
constexpr double generousMs = 1000.0;

// Loads a block whose root carries the given attribute, with a value for
// "res", into a processor holding other values. A block that should load
// sets "res", and the root of the next save is returned; one that should not
// changes nothing. Both, and the save after them, take little time.
std::unique_ptr<juce::XmlElement> loadWithRootAttribute (const std::string& attribute, bool loads)
{
    PluginProcessor processor;
    setDistinctValues (processor);
    const auto before = save (processor);

    const auto times = timeLoadAndSave (processor, blockWith ("<state " + attribute + ">" + param ("res", "0.25") + "</state>"));
    EXPECT_LT (times.loadMs, generousMs);
    EXPECT_LT (times.saveMs, generousMs);

    if (! loads)
    {
        EXPECT_EQ (save (processor), before);
        return {};
    }

    EXPECT_EQ (valueOf (processor, "res"), 0.25f);
    auto xml = juce::parseXML (juce::String (textOf (save (processor))));
    EXPECT_NE (xml, nullptr);
    return xml;
}
} // namespace

// The parser copies an attribute value so far at every entity reference and
// every run of text after one; texts that would make it copy too much are
// refused, and what stays within the limit loads and saves back.
TEST (SavedState, EntityReferencesInValuesAreLimited)
{
    struct Case
    {
        const char* description;
        std::string value;
        bool loads;
    };

    const auto oneMiB = StateTextLimits::maxTextBytes;
    const Case cases[] {
        { "a megabyte of &#48;", repeated ("&#48;", oneMiB / 5 - 100), false },
        { "a megabyte of &amp;", repeated ("&amp;", oneMiB / 5 - 100), false },
        { "a reference in every 16 bytes of 900 KiB", repeated ("abcdefghijk&lt;", 900 * 1024 / 16), false },
        { "2000 references in a row", repeated ("&amp;", 2000), true },
        { "64 references spread through 256 KiB", repeated (std::string (4096, 'x') + "&quot;", 64), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto xml = loadWithRootAttribute ("other=\"" + c.value + "\"", c.loads);

        if (xml == nullptr)
            continue;

        const auto expected = juce::parseXML (juce::String ("<a v=\"" + c.value + "\"/>"))->getStringAttribute ("v");
        EXPECT_EQ (xml->getStringAttribute ("other"), expected);
    }
}

// Each element keeps its "id" and "value" and its first 64 other attributes;
// a loaded block with thousands of them still loads, and saves quickly.
TEST (SavedState, UnknownAttributesKeptAreLimited)
{
    std::string manyOnRoot = "<state";
    for (int i = 0; i < 16000; ++i)
        manyOnRoot += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    manyOnRoot += ">";

    std::string manyOnParam = "<PARAM";
    for (int i = 0; i < 100; ++i)
        manyOnParam += " b" + std::to_string (i) + "=\"x\"";
    manyOnParam += " id=\"cutoffl\" value=\"1234\"/>";

    PluginProcessor processor;
    const auto times = timeLoadAndSave (processor, blockWith (manyOnRoot + param ("res", "0.25") + manyOnParam + "</state>"));
    EXPECT_LT (times.loadMs, generousMs);
    EXPECT_LT (times.saveMs, generousMs);

    EXPECT_EQ (valueOf (processor, "res"), 0.25f);
    EXPECT_NEAR (valueOf (processor, "cutoffl"), 1234.0f, 0.01f);

    const auto xml = juce::parseXML (juce::String (textOf (save (processor))));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumAttributes(), StateTextLimits::maxUnknownAttributesKept);
    EXPECT_EQ (xml->getAttributeName (0), "a0");
    EXPECT_EQ (xml->getAttributeName (StateTextLimits::maxUnknownAttributesKept - 1),
               "a" + juce::String (StateTextLimits::maxUnknownAttributesKept - 1));

    const auto* cutoff = xml->getChildByAttribute ("id", "cutoffl");
    ASSERT_NE (cutoff, nullptr);
    EXPECT_EQ (cutoff->getNumAttributes(), StateTextLimits::maxUnknownAttributesKept + 2);
    EXPECT_TRUE (cutoff->hasAttribute ("b63"));
    EXPECT_FALSE (cutoff->hasAttribute ("b64"));
}

// A "base64:" attribute is binary data to a value tree, which allocates the
// length written before the dot at once: only lengths that the characters
// can fill are taken.
TEST (SavedState, BinaryAttributeLengthsMustFitTheirData)
{
    juce::MemoryBlock data ("some binary data", 16);
    const auto encoded = data.toBase64Encoding();

    struct Case
    {
        std::string value;
        bool loads;
    };

    const Case cases[] {
        { encoded.toStdString(), true },
        { "no dot, so a text", true },
        { "2000000000.", false },
        { "-1.", false },
        { " 16." + encoded.fromFirstOccurrenceOf (".", false, false).toStdString(), false },
        { "99999999999999999999.AAAA", false },
        { "1000." + std::string (100, 'A'), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto xml = loadWithRootAttribute ("base64:blob=\"" + c.value + "\"", c.loads);

        if (xml != nullptr)
            EXPECT_TRUE (xml->hasAttribute ("base64:blob") || xml->hasAttribute ("blob"));
    }
}

// What a save writes counts against the limit on texts too, each escaped
// character as the reference the writer makes of it: a block that loads
// saves a block that loads again.
TEST (SavedState, WhatASaveWritesStaysWithinTheLimit)
{
    // Attributes of 200 quotation marks inside apostrophes: 200 bytes each
    // in the text, 1200 in a save ("&quot;"), 64 to an element.
    const auto quotes = [] (int numAttributes)
    {
        std::string text = "<state>" + param ("res", "0.25");
        for (int i = 0; i < numAttributes; ++i)
        {
            if (i % 64 == 0)
                text += (i == 0 ? "<e" : "/><e");
            text += " a" + std::to_string (i % 64) + "='" + std::string (200, '"') + "'";
        }
        return text + "/></state>";
    };

    const auto tooMany = (int) (StateTextLimits::maxTextBytes / 1200) + 10;

    {
        PluginProcessor processor;
        setDistinctValues (processor);
        const auto before = save (processor);
        load (processor, blockWith (quotes (tooMany)));
        EXPECT_EQ (save (processor), before);
    }

    PluginProcessor processor;
    const auto times = timeLoadAndSave (processor, blockWith (quotes (tooMany - 50)));
    EXPECT_LT (times.loadMs, generousMs);
    EXPECT_LT (times.saveMs, generousMs);
    EXPECT_EQ (valueOf (processor, "res"), 0.25f);

    const auto saved = save (processor);
    EXPECT_LE (saved.getSize(), StateTextLimits::maxTextBytes);

    PluginProcessor again;
    setDistinctValues (again);
    load (again, saved);
    EXPECT_EQ (save (again), saved);
}

// Every escaped character that a save writes is a reference when the saved
// block is read back: values whose save would make the parser copy too much
// are refused when they are loaded, not when the save is.
TEST (SavedState, EscapedCharactersCountAsTheReferencesTheyBecome)
{
    // One byte each in the text, a reference each in a save.
    loadWithRootAttribute ("other='" + std::string (100000, '"') + "'", false);
    const auto xml = loadWithRootAttribute ("other='" + std::string (2000, '"') + "'", true);
    ASSERT_NE (xml, nullptr);

    PluginProcessor processor;
    load (processor, blockWith (xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString()));
    EXPECT_EQ (valueOf (processor, "res"), 0.25f);
    EXPECT_EQ (processor.apvts.state.getProperty ("other").toString().length(), 2000);
}
