/*
 * Checks the gain curve, metering, lookahead and block handling of DynamicsProcessor. Apart from
 * the Lagrange test, a test sets the public fields, calls prepare, then either asks computeGain
 * for a single gain or passes a main and a detector buffer through process, which scales main in
 * place and returns the mean reduction of the two channels as positive dB. Where main is a
 * constant 1.0, the output is the gain itself. Attack and release of 0 take the followers' memory
 * out of the result, so the expected values need only the curve.
 */
#include <gtest/gtest.h>

#include "Levels.h"
#include "Signals.h"
#include "dsp/DynamicsProcessor.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

// Attack and release 0: the followed level is the detector's magnitude.
void prepareInstant (DynamicsProcessor& p, int channels = 2)
{
    p.attack = 0.0;
    p.release = 0.0;
    p.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
}

// Slope of the compressor above the knee, in dB of gain per dB over the threshold: about -0.5365.
const double slope = 1.0 / 2.157377 - 1.0;
} // namespace

struct KneeCase
{
    double levelDb;
    double expectedDb;
};

class DynamicsProcessorKnee : public ::testing::TestWithParam<KneeCase> {};

TEST_P (DynamicsProcessorKnee, GainFollowsTheSoftKnee)
{
    DynamicsProcessor p ("noID");
    p.thresholdDb = -14.0;
    p.ratio = 2.157377;
    p.kneeWidthDb = 12.0;
    prepareInstant (p);

    auto main = constant (2, 64, 1.0);
    const auto detector = constant (2, 64, fromDb (GetParam().levelDb));
    const auto [m0, m1] = p.process (main, detector);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR (toDb (main.getSample (ch, i)), GetParam().expectedDb, 2e-5) << ch << " " << i;

    EXPECT_NEAR (m0, -GetParam().expectedDb, 2e-5);
    EXPECT_NEAR (m1, -GetParam().expectedDb, 2e-5);
}

// The knee runs 6 dB to either side of the threshold, from -20 to -8. At -17 the level is 3 dB
// into it: 3 * 3 * (slope / 2) / 12 = -0.201 dB. At -8 the square gives 144 * (slope / 2) / 12 = 6
// * slope, the same as the straight line, so the two parts meet without a jump.
INSTANTIATE_TEST_SUITE_P (Curve, DynamicsProcessorKnee,
                          ::testing::Values (KneeCase { -40.0, 0.0 },
                                             KneeCase { -20.0, 0.0 },
                                             KneeCase { -17.0, 9.0 * (slope / 2.0) / 12.0 },
                                             KneeCase { -14.0, 36.0 * (slope / 2.0) / 12.0 },
                                             KneeCase { -8.0, 6.0 * slope },
                                             KneeCase { 0.0, 14.0 * slope }));

TEST (DynamicsProcessor, KneePointsMatchTheirDecibelValues)
{
    DynamicsProcessor p ("noID");
    p.thresholdDb = -14.0;
    p.ratio = 2.157377;
    p.kneeWidthDb = 12.0;
    prepareInstant (p);

    EXPECT_EQ (p.computeGain (0, fromDb (-20.0)), 1.0);
    EXPECT_NEAR (toDb (p.computeGain (0, fromDb (-14.0))), -0.805, 5e-4);
    EXPECT_NEAR (toDb (p.computeGain (0, fromDb (-8.0))), -3.219, 5e-4);
}

TEST (DynamicsProcessor, HardKneeAtTheThresholdIsUnity)
{
    DynamicsProcessor p ("noID");
    p.thresholdDb = -14.0;
    p.ratio = 4.0;
    // kneeWidthDb is not set, so the test relies on a hard knee by default. At 4:1 a level 10 dB
    // over the threshold keeps 2.5 dB, hence -7.5 dB of gain.
    prepareInstant (p);

    EXPECT_EQ (p.computeGain (0, fromDb (-14.0)), 1.0);
    EXPECT_NEAR (toDb (p.computeGain (0, fromDb (-4.0))), -7.5, 1e-5);
}

