/*
 * Supplies a host's parameter changes for one block through the VST3 interfaces: ParameterChanges
 * holds one ValueQueue per parameter, and each queue reports a single point at sample offset 0. A
 * caller fills it with set, then hands it over as a block's inputParameterChanges for the plug-in
 * to read; the plug-in cannot add points or queues. Reference counts stay at 1 and queryInterface
 * finds nothing, so the caller owns both objects and must keep them alive through the process
 * call.
 */
#pragma once

// A host's parameter changes for one block: one point per parameter, at the
// block's start.
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <vector>

class ValueQueue : public Steinberg::Vst::IParamValueQueue
{
public:
    ValueQueue (Steinberg::Vst::ParamID idToUse, double valueToUse) : id (idToUse), value (valueToUse) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override { *obj = nullptr; return Steinberg::kNoInterface; }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }

    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& result) override
    {
        // Only index 0 exists, to match the single point that getPointCount reports.
        if (index != 0)
            return Steinberg::kResultFalse;

        sampleOffset = 0;
        result = value;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override { return Steinberg::kResultFalse; }

private:
    Steinberg::Vst::ParamID id;
    double value;
};

class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override { *obj = nullptr; return Steinberg::kNoInterface; }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        // Out-of-range indices, negative ones included, give null rather than reading past the
        // vector.
        return index >= 0 && index < (Steinberg::int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override { return nullptr; }

    // The last change of a parameter within a block wins, as in a host's queue.
    void set (Steinberg::Vst::ParamID id, double value)
    {
        // Dropping any earlier queue for the same id keeps one queue per parameter: set (5, 0.2)
        // then set (5, 0.7) leaves a single queue holding 0.7, now last in order.
        queues.erase (std::remove_if (queues.begin(), queues.end(), [id] (ValueQueue& q) { return q.getParameterId() == id; }),
                      queues.end());
        // Adding may move the vector's elements, so a pointer from getParameterData is only good
        // until the next set.
        queues.emplace_back (id, value);
    }

private:
    std::vector<ValueQueue> queues;
};
