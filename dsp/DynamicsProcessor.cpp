/*
 * Follows the level of a detector signal, turns it into a gain through a threshold, ratio and knee
 * curve, and multiplies the main signal by that gain. updateParameters derives linear and dB
 * constants from the settings, and a block works on one snapshot of them. process picks between a
 * two-channel register path, a loop on local copies and a plain stepwise loop, while
 * processWithLookahead can also delay audio and gains through two rings. prepare has to come
 * first, because it sizes the rings and stores the channel count that bounds both calls. A
 * non-empty block ends by moving the meter and snapping the followers, and returns the mean
 * reduction of the first two channels in dB, positive when the gain falls.
 */
#include "dsp/DynamicsProcessor.h"

#include "dsp/ChainTables.h"
#include "dsp/DecibelMath.h"
#include "dsp/FollowerStep.h"
#include "dsp/StereoPair.h"

#include <cmath>
#include <type_traits>

namespace
{
// 2 ms of look-ahead: the single-precision 0.002, widened.
constexpr double lookaheadSeconds = (double) 0.002f;
// Length of the meter's ramp down to a lower block maximum; a rise takes no time.
constexpr double meterFallSeconds = 0.01;
// A change at or below this floor becomes a gain of exactly 0, not 1e-5.
constexpr double floorDb = -100.0;
constexpr double ceilingDb = 100.0;
int sharedChannels (int main, int detector) { return juce::jmin (main, detector); }
} // namespace

DynamicsProcessor::DynamicsProcessor (const juce::String& instanceName)
    : name (instanceName)
{
    // Gives the derived values a state that matches the settings even before prepare is called.
    updateParameters();
}

void DynamicsProcessor::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    for (auto& follower : followers)
        follower.prepare (spec);

    // The cast drops the fraction: 48000 Hz gives 96 samples and 44100 Hz gives 88, not 88.2.
    lookaheadSamples = (int) (spec.sampleRate * lookaheadSeconds);

    const auto ringChannels = (int) spec.numChannels;
    // The length must exceed lookaheadSamples, or the read position of the full delay would wrap
    // onto the sample just written. A block size of at least 1 ensures that.
    const auto ringLength = (int) spec.maximumBlockSize + lookaheadSamples;
    // Keeps the allocation of a larger earlier preparation: a re-preparation at a new
    // oversampling factor runs on the audio thread.
    audioRing.setSize (ringChannels, ringLength, false, false, true);
    audioRing.clear();
    // Unity, not silence: the delayed audio is silent for longer than the gains
    // are delayed, and the reduction reported for the first block stays 0.
    gainRing.setSize (ringChannels, ringLength, false, false, true);
    for (int ch = 0; ch < ringChannels; ++ch)
        juce::FloatVectorOperations::fill (gainRing.getWritePointer (ch), 1.0, ringLength);
    // Both rings hold one uniform value by now, so any start position gives the same output; it
    // only has to lie inside the new length. Position 500 in a ring of 352 becomes 148, and the
    // test avoids a modulo by 0.
    audioRingPosition = ringLength > 0 ? audioRingPosition % ringLength : 0;
    gainRingPosition = ringLength > 0 ? gainRingPosition % ringLength : 0;

    // Sets the ramp length in samples, 480 at 48000 Hz, and ends any ramp still running at its
    // target, so the mirror is refreshed right after.
    gainReductionMeter.reset ((int) std::floor (spec.sampleRate * meterFallSeconds));
    meterMirror.store (gainReductionMeter.getCurrentValue(), std::memory_order_relaxed);

    // Comes after the followers' own prepare and before their reset, so they start from the
    // current attack and release times.
    updateParameters();

    for (auto& follower : followers)
        follower.reset();
}

