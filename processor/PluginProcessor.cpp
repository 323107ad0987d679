/*
 * Processes audio frame by frame through an OversampledFilterPath built over the half-band
 * upsamplers, decimators and filter states that the processor owns, with an optional external
 * input, and saves and restores its parameters through a value-tree state. The constructor and
 * prepareToPlay fill the shared coefficient table, cache each parameter's atomic value and prime
 * the smoothers. Each processBlock turns the latest parameter values into smoother targets and
 * maps the input channels onto main and sidechain pairs. It then asks settingsMaker for settings
 * once per sample while any control ramps, and once for the rest of the block after that. Saves
 * write the value tree as XML, and loads go through SavedState.h.
 */
#include "PluginProcessor.h"

#include "ParameterLayout.h"
#include "PluginEditor.h"
#include "SavedState.h"

// The external stereo input starts disabled, so it takes part only when the host picks a layout
// that isBusesLayoutSupported accepts. The state object has no undo manager, and its tree type
// "state" is what loadStateBlock compares a loaded root tag against.
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("External", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "state", createParameterLayout())
{
    // All six resamplers are given this one table, so it must be filled before any of them
    // receives it.
    computeHalfBandCoefficients (halfBandCoefficients, 0.05);

    for (auto& upsampler : mainUpsamplers)
        upsampler.setCoefficients (halfBandCoefficients);
    for (auto& upsampler : sidechainUpsamplers)
        upsampler.setCoefficients (halfBandCoefficients);
    for (auto& decimator : decimators)
        decimator.setCoefficients (halfBandCoefficients);

    // getRawParameterValue gives null for an identifier the layout lacks, and valueOf then reads
    // 0, so each ID here must match createParameterLayout.
    parameterValues.master = apvts.getRawParameterValue ("master");
    parameterValues.low = apvts.getRawParameterValue ("low");
    parameterValues.band = apvts.getRawParameterValue ("band");
    parameterValues.high = apvts.getRawParameterValue ("high");
    parameterValues.cutoffl = apvts.getRawParameterValue ("cutoffl");
    parameterValues.res = apvts.getRawParameterValue ("res");
    parameterValues.cutoffr = apvts.getRawParameterValue ("cutoffr");
    parameterValues.spread = apvts.getRawParameterValue ("spread");
    parameterValues.allpass = apvts.getRawParameterValue ("allpass");
    parameterValues.image = apvts.getRawParameterValue ("image");
    parameterValues.inject = apvts.getRawParameterValue ("inject");
    parameterValues.lx = apvts.getRawParameterValue ("lx");
    parameterValues.bx = apvts.getRawParameterValue ("bx");
    parameterValues.hx = apvts.getRawParameterValue ("hx");
    // Only the choice index is needed. If the cast fails the pointer stays null and processBlock
    // falls back to NEUTRAL.
    parameterValues.switches = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter ("switches"));

    // Prepared at the default 44100 here, so settingsMaker can be used before the host first calls
    // prepareToPlay.
    settingsMaker.prepare (sampleRate);
}

PluginProcessor::~PluginProcessor() = default;

const juce::String PluginProcessor::getName() const { return "Porvenda"; }

void PluginProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // The ramp is capped at 512 samples and never exceeds the largest block. For example, a
    // 256-sample maximum gives a 256-step ramp, and a 1024-sample maximum gives 512.
    const auto rampLength = maximumExpectedSamplesPerBlock < 512 ? maximumExpectedSamplesPerBlock : 512;

    sampleRate = newSampleRate;

    // Filter memory from an earlier stream is cleared, so the new stream does not start with its
    // leftover contents.
    for (auto& state : filterStates)
        state = {};

    // The selector gains get a ramp length but keep their last target, so
    // that the very first block fades in from silence. "inject" never ramps.
    for (auto* smoother : { &masterSmoothed, &cutofflSmoothed, &resSmoothed, &lowSmoothed, &bandSmoothed,
                            &highSmoothed, &cutoffrSmoothed, &spreadSmoothed, &allpassSmoothed, &imageSmoothed,
                            &gainLow, &gainBand, &gainHigh, &lxSmoothed, &bxSmoothed, &hxSmoothed })
        smoother->reset (rampLength);

    // Current and target are both set to each parameter's present value, so playback starts there
    // instead of ramping to it.
    masterSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.master));
    cutofflSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.cutoffl));
    spreadSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.spread));
    resSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.res));
    lowSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.low));
    bandSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.band));
    highSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.high));
    cutoffrSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.cutoffr));
    imageSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.image));
    allpassSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.allpass));
    lxSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.lx));
    bxSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.bx));
    hxSmoothed.setCurrentAndTargetValue (valueOf (parameterValues.hx));

    // Prepared again because the host's rate can differ from the constructor's default or from the
    // previous call.
    settingsMaker.prepare (sampleRate);
}

