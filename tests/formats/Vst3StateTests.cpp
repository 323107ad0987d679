// The VST3 module's state calls with damaged blocks and with streams that
// behave as hosts' streams do, through IComponent and IEditController alone.
#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "Vst3StateTestStreams.h"
#include "Vst3TestInstance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Vst3Test;

namespace
{
using Bytes = std::vector<char>;

// The longest stream the Streams test expects setState to take: a block padded to exactly this
// many bytes loads, one byte more is refused, and a stream without end may hand over no more than
// this many bytes before the load gives up.
constexpr size_t largestStream = 16u * 1024u * 1024u;
// Ends every trailer, written without a terminating zero, so a block's last marker.size() bytes
// are this text; damagedBlocks cuts it and the size field off the end to find the private data.
const std::string marker = "JUCEPrivateData";

// Each damaged block is refused or loaded within this; a good one takes a
// fraction of a millisecond, the damage used to take seconds or never end.
constexpr auto generousTime = std::chrono::seconds (2);

//==============================================================================
// The parts of the client's trailer, written as the framework writes them.
Bytes littleEndian (uint64_t value, size_t numBytes)
{
    // Lowest byte first, one byte per step: littleEndian (0x0102, 4) gives 02 01 00 00.
    Bytes bytes;
    for (size_t i = 0; i < numBytes; ++i)
        bytes.push_back ((char) (value >> (8 * i)));
    return bytes;
}

Bytes operator+ (Bytes a, const Bytes& b)
{
    // Takes the left side by value and appends, so a block reads left to right as a sum of its
    // parts.
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

Bytes text (const std::string& s, bool terminated = true)
{
    // The characters, then a zero unless terminated is false; only the marker is written without
    // it here.
    Bytes bytes (s.begin(), s.end());
    if (terminated)
        bytes.push_back (0);
    return bytes;
}

// A count: the number of bytes that follow (with the sign in the top bit), then the bytes.
Bytes count (int64_t value)
{
    // Tracing count (300): the magnitude 0x12C gives digits 2C 01, so the result is 02 2C 01;
    // count (-1) gives 81 01, and count (0) a single zero byte, as the loop adds no digits.
    const auto magnitude = (uint64_t) (value < 0 ? -value : value);
    Bytes digits;
    for (auto rest = magnitude; rest > 0; rest >>= 8)
        digits.push_back ((char) (rest & 0xff));
    return Bytes { (char) (digits.size() | (value < 0 ? 0x80 : 0)) } + digits;
}

// A stored value: its size, then its type and data.
Bytes value (const Bytes& typeAndData) { return count ((int64_t) typeAndData.size()) + typeAndData; }
// A bool is a stored value whose data is only its type byte, 2 for true and 3 for false, so
// boolValue (true) is 01 02.
Bytes boolValue (bool on) { return value ({ (char) (on ? 2 : 3) }); }
// Type byte 1, then four bytes lowest first; the five bytes get a size of 01 05 in front.
Bytes intValue (int32_t n) { return value (Bytes { 1 } + littleEndian ((uint32_t) n, 4)); }

// The name with its zero, then the stored value, as a tree's properties are laid out one after
// another.
Bytes property (const std::string& name, const Bytes& storedValue) { return text (name) + storedValue; }

Bytes tree (const std::string& type, int64_t numProperties, const Bytes& properties, int64_t numChildren, const Bytes& children = {})
{
    // The counts are written as given, not from what follows, so a block can claim more or fewer
    // properties or children than it holds.
    return text (type) + count (numProperties) + properties + count (numChildren) + children;
}

Bytes trailer (const Bytes& privateData, std::optional<uint64_t> sizeField = {})
{
    // Eight zero bytes, the private data, its size in eight bytes lowest first, and the marker: 31
    // bytes plus the data. A sizeField other than the data's size makes the trailer claim a wrong
    // size.
    return Bytes (8, 0) + privateData + littleEndian (sizeField.value_or (privateData.size()), 8) + text (marker, false);
}

// A tree nested this deep, one child per level.
Bytes nestedTrees (int depth)
{
    Bytes bytes;
    // Five bytes per level: "a" with its zero, no properties and a child count of one; 500000
    // levels make about 2.5 MB.
    const auto level = text ("a") + count (0) + count (1);
    for (int i = 0; i < depth; ++i)
        bytes.insert (bytes.end(), level.begin(), level.end());
    return bytes + text ("a") + count (0) + count (0);
}

// An array holding an array holding an array..., each level a stored value:
// its size, the array's type and a count of one. The sizes are written from
// the innermost level out.
Bytes nestedArrays (int depth)
{
    // Four bytes: the size 01 02, then 07 00.
    const auto innermost = value ({ 7, 0 }); // an empty array: its type and a count of 0
    std::vector<Bytes> levels;
    // inner is the full length of the level just built, its size header included, which the next
    // level out must count in its own size.
    auto inner = innermost.size();
    for (int i = 1; i < depth; ++i)
    {
        // One level's data is the type byte, count (1) of two bytes and the whole inner value.
        // From the innermost four bytes: size 1 + 2 + 4 = 7, level 01 07 07 01 01, inner 2 + 7 =
        // 9; the next size is 12.
        const auto size = (int64_t) (1 + count (1).size() + inner);
        levels.push_back (count (size) + Bytes { 7 } + count (1));
        inner = count (size).size() + (size_t) size;
    }

    Bytes bytes;
    // Levels were stored innermost first, so they are written in reverse, each header before the
    // levels inside it, and the innermost last.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        bytes.insert (bytes.end(), level->begin(), level->end());
    return bytes + innermost;
}

//==============================================================================
struct Vst3Values
{
    // One entry per parameter, in the controller's index order.
    std::vector<double> normalised;

    // Exact comparison: a loaded value must match bit for bit, not just closely.
    bool operator== (const Vst3Values& other) const { return normalised == other.normalised; }
};

// Googletest prints a failing comparison's values through this, space separated.
void PrintTo (const Vst3Values& values, std::ostream* out)
{
    for (auto v : values.normalised)
        *out << v << ' ';
}

std::vector<Vst::ParamID> parameterIds (Vst::IEditController& controller)
{
    std::vector<Vst::ParamID> ids;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        controller.getParameterInfo (i, info);
        ids.push_back (info.id);
    }
    return ids;
}

Vst::ParamID bypassId (Vst::IEditController& controller)
{
    // The first parameter flagged as bypass; when none is flagged the throw ends the test that
    // asked.
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        controller.getParameterInfo (i, info);
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            return info.id;
    }
    throw std::runtime_error ("no bypass parameter");
}

