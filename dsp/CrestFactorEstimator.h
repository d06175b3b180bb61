#pragma once

#include <utility>

// Measures the crest factor of a block (a peak-hold and a mean of x squared, both 0.2 s
// one-poles) and turns it into mean attack and release terms: the higher the crest
// factor, the shorter both terms.
class CrestFactorEstimator
{
public:
    // Stores the rate and derives the 0.2 s smoothing constant.
    void prepare (double newSampleRate) noexcept;

    // Forgets the running peak and mean.
    void reset() noexcept                        { peakSquared = meanSquare = 0.0; }

    // Runs over a block and leaves meanAttackTerm and meanReleaseTerm. Returns false, and
    // leaves the mean terms and the running values cleared, when the block held a
    // non-finite sample: such a block says nothing about the crest factor.
    bool process (const double* samples, int numSamples) noexcept;

    // process for two estimators (a stereo pair) at once; the results of each.
    static std::pair<bool, bool> processPair (CrestFactorEstimator& first, CrestFactorEstimator& second,
                                              const double* firstSamples, const double* secondSamples,
                                              int numSamples) noexcept;

    double attackTerm = 0.0;         // of the latest sample
    double releaseTerm = 0.14;
    double meanAttackTerm = 0.0;     // of the latest block
    double meanReleaseTerm = 0.14;
    double peakSquared = 0.0;        // peak-hold estimate of x squared
    double meanSquare = 0.0;         // running mean of x squared
    double smoothing = 0.0;          // d = exp (-1 / (0.2 rate))
    double oneMinusSmoothing = 0.0;
    double sampleRate = 0.0;
    double attackReference = 0.001;  // seconds
    double releaseReference = 1.0;   // seconds
    double crestSquared = 0.0;       // of the latest sample

private:
    struct Run;
};
