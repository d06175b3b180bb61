#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// The input and output meters the editor shows. Slots 0 and 1 are the input's
// channels, 2 and 3 the output's. The audio thread measures each block (measureBlock)
// and hands its levels over in atomics; the owner's message-thread timers apply them
// to the displayed values (tickPeakMeters), which only the message thread touches.
class LevelMeters
{
public:
    using LinearSmoothed = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    static constexpr float meterFloor = -60.0f;
    // What an average reads before its first block, and after each consuming read.
    static constexpr float averageResetLevel = -63.0f;

    LevelMeters();

    //==============================================================================
    // Message thread. The displayed peaks glide at the given rate.
    void resetMeters (double sampleRate);
    // Any thread: the rate the next reset glides at (a preparation off the message thread
    // sets it and asks for a reset).
    void setSampleRate (double rate) noexcept { sampleRate.store (rate); }
    double getSampleRate() const noexcept { return sampleRate.load(); }
    // The averaging window follows the block size: shorter blocks, longer window.
    void resetLevelHistories (const juce::dsp::ProcessSpec& spec);
    // Back to what resetMeters leaves, with the averages as a new instance shows them.
    void resetDisplays();

    // The peak timer's step: a reset asked for off the message thread, what the audio
    // thread measured, then the glide.
    void tickPeakMeters (int skipSamples);
    // A reset off the message thread leaves the displayed values to the next tick.
    void requestDisplayReset() noexcept { displaysNeedReset.store (true); }

    // The displayed peak of a direction (0 in, 1 out), both channels averaged on a
    // stereo bus; the latest average of one slot, consumed.
    float getPeakLevel (int direction, bool stereoBus) const;
    float takeAverageLevel (int slot);

    int getHistoryLength() const noexcept { return historyLength; }

    //==============================================================================
    // Audio thread: the levels of one block of a direction. A mono layout averages its
    // one channel into both histories.
    void measureBlock (const juce::AudioBuffer<double>& block, int direction, int mainChannels, bool monoLayout);
    // The audio thread's side of a reset, while no block is in progress.
    void resetMeasurements();

private:
    void updateAverageLevel (float level, int slot);
    void applyPendingLevels();

    std::atomic<double> sampleRate { 44100.0 };

    // Owned by the message thread.
    std::array<LinearSmoothed, 4> peakMeters;
    std::array<double, 4> lastAverageLevels { -90.0, -90.0, -90.0, -90.0 };

    // Audio thread's histories; the averages they yield, handed over.
    std::array<juce::Array<float>, 4> levelHistories;
    int historyLength = 8;
    std::array<std::atomic<double>, 4> averageLevels { -60.0, -60.0, -60.0, -60.0 };
    std::array<std::atomic<bool>, 4> averageFresh {};

    // The highest peak per slot since the timer last looked.
    static constexpr float noLevel = -1000.0f;
    std::array<std::atomic<float>, 4> pendingPeakDb;
    std::atomic<bool> displaysNeedReset { false };
};
