#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// Holds the largest value pushed into it (largest in the direction of its sign)
// for a hold time, then lets it fall linearly to a rest value over a fall time.
//
// The hold is counted in the audio time that the pushes cover, on the thread
// that pushes, so nothing here runs or starts a timer.
class PeakHolder
{
public:
    PeakHolder() = default;

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    // Forgets the held value and the hold, as before the first push; allocation-free.
    void reset() noexcept;

    // One update, normally once per block. The first form counts one maximum
    // block at the prepared rate as the time since the previous push.
    void push (double value);
    void push (double value, double millisecondsSincePreviousPush);

    // Used from the next new peak on.
    void setHoldTime (float milliseconds);

    // Changes the ramp length and drops the output to the rest value at once.
    void setFallTime (float milliseconds);

    // The held value, safe to read from any thread.
    double getHeldValue() const noexcept { return heldValueMirror.load (std::memory_order_relaxed); }
    bool isReleased() const noexcept     { return released.load (std::memory_order_relaxed); }

private:
    void takeNewPeak (double value);
    void fallToward (double target);
    int fallLengthSamples (float milliseconds) const;

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> heldValue { 0.0 };
    juce::dsp::ProcessSpec spec { 44100.0, 256, 1 };
    std::atomic<bool> released { false };
    float restValue = 0.0f;
    float fallTimeMs = 1000.0f;
    float holdTimeMs = 1000.0f;

    // Hold clock: runs from a new peak until it has covered the hold time.
    bool holdRunning = false;
    double holdElapsedMs = 0.0;
    double holdLengthMs = 1000.0;

    std::atomic<double> heldValueMirror { 0.0 };
};