// The fifteen parameters and the bypass, as the controller shows them.
Vst3Values valuesOf (Vst3Instance& instance)
{
    Vst3Values values;
    // The tests treat the last entry as the bypass, so they rely on the controller listing it
    // last.
    for (auto id : parameterIds (*instance.controller))
        values.normalised.push_back (instance.controller->getParamNormalized (id));
    return values;
}

void setValues (Vst3Instance& instance, unsigned seed, bool bypass)
{
    // Seeded, so one seed gives the same positions in every instance; the saving and loading
    // instances use different seeds, so a load that changes nothing shows.
    std::mt19937 random (seed);
    // Positions stay between 0.05 and 0.95, away from either end.
    std::uniform_real_distribution<double> unit (0.05, 0.95);

    for (int32 i = 0; i < instance.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        instance.controller->getParameterInfo (i, info);

        // A stepped parameter takes only its steps.
        const auto steps = std::max (1, info.stepCount);
        // With stepCount 3 and a draw of 0.4: round (1.2) = 1, giving 1/3. A continuous parameter
        // takes the draw as it is.
        const auto position = info.stepCount > 0 ? std::round (unit (random) * steps) / steps : unit (random);
        instance.controller->setParamNormalized (info.id, position);
    }

    // Set after the loop, so it overrides whatever position the loop gave the bypass.
    instance.controller->setParamNormalized (bypassId (*instance.controller), bypass ? 1.0 : 0.0);

    // The controller now shows the values as the processor holds them, as after a host's load.
    MemoryStream unread;
    instance.controller->setComponentState (&unread);
}

