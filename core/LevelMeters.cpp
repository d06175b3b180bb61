/*
 * Turns audio blocks into peak and average levels in decibels and passes them to the display
 * without locks. measureBlock offers each level to an atomic slot that keeps the highest one until
 * the message thread swaps it out. Peaks are picked up by tickPeakMeters, which jumps up at once
 * and glides down; averages come from a short history per slot and are picked up by
 * takeAverageLevel. A reset has two halves, one for the displayed values and one for the audio
 * thread's histories.
 */
#include "core/LevelMeters.h"

#include <cmath>

#include "dsp/StereoPair.h"

namespace
{
float levelDb (double x) noexcept
{
    // Non-finite input must not latch a meter.
    if (! (x > 0.0) || ! std::isfinite (x))
        return -100.0f;
    return (float) juce::jmax (-100.0, 20.0 * std::log10 (x));
}

// Raises the slot to level unless it already holds more. A failed exchange reloads current, so if
// the reader empties the slot meanwhile, the level is compared again and not lost.
template <typename Value>
void offerHighest (std::atomic<Value>& slot, Value level) noexcept
{
    Value current = slot.load();
    while (level > current && ! slot.compare_exchange_weak (current, level)) {}
}
} // namespace

LevelMeters::LevelMeters()
{
    // Also gives pendingPeakDb its first values, as it has no initialiser.
    resetMeters (sampleRate.load());
}

//==============================================================================
void LevelMeters::resetMeters (double rate)
{
    sampleRate = rate;

    for (size_t i = 0; i < peakMeters.size(); ++i)
    {
        // A fall takes four seconds whatever its height: 0 to -60 dB glides at 15 dB per second.
        peakMeters[i].reset (rate, 4.0);
        peakMeters[i].setCurrentAndTargetValue (meterFloor);
        pendingPeakDb[i].store (noLevel);
    }
}

void LevelMeters::resetLevelHistories (const juce::dsp::ProcessSpec& spec)
{
    // The length is in blocks: 512 samples give 2, 64 give 3. Above 32768 samples the result
    // truncates to 0 and 16 is used.
    const auto length = (int) (2.0 * std::pow (1024.0 / juce::jmax (1u, spec.maximumBlockSize), 0.2));
    historyLength = length < 1 ? 16 : length;

    for (auto& history : levelHistories)
    {
        history.clearQuick();
        history.insertMultiple (0, 0.0f, historyLength);
    }
}

void LevelMeters::resetDisplays()
{
    // Cleared before the work, so a request arriving during the reset is served by the next tick.
    displaysNeedReset.store (false);
    resetMeters (sampleRate.load());
    lastAverageLevels.fill (-90.0);
}

void LevelMeters::tickPeakMeters (int skipSamples)
{
    if (displaysNeedReset.load())
        resetDisplays();

    applyPendingLevels();

    for (auto& meter : peakMeters)
        meter.skip (skipSamples);
}

void LevelMeters::applyPendingLevels()
{
    for (size_t i = 0; i < peakMeters.size(); ++i)
    {
        const float level = pendingPeakDb[i].exchange (noLevel);
        // No block was measured since the last tick: the meter goes on gliding or holds. levelDb
        // stops at -100, so no real level equals the marker.
        if (level == noLevel)
            continue;

        auto& meter = peakMeters[i];
        if (level > meter.getCurrentValue())
            meter.setCurrentAndTargetValue (level);
        else
            meter.setTargetValue (meterFloor); // the same target again does not restart the glide
    }
}

float LevelMeters::getPeakLevel (int direction, bool stereoBus) const
{
    const auto base = (size_t) direction * 2;
    // The mean is taken in decibels: -6 and -60 show as -33.
    if (stereoBus)
        return (float) ((peakMeters[base].getCurrentValue() + peakMeters[base + 1].getCurrentValue()) * 0.5);

    return (float) peakMeters[base].getCurrentValue();
}

float LevelMeters::takeAverageLevel (int slot)
{
    const auto s = (size_t) slot;
    // The flag is set after the value is stored, so a fresh slot has one to take. Swapping in the
    // reset level starts a new maximum; without a new block the last reading repeats.
    if (averageFresh[s].exchange (false))
        lastAverageLevels[s] = averageLevels[s].exchange (averageResetLevel);

    return (float) lastAverageLevels[s];
}

