#pragma once

#include "dsp/OnePoleLP.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

class DspContext;

// DC cut-off of the sine fold in Hz, shared by every shaper of the process; preparations and
// setCutoff overwrite it.
inline std::atomic<float> shaperDcCutoff { 3.0f };

// Two-channel wet/dry waveshaper: a wet share of each sample goes through a soft clip or a
// nested sine fold and is added to the remaining dry share. The wet share ramps over 50 ms.
// Setting an amount installs processSample as the per-sample entry; the audio path never runs it.
class Z_283
{
public:
    using SampleFunction = void (Z_283::*) (double& sample, int channel);
    using Shaper = float (Z_283::*) (float value, int channel);

    explicit Z_283 (const DspContext& context);

    void prepare (const juce::dsp::ProcessSpec& spec);

    // Above 0.0001 the amount is limited to 1; below, it is 0 and the input envelopes clear.
    void setAmount (float x);
    // 0 soft clip, 1 sine fold; other modes are stored and keep the current curve.
    void setShaperMode (int mode);
    void setCutoff (float hz);

    void processSample (double& sample, int channel) noexcept;
    void passThrough (double& sample, int channel) noexcept;

    float softClipShaper (float x, int channel) noexcept;
    float sineFoldShaper (float x, int channel) noexcept;

    SampleFunction getSampleFunction() const noexcept { return sampleFunction; }
    float getAmount() const noexcept { return amount; }
    int getShaperMode() const noexcept { return shaperMode; }
    double getWetShare (int channel) const noexcept { return wet[(size_t) channel].getCurrentValue(); }
    double getInputEnvelope (int channel) const noexcept { return inputFollower[(size_t) channel]; }
    double getOutputEnvelope (int channel) const noexcept { return outputFollower[(size_t) channel]; }
    float getFollowerAttack() const noexcept { return followerAttack; }
    float getFollowerRelease() const noexcept { return followerRelease; }
    const OnePoleLP& getDcFilter (int channel) const noexcept { return dcFilter[(size_t) channel]; }

private:
    static float fold (float x) noexcept;
    void followerStep (double& envelope, double input) const noexcept;

    float amount = 0.5f;
    std::array<double, 2> outputFollower {};
    std::array<double, 2> inputFollower {};
    float followerAttack = 0.2f;
    float followerRelease = 1.0f - 0.00006f;
    SampleFunction sampleFunction = &Z_283::passThrough;
    Shaper shaper = &Z_283::softClipShaper;
    int shaperMode = 0;
    std::array<OnePoleLP, 2> dcFilter;
    int rate = 44100;
    std::array<juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>, 2> wet;
};

std::unique_ptr<Z_283> createZ283 (const DspContext& context);
