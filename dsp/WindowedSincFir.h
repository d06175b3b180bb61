#pragma once

#include <cstddef>
#include <vector>

// Decimating low-pass FIR from a Blackman-windowed sinc: consumes factor input samples per
// output sample. Its history is a ring, so no samples are moved while processing.
class WindowedSincFir
{
public:
    // Allocates; also clears the history. A base rate that is not positive designs nothing.
    void design (double baseRate, double passbandEdge, int factor, int order);
    void reset() noexcept;

    // Reads factor x outputCount input samples. An undesigned filter writes silence.
    void process (const double* input, double* output, size_t outputCount) noexcept;

    int getFactor() const noexcept { return factor; }
    size_t getLength() const noexcept { return length; }
    size_t getTapCount() const noexcept { return tapCount; }
    // Leading zero taps that pad the length to a multiple of the factor.
    size_t getPadding() const noexcept { return length - tapCount; }
    const std::vector<double>& getTaps() const noexcept { return taps; }

private:
    double baseRate = 0.0;
    double raisedRate = 0.0;
    int factor = 1;
    std::vector<double> taps;
    size_t tapCount = 0;
    size_t length = 0;
    std::vector<double> history;
    size_t position = 0;
};
