// Our CLAP client's state extension, driven as a host drives it, with the
// host's stream handing out the block in pieces of any size and possibly
// failing part way.
//
// The input's first byte says which read call fails (0: none), the next four
// are the largest piece each read call hands out, in rotation (0: as much as
// asked); the rest is the block in the stream.
//
// A load that meets a stream error is refused and leaves the plug-in exactly
// as it was; a load that reads the whole stream gives the same state as the
// processor loading the block directly. The client never reads again after
// the stream has ended or failed, and every parameter the host reads stays
// finite and inside its range.

#include "ClapTestHost.h"
#include "FuzzCheck.h"
#include "PluginProcessor.h"

#include <clap/entry.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr size_t numPieceSizes = 4;
constexpr size_t controlBytes = 1 + numPieceSizes;

struct StreamPlan
{
    int failingCall = 0;
    std::array<uint8_t, numPieceSizes> pieceSizes {};

    size_t pieceSize (int call, uint64_t asked) const noexcept
    {
        const auto limit = pieceSizes[(size_t) call % numPieceSizes];
        return (size_t) (limit == 0 ? asked : std::min<uint64_t> (asked, limit));
    }
};

class PlannedInputStream
{
public:
    PlannedInputStream (const uint8_t* bytes, size_t size, const StreamPlan& planToUse)
        : data (bytes), remaining (size), plan (planToUse)
    {
        stream.ctx = this;
        stream.read = read;
    }

    const clap_istream_t* get() const noexcept { return &stream; }

    bool failed = false;
    bool ended = false;

private:
    static int64_t read (const clap_istream_t* s, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<PlannedInputStream*> (s->ctx);
        FUZZ_CHECK (! self.failed && ! self.ended);
        FUZZ_CHECK (buffer != nullptr);

        if (++self.calls == self.plan.failingCall)
        {
            self.failed = true;
            return -1;
        }

        const auto n = std::min (self.plan.pieceSize (self.calls, size), self.remaining);

        if (n == 0)
        {
            self.ended = true;
            return 0;
        }

        std::memcpy (buffer, self.data, n);
        self.data += n;
        self.remaining -= n;
        return (int64_t) n;
    }

    clap_istream_t stream {};
    const uint8_t* data;
    size_t remaining;
    const StreamPlan& plan;
    int calls = 0;
};

class PlannedOutputStream
{
public:
    explicit PlannedOutputStream (const StreamPlan& planToUse) : plan (planToUse)
    {
        stream.ctx = this;
        stream.write = write;
    }

    const clap_ostream_t* get() const noexcept { return &stream; }

    std::vector<char> data;

private:
    static int64_t write (const clap_ostream_t* s, const void* buffer, uint64_t size)
    {
        auto& self = *static_cast<PlannedOutputStream*> (s->ctx);
        const auto n = std::max<size_t> (1, self.plan.pieceSize (++self.calls, size));
        const auto* bytes = static_cast<const char*> (buffer);
        self.data.insert (self.data.end(), bytes, bytes + n);
        return (int64_t) n;
    }

    clap_ostream_t stream {};
    const StreamPlan& plan;
    int calls = 0;
};

struct PluginDeleter
{
    void operator() (const clap_plugin_t* plugin) const { plugin->destroy (plugin); }
};

// The plug-in made by the factory linked into this program (the test host's
// ClapInstance would open the built module instead).
std::unique_ptr<const clap_plugin_t, PluginDeleter> createPlugin (const ClapTestHost& host)
{
    const auto* factory = static_cast<const clap_plugin_factory_t*> (clap_entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
    FUZZ_CHECK (factory != nullptr);

    const auto* plugin = factory->create_plugin (factory, host.get(), "com.hollwen.porvenda");
    FUZZ_CHECK (plugin != nullptr && plugin->init (plugin));
    return std::unique_ptr<const clap_plugin_t, PluginDeleter> (plugin);
}

std::vector<char> save (const clap_plugin_t& plugin, const StreamPlan& plan)
{
    const auto& state = *static_cast<const clap_plugin_state_t*> (plugin.get_extension (&plugin, CLAP_EXT_STATE));
    PlannedOutputStream out (plan);
    FUZZ_CHECK (state.save (&plugin, out.get()));
    return out.data;
}

void checkHostValues (const clap_plugin_t& plugin)
{
    const auto& params = *static_cast<const clap_plugin_params_t*> (plugin.get_extension (&plugin, CLAP_EXT_PARAMS));

    for (uint32_t i = 0; i < params.count (&plugin); ++i)
    {
        clap_param_info_t info {};
        FUZZ_CHECK (params.get_info (&plugin, i, &info));

        double value = 0.0;
        FUZZ_CHECK (params.get_value (&plugin, info.id, &value));
        FUZZ_CHECK (std::isfinite (value) && value >= info.min_value && value <= info.max_value);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The fuzzer's thread is the host's main thread, and JUCE's message
    // thread, for the whole run. It is never shut down: at exit JUCE's own
    // statics may already be gone.
    static const auto* messageThread = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (messageThread);
    clap_entry.init ("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < controlBytes)
        return 0;

    StreamPlan plan;
    plan.failingCall = data[0];
    std::copy (data + 1, data + controlBytes, plan.pieceSizes.begin());

    const auto* block = data + controlBytes;
    const auto blockSize = size - controlBytes;

    ClapTestHost host;
    const auto plugin = createPlugin (host);
    const auto& state = *static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin.get(), CLAP_EXT_STATE));

    const auto before = save (*plugin, plan);

    PlannedInputStream in (block, blockSize, plan);
    const auto loaded = state.load (plugin.get(), in.get());

    checkHostValues (*plugin);
    const auto after = save (*plugin, plan);

    if (in.failed)
    {
        FUZZ_CHECK (! loaded);
        FUZZ_CHECK (after == before);
        FUZZ_CHECK (host.rescans == 0);
        return 0;
    }

    // The load says whether the processor took the block, and only a taken
    // block makes the host rescan.
    PluginProcessor reference;
    const auto applied = reference.loadStateBlock (block, (int) blockSize);

    FUZZ_CHECK (in.ended);
    FUZZ_CHECK (loaded == applied);
    FUZZ_CHECK (host.rescans == (loaded ? 1 : 0));

    if (! loaded)
        FUZZ_CHECK (after == before);

    juce::MemoryBlock expected;
    reference.getStateInformation (expected);
    const auto* expectedBytes = static_cast<const char*> (expected.getData());
    FUZZ_CHECK (after == std::vector<char> (expectedBytes, expectedBytes + expected.getSize()));
    return 0;
}
