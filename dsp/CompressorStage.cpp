#include "dsp/CompressorStage.h"

#include <cmath>
#include <limits>

namespace
{
// The expander curves divide by the gain; a bound keeps that divisor away from 0.
constexpr float lowestExpanderChangeDb = -100.0f;
} // namespace

CompressorStage::CompressorStage()
{
    detector.mode = 1;
}

void CompressorStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    detector.prepare (spec);
    updateParameters();
    detector.state = 0.0f;
}

void CompressorStage::updateParameters()
{
    detector.attackTime = attack;
    detector.releaseTime = release;
    detector.updateCoefficients();
}

double CompressorStage::follow (double detectorSample) noexcept
{
    // A bad sample must not latch the detector; a level that overflowed restarts it.
    const double level = detector.process (std::isfinite (detectorSample) ? detectorSample : 0.0);

    if (! std::isfinite (level))
    {
        detector.state = 0.0f;
        return 0.0;
    }

    return level;
}

void CompressorStage::measure (double detectorSample)
{
    computeGainDb (follow (detectorSample));
}

void CompressorStage::measureBlock (const double* detectorSamples, size_t numSamples)
{
    if (numSamples == 0)
        return;

    // The detector's step with its settings and state in locals. A non-finite step
    // already leaves the state at 0, so only the last level needs its check.
    const bool rms = detector.mode.load (std::memory_order_relaxed) == LevelDetector::rmsMode;
    const double attackCoefficient = detector.attackCoefficient.load (std::memory_order_relaxed);
    const double releaseCoefficient = detector.releaseCoefficient.load (std::memory_order_relaxed);
    float state = detector.state;
    double y = 0.0;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const double x = std::isfinite (detectorSamples[i]) ? detectorSamples[i] : 0.0;
        const double v = rms ? x * x : std::abs (x);
        const double k = v > (double) state ? attackCoefficient : releaseCoefficient;
        y = ((double) state - v) * k + v;

        const float rounded = (float) y;
        const float magnitude = std::abs (rounded);
        state = (magnitude >= std::numeric_limits<float>::min() && magnitude <= std::numeric_limits<float>::max()) ? rounded : 0.0f;
    }

    detector.state = state;
    const double level = rms ? std::sqrt (y) : y;
    computeGainDb (std::isfinite (level) ? level : 0.0);
}

void CompressorStage::computeGainDb (double level) noexcept
{
    const double levelDb = level > 0.0 ? juce::jmax (20.0 * std::log10 (level), -100.0) : -100.0;
    const auto d = (float) (levelDb - thresholdDb);
    const auto s = (float) (1.0 / ratio - 1.0);
    const auto h = (float) (kneeDb * 0.5);
    float g = 0.0f;

    // The knee term is formed in single precision and divided in double.
    const auto knee = [this] (float offset, float scale) { return (float) ((double) (offset * offset * scale) / kneeDb); };

    switch (mode)
    {
        case 0:
            if (d > h)            g = s * d;
            else if (d > -h)      g = knee (d + h, s * 0.5f);
            break;
        case 1:
            if (d < -h)           g = s * d;
            else if (d < h)       g = knee (d - h, s * -0.5f);
            break;
        case 2:
            if (d < -h)           g = 5.0f * s * d;
            else if (d < h)       g = knee (d - h, s * -2.5f);
            break;
        default:
            break;
    }

    // Only a ratio of 0 or below can make the change undefined.
    gainDb = std::isfinite (g) ? g : 0.0f;
}

double CompressorStage::process (double detectorSample, double signalSample)
{
    measure (detectorSample);

    if (mode == 0)
        return gainDb > -100.0f ? signalSample * (double) std::pow (10.0f, gainDb * 0.05f) : 0.0;

    if (mode == 1 || mode == 2)
        return signalSample / (double) std::pow (10.0f, juce::jmax (gainDb, lowestExpanderChangeDb) * 0.05f);

    return signalSample;
}