void DynamicsProcessor::reset() noexcept
{
    audioRing.clear();
    // Keeps the ring sizes and allocations of the last prepare and only restores their neutral
    // contents.
    for (int ch = 0; ch < gainRing.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (gainRing.getWritePointer (ch), 1.0, gainRing.getNumSamples());
    audioRingPosition = 0;
    gainRingPosition = 0;

    // These three describe the latest gain for readers; the next computed gain overwrites them,
    // and the curve takes no input from them.
    lastGain = 0.0f;
    lastGainDb = -100.0;
    clampFlag = 0;
    gainReductionMeter.setCurrentAndTargetValue (0.0);
    meterMirror.store (0.0, std::memory_order_relaxed);

    // Also puts the followers' times back where the settings have them.
    updateParameters();

    for (auto& follower : followers)
        follower.reset();
}

void DynamicsProcessor::updateParameters()
{
    const double threshold = thresholdDb.load();
    const double maxReduction = maxReductionDb.load();
    // A threshold of -20 dB gives 0.1 and an inverse of 10. At -200 dB or below the linear
    // threshold is 0 and its inverse infinite, a case the linear-domain curve handles at its end.
    const double linear = threshold > -200.0 ? std::pow (10.0, threshold * 0.05) : 0.0;
    thresholdLinear = linear;
    inverseThresholdLinear = 1.0 / linear;
    inverseRatio = 1.0 / ratio.load();

    // A limit of 6 dB gives a clamp gain of about 0.501, and 100 dB or more gives 0. The dB value
    // is taken from the rounded float, so the two describe the same gain.
    const float clamp = maxReduction >= 100.0 ? 0.0f : (float) std::pow (10.0, -maxReduction / 20.0);
    clampGain = clamp;
    clampGainDb = toDb (clamp);

    // Below the knee the compressor's gain is exactly 1: such levels skip the curve.
    // The margin leaves the knee's start, where rounding decides, to the full path.
    const double kneeStartDb = threshold - kneeWidthDb.load() / 2.0 - 1.0e-4;
    // The shortcut holds only where the gain is known to be 1: the dB-domain knee, family 0, and
    // no negative reduction limit, which would clamp even an unchanged level. With a threshold of
    // -20 and a width of 6 the quiet level is about 0.0708. Otherwise -1 switches it off, since a
    // followed level is not negative.
    const bool hasQuietRange = kneeForm.load() == 1 && curveFamily.load() == 0 && maxReduction >= 0.0 && kneeStartDb > floorDb;
    quietLevel = hasQuietRange ? std::pow (10.0, kneeStartDb / 20.0) : -1.0;

    for (auto& follower : followers)
    {
        // Both followers get the same times, and their coefficients are derived anew only after
        // both values are in place.
        follower.attackTime = attack.load();
        follower.releaseTime = release.load();
        follower.updateCoefficients();
    }
}

// Straight line through two points, evaluated at v. For x of -23 and -17, y of 0 and -0.75 and v
// of -20, the first term is 0 and the second -0.75 x 3 / 6 = -0.375. The two x values must differ,
// or the division is by 0.
double DynamicsProcessor::lagrangeInterpolate (const double* x, const double* y, double v)
{
    double sum = 0.0;

    for (int i = 0; i < 2; ++i)
    {
        double term = y[i];

        for (int j = 0; j < 2; ++j)
            if (j != i)
                term *= (v - x[j]) / (x[i] - x[j]);

        sum += term;
    }

    return sum;
}

double DynamicsProcessor::levelOf (int channel, double detectorSample)
{
    // Only two channels have a follower. Others get a fixed level of 1, which is 0 dB, whatever
    // their detector holds.
    if (channel < 0 || channel > 1)
        return 1.0;

    auto& follower = followers[(size_t) channel];

    // A bad sample must not latch the follower; a level that overflowed restarts it.
    const double level = follower.processSample (0, std::isfinite (detectorSample) ? detectorSample : 0.0);

    if (std::isfinite (level))
        return level;

    follower.reset();
    return 0.0;
}

// Reads the atomics once, so that a block keeps one set of values throughout and the sample loops
// need no atomic loads.
DynamicsProcessor::GainSettings DynamicsProcessor::loadGainSettings() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    // The values are matched to the fields by position, so this list has to follow the order in
    // which GainSettings declares them. The last four start at 0 and are filled in below.
    GainSettings settings { kneeForm.load (relaxed), curveFamily.load (relaxed),
                            thresholdDb.load (relaxed), kneeWidthDb.load (relaxed), ratio.load (relaxed),
                            (float) inverseRatio.load (relaxed),
                            thresholdLinear.load (relaxed), inverseThresholdLinear.load (relaxed), quietLevel.load (relaxed),
                            maxReductionDb.load (relaxed), clampGain.load (relaxed), clampGainDb.load (relaxed),
                            0.0f, 0.0f, 0.0f, 0.0f };
    settings.thresholdFloat = (float) settings.threshold;
    settings.widthFloat = (float) settings.width;
    settings.halfWidthFloat = settings.widthFloat / 2.0f;
    // Slope of the gain change per dB above the threshold: a ratio of 4 gives -0.75, so 10 dB
    // above the threshold becomes a change of -7.5 dB.
    settings.slopeFloat = 1.0f / (float) settings.ratio - 1.0f;
    return settings;
}

