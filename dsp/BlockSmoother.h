#pragma once

// One-pole smoother applied from block to block; its first step after a reset starts
// from the value it is given, so a fresh follower takes the first block's term as is.
class BlockSmoother
{
public:
    // Sets the pass-through filter (b0 = 1, a1 = 0) and stores the rate.
    void initialise (double newSampleRate) noexcept;

    void reset() noexcept                        { first = true; }

    double process (double v) noexcept
    {
        const double previous = first ? v : state;
        first = false;
        state = previous * a1 + v * b0;
        return state;
    }

    double getState() const noexcept             { return state; }
    double getSampleRate() const noexcept        { return sampleRate; }

private:
    double b0 = 1.0;
    double a1 = 0.0;
    double state = 0.0;
    double sampleRate = 0.0;
    bool first = true;
};
