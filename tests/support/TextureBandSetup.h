#pragma once

#include "dsp/API5500.h"

// A texture band prepared with one response and no drift, its coefficients drawn at
// once (the owner's timer would draw them later).
inline void configureTextureBand (API5500<double>& band, double sampleRate, int channels, int type,
                                  double frequency, double quality, double gain)
{
    band.prepare ({ sampleRate, 512, (juce::uint32) channels });
    band.responseType = type;
    band.frequency = frequency;
    band.quality = quality;
    band.baseGain = gain;
    band.driftAmount = 0.0;
    band.updateCoefficients();
    band.timerCallback (band.timerId);
}