// Returns the change in dB that the curve asks for, before the reduction limit. Form 1 works on
// the dB level in float, form 0 on the linear level; another form or family leaves the signal
// unchanged with 0 dB.
inline double DynamicsProcessor::curveDb (double levelDb, double level, const GainSettings& settings) const noexcept
{
    const int form = settings.form;
    const int family = settings.family;
    const double threshold = settings.threshold;
    const double width = settings.width;
    const double r = settings.ratio;

    if (family != 0 && family != 1)
        return 0.0;

    if (form == 1)
    {
        const float d = (float) levelDb - settings.thresholdFloat;
        const float w = settings.widthFloat;
        const float halfWidth = settings.halfWidthFloat;
        const float slope = settings.slopeFloat;
        float change = 0.0f;

        if (family == 0)
        {
            // The parabola meets the line at the knee's upper end: with width 6 and slope -0.75, d
            // = 3 gives 36 x -0.375 / 6 = -2.25 from the one and 3 x -0.75 = -2.25 from the other.
            // A width of 0 never reaches the division, as no d is both at most 0 and above 0.
            if (d > halfWidth)
                change = d * slope;
            else if (d > -halfWidth)
                change = (d + halfWidth) * (d + halfWidth) * (slope / 2.0f) / w;
        }
        else
        {
            // The mirror image, which lowers levels below the threshold and leaves those above the
            // knee alone. At d = -3, with width 6 and slope -0.75, both pieces give -2.25 dB, and
            // d = -10 gives -7.5 dB. A width of 0 again skips the division.
            if (d >= -halfWidth && d < halfWidth)
                change = -((d - halfWidth) * (d - halfWidth) * (-slope / 2.0f) / w);
            else if (d < halfWidth)
                change = -(d * slope);
        }

        return juce::jlimit (floorDb, ceilingDb, (double) change);
    }

    if (form != 0)
        return 0.0;

    const double halfWidth = width / 2.0;
    const auto inverse = settings.inverseRatio;
    // The gain is (level / threshold) to this power. With a ratio of 4 it is -0.75 for family 0,
    // so a level of 0.2 over a threshold of 0.1 gives 2^-0.75, about 0.595 or -4.5 dB; family 1
    // has +0.75 and acts below the threshold.
    const float exponent = family == 0 ? inverse - 1.0f : 1.0f - inverse;
    const double linearThreshold = settings.thresholdLinear;
    const double inverseThreshold = settings.inverseThresholdLinear;
    double gain = 1.0;

    // The knee exists only for a ratio above 1 and a positive width, and its two ends are
    // excluded; other levels take the plain power law below.
    if (r > 1.0 && width > 0.0 && threshold - halfWidth < levelDb && levelDb < threshold + halfWidth)
    {
        const double x[] { threshold - halfWidth, juce::jmin (0.0, threshold + halfWidth) };
        const double y[] { 0.0, (double) exponent };
        const auto kneeExponent = (double) (float) lagrangeInterpolate (x, y, threshold);

        if (family == 0)
        {
            const double kneeStart = threshold - halfWidth <= -100.0 ? 0.0 : std::pow (10.0, (threshold - halfWidth) / 20.0);
            gain = kneeStart > level ? 1.0 : std::pow (level / kneeStart, kneeExponent);
        }
        else
        {
            const double kneeEnd = threshold + halfWidth <= -100.0 ? 0.0 : std::pow (10.0, (threshold + halfWidth) / 20.0);
            gain = kneeEnd > level ? std::pow (level / kneeEnd, kneeExponent) : 1.0;
        }
    }
    else if (family == 0)
    {
        gain = linearThreshold > level ? 1.0 : std::pow (level * inverseThreshold, (double) exponent);
    }
    else
    {
        gain = linearThreshold > level ? std::pow (level * inverseThreshold, (double) exponent) : 1.0;
    }

    // NaN (0 times an infinite inverse threshold) reads as the floor, like any gain not above 0.
    return juce::jmin (toDb (gain), ceilingDb);
}

// Takes one sample outside the block calls and loads the settings afresh each time. It advances
// the channel's follower, so each detector sample should go through it once.
double DynamicsProcessor::computeGain (int channel, double detectorSample)
{
    return gainFor (channel, detectorSample, loadGainSettings());
}

inline double DynamicsProcessor::gainFor (int channel, double detectorSample, const GainSettings& settings) noexcept
{
    return gainForLevel (levelOf (channel, detectorSample), settings);
}

// Publishes the result in lastGain, lastGainDb and clampFlag; the stepwise loops read lastGainDb
// directly after this call, before the next channel replaces it.
inline double DynamicsProcessor::gainForLevel (double level, const GainSettings& settings) noexcept
{
    const auto result = gainOf (level, settings);
    lastGain = result.gain;
    lastGainDb = result.gainDb;
    clampFlag = result.clamped ? 1 : 0;
    return (double) result.gain;
}