void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numInputChannels = getTotalNumInputChannels();
    const auto numOutputChannels = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    // Output channels with no matching input can hold leftover data, so they are cleared first.
    // For example, 1 input and 2 outputs clears channel 1.
    for (auto channel = numInputChannels; channel < numOutputChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    masterSmoothed.setTargetValue (valueOf (parameterValues.master));
    cutofflSmoothed.setTargetValue (valueOf (parameterValues.cutoffl));
    resSmoothed.setTargetValue (valueOf (parameterValues.res));
    lowSmoothed.setTargetValue (valueOf (parameterValues.low));
    bandSmoothed.setTargetValue (valueOf (parameterValues.band));
    highSmoothed.setTargetValue (valueOf (parameterValues.high));
    cutoffrSmoothed.setTargetValue (valueOf (parameterValues.cutoffr));
    imageSmoothed.setTargetValue (valueOf (parameterValues.image));
    // injectSmoothed was never given a ramp length, so this target becomes its value on the next
    // step with no ramp.
    injectSmoothed.setTargetValue (valueOf (parameterValues.inject));
    allpassSmoothed.setTargetValue (valueOf (parameterValues.allpass));
    spreadSmoothed.setTargetValue (valueOf (parameterValues.spread));

    // LP, NEUTRAL, HP; NEUTRAL when the mode cannot be read.
    const auto mode = parameterValues.switches != nullptr ? parameterValues.switches->getIndex() : 1;
    // Mode 0 gives low 1, band 0, high 0. Mode 1 gives all three 1. Mode 2 gives low 0, band 0,
    // high 1. A change of mode therefore ramps these gains over rampLength samples instead of
    // switching them.
    gainLow.setTargetValue (mode == 0 || mode == 1 ? 1.0 : 0.0);
    gainBand.setTargetValue (mode == 1 ? 1.0 : 0.0);
    gainHigh.setTargetValue (mode == 0 ? 0.0 : 1.0);

    lxSmoothed.setTargetValue (valueOf (parameterValues.lx));
    bxSmoothed.setTargetValue (valueOf (parameterValues.bx));
    hxSmoothed.setTargetValue (valueOf (parameterValues.hx));

    // Capped at 4 because channelMap has four rows, and at the buffer's channel count so that no
    // pointer beyond the buffer is taken.
    const auto numMapped = juce::jmin (numInputChannels, buffer.getNumChannels(), 4);

    // When there is nothing to read, write or process, the path is never built and store is never
    // called, so the filter states keep their earlier contents.
    if (numSamples <= 0 || numMapped < 1 || numOutputChannels < 1)
        return;

    // Main left, main right, sidechain left, sidechain right, by the number of
    // input channels: the sidechain falls back to the main input.
    static constexpr int channelMap[4][4] { { 0, 0, 0, 0 }, { 0, 1, 0, 1 }, { 0, 1, 2, 2 }, { 0, 1, 2, 3 } };
    // With three input channels, row { 0, 1, 2, 2 } is chosen: main from channels 0 and 1, and
    // both sidechain sides from channel 2.
    const auto& map = channelMap[numMapped - 1];
    const float* const mainLeft = buffer.getReadPointer (map[0]);
    const float* const mainRight = buffer.getReadPointer (map[1]);
    const float* const sidechainLeft = buffer.getReadPointer (map[2]);
    const float* const sidechainRight = buffer.getReadPointer (map[3]);

    float* const outLeft = buffer.getWritePointer (0);
    // A mono output has no right channel, so the right result the path still produces is dropped.
    float* const outRight = numOutputChannels >= 2 && buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1)
                                                                                     : nullptr;

    // Rebuilt for each block over members that outlive it. store is the last call made on it,
    // after every frame.
    OversampledFilterPath path (mainUpsamplers, sidechainUpsamplers, decimators, filterStates);

    const auto processFrame = [&] (int j)
    {
        float left, right;
        // Results go to locals and are written only after the call returns, and each frame reads
        // only index j, so writing channels 0 and 1 in place never changes an input that the same
        // frame still needs.
        path.processFrame (mainLeft[j], mainRight[j], sidechainLeft[j], sidechainRight[j], left, right);
        outLeft[j] = left;

        if (outRight != nullptr)
            outRight[j] = right;
    };

    // j carries over from the ramp loop into the steady loop, so each sample is processed exactly
    // once.
    int j = 0;

    // While any control ramps, its settings follow it sample by sample ...
    for (; j < numSamples && isAnySmootherRamping(); ++j)
    {
        // nextControls advances every smoother by one step, whether it is ramping or not, and the
        // settings are remade for this one sample.
        path.setSettings (settingsMaker.make (nextControls()));
        processFrame (j);
    }

    // ... and once every ramp has ended they stay as they are for the rest of the block.
    if (j < numSamples)
    {
        // Every smoother has reached its target here, so this step returns the targets and one set
        // of settings serves all remaining samples.
        path.setSettings (settingsMaker.make (nextControls()));

        for (; j < numSamples; ++j)
            processFrame (j);
    }

    path.store();
}

