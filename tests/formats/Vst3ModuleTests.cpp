// Loads Porvenda.vst3 the way a VST3 host does, through the SDK's interface
// headers alone.
#include <gtest/gtest.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/vsttypes.h>

#include "Vst3StateTestStreams.h"
#include "Vst3TestInstance.h"
#include "Vst3TestSupport.h"

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Vst3Test;

namespace
{
// Display titles in the controller's order. They differ from identifiers only at index 1, "switch"
// against "switches", and ids are computed from identifiers.
const char* const titles[] { "master", "switch", "low", "band", "high", "cutoffl", "res", "cutoffr",
                             "spread", "allpass", "image", "inject", "lx", "bx", "hx" };
const char* const identifiers[] { "master", "switches", "low", "band", "high", "cutoffl", "res", "cutoffr",
                                  "spread", "allpass", "image", "inject", "lx", "bx", "hx" };

// Narrows each UTF-16 unit with a plain cast, so only ASCII text comes through intact. The loop
// stops at the terminating 0.
std::string toAscii (const Vst::TChar* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result += (char) *text;
    return result;
}

// gtest calls TearDown once after every test has run, so the module is unloaded a single time at
// the end.
struct UnloadVst3Module : ::testing::Environment
{
    void TearDown() override { Vst3Module::get().unload(); }
};

// Registering from a static initialiser adds the environment before main runs, and gtest takes
// ownership of it.
const auto* unloadAtEnd = ::testing::AddGlobalTestEnvironment (new UnloadVst3Module);

} // namespace

TEST (Vst3Module, ExportsOnlyItsEntryPointsAndAFactory)
{
    auto* factory = Vst3Module::get().factory;
    ASSERT_NE (factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Hollwen");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // Only the Unicode flag may be set.
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

TEST (Vst3Module, ListsTheComponentAndTheController)
{
    auto* factory = Vst3Module::get().factory;
    ASSERT_EQ (factory->countClasses(), 2);

    // Both newer factory interfaces must be offered. They are released after the loop.
    auto* factory2 = queryFrom<IPluginFactory2> (factory, IPluginFactory2_iid);
    auto* factory3 = queryFrom<IPluginFactory3> (factory, IPluginFactory3_iid);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    struct Expected { const char* category; const int8* cid; };
    // The component must sit at class index 0 and the controller at index 1.
    const Expected expected[] { { "Audio Module Class", componentClass }, { "Component Controller Class", controllerClass } };

    for (int32 index = 0; index < 2; ++index)
    {
        PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (index, &info), kResultOk);
        EXPECT_EQ (std::memcmp (info.cid, expected[index].cid, sizeof (TUID)), 0) << index;
        EXPECT_STREQ (info.category, expected[index].category);
        EXPECT_STREQ (info.name, "Porvenda");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);

        PClassInfo2 info2 {};
        ASSERT_EQ (factory2->getClassInfo2 (index, &info2), kResultOk);
        EXPECT_EQ (std::memcmp (info2.cid, expected[index].cid, sizeof (TUID)), 0);
        EXPECT_STREQ (info2.category, expected[index].category);
        EXPECT_STREQ (info2.subCategories, "Fx");
        EXPECT_STREQ (info2.vendor, "Hollwen");
        EXPECT_STREQ (info2.version, "1.0.3");
        EXPECT_STREQ (info2.sdkVersion, kVstVersionString); // "VST 3.7.2", the SDK bundled with JUCE 7.0.5
        EXPECT_EQ (info2.classFlags, 0u);

        PClassInfoW infoW {};
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &infoW), kResultOk);
        EXPECT_EQ (toAscii (infoW.name), "Porvenda");
        EXPECT_EQ (toAscii (infoW.vendor), "Hollwen");
        EXPECT_EQ (toAscii (infoW.version), "1.0.3");
        EXPECT_STREQ (infoW.subCategories, "Fx");
    }

    factory2->release();
    factory3->release();

    void* object = nullptr;
    const TUID unknownClass = INLINE_UID (1, 2, 3, 4);
    // An unknown class id must fail and leave the out pointer null.
    EXPECT_NE (factory->createInstance (unknownClass, Vst::IComponent_iid, &object), kResultOk);
    EXPECT_EQ (object, nullptr);
}

TEST (Vst3Module, HasTwoInputBusesOneOutputAndNoEventBuses)
{
    Vst3Instance instance;
    auto* component = instance.component;

    // The counts are asserted, so getBusInfo below never asks for a bus that is absent.
    ASSERT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 2);
    ASSERT_EQ (component->getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kOutput), 0);

    struct Expected { Vst::BusDirection direction; int32 index; const char* name; Vst::BusType type; bool on; };
    // Each bus is stereo. The second input is the only auxiliary bus and the only one off by
    // default.
    for (const auto& e : { Expected { Vst::kInput, 0, "Input", Vst::kMain, true },
                           Expected { Vst::kInput, 1, "External", Vst::kAux, false },
                           Expected { Vst::kOutput, 0, "Output", Vst::kMain, true } })
    {
        Vst::BusInfo info {};
        ASSERT_EQ (component->getBusInfo (Vst::kAudio, e.direction, e.index, info), kResultOk);
        EXPECT_EQ (toAscii (info.name), e.name);
        EXPECT_EQ (info.busType, e.type) << e.name;
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ ((info.flags & Vst::BusInfo::kDefaultActive) != 0, e.on) << e.name;
    }

    // A host must still be able to switch that bus on.
    EXPECT_EQ (component->activateBus (Vst::kAudio, Vst::kInput, 1, true), kResultOk);

    // The processor is queried from the component and released once it has been checked.
    auto* processor = queryFrom<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getLatencySamples(), 0u);
    EXPECT_EQ (processor->canProcessSampleSize (Vst::kSample32), kResultOk);
    processor->release();
}

