/*
 * Times how long a fresh processor takes to load a state block, and optionally to save its state
 * afterwards, for a set of XML texts of very different size and shape. Each text is a state root
 * holding one PARAM child plus extra attributes or children, and blockWith frames it the way
 * setStateInformation reads it. Every text index is run twice: once loading only, once loading and
 * then saving.
 */
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"
#include "StateTextCheck.h"

#include <functional>
#include <string>

// Loading a state block, and saving after it, for the largest and slowest
// texts that the state checks accept or refuse. Each must stay well under
// 50 ms; a saved state of the processor's own takes microseconds.

namespace
{
// The repeat count is narrowed to int for the framework call.
std::string repeated (const char* part, size_t times)
{
    return juce::String::repeatedString (part, (int) times).toStdString();
}

// The declaration and the res parameter are the same in every text, so only the root's attributes
// and the extra children vary.
std::string withParameter (const std::string& rootAttributes, const std::string& children = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <state" + rootAttributes + "><PARAM id=\"res\" value=\"0.5\"/>"
           + children + "</state>";
}

// Frames the text as a fixed 32-bit value, a 32-bit length that counts the text plus one
// terminating zero byte, then the text and that zero byte; a 100-byte text gives length 101 and a
// 109-byte block.
juce::MemoryBlock blockWith (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The position in this array is the first benchmark argument, so reordering the entries changes
// which run is which.
const std::pair<const char*, std::function<std::string()>> texts[] {
    { "saved by the processor", [] { return withParameter (""); } },
    { "one attribute value up to the text limit",
      [] { return withParameter (" other=\"" + std::string (StateTextLimits::maxTextBytes - 4096, 'x') + "\""); } },
    { "8000 entity references in a row", [] { return withParameter (" other=\"" + repeated ("&amp;", 8000) + "\""); } },
    { "64 entity references in 512 KiB", [] { return withParameter (" other=\"" + repeated ((std::string (8192, 'x') + "&lt;").c_str(), 64) + "\""); } },
    { "16000 attributes on the root", []
      {
          std::string attributes;
          // Attributes a0 to a15999, each with its own value, so no name repeats.
          for (int i = 0; i < 16000; ++i)
              attributes += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
          return withParameter (attributes);
      } },
    { "4095 children of 4 attributes", []
      {
          std::string children;
          for (int i = 0; i < 4095; ++i)
              children += "<e a=\"" + std::to_string (i) + "\" b=\"1\" c=\"2\" d=\"3\"/>";
          // The 4095 elements follow the PARAM child inside the root.
          return withParameter ("", children);
      } },
    { "refused: a megabyte of entity references",
      [] { return withParameter (" other=\"" + repeated ("&#48;", StateTextLimits::maxTextBytes / 5 - 100) + "\""); } },
};

void loadAndSave (benchmark::State& state)
{
    // CreateDenseRange below keeps this index inside the array.
    const auto& [name, makeText] = texts[(size_t) state.range (0)];
    // The text and its block are built before the timed loop, so only loading and saving are
    // measured.
    const auto block = blockWith (makeText());
    const auto alsoSave = state.range (1) != 0;
    state.SetLabel (std::string (name) + (alsoSave ? ", load and save" : ", load"));

    for (auto _ : state)
    {
        // A new processor in every iteration, so each load starts from the constructor's state;
        // its construction is timed along with the load.
        PluginProcessor processor;
        processor.setStateInformation (block.getData(), (int) block.getSize());

        if (alsoSave)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            benchmark::DoNotOptimize (saved.getData());
        }
    }
}
} // namespace

// Every text index crossed with 0 (load only) and 1 (load and save); seven texts give fourteen
// runs, reported in milliseconds.
BENCHMARK (loadAndSave)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (texts) - 1, 1), { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