double PluginProcessor::valueOf (const std::atomic<float>* value) noexcept
{
    // A single value is read with no ordering against other memory, hence the relaxed load. A null
    // pointer reads as 0.
    return value != nullptr ? static_cast<double> (value->load (std::memory_order_relaxed)) : 0.0;
}

bool PluginProcessor::isAnySmootherRamping() const noexcept
{
    // injectSmoothed is listed too, but with no ramp length its isSmoothing stays false, so it
    // never keeps the per-sample loop running.
    for (auto* smoother : { &masterSmoothed, &cutofflSmoothed, &resSmoothed, &lowSmoothed, &bandSmoothed,
                            &highSmoothed, &cutoffrSmoothed, &spreadSmoothed, &allpassSmoothed, &imageSmoothed,
                            &injectSmoothed, &gainLow, &gainBand, &gainHigh, &lxSmoothed, &bxSmoothed, &hxSmoothed })
        if (smoother->isSmoothing())
            return true;

    return false;
}

SignalPathControls PluginProcessor::nextControls() noexcept
{
    // Each call consumes one step from every smoother. It must be called once per sample whose
    // settings it makes, or the ramps would end early or late.
    SignalPathControls c;
    c.master = masterSmoothed.getNextValue();
    c.cutoffl = cutofflSmoothed.getNextValue();
    c.res = resSmoothed.getNextValue();
    c.low = lowSmoothed.getNextValue();
    c.band = bandSmoothed.getNextValue();
    c.high = highSmoothed.getNextValue();
    c.cutoffr = cutoffrSmoothed.getNextValue();
    c.spread = spreadSmoothed.getNextValue();
    c.allpass = allpassSmoothed.getNextValue();
    c.image = imageSmoothed.getNextValue();
    c.inject = injectSmoothed.getNextValue();
    c.gainLow = gainLow.getNextValue();
    c.gainBand = gainBand.getNextValue();
    c.gainHigh = gainHigh.getNextValue();
    c.lx = lxSmoothed.getNextValue();
    c.bx = bxSmoothed.getNextValue();
    c.hx = hxSmoothed.getNextValue();
    return c;
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

bool PluginProcessor::hasEditor() const { return true; }

int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return "Default"; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    // If createXml gives null, destData is left untouched.
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The outcome is dropped because the host's call returns nothing. An ignored block leaves the
    // parameters as they were.
    loadStateBlock (data, sizeInBytes);
}

bool PluginProcessor::loadStateBlock (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    // Another plug-in's state, or none at all. A root tag that differs only in
    // case is taken, and becomes the tag that later saves write.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return false;

    // installLoadedState sets each named parameter before handing the tree to the state object.
    installLoadedState (juce::ValueTree::fromXml (*xml), apvts);
    return true;
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    // A missing output bus counts as disabled, which isMonoOrStereo rejects, so a layout must have
    // an output.
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                   : layouts.outputBuses.getReference (0);
    if (! isMonoOrStereo (out))
        return false;

    // The external input may be absent or disabled. Only when it has channels must it be mono or
    // stereo.
    if (layouts.inputBuses.size() >= 2 && layouts.inputBuses.getReference (1).size() > 0
        && ! isMonoOrStereo (layouts.inputBuses.getReference (1)))
        return false;

    const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                 : layouts.inputBuses.getReference (0);
    // The main input must equal the output, mono to mono or stereo to stereo. Mono into stereo, or
    // no input at all, is refused.
    return in == out;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plugin wrappers call this to create each instance, and the caller owns the returned
    // processor.
    return new PluginProcessor();
}
