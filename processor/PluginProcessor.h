/*
 * Declares the processor whose parameters live in apvts and reach the audio thread through cached
 * atomic pointers. Those values are smoothed linearly in double precision before settingsMaker
 * turns them into settings for the oversampled path. The resamplers and filter states are members,
 * so their contents persist across blocks while the path object is rebuilt for each block.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "FilterState.h"
#include "HalfBandResampler.h"
#include "OversampledFilterPath.h"

class PluginProcessor : public juce::AudioProcessor
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // What setStateInformation does, with its outcome: true when the block was
    // applied, false when it was ignored and nothing changed.
    bool loadStateBlock (const void* data, int sizeInBytes);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;

private:
    using Smoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    // gainLow, gainBand and gainHigh have no parameter behind them. processBlock sets their
    // targets from the switches mode.
    Smoother masterSmoothed, cutofflSmoothed, resSmoothed, lowSmoothed, bandSmoothed, highSmoothed,
             cutoffrSmoothed, spreadSmoothed, allpassSmoothed, imageSmoothed, injectSmoothed,
             gainLow, gainBand, gainHigh, lxSmoothed, bxSmoothed, hxSmoothed;

    FilterState filterStates[2];
    // Used until prepareToPlay supplies the host's rate, including by the constructor's call to
    // settingsMaker.prepare.
    double sampleRate = 44100.0;

    // Filled once in the constructor and shared by all six resamplers below.
    double halfBandCoefficients[halfBandNumCoefficients] {};
    HalfBandDecimator decimators[2];
    HalfBandUpsampler mainUpsamplers[2];
    HalfBandUpsampler sidechainUpsamplers[2];

    // Cached once, so that processBlock reads each parameter through its
    // atomic value without looking it up.
    struct ParameterValues
    {
        std::atomic<float>* master = nullptr;
        std::atomic<float>* low = nullptr;
        std::atomic<float>* band = nullptr;
        std::atomic<float>* high = nullptr;
        std::atomic<float>* cutoffl = nullptr;
        std::atomic<float>* res = nullptr;
        std::atomic<float>* cutoffr = nullptr;
        std::atomic<float>* spread = nullptr;
        std::atomic<float>* allpass = nullptr;
        std::atomic<float>* image = nullptr;
        std::atomic<float>* inject = nullptr;
        std::atomic<float>* lx = nullptr;
        std::atomic<float>* bx = nullptr;
        std::atomic<float>* hx = nullptr;
        juce::AudioParameterChoice* switches = nullptr;
    };

    ParameterValues parameterValues;
    // Prepared with sampleRate. Its make turns one step of controls into the settings the path
    // takes.
    SignalPathSettingsMaker settingsMaker;

    static double valueOf (const std::atomic<float>* value) noexcept;
    bool isAnySmootherRamping() const noexcept;
    SignalPathControls nextControls() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
