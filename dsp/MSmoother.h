#pragma once

#include <juce_dsp/juce_dsp.h>

// One-pole value smoother with a per-sample coefficient given directly (independent of
// the sample rate). Each step moves the value a fixed fraction of the way to the target
// and snaps onto it once closer than the smallest coefficient. The step is inline, so a
// filter stepping seven of them per sample stays cheap.
class MSmoother
{
public:
    MSmoother() = default;

    // A positive t becomes the new time; otherwise the stored one is kept. Either way
    // the coefficient is re-derived and returned.
    double setTime (double t);

    // Stores the ProcessSpec (it does not enter any computation) and derives the coefficient.
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    double getNextValue (double target) noexcept
    {
        currentValue = step (currentValue, target, coefficient, lowerBound);
        return currentValue;
    }

    // The step on values held elsewhere (a caller keeping them in registers over a block).
    static double step (double current, double target, double coefficient, double lowerBound) noexcept
    {
        current = (target - current) * coefficient + current;
        return std::abs (target - current) < lowerBound ? target : current;
    }

    void setCurrentValue (double value) noexcept     { currentValue = value; }
    double getCurrentValue() const noexcept          { return currentValue; }
    double getCoefficient() const noexcept           { return coefficient; }
    double getTime() const noexcept                  { return time; }
    // Closer than this to the target, a step lands on the target.
    double getLowerBound() const noexcept            { return lowerBound; }

private:
    double deriveCoefficient() noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 256, 1 };
    double currentValue = 0.0;
    double time = 0.001;
    double coefficient = (double) 0.001f; // usable before the first prepare: from the default time
    double lowerBound = (double) 1.0e-6f;
    double upperBound = (double) 0.9f;
};