Bytes stateOf (Vst3Instance& instance)
{
    MemoryStream stream;
    // Throws rather than returning partial bytes, so no test compares against a failed save.
    if (instance.component->getState (&stream) != kResultOk)
        throw std::runtime_error ("getState failed");
    return stream.data;
}

tresult loadInto (Vst3Instance& instance, MemoryStream& stream)
{
    // Both calls read from the start of the same bytes; only the component's result is returned,
    // the controller's is ignored.
    stream.position = 0;
    const auto result = instance.component->setState (&stream);
    stream.position = 0;
    instance.controller->setComponentState (&stream);
    return result;
}

// A block saved by the module: values of its own, and the bypass on.
struct SavedBlock
{
    SavedBlock()
    {
        {
            // In its own scope, so the saving instance is destroyed before the reference one is
            // made.
            Vst3Instance instance;
            setValues (instance, 7, true);
            bytes = stateOf (instance);
        }

        // The values as a load gives them: a host's position rounded to what the parameter holds.
        Vst3Instance reference;
        MemoryStream stream (bytes);
        stream.position = 0;
        reference.component->setState (&stream);
        reference.controller->setComponentState (&stream);
        // These values, not the positions setValues chose, are what every successful load is
        // compared with.
        values = valuesOf (reference);

        // The processor's block: its text's length field, plus header and final zero.
        processorBytes = 9 + ((size_t) (unsigned char) bytes[4] | (size_t) (unsigned char) bytes[5] << 8
                              | (size_t) (unsigned char) bytes[6] << 16 | (size_t) (unsigned char) bytes[7] << 24);
    }

    // The first processorBytes bytes; everything after them is the trailer.
    Bytes processorBlock() const { return Bytes (bytes.begin(), bytes.begin() + (long) processorBytes); }

    Bytes bytes;
    Vst3Values values;
    // Bytes 4 to 7 of the block read as a 32-bit length, lowest byte first, plus 9: a length of
    // 300 gives 309.
    size_t processorBytes = 0;
};

const SavedBlock& savedBlock()
{
    // Built once on first use and shared by every test, so the saving and reference instances run
    // only once.
    static const SavedBlock block;
    return block;
}

// What a test expects of a block: refused, or loaded with the bypass on, off, or as it was before
// the load.
enum class Outcome { refused, loadsWithBypassOn, loadsWithBypassOff, loadsBypassUnchanged };

struct DamagedBlock
{
    std::string description;
    Bytes bytes;
    Outcome outcome;
};

