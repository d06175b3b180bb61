#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// Whole-sample delay for up to two channels, each with its own delay. The ring holds one
// second after preparation. Delays may be changed from another thread than the one processing.
class SmoothedDelayLine
{
public:
    explicit SmoothedDelayLine (int maximumDelay);

    // Empties the ring and sizes it to one second; the delays already set are kept.
    void prepare (const juce::dsp::ProcessSpec& spec);
    // Empties the ring; allocation-free.
    void reset() noexcept;

    // Delays channels 0 and 1 in place; further channels pass unchanged.
    void processBlock (const juce::dsp::AudioBlock<double>& block) noexcept;

    // channel -1 sets both channels. Clamped into the ring.
    void setDelay (double samples, int channel);
    double getDelay (int channel) const noexcept;

    void pushSample (int channel, double x) noexcept;
    // A non-negative delaySamples sets that channel's delay first.
    double popSample (int channel, double delaySamples = -1.0) noexcept;
    // What popSample would return, without moving or gliding.
    double readSample (int channel) const noexcept;

    // Glide mode moves the delay towards its whole-sample target by 0.05 samples per read.
    void setGlideEnabled (bool shouldGlide) noexcept { glideEnabled = shouldGlide; }

    int getRingSize() const noexcept { return totalSize.load(); }

    static constexpr int maxChannels = 2;

private:
    bool hasChannel (int channel) const noexcept;
    void glideStep() noexcept;

    // One glide step: 0.05 towards the target, and back once past it.
    static double glideStepOf (double current, double target) noexcept
    {
        if (target != current)
        {
            if (target > current)
                current += 0.05;
            if (current > target)
                current -= 0.05;
        }
        return current;
    }

    juce::AudioBuffer<double> buffer;
    std::array<int, maxChannels> writePosition {};
    std::array<int, maxChannels> readPosition {};
    std::array<std::atomic<double>, maxChannels> delay {};
    std::array<int, maxChannels> delayInt {};
    std::atomic<int> totalSize;
    std::array<double, maxChannels> glide {};
    std::array<std::atomic<double>, maxChannels> glideTarget {};
    bool glideEnabled = false;
};
