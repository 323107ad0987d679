/*
 * Checks what PluginProcessor reports to a host: its name, MIDI flags, tail and latency, its
 * single program, and the factory function hosts call. It also checks the bus set-up, a stereo
 * main input, an "External" sidechain that starts disabled and a stereo output, and which layouts
 * isBusesLayoutSupported accepts. Each layout case is turned into a BusesLayout, whose index 0 is
 * the main bus and index 1 the sidechain, and the answer is compared with the case's flag.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"

TEST (Processor, FixedAnswers)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.getName(), "Porvenda");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getParameters().size(), 15);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Every index gives "Default", including the out-of-range 7 and -1.
    for (auto index : { 0, 7, -1 })
        EXPECT_EQ (processor.getProgramName (index), "Default");

    // Neither call changes anything: the current program stays 0 and its name stays "Default".
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Other");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    // The unique_ptr takes ownership of the object the factory returns, which must be a
    // PluginProcessor.
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    EXPECT_NE (dynamic_cast<PluginProcessor*> (created.get()), nullptr);
}

TEST (Processor, Buses)
{
    PluginProcessor processor;
    // Asserted so that the getBus calls below use indices that exist: two inputs (main and
    // sidechain) and one output.
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    const auto* input = processor.getBus (true, 0);
    const auto* external = processor.getBus (true, 1);
    const auto* output = processor.getBus (false, 0);

    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (input->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (input->isEnabled());

    EXPECT_EQ (external->getName(), "External");
    EXPECT_EQ (external->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (external->isEnabled());
    EXPECT_FALSE (external->isMain());

    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabled());
}

namespace
{
using Set = juce::AudioChannelSet;

// An empty vector means no bus at all on that side, which differs from a bus that is present but
// disabled.
struct LayoutCase
{
    const char* description;
    std::vector<Set> inputs;
    std::vector<Set> outputs;
    bool supported;
};

// Two channels that are not Set::stereo(). Refusing it shows that layouts are judged by the
// channel set itself, not by the channel count.
Set surroundPair()
{
    return Set::channelSetWithChannels ({ Set::leftSurround, Set::rightSurround });
}
} // namespace

TEST (Processor, BusLayouts)
{
    const auto stereo = Set::stereo(), mono = Set::mono(), off = Set::disabled();

    // Accepted layouts need the same mono or stereo set on the main input and the output. The
    // sidechain may be disabled, absent, mono or stereo. Any other set, or a missing or disabled
    // main bus, is refused.
    const LayoutCase cases[] = {
        { "stereo, no sidechain",                 { stereo, off },    { stereo }, true },
        { "stereo, stereo sidechain",             { stereo, stereo }, { stereo }, true },
        { "stereo, mono sidechain",               { stereo, mono },   { stereo }, true },
        { "mono, no sidechain",                   { mono, off },      { mono },   true },
        { "mono, no sidechain bus",               { mono },           { mono },   true },
        { "mono, stereo sidechain",               { mono, stereo },   { mono },   true },
        { "stereo, no sidechain bus",             { stereo },         { stereo }, true },
        { "mono into stereo",                     { mono, off },      { stereo }, false },
        { "mono into stereo with sidechain",      { mono, stereo },   { stereo }, false },
        { "stereo into mono",                     { stereo, off },    { mono },   false },
        { "stereo into mono with sidechain",      { stereo, mono },   { mono },   false },
        { "three-channel sidechain",              { stereo, Set::createLCR() }, { stereo }, false },
        { "5.1 sidechain",                        { stereo, Set::create5point1() }, { stereo }, false },
        { "5.1 main",                             { Set::create5point1(), off }, { Set::create5point1() }, false },
        { "5.1 main with stereo sidechain",       { Set::create5point1(), stereo }, { Set::create5point1() }, false },
        { "main input off",                       { off, off },       { stereo }, false },
        { "no input bus",                         {},                 { stereo }, false },
        { "main output off",                      { stereo, off },    { off },    false },
        { "no output bus",                        { stereo, off },    {},         false },
        { "nothing at all",                       {},                 {},         false },
        { "surround pair",                        { surroundPair(), off }, { surroundPair() }, false },
        { "surround pair sidechain",              { stereo, surroundPair() }, { stereo }, false },
    };

    PluginProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Starts with no buses, so the order in which sets are added fixes which is the main bus
        // and which is the sidechain.
        juce::AudioProcessor::BusesLayout layout;

        for (const auto& set : c.inputs)
            layout.inputBuses.add (set);
        for (const auto& set : c.outputs)
            layout.outputBuses.add (set);

        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
    }
}
