#include "dsp/CompressorStage.h"
#include "dsp/FollowerStep.h"
#include "dsp/StereoPair.h"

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
    // The coefficients are recomputed on a detector that is already prepared, and clearing the
    // state last makes the first level start from silence.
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
        // Returning 0 puts computeGainDb at its -100 dB floor, and the cleared state lets the next
        // sample start afresh.
        detector.state = 0.0f;
        return 0.0;
    }

    return level;
}

void CompressorStage::measure (double detectorSample)
{
    computeGainDb (follow (detectorSample));
}

namespace
{
// The detector's step with its settings and state in locals. A non-finite step already
// leaves the state at 0, so only the last level needs its check.
struct FollowerRun
{
    // Mode and coefficients are loaded once, so a change made during a block takes effect with the
    // next run.
    explicit FollowerRun (const LevelDetector& d) noexcept
        : rms (d.mode.load (std::memory_order_relaxed) == LevelDetector::rmsMode),
          attackCoefficient (d.attackCoefficient.load (std::memory_order_relaxed)),
          releaseCoefficient (d.releaseCoefficient.load (std::memory_order_relaxed)),
          state (d.state)
    {
    }

    void step (double sample) noexcept
    {
        const double x = std::isfinite (sample) ? sample : 0.0;
        y = FollowerStep::next ((double) state, FollowerStep::rectify (x, rms), attackCoefficient, releaseCoefficient);

        const float rounded = (float) y;
        const float magnitude = std::abs (rounded);
        state = (magnitude >= std::numeric_limits<float>::min() && magnitude <= std::numeric_limits<float>::max()) ? rounded : 0.0f;
    }

    double level() const noexcept
    {
        // Takes the unrounded y of the last step, which is still a square in RMS mode; the float
        // state only feeds the recurrence.
        const double l = rms ? std::sqrt (y) : y;
        return std::isfinite (l) ? l : 0.0;
    }

    const bool rms;
    const double attackCoefficient, releaseCoefficient;
    float state;
    double y = 0.0;
};
} // namespace

void CompressorStage::measureBlock (const double* detectorSamples, size_t numSamples)
{
    // An empty block keeps the previous gainDb; going on would compute the gain of level 0.
    if (numSamples == 0)
        return;

    FollowerRun run (detector);
    for (size_t i = 0; i < numSamples; ++i)
        run.step (detectorSamples[i]);

    detector.state = run.state;
    computeGainDb (run.level());
}

void CompressorStage::measureBlockPair (CompressorStage& first, CompressorStage& second,
                                        const double* firstSamples, const double* secondSamples, size_t numSamples)
{
    if (numSamples == 0)
        return;

    // Two independent recurrences in one loop: each waits less on its own.
    FollowerRun a (first.detector), b (second.detector);
    size_t i = 0;

   #if defined (__SSE2__)
    // Both in one register when they follow alike: FollowerRun::step lane by lane, the
    // same arithmetic and the same float rounding of the state, so the same bits.
    if (a.rms == b.rms)
    {
        using SP = StereoPair;
        const SP::Pair zero = SP::zero();
        const SP::Pair smallest = SP::broadcast ((double) std::numeric_limits<float>::min());
        const SP::Pair largest = SP::broadcast ((double) std::numeric_limits<float>::max());
        const SP::Pair attack = SP::make (a.attackCoefficient, b.attackCoefficient);
        const SP::Pair release = SP::make (a.releaseCoefficient, b.releaseCoefficient);
        SP::Pair state = SP::make ((double) a.state, (double) b.state);
        SP::Pair y = zero;

        for (; i < numSamples; ++i)
        {
            const SP::Pair x = SP::finiteOrZero (SP::load (firstSamples, secondSamples, i));
            y = FollowerStep::nextPair (state, FollowerStep::rectifyPair (x, a.rms), attack, release);

            const SP::Pair rounded = SP::roundToFloat (y);
            const SP::Pair magnitude = SP::magnitude (rounded);
            state = SP::bitAnd (rounded, SP::bitAnd (SP::greaterOrEqual (magnitude, smallest), SP::lessOrEqual (magnitude, largest)));
        }

        if (numSamples > 0)
        {
            double states[2], ys[2];
            SP::storeTwo (states, state);
            SP::storeTwo (ys, y);
            a.state = (float) states[0];
            b.state = (float) states[1];
            a.y = ys[0];
            b.y = ys[1];
        }
    }
   #endif

    for (; i < numSamples; ++i)
    {
        a.step (firstSamples[i]);
        b.step (secondSamples[i]);
    }

    first.detector.state = a.state;
    second.detector.state = b.state;
    first.computeGainDb (a.level());
    second.computeGainDb (b.level());
}

bool CompressorStage::hasFlatCurve() const noexcept
{
    // Every branch of computeGainDb scales by s, and a curve of another mode is 0.
    return mode < 0 || mode > 2 || (float) (1.0 / ratio - 1.0) == 0.0f;
}

// With threshold -20, ratio 4 and no knee, level 1 is 0 dB, so d = 20, s = -0.75 and mode 0 gives
// -15 dB.
void CompressorStage::computeGainDb (double level) noexcept
{
    const double levelDb = level > 0.0 ? juce::jmax (20.0 * std::log10 (level), -100.0) : -100.0;
    const auto d = (float) (levelDb - thresholdDb);
    const auto s = (float) (1.0 / ratio - 1.0);
    // A knee of 0 makes h 0, which leaves no d for the knee branches, so the division by kneeDb is
    // not reached.
    const auto h = (float) (kneeDb * 0.5);
    float g = 0.0f;

    // The knee term is formed in single precision and divided in double.
    const auto knee = [this] (float offset, float scale) { return (float) ((double) (offset * offset * scale) / kneeDb); };

    switch (mode)
    {
        case 0:
            // Knee and line meet at d = h: with s = -0.75 and kneeDb = 12, the knee gives 144 *
            // -0.375 / 12 = -4.5, the same as s * 6.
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

    // The expander curves give a positive gainDb for attenuation, hence the division; a ratio
    // below 1 makes it negative, and the bound then limits the boost to 100 dB.
    if (mode == 1 || mode == 2)
        return signalSample / (double) std::pow (10.0f, juce::jmax (gainDb, lowestExpanderChangeDb) * 0.05f);

    return signalSample;
}
