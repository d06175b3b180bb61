#include "dsp/SmoothedDelayLine.h"

#include <cmath>

// Until prepare runs, this size only bounds setDelay: a maximum of 500 gives 501 slots and so
// delays from 0 to 500.
SmoothedDelayLine::SmoothedDelayLine (int maximumDelay)
    : totalSize (std::max (maximumDelay + 1, 4))
{
    for (int c = 0; c < maxChannels; ++c)
    {
        delay[(size_t) c] = 0.0;
        glideTarget[(size_t) c] = 0.0;
    }
}

void SmoothedDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A rate that is not finite falls back to 4 slots, since converting NaN to int is undefined.
    const int size = std::isfinite (spec.sampleRate) ? (int) juce::jlimit (4.0, 1.0e7, spec.sampleRate) : 4;
    const int channels = juce::jlimit (1, maxChannels, (int) spec.numChannels);

    buffer.setSize (channels, size, false, false, true);
    totalSize = size;

    // A glide restarts from the whole delay last used for reading, not from its target.
    for (size_t c = 0; c < (size_t) maxChannels; ++c)
        glide[c] = delayInt[c];

    reset();
}

void SmoothedDelayLine::reset() noexcept
{
    // Both positions must restart equal, as an offset between them would add to the delay.
    writePosition.fill (0);
    readPosition.fill (0);
    buffer.clear();
}

void SmoothedDelayLine::processBlock (const juce::dsp::AudioBlock<double>& block) noexcept
{
    const int channels = std::min ({ maxChannels, (int) block.getNumChannels(), buffer.getNumChannels() });
    const int numSamples = (int) block.getNumSamples();
    const int size = buffer.getNumSamples();

    if (channels <= 0 || numSamples <= 0 || size <= 0)
        return;

    // pushSample then popSample for each sample, on locals: the glide targets and the
    // delay are read once per block (a new delay lands at the next block), the ring
    // positions step down without a division, and every glide still steps once per pop.
    double targets[maxChannels], glides[maxChannels];
    for (size_t g = 0; g < (size_t) maxChannels; ++g)
    {
        targets[g] = glideTarget[g].load (std::memory_order_relaxed);
        glides[g] = glide[g];
    }

    // A glide at its target, or one that has come to rest just below it (a step up and
    // back down lands where it started), steps to itself: the block can leave it alone.
    bool resting = true;
    for (size_t g = 0; g < (size_t) maxChannels; ++g)
        resting = resting && glideStepOf (glides[g], targets[g]) == glides[g];

    for (int c = 0; c < channels; ++c)
    {
        const auto ch = (size_t) c;
        auto* data = block.getChannelPointer (ch);
        auto* ring = buffer.getWritePointer (c);
        const double fixedDelay = delay[ch].load (std::memory_order_relaxed);
        int write = writePosition[ch];
        int read = readPosition[ch];
        int whole = delayInt[ch];

        // A non-finite sample would come out again one delay later: it enters as silence.
        const auto delaySample = [&] (int i)
        {
            ring[write] = std::isfinite (data[i]) ? data[i] : 0.0;
            write = write == 0 ? size - 1 : write - 1;
            const int at = read + whole;
            data[i] = ring[at < size ? at : at % size];
            read = read == 0 ? size - 1 : read - 1;
        };

        if (resting)
        {
            whole = std::max (0, (int) (glideEnabled ? glides[ch] : fixedDelay));
            for (int i = 0; i < numSamples; ++i)
                delaySample (i);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                for (size_t g = 0; g < (size_t) maxChannels; ++g)
                    glides[g] = glideStepOf (glides[g], targets[g]);

                whole = std::max (0, (int) (glideEnabled ? glides[ch] : fixedDelay));
                delaySample (i);
            }
        }

        writePosition[ch] = write;
        readPosition[ch] = read;
        delayInt[ch] = whole;
    }

    for (size_t g = 0; g < (size_t) maxChannels; ++g)
        glide[g] = glides[g];
}

void SmoothedDelayLine::setDelay (double samples, int channel)
{
    const double limit = (double) (totalSize.load() - 1);
    // The oldest sample lies size - 1 slots back; one more would wrap round to the newest. NaN is
    // caught first because clamping would not remove it.
    const double clamped = std::isnan (samples) ? 0.0 : juce::jlimit (0.0, limit, samples);

    for (int c = 0; c < maxChannels; ++c)
    {
        if (channel == -1 || channel == c)
        {
            delay[(size_t) c] = clamped;
            glideTarget[(size_t) c] = std::floor (clamped);
        }
    }
}

double SmoothedDelayLine::getDelay (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, maxChannels) ? delay[(size_t) channel].load() : 0.0;
}

bool SmoothedDelayLine::hasChannel (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, buffer.getNumChannels());
}

void SmoothedDelayLine::pushSample (int channel, double x) noexcept
{
    if (! hasChannel (channel))
        return;

    const int size = buffer.getNumSamples();
    auto& position = writePosition[(size_t) channel];
    // A non-finite sample would come out again one delay later: it enters as silence.
    buffer.setSample (channel, position, std::isfinite (x) ? x : 0.0);
    // Adding size - 1 steps back one slot without a negative operand: from 0 in a ring of 4, (0 +
    // 3) % 4 is 3.
    position = (position + size - 1) % size;
}

void SmoothedDelayLine::glideStep() noexcept
{
    for (size_t c = 0; c < (size_t) maxChannels; ++c)
    {
        glide[c] = glideStepOf (glide[c], glideTarget[c].load (std::memory_order_relaxed));
    }
}

double SmoothedDelayLine::popSample (int channel, double delaySamples) noexcept
{
    // Runs before the channel check, so even a call for a missing channel moves the glides.
    glideStep();

    if (! hasChannel (channel))
        return 0.0;

    if (delaySamples >= 0.0)
        setDelay (delaySamples, channel);

    // A delay clamped against a longer ring (set before a preparation at a very low rate)
    // may exceed this one: the modulo keeps every read inside the ring.
    const int size = buffer.getNumSamples();
    const double current = glideEnabled ? glide[(size_t) channel] : delay[(size_t) channel].load (std::memory_order_relaxed);
    const int whole = std::max (0, (int) current);
    delayInt[(size_t) channel] = whole;

    auto& position = readPosition[(size_t) channel];
    const double y = buffer.getSample (channel, (position + whole) % size);
    // Reading moves one slot per call, just as pushSample moves the write position. Each channel
    // needs one push and one pop per sample, or its delay drifts.
    position = (position + size - 1) % size;
    return y;
}

double SmoothedDelayLine::readSample (int channel) const noexcept
{
    if (! hasChannel (channel))
        return 0.0;

    const int size = buffer.getNumSamples();
    const int whole = std::max (0, (int) delay[(size_t) channel].load (std::memory_order_relaxed));
    return buffer.getSample (channel, (readPosition[(size_t) channel] + whole) % size);
}