TEST (DynamicsProcessor, RatioOneLeavesEverySampleAlone)
{
    DynamicsProcessor p ("noID");
    // ratio is not set, so the test relies on a default of 1. The detector peaks near 12 dB, far
    // above the threshold, and the gain must still be exactly 1.
    p.thresholdDb = -30.0;
    p.kneeWidthDb = 12.0;
    p.prepare ({ rate, (juce::uint32) blockSize, 2 });

    juce::AudioBuffer<double> main (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            main.setSample (ch, i, 4.0 * std::sin (0.05 * i + ch));
    const auto detector = main;
    const auto [m0, m1] = p.process (main, detector);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (main.getSample (ch, i), detector.getSample (ch, i));

    EXPECT_EQ (m0, 0.0);
    EXPECT_EQ (m1, 0.0);
    EXPECT_EQ (p.getMeterValue(), 0.0);
}

TEST (DynamicsProcessor, ReductionIsClampedAndTheFlagFollowsTheLatestGain)
{
    DynamicsProcessor p ("noID");
    p.thresholdDb = -60.0;
    p.ratio = 1000.0;
    prepareInstant (p);

    // The curve asks for 60 * (0.001 - 1) = -59.94 dB, which is cut to -50 dB.
    EXPECT_FLOAT_EQ ((float) p.computeGain (0, 1.0), (float) fromDb (-50.0));
    EXPECT_TRUE (p.isClamped());

    // 40 dB over the threshold gives -39.96 dB, inside the limit, so the flag must drop again.
    EXPECT_NEAR (toDb (p.computeGain (0, fromDb (-20.0))), 40.0 * (0.001 - 1.0), 1e-4);
    EXPECT_FALSE (p.isClamped());
}

TEST (DynamicsProcessor, SilenceGivesUnityAndTheMeterFallsOverTenMilliseconds)
{
    DynamicsProcessor p ("noID");
    p.thresholdDb = -14.0;
    p.ratio = 2.157377;
    p.kneeWidthDb = 12.0;
    prepareInstant (p);

    auto loud = constant (2, 100, 1.0);
    p.process (loud, constant (2, 100, fromDb (-8.0)));
    const double peak = p.getMeterValue();
    EXPECT_NEAR (peak, -6.0 * slope, 1e-5);

    // The silent block ends with the fall's target; the fall runs in later blocks.
    auto main = constant (2, 100, 0.5);
    const auto silent = constant (2, 100, 0.0);
    const auto [m0, m1] = p.process (main, silent);
    EXPECT_EQ (main.getSample (0, 99), 0.5);
    EXPECT_EQ (m0, 0.0);
    EXPECT_EQ (m1, 0.0);
    EXPECT_EQ (p.getMeterValue(), peak);

    // The fall is linear over 441 samples. After 220 of them 221/441 of the peak is left, about
    // 1.613 of 3.219 dB; the next block of 221 samples ends it at exactly 0.
    const int fall = (int) (rate * 0.01); // 441
    auto half = constant (2, 220, 0.5);
    p.process (half, constant (2, 220, 0.0));
    EXPECT_NEAR (p.getMeterValue(), peak * (fall - 220) / fall, 1e-9);

    auto rest = constant (2, fall - 220, 0.5);
    p.process (rest, constant (2, fall - 220, 0.0));
    EXPECT_EQ (p.getMeterValue(), 0.0);
}

TEST (DynamicsProcessor, ALargerReductionMakesTheMeterJump)
{
    DynamicsProcessor p ("noID");
    p.thresholdDb = -20.0;
    p.ratio = 2.0;
    prepareInstant (p);

    auto main = constant (1, 64, 1.0);
    p.process (main, constant (1, 64, fromDb (-10.0)));
    EXPECT_NEAR (p.getMeterValue(), 5.0, 1e-5);

    p.process (main, constant (1, 64, fromDb (0.0)));
    EXPECT_NEAR (p.getMeterValue(), 10.0, 1e-5);

    // Smaller: only the target moves, the fall starts in the next block.
    p.process (main, constant (1, 64, fromDb (-14.0)));
    EXPECT_NEAR (p.getMeterValue(), 10.0, 1e-5);
    p.process (main, constant (1, 64, fromDb (-14.0)));
    // The meter heads for 3 dB, half of the 6 dB over the threshold, and has done 64 of the 441
    // samples: 10 - 7 * 64 / 441 = 8.984.
    EXPECT_NEAR (p.getMeterValue(), 10.0 - (10.0 - 3.0) * 64.0 / 441.0, 1e-5);
}

TEST (DynamicsProcessor, MonoReportsNothingForTheSecondChannel)
{
    DynamicsProcessor p ("noID");
    p.thresholdDb = -20.0;
    p.ratio = 2.0;
    prepareInstant (p);

    auto main = constant (1, 64, 1.0);
    const auto [m0, m1] = p.process (main, constant (1, 64, fromDb (-10.0)));
    EXPECT_NEAR (m0, 5.0, 1e-5);
    EXPECT_EQ (m1, 0.0);
}

// process has one signature, on blocks (a buffer converts to one). What it reports is
// each channel's mean reduction: the mean of what it applied to that channel.
TEST (DynamicsProcessor, ReportsTheMeanOfTheAppliedReductionPerChannel)
{
    DynamicsProcessor p ("noID");
    p.thresholdDb = -20.0;
    p.ratio = 4.0;
    p.kneeWidthDb = 6.0;
    p.prepare ({ rate, (juce::uint32) blockSize, 2 });

    juce::AudioBuffer<double> detector (2, blockSize);
    // Channel 1 gets twice the level of channel 0, so its reduction must be larger and swapped
    // results would show.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            detector.setSample (ch, i, (ch + 1) * 0.4 * std::sin (0.03 * i));
    // Unity main, so each sample comes out as the gain it was given.
    auto main = constant (2, blockSize, 1.0);

    const auto reported = p.process (main, detector);

    double applied[2] {};
    // The mean is taken over dB values, not over gains; subtracting makes it positive like the
    // reported one.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            applied[ch] -= toDb (main.getSample (ch, i)) / blockSize;

    EXPECT_GT (reported.first, 0.0);
    EXPECT_GT (reported.second, reported.first);
    // The gains are applied as floats: their dB differ from the curve's by less than 1e-6.
    EXPECT_NEAR (reported.first, applied[0], 1e-6);
    EXPECT_NEAR (reported.second, applied[1], 1e-6);
}

TEST (DynamicsProcessor, LookaheadDelaysOnlyTheNamedInstance)
{
    // The names differ only in the case of the first letter: processor1 switches the delay on,
    // Processor1 does not, and without the delay processWithLookahead must equal process.
    DynamicsProcessor named ("processor1"), other ("Processor1"), plain ("Processor1");
    for (auto* p : { &named, &other, &plain })
    {
        p->thresholdDb = -20.0;
        p->ratio = 2.0;
        prepareInstant (*p, 1);
    }

    const int lookahead = named.getLookaheadSamples();
    ASSERT_EQ (lookahead, 88); // trunc (44100 * 0.002f)

    const int onset = 300;
    juce::AudioBuffer<double> detector (1, blockSize);
    juce::AudioBuffer<double> main (1, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        detector.setSample (0, i, i < onset ? 0.0 : 1.0);
        // A ramp makes each sample different, so a delay that is off by one sample would show.
        main.setSample (0, i, 1.0 + i);
    }

    auto delayed = main, undelayed = main, reference = main;
    named.processWithLookahead (delayed, detector);
    other.processWithLookahead (undelayed, detector);
    plain.process (reference, detector);

    // Audio 2 ms late, gains 1 ms late: the gain change leads the audio by 1 ms.
    const double reduced = fromDb (-10.0);
    // The audio comes out 88 samples late, and the first 88 are silence from the empty delay. The
    // gain comes 44 late, so it drops at sample 344, while the audio from the onset leaves only at
    // 388.
    for (int i = 0; i < blockSize; ++i)
    {
        const double audio = i < lookahead ? 0.0 : main.getSample (0, i - lookahead);
        const double gain = i - lookahead / 2 < onset ? 1.0 : reduced;
        ASSERT_NEAR (delayed.getSample (0, i), audio * gain, 2e-7 * (1.0 + i)) << i;
        ASSERT_EQ (undelayed.getSample (0, i), reference.getSample (0, i)) << i;
    }
}

TEST (DynamicsProcessor, LookaheadReportsTheMeanOfTheAppliedReduction)
{
    DynamicsProcessor p ("processor1");
    p.thresholdDb = -20.0;
    p.ratio = 2.0;
    prepareInstant (p);

    // The gains come 44 samples late, so the first 44 of the 512 samples stay at unity and the
    // mean is 10 * 468 / 512 = 9.14 dB.
    const int delay = p.getLookaheadSamples() / 2;
    auto main = constant (2, blockSize, 1.0);
    auto detector = constant (2, blockSize, 1.0);
    detector.clear (1, 0, blockSize);
    const auto [m0, m1] = p.processWithLookahead (main, detector);

    EXPECT_NEAR (m0, 10.0 * (blockSize - delay) / blockSize, 1e-4);
    EXPECT_EQ (m1, 0.0);
}

TEST (DynamicsProcessor, NonFiniteDetectorSamplesDoNotLatch)
{
    DynamicsProcessor p ("noID"), fresh ("noID");
    for (auto* q : { &p, &fresh })
    {
        q->thresholdDb = -20.0;
        q->ratio = 4.0;
        q->attack = 10.0;
        q->release = 100.0;
        q->prepare ({ rate, (juce::uint32) blockSize, 2 });
    }

    // NaN in all samples but one, which is infinite. Either could stay in a recursive follower for
    // good, since a sum with NaN is NaN again.
    auto bad = constant (2, blockSize, std::numeric_limits<double>::quiet_NaN());
    bad.setSample (1, 3, std::numeric_limits<double>::infinity());
    auto scratch = constant (2, blockSize, 1.0);
    p.process (scratch, bad);

    // After a long silence both settle to the same state and the same gains.
    const auto silence = constant (2, 44100, 0.0);
    auto s1 = constant (2, 44100, 1.0), s2 = s1;
    p.process (s1, silence);
    fresh.process (s2, silence);

    const auto loud = constant (2, blockSize, 0.5);
    auto a = constant (2, blockSize, 1.0), b = a;
    const auto ra = p.process (a, loud);
    const auto rb = fresh.process (b, loud);
    EXPECT_TRUE (std::isfinite (ra.first) && std::isfinite (ra.second));
    // Without any reduction here the two instances could agree simply by doing nothing.
    EXPECT_GT (ra.first, 0.0);
    EXPECT_NEAR (ra.first, rb.first, 1e-9);
    EXPECT_NEAR (ra.second, rb.second, 1e-9);
}

struct CurveCase
{
    // kneeForm picks how the knee is shaped, family picks the compressor (0) or the downward
    // expander (1); levelDb is the detector level and expectedDb the resulting gain.
    int kneeForm, family;
    double thresholdDb, ratio, kneeDb, levelDb, expectedDb;
};

class DynamicsProcessorCurves : public ::testing::TestWithParam<CurveCase> {};

TEST_P (DynamicsProcessorCurves, OtherFormsAndFamilies)
{
    const auto c = GetParam();
    DynamicsProcessor p ("noID");
    p.kneeForm = c.kneeForm;
    p.curveFamily = c.family;
    p.thresholdDb = c.thresholdDb;
    p.ratio = c.ratio;
    p.kneeWidthDb = c.kneeDb;
    prepareInstant (p);

    EXPECT_NEAR (toDb (p.computeGain (0, fromDb (c.levelDb))), c.expectedDb, 1e-4);
}

// With the interpolated exponent the 12 dB knee starts at -26, so a level of -20 is 6 dB past its
// start and gets half the slope: 6 * -0.75 / 2 = -2.25 dB. At 2:1 the expander takes off half the
// distance below the threshold, so 10 dB under gives -5 dB.
INSTANTIATE_TEST_SUITE_P (Forms, DynamicsProcessorCurves,
                          ::testing::Values (
                              // power law above a hard knee
                              CurveCase { 0, 0, -20.0, 4.0, 0.0, -10.0, -7.5 },
                              CurveCase { 0, 0, -20.0, 4.0, 0.0, -30.0, 0.0 },
                              // interpolated exponent: half the slope at the threshold, from the knee start
                              CurveCase { 0, 0, -20.0, 4.0, 12.0, -20.0, 6.0 * (0.25 - 1.0) / 2.0 },
                              // downward expander, both forms
                              CurveCase { 1, 1, -20.0, 2.0, 0.0, -30.0, -5.0 },
                              CurveCase { 1, 1, -20.0, 2.0, 0.0, -10.0, 0.0 },
                              CurveCase { 1, 1, -20.0, 2.0, 6.0, -20.0, -9.0 * 0.25 / 6.0 },
                              CurveCase { 0, 1, -20.0, 2.0, 0.0, -30.0, -5.0 },
                              CurveCase { 0, 1, -20.0, 2.0, 0.0, -10.0, 0.0 },
                              // unknown form: unity
                              CurveCase { 2, 0, -20.0, 4.0, 0.0, 0.0, 0.0 }));

TEST (DynamicsProcessor, LagrangeIsTheLineThroughTwoPoints)
{
    const double x[] { -26.0, -14.0 };
    const double y[] { 0.0, -0.75 };
    EXPECT_DOUBLE_EQ (DynamicsProcessor::lagrangeInterpolate (x, y, -20.0), -0.375);
    // -2 lies outside the two points: the line goes on at -0.0625 per dB, and 24 dB past -26 gives
    // -1.5, with no clamp at the last point.
    EXPECT_DOUBLE_EQ (DynamicsProcessor::lagrangeInterpolate (x, y, -2.0), -1.5);
}

// The stereo step runs the followers and the curve in separate passes over short runs,
// and a level that may overflow ends a run early. Neither may show: one long block gives
// the same samples as the same audio one sample per block.
struct RunCase
{
    const char* name;
    int family;
    int followerMode;
    int hugeSampleAt;   // -1: none
};

class DynamicsProcessorRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P (DynamicsProcessorRuns, OneBlockMatchesSingleSampleBlocks)
{
    const auto& c = GetParam();
    constexpr int length = 100;
    DynamicsProcessor whole ("noID"), single ("noID");
    for (auto* p : { &whole, &single })
    {
        p->thresholdDb = -20.0;
        p->ratio = 4.0;
        p->kneeWidthDb = 6.0;
        p->attack = 10.0;
        p->release = 100.0;
        p->curveFamily = c.family;
        p->prepare ({ rate, (juce::uint32) blockSize, 2 });
        for (int ch = 0; ch < 2; ++ch)
            p->getFollower (ch).mode = c.followerMode;
    }

    juce::Random random (77);
    juce::AudioBuffer<double> detector (2, length);
    // Noise whose range grows from 0.05 to about 0.95 carries the levels from below the threshold
    // of -20 dB, which is 0.1, to well above it, so the block uses more than one part of the
    // curve.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            detector.setSample (ch, i, (0.05 + 0.9 * i / length) * (2.0 * random.nextDouble() - 1.0));
    // The square of 1e200 is beyond the range of a double, so a squared level overflows.
    if (c.hugeSampleAt >= 0)
        detector.setSample (1, c.hugeSampleAt, 1.0e200);

    auto a = constant (2, length, 0.25), b = a;
    whole.process (a, detector);
    // single keeps its state between the calls and writes into b through one-sample views, so b
    // fills up like the long block in a.
    for (int i = 0; i < length; ++i)
    {
        juce::dsp::AudioBlock<double> main (b);
        juce::dsp::AudioBlock<double> key (detector);
        single.process (main.getSubBlock ((size_t) i, 1), juce::dsp::AudioBlock<const double> (key.getSubBlock ((size_t) i, 1)));
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " sample " << i;
    EXPECT_EQ (whole.getLastGain(), single.getLastGain());
}

// By their names, the cases at 37 and 21 hit the middle of a run and the one at 16 its start, so a
// change of the run length calls for a fresh look at these indices.
INSTANTIATE_TEST_SUITE_P (Cases, DynamicsProcessorRuns, ::testing::Values (
    RunCase { "compressorPeak", 0, 0, -1 },
    RunCase { "compressorMeanSquare", 0, 1, -1 },
    RunCase { "expanderMeanSquare", 1, 1, -1 },
    RunCase { "expanderPeak", 1, 0, -1 },
    RunCase { "overflowMidRunMeanSquare", 0, 1, 37 },
    RunCase { "overflowMidRunPeak", 0, 0, 21 },
    RunCase { "overflowAtRunStart", 1, 1, 16 }),
    [] (const auto& info) { return std::string (info.param.name); });
