#pragma once

#include "dsp/BlockSmoother.h"
#include "dsp/CrestFactorEstimator.h"
#include "dsp/FollowerStep.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

// The compressor's level follower: one-pole with separate attack and release
// coefficients and one level per channel, whose times can be recomputed once per block
// from the crest factor of a reference signal (the higher the crest factor, the shorter
// both times).
//
// A time T gives the coefficient exp(-2 pi f / (rate T)). The settings an owner writes
// from a parameter thread are atomic; levels and the estimator belong to the audio thread.
class AdaptiveEnvelopeFollower
{
public:
    enum Mode { peakMode = 0, meanSquareMode = 1 };

    AdaptiveEnvelopeFollower() = default;

    // Takes the rate, recomputes the coefficients, sizes one level per channel and resets.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Recomputes omega and both coefficients from frequency, rate and the two times.
    void updateCoefficients() noexcept;

    // Clears the levels, the block smoothers' history and the estimator's running values;
    // keeps times, coefficients, factors, frequency and switches.
    void reset() noexcept;

    // One follower step for a channel; a channel without a level reads as 0.
    double processSample (int channel, double x) noexcept
    {
        if ((size_t) channel >= levels.size())
            return 0.0;

        const bool meanSquare = mode.load (std::memory_order_relaxed) == meanSquareMode;
        double& level = levels[(size_t) channel];
        const double y = FollowerStep::next (level, FollowerStep::rectify (x, meanSquare),
                                             attackCoefficient.load (std::memory_order_relaxed),
                                             releaseCoefficient.load (std::memory_order_relaxed));

        // A non-finite input must not latch the level.
        level = std::isfinite (y) ? y : 0.0;

        return meanSquare ? std::sqrt (y) : y;
    }

    // Per-block time adaptation from the crest factor of one channel of a block. Does
    // nothing while both switches are off, for an empty block, or for a block holding a
    // non-finite sample (the times stay as they are).
    void adaptTimes (const double* samples, int numSamples) noexcept;

    // adaptTimes for two followers (a stereo pair) at once.
    static void adaptTimesPair (AdaptiveEnvelopeFollower& first, AdaptiveEnvelopeFollower& second,
                                const double* firstSamples, const double* secondSamples, int numSamples) noexcept;

    // Levels of magnitude at most 1e-8 become 0; owners call it at the end of each block.
    void snapToZero() noexcept;

    double getLevel (int channel) const noexcept
    {
        return (size_t) channel < levels.size() ? levels[(size_t) channel] : 0.0;
    }

    static double coefficientFor (double omega, double time) noexcept
    {
        return time < 0.001 ? 0.0 : std::exp (omega / time);
    }

    std::atomic<bool> adaptAttack { false };
    std::atomic<bool> adaptRelease { false };
    CrestFactorEstimator crestEstimator;
    BlockSmoother attackSmoother;
    BlockSmoother releaseSmoother;
    std::atomic<float> attackFactor { 0.9f };
    std::atomic<float> releaseFactor { 0.9f };
    std::atomic<float> frequency { 100.0f };         // Hz
    std::vector<double> levels;                      // per channel; the mean square in mode 1
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> omega { -0.142 };            // -2 pi frequency / sampleRate
    std::atomic<double> attackTime { 1.0 };
    std::atomic<double> releaseTime { 100.0 };
    std::atomic<double> attackCoefficient { std::exp (-0.142) };
    std::atomic<double> releaseCoefficient { std::exp (-0.00142) };
    std::atomic<int> mode { peakMode };

private:
    void applyCrestEstimate (bool attack, bool release) noexcept;

    JUCE_DECLARE_NON_COPYABLE (AdaptiveEnvelopeFollower)
};