//==============================================================================
void LevelMeters::measureBlock (const juce::AudioBuffer<double>& block, int direction, int mainChannels, bool monoLayout)
{
    const int numSamples = block.getNumSamples();
    const int base = direction * 2;

    // Both channels in one pass. Each channel's sum of squares keeps the library's order
    // (getRMSLevel), so the levels are the same to the bit; the largest magnitude does not
    // depend on the order.
    const int channels = juce::jmin (2, block.getNumChannels());
    double sum[2] {}, magnitude[2] {};

    if (numSamples > 0 && ! block.hasBeenCleared())
    {
        if (channels == 2)
        {
            const double* left = block.getReadPointer (0);
            const double* right = block.getReadPointer (1);
            int i = 0;
           #if defined (__SSE2__)
            // Left and right side by side in one register, two samples a step.
            using SP = StereoPair;
            const auto absMask = SP::fromBits (SP::broadcastBits (0x7fffffffffffffffLL));
            SP::Pair sums = SP::zero(), magnitudes = SP::zero();
            for (; i + 2 <= numSamples; i += 2)
            {
                const auto l = SP::loadTwo (left + i), r = SP::loadTwo (right + i);
                // Pairs sample i of both channels, then sample i + 1, so each lane adds its
                // squares in sample order.
                const auto first = SP::firstsOf (l, r), second = SP::secondsOf (l, r);
                sums = SP::add (sums, SP::mul (first, first));
                sums = SP::add (sums, SP::mul (second, second));
                magnitudes = SP::max (magnitudes, SP::bitAnd (first, absMask));
                magnitudes = SP::max (magnitudes, SP::bitAnd (second, absMask));
            }
            SP::storeTwo (sum, sums);
            SP::storeTwo (magnitude, magnitudes);
           #endif
            // Continues from i: the odd last sample after the paired loop, or the whole block
            // without SSE2.
            for (; i < numSamples; ++i)
            {
                sum[0] += left[i] * left[i];
                sum[1] += right[i] * right[i];
                magnitude[0] = juce::jmax (magnitude[0], std::abs (left[i]));
                magnitude[1] = juce::jmax (magnitude[1], std::abs (right[i]));
            }
        }
        else if (channels == 1)
        {
            const double* mono = block.getReadPointer (0);
            for (int i = 0; i < numSamples; ++i)
            {
                sum[0] += mono[i] * mono[i];
                magnitude[0] = juce::jmax (magnitude[0], std::abs (mono[i]));
            }
        }
    }

    // The histories' RMS of each channel, as getRMSLevel gives it.
    float rmsDb[2] {};
    for (int ch = 0; ch < 2; ++ch)
        rmsDb[ch] = ch < channels ? levelDb (numSamples > 0 ? std::sqrt (sum[ch] / numSamples) : 0.0) : -100.0f;

    const auto peakDb = [&] (int ch)
    {
        return ch < channels ? levelDb (magnitude[ch]) : -100.0f;
    };

    // With no main channel the floor is offered instead, so the meter still falls.
    offerHighest (pendingPeakDb[(size_t) base], mainChannels >= 1 ? peakDb (0) : meterFloor);
    if (mainChannels > 1)
        offerHighest (pendingPeakDb[(size_t) base + 1], peakDb (1));

    updateAverageLevel (rmsDb[0], base);
    updateAverageLevel (monoLayout ? rmsDb[0] : rmsDb[1], base + 1);
}

void LevelMeters::updateAverageLevel (float level, int slot)
{
    auto& history = levelHistories[(size_t) slot];
    // Before resetLevelHistories has run the history is empty, and no average is handed over.
    const int length = juce::jmin (historyLength, history.size());
    if (length <= 0)
        return;

    float* h = history.getRawDataPointer();
    for (int i = 0; i < length - 1; ++i)
        h[i] = h[i + 1];
    h[length - 1] = level;

    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += h[i];
    // A mean of decibels, not of power: with two entries, -20 and -30 followed by -40 become -30
    // and -40, giving -35.
    const double mean = sum / historyLength;

    offerHighest (averageLevels[(size_t) slot], mean);
    averageFresh[(size_t) slot].store (true);
}

void LevelMeters::resetMeasurements()
{
    for (size_t i = 0; i < levelHistories.size(); ++i)
    {
        std::fill (levelHistories[i].begin(), levelHistories[i].end(), 0.0f);
        // The slot is not marked fresh, so the display keeps its last average until a block is
        // measured.
        averageLevels[i].store (meterFloor);
        averageFresh[i].store (false);
    }
}
