#pragma once

#include "dsp/LevelDetector.h"

#include <juce_dsp/juce_dsp.h>

// One channel's gain computer of a dynamic-EQ band: measures the RMS level of
// the detector signal and computes a compressor-style gain change in dB.
class CompressorStage
{
public:
    CompressorStage();

    void prepare (const juce::dsp::ProcessSpec& spec);

    // Hands attack and release to the detector and recomputes its coefficients.
    void updateParameters();

    // One detector step; returns the signal sample with the new gain change applied.
    double process (double detectorSample, double signalSample);

    // One detector step that only updates gainDb.
    void measure (double detectorSample);

    // As measure for each sample in turn, but the curve runs once, for the last level:
    // the same gainDb for owners that read it only after the block.
    void measureBlock (const double* detectorSamples, size_t numSamples);
    // measureBlock for two stages (a stereo pair) at once.
    static void measureBlockPair (CompressorStage& first, CompressorStage& second,
                                  const double* firstSamples, const double* secondSamples, size_t numSamples);

    // True when the curve gives 0 dB for every level (a ratio of 1): the change then
    // does not depend on the detector.
    bool hasFlatCurve() const noexcept;

    // 0 compressor curve, 1 expander curve, 2 steep expander curve.
    int mode = 0;
    double thresholdDb = 0.0;
    double ratio = 1.0;
    double attack = 1.0;
    double release = 100.0;
    double kneeDb = 0.0;

    float gainDb = 0.0f;
    double sampleRate = 44100.0;
    LevelDetector detector;

private:
    double follow (double detectorSample) noexcept;
    void computeGainDb (double level) noexcept;
};
