#pragma once

#include "dsp/DynamicsProcessor.h"

#include <memory>

// Two compressor stages in a limiting arrangement (a gentle stage at -1 dB, then
// a brick-wall stage at a settable threshold) and an output gain that makes up
// for the second stage's threshold.
class DynamicsPair
{
public:
    DynamicsPair() = default;

    static void createDualDspState (std::unique_ptr<DynamicsPair>& owner);
    static void deleteDynamicsPair (std::unique_ptr<DynamicsPair>& owner);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    // Owners write thresholdSetting and releaseSetting, then call this.
    void updateParameters();

    DynamicsProcessor stage1 { "noID" };
    DynamicsProcessor stage2 { "noID" };
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> outputGain { 0.0 };

    double thresholdSetting = 0.0;
    double releaseSetting = 10.0;

private:
    double sampleRate = 44100.0;
};