std::vector<DamagedBlock> damagedBlocks()
{
    const auto& saved = savedBlock();
    const auto processor = saved.processorBlock();
    // Skips the processor block and the trailer's eight leading zeros, and drops the eight-byte
    // size and the marker from the end.
    const Bytes goodPrivate (saved.bytes.begin() + (long) processor.size() + 8, saved.bytes.end() - (long) (8 + marker.size()));
    const auto privateSize = (uint64_t) goodPrivate.size();
    // The private tree's single property in the good case: the bypass stored as a bool, on.
    const auto bypassOn = property ("Bypass", boolValue (true));

    // Each entry pairs a block with the outcome the test expects; the sizes and counts below claim
    // more, less or other than the bytes hold. "zero bytes not zero" sets the fourth of the
    // trailer's eight leading zero bytes.
    std::vector<DamagedBlock> blocks {
        { "the block as saved", saved.bytes, Outcome::loadsWithBypassOn },
        { "trailer written afresh", processor + trailer (tree ("JUCEPrivateData", 1, bypassOn, 0)), Outcome::loadsWithBypassOn },
        { "no trailer", processor, Outcome::loadsBypassUnchanged },
        { "empty private data", processor + trailer ({}), Outcome::loadsBypassUnchanged },
        { "bypass as a number", processor + trailer (tree ("JUCEPrivateData", 1, property ("Bypass", intValue (0)), 0)),
          Outcome::loadsWithBypassOff },
        { "no bypass in the private data", processor + trailer (tree ("JUCEPrivateData", 0, {}, 0)), Outcome::loadsWithBypassOff },
        { "last byte of the marker missing", Bytes (saved.bytes.begin(), saved.bytes.end() - 1), Outcome::loadsBypassUnchanged },

        { "size +1e8", processor + trailer (goodPrivate, privateSize + 100000000), Outcome::refused },
        { "size +700", processor + trailer (goodPrivate, privateSize + 700), Outcome::refused },
        { "size -1", processor + trailer (goodPrivate, privateSize - 1), Outcome::refused },
        { "size of the whole block", processor + trailer (goodPrivate, saved.bytes.size()), Outcome::refused },
        { "size 2^64-1", processor + trailer (goodPrivate, ~(uint64_t) 0), Outcome::refused },
        { "zero bytes not zero", [&] { auto b = saved.bytes; b[processor.size() + 3] = 1; return b; }(), Outcome::refused },
        { "trailer alone", trailer (goodPrivate), Outcome::refused },
        { "marker alone", text (marker, false), Outcome::refused },
        { "processor block refused", text ("not a state") + trailer (goodPrivate), Outcome::refused },
        { "private data cut short", processor + trailer (Bytes (goodPrivate.begin(), goodPrivate.end() - 2)), Outcome::refused },

        { "property count 2^31-1", processor + trailer (tree ("JUCEPrivateData", 0x7fffffff, bypassOn, 0)), Outcome::refused },
        { "property count -1", processor + trailer (tree ("JUCEPrivateData", -1, bypassOn, 0)), Outcome::refused },
        { "property value size 2^31-1", processor + trailer (text ("JUCEPrivateData") + count (1) + text ("Bypass") + count (0x7fffffff) + Bytes { 2 }),
          Outcome::refused },
        { "bypass as an array of 2^31-1", processor + trailer (tree ("JUCEPrivateData", 1, property ("Bypass", value (Bytes { 7 } + count (0x7fffffff))), 0)),
          Outcome::refused },
        { "bypass as 2 MB of nested arrays", processor + trailer (tree ("JUCEPrivateData", 1, property ("Bypass", nestedArrays (400000)), 0)),
          Outcome::refused },
        { "bypass as a text", processor + trailer (tree ("JUCEPrivateData", 1, property ("Bypass", value (Bytes { 5, '1' })), 0)),
          Outcome::refused },
        { "five-byte count", processor + trailer (text ("JUCEPrivateData") + Bytes { 5, 1, 0, 0, 0, 0 } + bypassOn + count (0)),
          Outcome::refused },
        { "no type", processor + trailer (tree ("", 1, bypassOn, 0)), Outcome::refused },

        // Children and other properties are never read: the bypass still counts.
        { "child count 2^31-1", processor + trailer (tree ("JUCEPrivateData", 1, bypassOn, 0x7fffffff)), Outcome::loadsWithBypassOn },
        { "2 MB of nested trees", processor + trailer (tree ("JUCEPrivateData", 1, bypassOn, 1, nestedTrees (500000))),
          Outcome::loadsWithBypassOn },
        { "another property of 2 MB of nested arrays",
          processor + trailer (tree ("JUCEPrivateData", 2, property ("Other", nestedArrays (400000)) + bypassOn, 0)),
          Outcome::loadsWithBypassOn },
    };

    // Each of the 64 bits of the size field flipped in turn; each gives a size other than the
    // data's, and each block is expected to be refused.
    for (int bit = 0; bit < 64; ++bit)
        blocks.push_back ({ "size with bit " + std::to_string (bit) + " flipped",
                            processor + trailer (goodPrivate, privateSize ^ ((uint64_t) 1 << bit)), Outcome::refused });

    return blocks;
}
} // namespace