TEST (Vst3Module, ShowsTheFifteenParametersThenBypass)
{
    Vst3Instance instance;
    auto* controller = instance.controller;

    // Fifteen plug-in parameters plus the bypass at index 15.
    ASSERT_EQ (controller->getParameterCount(), 16);

    for (int32 index = 0; index < 15; ++index)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (index, info), kResultOk);
        EXPECT_EQ (toAscii (info.title), titles[index]);
        // The CLAP module uses the same numbers.
        EXPECT_EQ (info.id, idOf (identifiers[index])) << titles[index];
        EXPECT_TRUE (info.flags & Vst::ParameterInfo::kCanAutomate);
        EXPECT_FALSE (info.flags & Vst::ParameterInfo::kIsBypass);
    }

    // Asks again for index 1, this time into a heap-allocated struct that lives only until the end
    // of the statement.
    EXPECT_EQ (controller->getParameterInfo (1, *std::make_unique<Vst::ParameterInfo>()), kResultOk);

    Vst::ParameterInfo bypass {};
    // Index 15, one past the last plug-in parameter, must be the bypass.
    ASSERT_EQ (controller->getParameterInfo (15, bypass), kResultOk);
    EXPECT_EQ (toAscii (bypass.title), "Bypass");
    EXPECT_TRUE (bypass.flags & Vst::ParameterInfo::kIsBypass);

    Vst::String128 text {};
    ASSERT_EQ (controller->getParamStringByValue (idOf ("switches"), 1.0, text), kResultOk);
    EXPECT_EQ (toAscii (text), "HP");
}

TEST (Vst3Module, StateRoundTripsIntoAFreshInstance)
{
    // saved lives outside the inner scope so that a second instance can read it after the first is
    // destroyed.
    MemoryStream saved;
    std::vector<double> values;

    {
        Vst3Instance instance;
        instance.controller->setParamNormalized (idOf ("res"), 0.5);
        instance.controller->setParamNormalized (idOf ("switches"), 0.0);
        instance.controller->setParamNormalized (idOf ("cutoffl"), 0.25);
        ASSERT_EQ (instance.component->getState (&saved), kResultOk);

        // The controller's view of all fifteen values is recorded before the instance is destroyed
        // at the closing brace.
        for (auto* identifier : identifiers)
            values.push_back (instance.controller->getParamNormalized (idOf (identifier)));
    }

    ASSERT_GT (saved.data.size(), 9u);

    Vst3Instance fresh;
    // Each reader consumes the stream, so it is rewound before the component's setState and again
    // before the controller's setComponentState, the order in which a VST3 host restores state.
    saved.position = 0;
    ASSERT_EQ (fresh.component->setState (&saved), kResultOk);
    saved.position = 0;
    fresh.controller->setComponentState (&saved);

    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ (fresh.controller->getParamNormalized (idOf (identifiers[i])), values[i]) << identifiers[i];

    // values[6] is res and values[1] is switches, two of the values set above, which must come
    // back as set.
    EXPECT_EQ (values[6], 0.5);
    EXPECT_EQ (values[1], 0.0);

    MemoryStream again;
    ASSERT_EQ (fresh.component->getState (&again), kResultOk);
    // Saving the restored instance must give back the very same bytes.
    EXPECT_EQ (again.data, saved.data);
}

// Values as a host sets them, saved, reopened in a fresh instance and saved
// again, however often: always the same block.
TEST (Vst3Module, HostValuesSurviveRepeatedReopening)
{
    // A fixed seed makes the twelve random sets the same on every run of the test.
    std::mt19937 random (5);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    for (int block = 0; block < 12; ++block)
    {
        // SCOPED_TRACE adds the block number to every failure in this iteration.
        SCOPED_TRACE (block);
        MemoryStream saved;

        {
            Vst3Instance instance;

            for (auto* identifier : identifiers)
                instance.controller->setParamNormalized (idOf (identifier), unit (random));

            ASSERT_EQ (instance.component->getState (&saved), kResultOk);
        }

        // Each of the three rounds loads the original saved block, not the previous round's
        // output, and must save it back byte for byte.
        for (int round = 0; round < 3; ++round)
        {
            Vst3Instance fresh;
            saved.position = 0;
            ASSERT_EQ (fresh.component->setState (&saved), kResultOk);
            saved.position = 0;
            fresh.controller->setComponentState (&saved);

            MemoryStream again;
            ASSERT_EQ (fresh.component->getState (&again), kResultOk);
            // ASSERT ends the test at the first mismatch, and the message names the round, from 1
            // to 3.
            ASSERT_EQ (again.data, saved.data) << "reopening " << round + 1;
        }
    }
}