// Changes no member, which lets stepSample keep the result in its run and publish only the last
// one at the end of the block.
forcedinline DynamicsProcessor::Gain DynamicsProcessor::gainOf (double level, const GainSettings& settings) const noexcept
{
    if (level <= settings.quietLevel)
        return { 1.0f, 0.0, false };

    // The dB-domain knee reads the level as a float, which the fast conversion gives exactly.
    const double levelDb = settings.form == 1 ? (double) DecibelMath::levelToDbFloat (level)
                                              : (level > 0.0 ? juce::jmax (20.0 * std::log10 (level), floorDb) : floorDb);

    // The curve's change in dB stands for the dB value of its linear gain, so the
    // clamp needs no round trip through the linear domain.
    const double changeDb = curveDb (levelDb, level, settings);

    // With a limit of 12 dB, a change of -15 takes the stored clamp gain of about 0.251. The
    // dB-domain curve stops at -100, so a limit of 100 or more never gets here with it.
    if (-settings.maxReductionDb > changeDb)
        return { settings.clampGain, settings.clampGainDb, true };

    // Dividing by 20 turns dB into a power of ten: -6 dB gives 10^-0.3, about 0.501.
    return { changeDb <= floorDb ? 0.0f : DecibelMath::exp10Float ((float) changeDb / 20.0f), changeDb, false };
}

void DynamicsProcessor::updateMeter (double blockMaximum)
{
    // A larger maximum shows at once, while a smaller one becomes the target that the per-sample
    // steps of the next blocks ramp towards. The mirror is an atomic copy of the value at the
    // block's end.
    if (blockMaximum > gainReductionMeter.getCurrentValue())
        gainReductionMeter.setCurrentAndTargetValue (blockMaximum);
    else
        gainReductionMeter.setTargetValue (blockMaximum);

    meterMirror.store (gainReductionMeter.getCurrentValue(), std::memory_order_relaxed);
}

void DynamicsProcessor::snapFollowers()
{
    for (auto& follower : followers)
        follower.snapToZero();
}

// Local copies of what the sample loop needs for up to two channels. beginRun fills them and
// finishRun writes the levels back, so in between the followers' own levels are out of date. The
// pointers refer to the caller's buffers.
struct DynamicsProcessor::ChannelRun
{
    int channels = 0;
    double* main[2] {};
    const double* key[2] {};
    double level[2] {};
    double attack[2] {}, release[2] {};
    bool meanSquare[2] {};
    double sums[2] {};
    double blockMaximum = 0.0;
    Gain last {};
};

std::pair<double, double> DynamicsProcessor::process (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const double>& detector)
{
    const int numChannels = juce::jmin ((int) spec.numChannels, sharedChannels ((int) main.getNumChannels(), (int) detector.getNumChannels()));
    const int numSamples = (int) juce::jmin (main.getNumSamples(), detector.getNumSamples());
    const auto mainAt = [&] (int ch) { return main.getChannelPointer ((size_t) ch); };
    const auto detectorAt = [&] (int ch) { return detector.getChannelPointer ((size_t) ch); };

    // An empty block must leave before the means are formed, since they divide by numSamples; it
    // also leaves the meter untouched.
    if (numSamples <= 0)
        return {};

    ChannelRun run;
    // The channel count is tested first because the run's arrays hold two entries, and beginRun
    // would write past them with more.
    if (numChannels > 2 || ! beginRun (run, mainAt, detectorAt, numChannels))
        return processChannelsStepwise (mainAt, detectorAt, numChannels, numSamples);

    const auto settings = loadGainSettings();
    int i = 0;

   #if defined (__SSE2__)
    // One register holds both channels, so they must share the curve and the detection mode. Form
    // 0 relies on library power calls and stays with the loop below.
    if (run.channels == 2 && settings.form == 1 && (settings.family == 0 || settings.family == 1)
        && run.meanSquare[0] == run.meanSquare[1])
        i = processPairInRegisters (run, settings, numSamples);
   #endif

    // Takes the whole block if the register path was not used; otherwise i already equals
    // numSamples and nothing is left.
    for (; i < numSamples; ++i)
    {
        // Advances the meter once per sample position, not once per channel, so its fall time does
        // not depend on the channel count.
        gainReductionMeter.getNextValue();

        for (int ch = 0; ch < run.channels; ++ch)
            stepSample (run, ch, i, settings);
    }

    return finishRun (run, numSamples);
}

