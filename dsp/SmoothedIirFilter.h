#pragma once

#include "dsp/MSmoother.h"

#include <array>
#include <atomic>

// One channel of a recursive filter in transposed direct form II whose normalised
// coefficients each glide toward their targets through an MSmoother, so a change of
// settings becomes a gradual transition instead of a jump.
//
// The targets may be written from another thread while a block runs: each is an atomic,
// read once per block, and the smoothers glide from wherever they stand.
class SmoothedIirFilter
{
public:
    // Highest order the storage holds; the makers used here are all second order.
    static constexpr size_t maximumOrder = 3;

    SmoothedIirFilter();

    // Prepares the smoothers, starts them from the pass-through filter and clears the state.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // What prepare leaves, without preparing: the coefficients glide from the pass-through
    // filter toward the current targets again, from an empty state.
    void restartFromPassThrough() noexcept;

    // New targets b0/a0, b1/a0, b2/a0, a1/a0, a2/a0 (all 0 when a0 is 0); the smoothers
    // keep their current values and glide from there. Targets whose numerator equals their
    // denominator (a peak or shelf at unit gain) are remembered as a flat response.
    void setCoefficients (double b0, double b1, double b2, double a0, double a1, double a2) noexcept;
    void setCoefficients (const std::array<double, 6>& c) noexcept
    {
        setCoefficients (c[0], c[1], c[2], c[3], c[4], c[5]);
    }

    // Filters one channel; input and output may be the same array.
    void process (const double* input, double* output, size_t numSamples) noexcept;

    // Both channels of a stereo pair at once, when both are settled second-order filters
    // that do something; returns false, having filtered nothing, otherwise.
    static bool processSettledPair (SmoothedIirFilter& left, SmoothedIirFilter& right,
                                    double* leftData, double* rightData, size_t numSamples) noexcept;

    // True when the coefficients have settled on a response that is flat by construction
    // and the state left from the glide has rung out (snapped to 0); process then passes
    // the block: what the recurrence gives where b0 normalises to 1, and within tens of ulp
    // where normalising moved it off 1. Skipping while the state still rang dropped it (up
    // to 1e-5 of full scale in the chain's output).
    bool isSettledFlat() const noexcept;

    // True when processSettledPair would take this filter: settled, second order, not
    // bypassed, and not a pass-through. Brings the order in line with the targets first.
    bool runsAsSettledPair() noexcept;

    // Up to maxChained stereo pairs, each of which runsAsSettledPair, applied in turn
    // within one pass over the block: per filter the same arithmetic as
    // processSettledPair, so the same bits, but the recurrences overlap instead of adding.
    static constexpr size_t maxChained = 4;
    static void processSettledPairs (SmoothedIirFilter* const* left, SmoothedIirFilter* const* right, size_t count,
                                     double* leftData, double* rightData, size_t numSamples) noexcept;

    // Sets the order from the number of targets and every state value to the given value.
    void reset (double value = 0.0) noexcept;

    // States of magnitude at most 1e-8, and non-finite ones, become 0.
    void snapToZero() noexcept;

    size_t getOrder() const noexcept                  { return order; }
    size_t getNumCoefficients() const noexcept        { return numCoefficients.load (std::memory_order_acquire); }
    double getTargetCoefficient (size_t index) const noexcept;     // b0 ... bN, a1 ... aN
    double getState (size_t index) const noexcept     { return index < order ? state[index] : 0.0; }
    const MSmoother& getSmoother (size_t index) const { return smoother[index]; }

    // When set, the output is the input while the state still runs; no owner sets it.
    bool bypassed = false;

private:
    template <size_t N>
    static void processSettledPairsOf (SmoothedIirFilter* const* left, SmoothedIirFilter* const* right,
                                       double* leftData, double* rightData, size_t numSamples) noexcept;

    template <size_t N, bool glide>
    void processOrder (const double* input, double* output, size_t numSamples) noexcept;

    void matchOrder() noexcept;
    bool isSettled() const noexcept;
    bool isSettledIdentity() const noexcept;
    bool stateIsEmpty() const noexcept;

    static size_t orderFor (size_t numCoefficients) noexcept  { return (numCoefficients - 1) / 2; }

    // Targets: b0 ... bN then a1 ... aN.
    std::array<std::atomic<double>, 2 * maximumOrder + 1> coefficients;
    std::atomic<size_t> numCoefficients { 3 };
    std::atomic<bool> flatTarget { false };

    std::array<double, maximumOrder + 1> state {};
    size_t order = 0;

    // Smoother k (k = 0 ... 3) follows b_k; smoother 4 + j follows a_(j + 1).
    std::array<MSmoother, 7> smoother;

    JUCE_DECLARE_NON_COPYABLE (SmoothedIirFilter)
};
