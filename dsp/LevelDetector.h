#pragma once

#include "dsp/FollowerStep.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// One-channel level follower with separate attack and release coefficients, following
// |x| (peak mode) or x squared, returning its square root (RMS mode).
//
// A time value t gives the coefficient exp(-2 pi f / (fs t)): with f = 1000 Hz, t acts as
// a time in milliseconds. Owners write the times (and mode) and then recompute the
// coefficients; those fields are atomic because a parameter change may do so while the
// audio thread steps the detector.
class LevelDetector
{
public:
    enum Mode { peakMode = 0, rmsMode = 1 };

    LevelDetector() = default;

    // Takes the rate, recomputes the coefficients and clears the state.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void updateCoefficients() noexcept;

    // Coefficient for a time value at the given omega: 0 below 0.001, so that side
    // follows its input at once.
    static double coefficientFor (double omega, double time) noexcept
    {
        return time < 0.001 ? 0.0 : std::exp (omega / time);
    }

    // One follower step.
    double process (double x) noexcept
    {
        const bool rms = mode.load (std::memory_order_relaxed) == rmsMode;
        const double y = FollowerStep::next ((double) state, FollowerStep::rectify (x, rms),
                                             attackCoefficient.load (std::memory_order_relaxed),
                                             releaseCoefficient.load (std::memory_order_relaxed));

        // A non-finite input must not latch the follower, and a float state decaying
        // into the subnormal range would slow a thread that runs without flush-to-zero.
        const float rounded = (float) y;
        const float magnitude = std::abs (rounded);
        state = (magnitude >= std::numeric_limits<float>::min() && magnitude <= std::numeric_limits<float>::max()) ? rounded : 0.0f;

        return rms ? std::sqrt (y) : y;
    }

    void reset() noexcept      { state = 0.0f; }

    std::atomic<int> mode { rmsMode };               // 1 = RMS, any other value = peak
    std::atomic<float> frequency { 1000.0f };        // Hz, reference of the time scale
    float state = 0.0f;                              // squared level in RMS mode
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> omega { -0.142 };            // -2 pi frequency / sampleRate
    std::atomic<double> attackTime { 1.0 };
    std::atomic<double> releaseTime { 100.0 };
    std::atomic<double> attackCoefficient { std::exp (-0.142) };
    std::atomic<double> releaseCoefficient { std::exp (-0.00142) };

private:
    JUCE_DECLARE_NON_COPYABLE (LevelDetector)
};
