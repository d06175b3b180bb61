/*
 * Shapes a ramped share of each sample and keeps envelopes of the shaped input and of the result.
 * setAmount, setShaperMode and setCutoff choose the share, the curve and the DC filter that
 * processSample then uses. prepare sets the share and its target to 0, so setAmount has to follow
 * it before the curve is heard.
 */
#include "dsp/Z_283.h"

#include "dsp/ChainTables.h"

#include <cmath>

Z_283::Z_283 (const DspContext& context)
    : dcFilter { OnePoleLP (&context), OnePoleLP (&context) }
{
    // The DC estimate starts where the fold of silence lies.
    for (auto& filter : dcFilter)
        filter.setState (fold (0.0f));
}

std::unique_ptr<Z_283> createZ283 (const DspContext& context)
{
    return std::make_unique<Z_283> (context);
}

void Z_283::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (! (spec.sampleRate >= 1.0) || ! std::isfinite (spec.sampleRate))
        return;

    rate = (int) spec.sampleRate;
    // Scales the per-sample rates to keep the timing similar: at 88200 Hz the ratio is 0.5, the
    // attack 0.1 and the release factor 0.99997.
    const float ratio = 44100.0f / (float) rate;
    followerAttack = 0.2f * ratio;
    followerRelease = 1.0f - 0.00006f * ratio;

    for (auto& filter : dcFilter)
        filter.setCutoff (shaperDcCutoff.load());

    outputFollower.fill (0.0);

    for (auto& share : wet)
    {
        share.reset ((double) rate, 0.05);
        share.setCurrentAndTargetValue (0.0);
    }
}

void Z_283::setAmount (float x)
{
    if (x > 0.0001f)
    {
        amount = std::min (1.0f, x);
    }
    else
    {
        amount = 0.0f;
        inputFollower.fill (0.0);
    }

    // Stays installed for an amount of 0 too, so the wet share can ramp down instead of stopping
    // abruptly.
    sampleFunction = &Z_283::processSample;

    for (auto& share : wet)
        share.setTargetValue (amount);
}

void Z_283::setShaperMode (int mode)
{
    if (mode == shaperMode)
        return;

    if (mode == 1)
        shaper = &Z_283::sineFoldShaper;

    shaperMode = mode;

    if (mode == 0)
        shaper = &Z_283::softClipShaper;
}

void Z_283::setCutoff (float hz)
{
    // Later preparations of other instances pick this value up; only this instance's filters
    // change now.
    shaperDcCutoff = hz;

    for (auto& filter : dcFilter)
        filter.setCutoff (hz);
}

void Z_283::followerStep (double& envelope, double input) const noexcept
{
    // The attack adds a share of the input rather than moving towards it.
    if (! std::isfinite (input))
        return;

    envelope = envelope < input ? input * followerAttack + envelope
                                : envelope * followerRelease;
}

void Z_283::processSample (double& sample, int channel) noexcept
{
    if (channel != 0 && channel != 1)
        return;

    const auto c = (size_t) channel;
    const double w = wet[c].getNextValue();
    const double x = sample;
    // The share scales the drive into the curve, so a small amount also bends the signal less.
    const float u = (float) (w * x);

    followerStep (inputFollower[c], std::abs (u));
    const float shaped = (this->*shaper) (u, channel);
    sample = (double) (float) (1.0 - w) * x + shaped;
    followerStep (outputFollower[c], std::abs ((float) sample));
}

void Z_283::passThrough (double&, int) noexcept {}

float Z_283::softClipShaper (float x, int) noexcept
{
    float b = juce::jlimit (-1.0f, 1.0f, x);

    // Each pass computes 1.5b - 0.5b³, which keeps -1, 0 and 1 in place and pushes the rest
    // outwards: 0.5 becomes 0.688, 0.869, then 0.975.
    for (int pass = 0; pass < 3; ++pass)
    {
        const float square = b * b;
        b = (float) ((1.0 - square / 3.0) * (1.5 * b));
    }

    return softClipGain * b;
}

float Z_283::fold (float x) noexcept
{
    // The even powers and the offsets of 0.1 make the curve asymmetric, which creates the DC that
    // sineFoldShaper subtracts.
    const float s1 = std::sin (x);
    const float s1Squared = s1 * s1;
    const float s1Eighth = s1Squared * s1Squared * s1Squared * s1Squared;
    const float s2 = std::sin (s1Eighth + s1 - 0.1f);
    const float s2Squared = s2 * s2;
    const float s3 = std::sin (s2Squared * s2Squared + s2 - 0.1f);
    return s3 * s3 + s3 - 0.1f;
}

float Z_283::sineFoldShaper (float x, int channel) noexcept
{
    const float d = fold (x);

    if (channel != 0 && channel != 1)
        return sineFoldGain * d;

    auto& filter = dcFilter[(size_t) channel];
    filter.process (d);
    return sineFoldGain * (d - filter.getState());
}
