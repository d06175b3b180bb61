/*
 * Each push first advances the hold clock, then the fall, and only then compares the new value
 * with the output. A larger value restarts the hold through takeNewPeak; once the hold has run
 * out, fallToward starts the ramp. Other threads read only the two atomics, never the ramp itself.
 */
#include "dsp/PeakHolder.h"

#include <cmath>

int PeakHolder::fallLengthSamples (float milliseconds) const
{
    // At 44100 Hz, 1000 ms give 44100 steps.
    return (int) std::floor ((double) (milliseconds / 1000.0f) * spec.sampleRate);
}

void PeakHolder::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // JUCE's reset also jumps to the ramp's target, so the mirror has to follow.
    heldValue.reset (fallLengthSamples (fallTimeMs));
    heldValueMirror.store (heldValue.getCurrentValue(), std::memory_order_relaxed);
}

void PeakHolder::reset() noexcept
{
    heldValue.setCurrentAndTargetValue (0.0);
    heldValueMirror.store (0.0, std::memory_order_relaxed);
    released.store (false, std::memory_order_relaxed);
    holdRunning = false;
    holdElapsedMs = 0.0;
}

void PeakHolder::setHoldTime (float milliseconds)
{
    holdTimeMs = milliseconds;
}

void PeakHolder::setFallTime (float milliseconds)
{
    fallTimeMs = milliseconds;
    heldValue.reset (fallLengthSamples (milliseconds));
    heldValue.setCurrentAndTargetValue (restValue);
    heldValueMirror.store (heldValue.getCurrentValue(), std::memory_order_relaxed);
}

void PeakHolder::push (double value)
{
    // 256 samples at 44100 Hz count as about 5.8 ms.
    push (value, spec.sampleRate > 0.0 ? 1000.0 * (double) spec.maximumBlockSize / spec.sampleRate : 0.0);
}

void PeakHolder::push (double value, double millisecondsSincePreviousPush)
{
    // Once the hold has run out the holder stays released until the next peak;
    // a hold that keeps repeating would only release it again.
    if (holdRunning && std::isfinite (millisecondsSincePreviousPush))
    {
        holdElapsedMs += juce::jmax (0.0, millisecondsSincePreviousPush);

        if (holdElapsedMs >= holdLengthMs)
        {
            holdRunning = false;
            released.store (true, std::memory_order_relaxed);
        }
    }

    const bool isReleased = released.load (std::memory_order_relaxed);

    if (isReleased)
        heldValue.skip ((int) spec.maximumBlockSize);

    if (! std::isfinite (value))
    {
        // Never held: one bad value must not pin the output.
    }
    else if (value > 0.0)
    {
        // A held value of the other sign loses at once: 0.1 replaces -0.8. An equal value does not
        // restart the hold.
        if (value > heldValue.getCurrentValue())
            takeNewPeak (value);
        else if (isReleased)
            fallToward (restValue);
    }
    else if (value < 0.0)
    {
        if (value < heldValue.getCurrentValue())
            takeNewPeak (value);
        else if (isReleased)
            fallToward (restValue);
    }
    else if (isReleased)
    {
        fallToward (0.0);
    }

    heldValueMirror.store (heldValue.getCurrentValue(), std::memory_order_relaxed);
}

void PeakHolder::takeNewPeak (double value)
{
    heldValue.setCurrentAndTargetValue (value);
    released.store (false, std::memory_order_relaxed);
    holdRunning = true;
    holdElapsedMs = 0.0;
    // The fraction is dropped: 250.7 ms holds for 250.
    holdLengthMs = (double) (int) holdTimeMs;
}

void PeakHolder::fallToward (double target)
{
    // JUCE ignores a target that is already set, so repeated calls do not restart the ramp.
    heldValue.setTargetValue (target);
}