//==============================================================================
// Every damaged block is refused leaving every value as it was, or loads with
// its damaged part ignored; quickly either way. A good block loads as saved.
TEST (Vst3ModuleState, DamagedBlocksAreRefusedOrTheirDamageIgnored)
{
    const auto& saved = savedBlock();

    for (const auto& block : damagedBlocks())
    {
        SCOPED_TRACE (block.description);

        Vst3Instance instance;
        // Seed 11 and the bypass off differ from the saved block's seed 7 and bypass on, so what a
        // load changes shows in the values.
        setValues (instance, 11, false);
        const auto valuesBefore = valuesOf (instance);
        // Kept to check that a refused block leaves the processor's state as well as the
        // controller's values untouched.
        const auto stateBefore = stateOf (instance);

        MemoryStream stream (block.bytes);
        const auto start = std::chrono::steady_clock::now();
        const auto result = loadInto (instance, stream);
        // Measured across both calls of loadInto, the controller's included.
        EXPECT_LT (std::chrono::steady_clock::now() - start, generousTime);

        const auto values = valuesOf (instance);

        if (block.outcome == Outcome::refused)
        {
            EXPECT_EQ (result, kResultFalse);
            EXPECT_EQ (values, valuesBefore);
            EXPECT_EQ (stateOf (instance), stateBefore);
            continue;
        }

        EXPECT_EQ (result, kResultOk);
        auto expected = saved.values;
        // The bypass is the last value, as valuesOf lists it.
        const auto bypassIndex = expected.normalised.size() - 1;

        // Blocks without a usable trailer keep the bypass set before the load; the others set it
        // to 1 or 0, while every other value comes from the saved block.
        if (block.outcome == Outcome::loadsBypassUnchanged)
            expected.normalised[bypassIndex] = valuesBefore.normalised[bypassIndex];
        else
            expected.normalised[bypassIndex] = block.outcome == Outcome::loadsWithBypassOn ? 1.0 : 0.0;

        EXPECT_EQ (values, expected);
    }
}

// A block saved by this module comes back byte for byte, the bypass included.
TEST (Vst3ModuleState, SavedBlockLoadsAsSaved)
{
    // Both bypass settings, so the trailer is checked carrying either value.
    for (const bool bypass : { false, true })
    {
        Vst3Instance first;
        setValues (first, 3, bypass);
        const auto bytes = stateOf (first);

        Vst3Instance second;
        MemoryStream stream (bytes);
        ASSERT_EQ (loadInto (second, stream), kResultOk);
        // The reloaded instance must save exactly the bytes it was given.
        EXPECT_EQ (stateOf (second), bytes);

        const auto values = valuesOf (second);
        // The bypass must come back exactly; the other values, checked below, only within 1e-6.
        EXPECT_EQ (values.normalised.back(), bypass ? 1.0 : 0.0);

        for (size_t i = 0; i < values.normalised.size(); ++i)
            EXPECT_NEAR (values.normalised[i], valuesOf (first).normalised[i], 1.0e-6) << i;
    }
}