template <typename MainAt, typename DetectorAt>
forcedinline bool DynamicsProcessor::beginRun (ChannelRun& run, MainAt mainAt, DetectorAt detectorAt, int numChannels) const noexcept
{
    run.channels = numChannels;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto& follower = followers[(size_t) ch];
        // Without a stored level there is nothing to copy in or write back, so false sends the
        // block to the stepwise path, which goes through the follower itself.
        if (follower.levels.empty())
            return false;
        run.main[ch] = mainAt (ch);
        run.key[ch] = detectorAt (ch);
        run.level[ch] = follower.levels[0];
        run.attack[ch] = follower.attackCoefficient.load (std::memory_order_relaxed);
        run.release[ch] = follower.releaseCoefficient.load (std::memory_order_relaxed);
        run.meanSquare[ch] = follower.mode.load (std::memory_order_relaxed) == AdaptiveEnvelopeFollower::meanSquareMode;
    }

    return true;
}

forcedinline void DynamicsProcessor::stepSample (ChannelRun& run, int ch, int i, const GainSettings& settings) noexcept
{
    // AdaptiveEnvelopeFollower::processSample on the locals.
    const double in = run.key[ch][i];
    const double x = std::isfinite (in) ? in : 0.0;
    const double y = FollowerStep::next (run.level[ch], FollowerStep::rectify (x, run.meanSquare[ch]), run.attack[ch], run.release[ch]);
    // The stored level stays finite in either case, so one bad step cannot carry over into the
    // next sample.
    run.level[ch] = std::isfinite (y) ? y : 0.0;
    // In mean-square mode the follower averages squares, and the root brings the level back to
    // amplitude, which the curve expects.
    double followed = run.meanSquare[ch] ? std::sqrt (y) : y;

    if (! std::isfinite (followed))
    {
        // A level that overflowed restarts its follower (levels, smoothers, estimator).
        followers[(size_t) ch].reset();
        // The local copy has to be cleared along with the follower, or finishRun would write the
        // old level back over the reset.
        run.level[ch] = 0.0;
        followed = 0.0;
    }

    run.last = gainOf (followed, settings);
    // The magnitude is used, so a boost counts towards the meter as much as a cut.
    run.blockMaximum = juce::jmax (run.blockMaximum, std::abs (run.last.gainDb));
    run.main[ch][i] *= (double) run.last.gain;
    run.sums[ch] += run.last.gainDb;
}

forcedinline std::pair<double, double> DynamicsProcessor::finishRun (const ChannelRun& run, int numSamples)
{
    // The levels must be back in the followers before snapFollowers works on them.
    for (int ch = 0; ch < run.channels; ++ch)
        followers[(size_t) ch].levels[0] = run.level[ch];

    // With no channels there was no gain, so the readouts keep their earlier values.
    if (run.channels > 0)
    {
        lastGain = run.last.gain;
        lastGainDb = run.last.gainDb;
        clampFlag = run.last.clamped ? 1 : 0;
    }

    updateMeter (run.blockMaximum);
    snapFollowers();
    // Four samples at -6 dB sum to -24 and return 6. A channel that was not processed has a sum of
    // 0.
    return { -run.sums[0] / numSamples, -run.sums[1] / numSamples };
}

#if defined (__SSE2__)
// A stereo pair with the dB-domain knee runs both channels in one register, the curve in
// double rather than float: it moves a gain by a few parts in 1e8 at most (a float step of
// the level's dB or of the gain), far below 1e-6 of full scale. Any other case, and a sample
// whose level overflows, takes stepSample.

namespace
{
using SP = StereoPair;

// Two passes over short runs: the followers and their levels in dB, then the curve, whose
// long chain per sample (knee, power) then overlaps from sample to sample.
constexpr int pairRunLength = 16;
} // namespace

// The curve's settings and the followers' coefficients, one copy per lane.
struct DynamicsProcessor::PairKnee
{
    forcedinline PairKnee (const GainSettings& settings, const ChannelRun& run) noexcept
        : threshold (SP::broadcast ((double) settings.thresholdFloat)),
          width (SP::broadcast ((double) settings.widthFloat)),
          halfWidth (SP::broadcast ((double) settings.halfWidthFloat)),
          minusHalfWidth (SP::broadcast (-(double) settings.halfWidthFloat)),
          slope (SP::broadcast ((double) settings.slopeFloat)),
          halfSlope (SP::broadcast ((double) (settings.slopeFloat / 2.0f))),
          lowestChange (SP::broadcast (-settings.maxReductionDb)),
          clampGain (SP::broadcast ((double) settings.clampGain)),
          clampDb (SP::broadcast (settings.clampGainDb)),
          attack (SP::make (run.attack[0], run.attack[1])),
          release (SP::make (run.release[0], run.release[1]))
    {
    }

