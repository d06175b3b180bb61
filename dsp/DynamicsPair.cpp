/*
 * Configures two compressor stages and the gain that follows them, and creates or drops the pair
 * through its owner's pointer. prepare hands the spec to both stages, applies the settings, then
 * clears the followers.
 */
#include "dsp/DynamicsPair.h"

#include <cmath>

void DynamicsPair::createDualDspState (std::unique_ptr<DynamicsPair>& owner)
{
    owner = std::make_unique<DynamicsPair>();
}

void DynamicsPair::deleteDynamicsPair (std::unique_ptr<DynamicsPair>& owner)
{
    owner.reset();
}

void DynamicsPair::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    stage1.prepare (spec);
    stage2.prepare (spec);
    // Sets the gain's target first, because the smoother's reset then jumps to that target instead
    // of ramping.
    updateParameters();
    reset();
}

void DynamicsPair::reset()
{
    for (auto* stage : { &stage1, &stage2 })
        for (int i = 0; i < 2; ++i)
            stage->getFollower (i).reset();

    outputGain.reset ((int) std::floor (sampleRate * 0.001));
}

void DynamicsPair::updateParameters()
{
    stage1.thresholdDb = -1.0;
    stage1.ratio = 4.0;
    stage1.attack = 2.0;
    stage1.release = 200.0;
    stage1.updateParameters();

    stage2.thresholdDb = thresholdSetting;
    stage2.ratio = 1000.0;
    stage2.attack = 0.001;
    stage2.release = releaseSetting;
    stage2.updateParameters();

    // +3.75 dB on top of the make-up for the threshold.
    const double makeUp = -thresholdSetting > -100.0 ? std::pow (10.0, -thresholdSetting / 20.0) : 0.0;
    // A threshold of -6 dB gives about 1.54 * 2.0 = 3.07.
    outputGain.setTargetValue (std::pow (10.0, 0.1875) * makeUp);
}
