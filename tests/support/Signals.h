#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The same value on every channel.
inline juce::AudioBuffer<double> constant (int channels, int samples, double value)
{
    juce::AudioBuffer<double> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, samples);
    return b;
}

// Uniform noise in [-amplitude, amplitude), drawn channel after channel from one
// generator, so a seed names the whole buffer.
inline juce::AudioBuffer<double> noise (int channels, int samples, juce::int64 seed, double amplitude = 0.5)
{
    juce::Random random (seed);
    juce::AudioBuffer<double> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * (2.0 * random.nextDouble() - 1.0));
    return b;
}