    const SP::Pair zero = SP::zero();
    // Upper bound of the levels that the paired dB conversion accepts; larger ones leave the
    // register path.
    const SP::Pair overflow = SP::broadcast (1.0e30);
    const SP::Pair decadesPerDb = SP::broadcast (0.05);
    const SP::Pair floorPair = SP::broadcast (floorDb), ceilingPair = SP::broadcast (ceilingDb);
    // The knee's terms as the step rounds them, taken on in double.
    const SP::Pair threshold, width, halfWidth, minusHalfWidth, slope, halfSlope;
    // A lane whose change falls below lowestChange takes clampGain and clampDb instead.
    const SP::Pair lowestChange, clampGain, clampDb;
    const SP::Pair attack, release;
};

// What the pair carries from sample to sample.
struct DynamicsProcessor::PairState
{
    SP::Pair levels, sums, maximum;
    // lastClamped is a lane mask of all ones or all zeros, not a number, and is read through its
    // sign bits.
    SP::Pair lastGain, lastDb, lastClamped;
};

forcedinline int DynamicsProcessor::processPairInRegisters (ChannelRun& run, const GainSettings& settings, int numSamples) noexcept
{
    const PairKnee knee (settings, run);
    const SP::Pair zero = knee.zero;
    PairState state;
    state.levels = SP::make (run.level[0], run.level[1]);
    state.sums = state.maximum = zero;
    state.lastGain = state.lastDb = state.lastClamped = zero;

    // The meter's fall moves on by the whole block at once.
    gainReductionMeter.skip (numSamples);

    // One flag stands for both channels because process has checked that their modes agree. The
    // mode and the family become template arguments, so the inner loops carry no test for them.
    const bool squares = run.meanSquare[0];
    if (squares)
        settings.family == 1 ? runPairPasses<true, true> (run, settings, knee, state, numSamples)
                             : runPairPasses<true, false> (run, settings, knee, state, numSamples);
    else
        settings.family == 1 ? runPairPasses<false, true> (run, settings, knee, state, numSamples)
                             : runPairPasses<false, false> (run, settings, knee, state, numSamples);

    SP::storeFirst (&run.level[0], state.levels);
    SP::storeSecond (&run.level[1], state.levels);
    double pairSums[2], pairMaxima[2], lastPairDb;
    SP::storeTwo (pairSums, state.sums);
    SP::storeTwo (pairMaxima, state.maximum);
    // Added rather than assigned, because samples that fell back to stepSample have already put
    // their share into the run.
    run.sums[0] += pairSums[0];
    run.sums[1] += pairSums[1];
    run.blockMaximum = juce::jmax (run.blockMaximum, pairMaxima[0], pairMaxima[1]);
    // The last gain is channel 1's, the last one stepped.
    SP::storeSecond (&lastPairDb, state.lastDb);
    double lastPairGain;
    SP::storeSecond (&lastPairGain, state.lastGain);
    // Bit 1 of the sign bits belongs to the second lane, channel 1.
    run.last = { (float) lastPairGain, lastPairDb, (SP::signBits (state.lastClamped) & 2) != 0 };
    return numSamples;
}

template <bool squares, bool expands>
forcedinline void DynamicsProcessor::runPairPasses (ChannelRun& run, const GainSettings& settings, const PairKnee& knee, PairState& state, int numSamples) noexcept
{
    // d, the level above the threshold in dB, of each sample of the current run.
    SP::Pair aboveThreshold[pairRunLength];
    int i = 0;

    while (i < numSamples)
    {
        // A block of 100 samples is cut into six runs of 16 and one of 4.
        const int runEnd = juce::jmin (numSamples, i + pairRunLength);
        const int followedEnd = followPairRun<squares> (run, knee, state, aboveThreshold, i, runEnd);
        // Runs even when the first pass stopped early, so the samples before the stop get their
        // gains before the exceptional one is stepped.
        curvePairRun<expands> (run, knee, state, aboveThreshold, i, followedEnd);
        i = followedEnd;

        if (followedEnd < runEnd)
        {
            // A level that may overflow: that sample takes the plain step, lane by lane.
            SP::storeFirst (&run.level[0], state.levels);
            SP::storeSecond (&run.level[1], state.levels);
            // Channel 0 goes first, as in the plain loop, so that run.last ends up as channel 1's
            // result.
            stepSample (run, 0, i, settings);
            stepSample (run, 1, i, settings);
            // The step may have reset a level, so the register is loaded again from the run. The
            // last gain is copied to both lanes, though only the second is read at the end.
            state.levels = SP::make (run.level[0], run.level[1]);
            state.lastGain = SP::broadcast ((double) run.last.gain);
            state.lastDb = SP::broadcast (run.last.gainDb);
            // Comparing zero with itself yields the all-ones mask for a clamped gain.
            state.lastClamped = run.last.clamped ? SP::equal (knee.zero, knee.zero) : knee.zero;
            ++i;
        }
    }
}