//==============================================================================
// Streams as hosts hand them over.
TEST (Vst3ModuleState, Streams)
{
    const auto& saved = savedBlock();
    const auto padded = [&] (size_t size)
    {
        // A processor block padded with zeros: its end holds no marker, so it has no trailer.
        auto bytes = saved.processorBlock();
        bytes.resize (size, 0);
        return bytes;
    };

    struct Case
    {
        const char* description;
        std::function<void (MemoryStream&)> setUp;
        tresult expected;
    };

    // getState: the stream holds the whole block, or the call fails.
    const Case saves[] {
        { "takes everything at once", [] (MemoryStream&) {}, kResultOk },
        { "takes one byte per call", [] (MemoryStream& s) { s.largestPiece = 1; }, kResultOk },
        { "takes 100 bytes per call", [] (MemoryStream& s) { s.largestPiece = 100; }, kResultOk },
        { "fails after 100 bytes", [] (MemoryStream& s) { s.failAfter = 100; }, kResultFalse },
        { "fails at once", [] (MemoryStream& s) { s.failAfter = 0; }, kResultFalse },
        { "takes nothing", [] (MemoryStream& s) { s.largestPiece = 0; }, kResultFalse },
        { "claims a byte more than it took", [] (MemoryStream& s) { s.overclaim = 1; }, kResultFalse },
    };

    // Each save uses seed 7 with the bypass on, as SavedBlock's did, so a stream that takes
    // everything must end up holding the saved block's bytes.
    for (const auto& c : saves)
    {
        SCOPED_TRACE (std::string ("getState into a stream that ") + c.description);
        Vst3Instance instance;
        setValues (instance, 7, true);

        MemoryStream stream;
        c.setUp (stream);
        // A stream that takes no bytes, stops taking them, or claims more than it took must make
        // getState fail; one that takes the block in pieces must not.
        EXPECT_EQ (instance.component->getState (&stream), c.expected);

        if (c.expected == kResultOk)
            EXPECT_EQ (stream.data, saved.bytes);
    }

    // setState: the block loads, or the call fails and nothing changes.
    struct Load
    {
        const char* description;
        Bytes bytes;
        std::function<void (MemoryStream&)> setUp;
        tresult expected;
    };

    // The saved block loads whatever size the stream reports, so the reported size doesn't bound
    // the read; a stream that never ends or runs past largestStream is refused.
    const Load loads[] {
        { "gives everything at once", saved.bytes, [] (MemoryStream&) {}, kResultOk },
        { "gives one byte per read", saved.bytes, [] (MemoryStream& s) { s.largestPiece = 1; }, kResultOk },
        { "reports too small a size", saved.bytes, [] (MemoryStream& s) { s.reportedSize = 10; }, kResultOk },
        { "reports too large a size", saved.bytes, [] (MemoryStream& s) { s.reportedSize = 1 << 30; }, kResultOk },
        { "is as long as the limit", padded (largestStream), [] (MemoryStream&) {}, kResultOk },
        { "is a byte longer than the limit", padded (largestStream + 1), [] (MemoryStream&) {}, kResultFalse },
        { "never ends", saved.bytes, [] (MemoryStream& s) { s.endless = true; }, kResultFalse },
        { "fails after 100 bytes", saved.bytes, [] (MemoryStream& s) { s.failAfter = 100; }, kResultFalse },
        { "is empty", {}, [] (MemoryStream&) {}, kResultFalse },
    };

    for (const auto& c : loads)
    {
        SCOPED_TRACE (std::string ("setState from a stream that ") + c.description);
        Vst3Instance instance;
        // Seed 11 with the bypass off, as in the damaged-block test, so the saved values differ
        // from these.
        setValues (instance, 11, false);
        const auto valuesBefore = valuesOf (instance);

        MemoryStream stream (c.bytes);
        c.setUp (stream);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (loadInto (instance, stream), c.expected);
        EXPECT_LT (std::chrono::steady_clock::now() - start, generousTime);
        // The endless stream must stop being read by the limit; the other streams leave this count
        // at zero.
        EXPECT_LE (stream.endlessBytesRead, largestStream);

        if (c.expected != kResultOk)
        {
            // A failed load leaves every value as it was.
            EXPECT_EQ (valuesOf (instance), valuesBefore);
            continue;
        }

        // The saved block's values, except the bypass of a padded block.
        auto expected = saved.values;

        // A padded block has no trailer at its end, so the bypass stays.
        if (c.bytes.size() != saved.bytes.size())
            expected.normalised.back() = valuesBefore.normalised.back();

        // Compared exactly, as after the damaged blocks' loads.
        EXPECT_EQ (valuesOf (instance), expected);
    }
}
