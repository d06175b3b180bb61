#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A gain that moves in a straight line across one block, from where the last
// block ended to the current target. Targets may be set from any thread.
class GainRamp
{
public:
    GainRamp() = default;

    void setTarget (double gain) noexcept { target.exchange (gain); }

    // Both ends at once: the next block gets a constant gain.
    void setGain (double gain) noexcept
    {
        previous.exchange (gain);
        target.exchange (gain);
    }

    // After a stop the next block starts at the gain the ramp was heading for: a render
    // that follows a reset begins at full level, not faded in from silence.
    void reset() noexcept { previous.exchange (target.load()); }

    double getTarget() const noexcept { return target.load(); }
    double getPrevious() const noexcept { return previous.load(); }

    void apply (juce::AudioBuffer<double>& buffer) noexcept;

private:
    double scale = 1.0;
    std::atomic<double> target { 0.0 };
    std::atomic<double> previous { 0.0 };
};