// The follower step of stepSample, lane by lane the same arithmetic, up to the first sample
// whose level may overflow; returns where it stopped.
template <bool squares>
forcedinline int DynamicsProcessor::followPairRun (ChannelRun& run, const PairKnee& kneeSettings, PairState& carried, SP::Pair* aboveThreshold, int start, int end) noexcept
{
    // Copies the loop keeps in registers: the stores below may alias what a reference reaches.
    const PairKnee knee = kneeSettings;
    PairState state = carried;
    int i = start;

    for (; i < end; ++i)
    {
        const SP::Pair x = SP::finiteOrZero (SP::load (run.key[0], run.key[1], i));
        const SP::Pair y = FollowerStep::nextPair (state.levels, FollowerStep::rectifyPair (x, squares), knee.attack, knee.release);
        const SP::Pair followed = squares ? SP::sqrt (y) : y;

        // Both lanes must pass, and NaN fails the comparison too. Leaving before the levels are
        // stored keeps the state as it was ahead of this sample, so stepSample can redo it from
        // the start.
        if (SP::signBits (SP::less (followed, knee.overflow)) != 3)
            break;

        state.levels = y;
        // Indexed from the start of the run, since the buffer holds only pairRunLength entries.
        aboveThreshold[i - start] = SP::sub (DecibelMath::levelToDbPair (followed), knee.threshold);
    }

    carried = state;
    return i;
}

// The dB-domain knee of gainOf, its clamp and gain, applied to the main pair.
template <bool expands>
forcedinline void DynamicsProcessor::curvePairRun (ChannelRun& run, const PairKnee& kneeSettings, PairState& carried, const SP::Pair* aboveThreshold, int start, int end) noexcept
{
    // Copies the loop keeps in registers, as in followPairRun.
    const PairKnee knee = kneeSettings;
    PairState state = carried;
    const SP::Pair zero = knee.zero;

    for (int j = start; j < end; ++j)
    {
        // Every piece of the curve is computed for both lanes and masks pick the right one, as the
        // two channels can lie on different pieces.
        const SP::Pair d = aboveThreshold[j - start];
        SP::Pair change;
        if constexpr (! expands)
        {
            const SP::Pair intoKnee = SP::add (d, knee.halfWidth);
            const SP::Pair inner = SP::div (SP::mul (SP::mul (intoKnee, intoKnee), knee.halfSlope), knee.width);
            // Lanes at or below the knee's start become 0. With a width of 0 the division gives no
            // usable number, but then either this mask or the select below discards it.
            const SP::Pair inKnee = SP::bitAnd (SP::greater (d, knee.minusHalfWidth), inner);
            change = SP::select (SP::greater (d, knee.halfWidth), SP::mul (d, knee.slope), inKnee);
        }
        else
        {
            const SP::Pair belowKnee = SP::sub (d, knee.halfWidth);
            const SP::Pair inner = SP::div (SP::mul (SP::mul (belowKnee, belowKnee), SP::sub (zero, knee.halfSlope)), knee.width);
            const SP::Pair below = SP::less (d, knee.halfWidth);
            const SP::Pair inKnee = SP::bitAnd (below, SP::greaterOrEqual (d, knee.minusHalfWidth));
            // Lanes at or above the knee's upper end fail the below mask and give 0, meaning no
            // change.
            change = SP::sub (zero, SP::select (inKnee, inner, SP::bitAnd (below, SP::mul (d, knee.slope))));
        }
        change = SP::min (SP::max (change, knee.floorPair), knee.ceilingPair);

        const SP::Pair clamped = SP::less (change, knee.lowestChange);
        const SP::Pair gainDb = SP::select (clamped, knee.clampDb, change);
        // Changes are within 100 dB, so the power's argument stays within 5, well inside the range
        // of exp10Pair. Lanes at the floor are forced to 0, as in gainOf.
        SP::Pair gain = SP::bitAndNot (SP::lessOrEqual (change, knee.floorPair), DecibelMath::exp10Pair (SP::mul (change, knee.decadesPerDb)));
        gain = SP::select (clamped, knee.clampGain, SP::roundToFloat (gain)); // the gain is a float, as in the step

        state.maximum = SP::max (state.maximum, SP::magnitude (gainDb));
        state.sums = SP::add (state.sums, gainDb);
        // The first pass has read the detector samples of the whole run before this write, so a
        // detector sharing the main buffer is still read unprocessed.
        SP::store (SP::mul (SP::load (run.main[0], run.main[1], j), gain), run.main[0], run.main[1], j);
        state.lastGain = gain;
        state.lastDb = gainDb;
        state.lastClamped = clamped;
    }

    carried = state;
}
#endif

// Works through the follower objects sample by sample, for more than two channels or for followers
// without stored levels. It needs at least one sample, which process has ensured.
template <typename MainAt, typename DetectorAt>
std::pair<double, double> DynamicsProcessor::processChannelsStepwise (MainAt mainAt, DetectorAt detectorAt, int numChannels, int numSamples)
{
    double sums[2] {};
    double blockMaximum = 0.0;
    const auto settings = loadGainSettings();

    for (int i = 0; i < numSamples; ++i)
    {
        gainReductionMeter.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double gain = gainFor (ch, detectorAt (ch)[i], settings);
            blockMaximum = juce::jmax (blockMaximum, std::abs (lastGainDb));
            mainAt (ch)[i] *= gain;

            // Only two channels have a sum to report; further ones are still multiplied by their
            // gain.
            if (ch < 2)
                sums[ch] += lastGainDb;
        }
    }

    updateMeter (blockMaximum);
    snapFollowers();
    return { -sums[0] / numSamples, -sums[1] / numSamples };
}

template <typename MainAt, typename DetectorAt>
std::pair<double, double> DynamicsProcessor::processChannelsWithLookahead (MainAt mainAt, DetectorAt detectorAt, int numChannels, int numSamples)
{
    if (numSamples <= 0)
        return {};

    // The delay applies only to the instance with this name and a ring of some length. Any other
    // gets the same gains without delay.
    const bool delays = name == lookaheadProcessorName && audioRing.getNumSamples() > 0;
    const int ringLength = audioRing.getNumSamples();
    const int ringChannels = delays ? juce::jmin (numChannels, audioRing.getNumChannels()) : 0;
    // At 48000 Hz the audio is 96 samples late and the gain 48, so each gain meets audio 48
    // samples older than the detector sample it came from and the reduction starts before the peak
    // arrives.
    const int gainDelay = lookaheadSamples / 2;

    double sums[2] {};
    double blockMaximum = 0.0;
    const auto settings = loadGainSettings();

    for (int i = 0; i < numSamples; ++i)
    {
        gainReductionMeter.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            double gain = gainFor (ch, detectorAt (ch)[i], settings);
            // The meter follows the gain just computed, while the sums further down use the
            // delayed one.
            blockMaximum = juce::jmax (blockMaximum, std::abs (lastGainDb));
            double sample = mainAt (ch)[i];

            if (ch < ringChannels)
            {
                auto* audio = audioRing.getWritePointer (ch);
                audio[audioRingPosition] = sample;
                // Written first and read second, so a delay of 0 returns the current sample.
                // Adding ringLength keeps the index from going negative: position 10 in a ring of
                // 608 with 96 samples of delay reads 522.
                sample = audio[(audioRingPosition + ringLength - lookaheadSamples) % ringLength];

                auto* gains = gainRing.getWritePointer (ch);
                gains[gainRingPosition] = gain;
                gain = gains[(gainRingPosition + ringLength - gainDelay) % ringLength];
            }

            mainAt (ch)[i] = gain * sample;

            // The reduction actually applied to this sample.
            if (ch < 2)
                sums[ch] += toDb (gain);
        }

        if (delays)
        {
            // The channels share these positions, so they move only after every channel has
            // written and read at this sample.
            audioRingPosition = (audioRingPosition + 1) % ringLength;
            gainRingPosition = (gainRingPosition + 1) % ringLength;
        }
    }

    updateMeter (blockMaximum);
    snapFollowers();
    return { -sums[0] / numSamples, -sums[1] / numSamples };
}

std::pair<double, double> DynamicsProcessor::processWithLookahead (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const double>& detector)
{
    // Passes channel access as callables and limits the counts to what the prepared spec, the main
    // block and the detector block all provide.
    return processChannelsWithLookahead ([&] (int ch) { return main.getChannelPointer ((size_t) ch); },
                                         [&] (int ch) { return detector.getChannelPointer ((size_t) ch); },
                                         juce::jmin ((int) spec.numChannels, sharedChannels ((int) main.getNumChannels(), (int) detector.getNumChannels())),
                                         (int) juce::jmin (main.getNumSamples(), detector.getNumSamples()));
}
