/*
 * Drives one SubProcessor directly, without the plugin around it, and checks how parameter codes
 * turn into compressor, filter and oversampling settings, and what sine, noise or constant blocks
 * then do to the detector, ratio and meters. SubRig supplies the prepared processor with a
 * hand-set clock and fixed random seed, so time passes for the ratio drift when a test changes
 * clockMs. Settings go in through setParameter or by direct writes to public fields, audio goes
 * through process or processDetector, and results are read from the same object. Checks that need
 * a moving meter or a drawn ratio must run a block first.
 */
#include <gtest/gtest.h>

#include "Signals.h"
#include "core/Identifiers.h"
#include "dsp/DspContext.h"
#include "dsp/SubProcessor.h"

#include <cmath>
#include <thread>
#include <vector>

namespace
{
// A sub-processor with a fixed drift clock and seeded generators, prepared as the processor would.
struct SubRig
{
    // The clock and the seed are installed before prepare, so whatever prepare reads from them is
    // already repeatable. The clock lambda captures this, so a rig has to stay where it was built;
    // copying or moving it would leave the lambda pointing at the old object.
    explicit SubRig (int channels = 2, double rate = 44100.0, int block = 512, const char* name = "processor1")
        : sub (context, name)
    {
        sub.millisecondClock = [this] { return clockMs; };
        sub.setRandomSeed (3);
        sub.prepare ({ rate, (juce::uint32) block, (juce::uint32) channels });
    }

    // The type goes in before the switch, so switching on meets the wanted type at once instead of
    // passing through the one set earlier.
    void oversample (float on, float type)
    {
        sub.setParameter (SubProcessor::oversamplingTypeCode, type);
        sub.setParameter (SubProcessor::oversamplingSwitchCode, on);
    }

    // The shortest follower times, so a reduction ends within a block of the key going silent.
    void fastRelease()
    {
        // As the tests below show, 0.05 becomes a release factor of 0.045 and a follower frequency
        // value of 100 becomes the 1000 Hz limit.
        sub.setParameter (SubProcessor::releaseCode, 0.05f);
        sub.setParameter (SubProcessor::followerFrequencyCode, 100.0f);
    }

    // One block of a sine on every channel, keying itself scaled by detectorScale.
    void processSine (double frequency, double amplitude, double detectorScale = 1.0, int samples = 512)
    {
        // The phase advances once per sample, not per channel, so the channels carry the same
        // signal. It also runs on between calls, so consecutive blocks form one unbroken sine.
        juce::AudioBuffer<double> main (sub.getNumChannels(), samples);
        for (int i = 0; i < samples; ++i, ++phase)
            for (int ch = 0; ch < main.getNumChannels(); ++ch)
                main.setSample (ch, i, amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) phase / sub.spec.sampleRate));
        // The assignment makes a deep copy, so scaling the key leaves the main signal alone. A
        // scale of 0 gives a silent key under a sounding input.
        auto detector = main;
        detector.applyGain (detectorScale);
        sub.process (main, detector);
    }

    // Declared before sub, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    DspContext context;
    SubProcessor sub;
    juce::uint32 clockMs = 40; // the first redraw needs 39 ms or more since 0
    juce::int64 phase = 0;
};

// Every setting a code could reach, for "nothing changed" comparisons.
std::vector<double> settingsOf (SubProcessor& s)
{
    // The order of the values has no meaning of its own. Two results are compared element by
    // element with exact equality, so both must come from this same function.
    std::vector<double> v;
    for (auto* a : { &s.sidechainSwitchValue, &s.ratioTableSelect, &s.highPassTableSelect, &s.lookaheadSwitch,
                     &s.compressorThresholdDb, &s.ratioIndex, &s.attackValue, &s.releaseValue, &s.kneeIndex,
                     &s.highPassIndex, &s.hammerSwitch, &s.oversamplingSwitch, &s.oversamplingType,
                     &s.followerFrequencyValue, &s.stereoLinkPercent, &s.subSwitch, &s.latencySamples })
        v.push_back (a->load());

    // The values in use are collected besides the stored settings, so a code that changed just one
    // of the two would still show.
    auto& c = *s.compressor;
    for (double x : { c.thresholdDb.load(), c.ratio.load(), c.kneeWidthDb.load(), c.attack.load(), c.release.load() })
        v.push_back (x);
    for (int i = 0; i < 2; ++i)
    {
        auto& f = c.getFollower (i);
        for (double x : { (double) f.frequency.load(), (double) f.attackFactor.load(), (double) f.releaseFactor.load(), f.sampleRate.load() })
            v.push_back (x);
    }
    for (auto* f : { s.sidechainHighPass.get(), s.peak639.get(), s.peak757.get(), s.highShelf10080.get() })
        for (double x : { (double) f->frequency[0].load(), (double) f->getGain (0), (double) f->getGain (1), f->sampleRate.load() })
            v.push_back (x);
    v.push_back (s.oversampling->getStageIndex());
    v.push_back (s.oversampling->getLatency());
    return v;
}

// 10 to the power 0.2315 is about 1.704, or 4.63 dB. It is worked out in float and then widened,
// which matters little next to the tolerance of the test that uses it.
const double lowShelfGain = (double) std::pow (10.0f, 0.2315f);
} // namespace

//==============================================================================
TEST (SubProcessor, KneeWidthFollowsTheRatioStep)
{
    SubRig rig;
    for (const auto& [step, knee] : { std::pair { 0.0f, 12.0 }, { 3.0f, 6.0 }, { 6.0f, 0.0 } })
    {
        rig.sub.setParameter (SubProcessor::kneeCode, step);
        EXPECT_NEAR (rig.sub.compressor->kneeWidthDb.load(), knee, 1.0e-6) << step;
    }
}

TEST (SubProcessor, FollowerFrequencyIsClampedAndRecomputed)
{
    SubRig rig;
    // The first two rows fit 100 + 15.3 x value. On that line -10 would give -53 Hz and 100 would
    // give 1630 Hz, so the last two rows expect the limits, 10 and 1000 Hz.
    for (const auto& [value, hz] : { std::pair { 10.0f, 253.0f }, { 0.0f, 100.0f }, { -10.0f, 10.0f }, { 100.0f, 1000.0f } })
    {
        rig.sub.setParameter (SubProcessor::followerFrequencyCode, value);
        for (int i = 0; i < 2; ++i)
        {
            const auto& f = rig.sub.compressor->getFollower (i);
            EXPECT_FLOAT_EQ (f.frequency.load(), hz) << value;
            // The angular step has to change together with the frequency. It is negative: 100 Hz
            // at 44.1 kHz gives about -0.01425.
            EXPECT_NEAR (f.omega.load(), -juce::MathConstants<double>::twoPi * hz / 44100.0, 1.0e-9) << value;
        }
    }
}

TEST (SubProcessor, AttackAndReleaseScaleBothFollowers)
{
    SubRig rig;
    // Both values are scaled by 0.9 on their way to the followers: 2.0 becomes 1.8 and 0.05
    // becomes 0.045.
    rig.sub.setParameter (SubProcessor::attackCode, 2.0f);
    rig.sub.setParameter (SubProcessor::releaseCode, 0.05f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FLOAT_EQ (rig.sub.compressor->getFollower (i).attackFactor.load(), 1.8f);
        EXPECT_FLOAT_EQ (rig.sub.compressor->getFollower (i).releaseFactor.load(), 0.045f);
    }
}

TEST (SubProcessor, SidechainHighPassReadsTheSelectedTable)
{
    SubRig rig;
    auto& hp = *rig.sub.sidechainHighPass;
    // Both channels are checked each time, because the filter stores a frequency per channel and
    // updating one alone would skew the stereo detector.
    const auto expectBoth = [&hp] (float hz, const char* what)
    {
        EXPECT_FLOAT_EQ (hp.frequency[0].load(), hz) << what;
        EXPECT_FLOAT_EQ (hp.frequency[1].load(), hz) << what;
    };

    rig.sub.setParameter (SubProcessor::highPassCode, 0.0f);
    expectBoth (5.0f, "step 0, first table");
    rig.sub.setParameter (SubProcessor::highPassCode, 4.0f);
    expectBoth (49.75f, "step 4, first table");
    // Only the table code is sent here. The stored step 4 must be looked up again in the second
    // table without the step being resent.
    rig.sub.setParameter (SubProcessor::highPassTableCode, 1.0f);
    expectBoth (53.63f, "step 4 moved to the second table at once");
    EXPECT_FLOAT_EQ (rig.sub.highPassIndex.load(), 4.0f);
    rig.sub.setParameter (SubProcessor::highPassCode, 0.0f);
    expectBoth (5.0f, "step 0, second table");
    // 9.7 selects step 9. Rounding would ask for step 10 instead.
    rig.sub.setParameter (SubProcessor::highPassCode, 9.7f);
    expectBoth (373.696f, "a fractional step is truncated");

    // Any other mode than 0 or 1 has no table: 5 Hz.
    rig.sub.highPassMode = 2;
    // The mode was written straight to its field, so the step is sent again to have the frequency
    // worked out under that mode.
    rig.sub.setParameter (SubProcessor::highPassCode, 4.0f);
    expectBoth (5.0f, "mode 2");
}

TEST (SubProcessor, HammerSwitchIsOnForAnyNonZeroValue)
{
    SubRig rig;
    struct Case { float value; double peak, shelf; };
    // On, off and on again covers both directions. Here 0.5 counts as on, unlike the oversampling
    // switch, which truncates 0.9 to off. Off means a gain of exactly 1 in the three filters.
    for (const auto& c : { Case { 0.5f, 0.8093, 1.30903 }, Case { 0.0f, 1.0, 1.0 }, Case { 1.0f, 0.8093, 1.30903 } })
    {
        rig.sub.setParameter (SubProcessor::hammerCode, c.value);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (rig.sub.peak639->getGain (ch), c.peak, 1.0e-6) << c.value;
            EXPECT_NEAR (rig.sub.peak757->getGain (ch), c.peak, 1.0e-6) << c.value;
            EXPECT_NEAR (rig.sub.highShelf10080->getGain (ch), c.shelf, 1.0e-6) << c.value;
        }
    }
}

TEST (SubProcessor, OversamplingCodesGiveTheLatencyAndTheRaisedRate)
{
    const auto frameworkLatency = [] (size_t stages)
    {
        // The expected latency comes from a JUCE oversampler built here rather than from a fixed
        // number. Integer latency is not requested, so the figure may have a fraction, which the
        // cast to int cuts off.
        juce::dsp::Oversampling<double> reference (2, stages, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
        reference.initProcessing (512);
        return (float) (int) reference.getLatencyInSamples();
    };

    // Type 0 is 2x on its own route but reports stage 0: the compression path keeps the base rate.
    struct Case { float on, type, latency; double factor; };
    // The factor is what the followers and filters should see: type 2 runs three doubling stages,
    // so 44100 x 8 = 352800 Hz.
    const Case cases[] = {
        { 1.0f, 0.0f, 20.0f, 1.0 },
        { 1.0f, 1.0f, frameworkLatency (1), 2.0 },
        { 1.0f, 2.0f, frameworkLatency (3), 8.0 },  // 8x at 44.1 kHz
        { 0.9f, 2.0f, 0.0f, 1.0 },                   // trunc (0.9) is off
        { 0.0f, 1.0f, 0.0f, 1.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh rig per row, so that no rate, latency or meter value is carried over from the
        // row before.
        SubRig rig;
        rig.processSine (1000.0, 0.5); // meters away from their prepared value
        rig.oversample (c.on, c.type);

        const auto what = "on " + juce::String (c.on) + " type " + juce::String (c.type);
        EXPECT_FLOAT_EQ (rig.sub.getLatency(), c.latency) << what;
        const double rate = 44100.0 * c.factor;
        // The followers and the filters have to agree on one rate, or their times and corner
        // frequencies would be scaled differently from each other.
        EXPECT_DOUBLE_EQ (rig.sub.compressor->getFollower (0).sampleRate.load(), rate) << what;
        EXPECT_DOUBLE_EQ (rig.sub.compressor->getFollower (1).sampleRate.load(), rate) << what;
        for (auto* f : { rig.sub.sidechainHighPass.get(), rig.sub.peak639.get(), rig.sub.lowShelf9000.get(), rig.sub.peak45.get() })
            EXPECT_DOUBLE_EQ (f->sampleRate.load(), rate) << what;

        // Re-prepared at the new rate: the meters start again from -50. Switched off while
        // off, the path keeps its rate and length and nothing is re-prepared.
        for (int m = 0; m < 3; ++m)
            if (c.on >= 1.0f)
                EXPECT_EQ (rig.sub.getReductionDb (m), -50.0) << what << " meter " << m;
            else
                EXPECT_GT (rig.sub.getReductionDb (m), -50.0) << what << " meter " << m;
    }
}

TEST (SubProcessor, CodesWithoutAHandlerChangeNothing)
{
    SubRig rig;
    // Knee and high-pass are moved to chosen steps first, so a code that wrongly reset them or
    // wrote 7 into them would be noticed.
    rig.sub.setParameter (SubProcessor::kneeCode, 3.0f);
    rig.sub.setParameter (SubProcessor::highPassCode, 5.0f);
    const auto before = settingsOf (rig.sub);

    for (const int code : { 3, 4, 9, 15, 16, 18, -1, 99 })
    {
        rig.sub.setParameter (code, 7.0f);
        EXPECT_EQ (settingsOf (rig.sub), before) << "code " << code;
    }

    // The comparison above shows that nothing moved; these lines also pin the values themselves,
    // and show that the threshold is -14 both as the stored setting and inside the compressor.
    EXPECT_EQ (rig.sub.compressorThresholdDb.load(), -14.0f);
    EXPECT_EQ (rig.sub.compressor->thresholdDb.load(), -14.0);
    EXPECT_EQ (rig.sub.lookaheadSwitch.load(), 0.0f);
}

//==============================================================================
TEST (SubProcessor, DcDetectorThroughTheShaping)
{
    // Step 0 has no high-pass at all: three times the input through the shelves, whose DC
    // gain is the 9 kHz low shelf's. Any real high-pass takes DC away.
    struct Case { float tableSelect, step; double settled; };
    // With a high-pass step of 0 the expected level is 3 x 0.1 x 1.704, about 0.511, whichever
    // table is selected. From step 1 on, a constant input must decay to 0.
    const Case cases[] = {
        { 1.0f, 0.0f, 3.0 * 0.1 * lowShelfGain },
        { 0.0f, 0.0f, 3.0 * 0.1 * lowShelfGain },
        { 0.0f, 1.0f, 0.0 },
        { 1.0f, 1.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        SubRig rig;
        rig.sub.setParameter (SubProcessor::highPassTableCode, c.tableSelect);
        rig.sub.setParameter (SubProcessor::highPassCode, c.step);

        juce::AudioBuffer<double> d;
        for (int b = 0; b < 172; ++b) // 2 s
        {
            // The detector is processed in place, so the constant has to be written afresh for
            // each block. Only the last sample of the last block is compared, after the filters
            // have settled.
            d = constant (2, 512, 0.1);
            rig.sub.processDetector (d);
        }

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (d.getSample (ch, 511), c.settled, 1.0e-6) << "table " << c.tableSelect << " step " << c.step << " ch " << ch;
    }
}

TEST (SubProcessor, StereoLinkMovesTheChannelsTowardTheirMean)
{
    for (const float percent : { 100.0f, 50.0f, 0.0f })
    {
        // Two rigs with the same seed get the same noise, so the unlinked result serves as the
        // input of the link formula and the link is the one difference between them.
        SubRig linked, unlinked;
        linked.sub.stereoLinkPercent = percent;
        unlinked.sub.stereoLinkEnabled = 0;

        for (int b = 0; b < 4; ++b)
        {
            auto a = noise (2, 512, 20 + b);
            // Copied before processing, since processDetector overwrites its buffer.
            auto u = a;
            linked.sub.processDetector (a);
            unlinked.sub.processDetector (u);

            for (int i = 0; i < 512; ++i)
            {
                const double l = u.getSample (0, i), r = u.getSample (1, i);
                const double mean = 0.5 * (l + r);
                // With l = 1, r = 0 and 50 percent the mean is 0.5, so the channels end at 0.75
                // and 0.25. At 0 percent an enabled link must leave both as they were.
                ASSERT_NEAR (a.getSample (0, i), l + (mean - l) * percent / 100.0, 1.0e-12) << percent;
                ASSERT_NEAR (a.getSample (1, i), r + (mean - r) * percent / 100.0, 1.0e-12) << percent;
            }

            if (percent == 100.0f)
                for (int i = 0; i < 512; ++i)
                    ASSERT_NEAR (a.getSample (0, i), a.getSample (1, i), 1.0e-12);
        }
    }
}

TEST (SubProcessor, MonoMovesTheSecondMeterToZeroOnBothPaths)
{
    for (const float oversampled : { 0.0f, 1.0f })
    {
        // One channel, yet three meters can still be read: the second has no signal behind it and
        // goes to 0, and the third must then equal the first.
        SubRig rig (1);
        rig.oversample (oversampled, 0.0f);

        for (int m = 0; m < 3; ++m)
            EXPECT_EQ (rig.sub.getReductionDb (m), -50.0) << "until the first block";

        rig.processSine (1000.0, 0.5);
        EXPECT_EQ (rig.sub.getReductionDb (1), 0.0) << oversampled;
        EXPECT_GT (rig.sub.getReductionDb (0), 3.0) << oversampled;
        EXPECT_EQ (rig.sub.getReductionDb (2), rig.sub.getReductionDb (0)) << oversampled;
    }
}

TEST (SubProcessor, MetersJumpUpAndFallLinearly)
{
    SubRig rig;
    rig.sub.setParameter (SubProcessor::oversamplingSwitchCode, 0.0f);
    rig.fastRelease();
    // Twenty blocks are 10240 samples, about 0.23 s, which lets the reduction build up before its
    // height is taken as the start of the fall.
    for (int b = 0; b < 20; ++b)
        rig.processSine (1000.0, 0.5);
    const double high = rig.sub.getReductionDb (0);
    ASSERT_GT (high, 3.0);

    // A silent key: the reduction drops to 0 within a few blocks, then the meters glide there
    // linearly over 0.5 s (0.4 s combined), so never faster than that slope.
    int blocks = 0;
    double previous = high;
    // The count of 200 ends the loop if a meter sticks above 0; the upper bound below then reports
    // it.
    while (rig.sub.getReductionDb (0) > 0.0 && blocks < 200)
    {
        rig.processSine (1000.0, 0.5, 0.0);
        ++blocks;
        const double now = rig.sub.getReductionDb (0);
        // 22050 samples are 0.5 s, so one block of 512 may take off at most 512 / 22050, about 2.3
        // percent, of the starting height.
        ASSERT_LE (previous - now, high * 512.0 / 22050.0 + 1.0e-9) << blocks;
        previous = now;
    }
    // 22050 / 512 is 43.07, so a linear fall cannot take fewer than 43 blocks. The room up to 60
    // is for the time the reduction itself needs to end.
    EXPECT_GE (blocks, 43);
    EXPECT_LE (blocks, 60);
    EXPECT_EQ (rig.sub.getReductionDb (2), 0.0);
}

//==============================================================================
TEST (SubProcessor, RatioHoldsUntilTheClockMovesThirtyNineMilliseconds)
{
    SubRig rig;
    auto& ratio = rig.sub.compressor->ratio;
    // The drawn ratio may lie above its table value by less than 0.1 percent and not below it: a
    // base of 4 allows 4 up to, but not including, 4.004.
    const auto near = [] (double value, float base) { return value >= base && value < base * 1.001; };

    EXPECT_EQ (ratio.load(), 1.0) << "until the first block";
    rig.sub.setParameter (SubProcessor::ratioIndexCode, 2.0f);
    rig.processSine (1000.0, 0.1);
    EXPECT_TRUE (near (ratio.load(), ratioTableA[2])) << ratio.load();
    for (auto* drift : { rig.sub.driftPeak800.get(), rig.sub.driftPeak2520.get() })
    {
        EXPECT_GE (drift->getGain (0), 1.0f);
        EXPECT_LT (drift->getGain (0), 1.0035f);
        EXPECT_GE (drift->quality[1].load(), 1.0f);
        EXPECT_LT (drift->quality[1].load(), 1.0035f);
    }

    // A new step: the knee follows at once, the ratio only at the next redraw.
    const double held = ratio.load();
    rig.sub.setParameter (SubProcessor::ratioIndexCode, 6.0f);
    rig.sub.setParameter (SubProcessor::kneeCode, 6.0f);
    EXPECT_EQ (rig.sub.compressor->kneeWidthDb.load(), 0.0);

    rig.clockMs = 40 + 38;
    rig.processSine (1000.0, 0.1);
    // Exact equality is intended: 38 ms is one short of the limit, so no new ratio may be drawn,
    // not even for the same step.
    EXPECT_EQ (ratio.load(), held) << "38 ms later";

    rig.clockMs = 40 + 40;
    rig.processSine (1000.0, 0.1);
    EXPECT_TRUE (near (ratio.load(), ratioTableA[6])) << ratio.load();

    // Changing the table waits for a redraw just as a new step does, so the clock moves another 40
    // ms before the block.
    rig.sub.setParameter (SubProcessor::ratioTableCode, 1.0f);
    rig.clockMs += 40;
    rig.processSine (1000.0, 0.1);
    EXPECT_TRUE (near (ratio.load(), ratioTableB[6])) << "second table " << ratio.load();
}

TEST (SubProcessor, AnotherNameTakesTheStepAsTheRatio)
{
    // Under this name step 3 is itself the ratio, giving 3 to 3.003 with the drift, whereas
    // processor1 looks its steps up in the tables.
    SubRig rig (2, 44100.0, 512, "processor2");
    rig.sub.setParameter (SubProcessor::ratioIndexCode, 3.0f);
    rig.processSine (1000.0, 0.1);
    EXPECT_GE (rig.sub.compressor->ratio.load(), 3.0);
    EXPECT_LT (rig.sub.compressor->ratio.load(), 3.003);
}

TEST (SubProcessor, RedrawsGoOnAcrossTheClockWrap)
{
    SubRig rig;
    auto& ratio = rig.sub.compressor->ratio;
    // This start is 16 ms below the 32-bit wrap. In unsigned arithmetic 22 minus it is 38, so the
    // ratio holds, and 24 minus it is 40, so the ratio is redrawn.
    rig.clockMs = 0xFFFFFFF0u;
    rig.processSine (1000.0, 0.1);
    EXPECT_GE (ratio.load(), ratioTableA[0]);
    EXPECT_LT (ratio.load(), ratioTableA[1]);

    rig.sub.setParameter (SubProcessor::ratioIndexCode, 4.0f);
    rig.clockMs = 0xFFFFFFF0u + 38u; // wrapped to 22
    rig.processSine (1000.0, 0.1);
    EXPECT_LT (ratio.load(), ratioTableA[1]);

    rig.clockMs = 0xFFFFFFF0u + 40u;
    rig.processSine (1000.0, 0.1);
    EXPECT_GE (ratio.load(), ratioTableA[4]);
    EXPECT_LT (ratio.load(), ratioTableA[4] * 1.001);
}

//==============================================================================
TEST (SubProcessor, OwnTwoTimesRouteRunsTheDetectorAtTheBaseRateOnDoubleBlocks)
{
    // Kept as designed: with type 0 the path is prepared for the base rate while it is
    // handed blocks twice as long, so its times (here the meter glide and the follower's
    // release) pass twice as fast.
    const auto blocksToFall = [] (float oversampled)
    {
        SubRig rig;
        rig.oversample (oversampled, 0.0f);
        rig.fastRelease();
        EXPECT_DOUBLE_EQ (rig.sub.compressor->getFollower (0).sampleRate.load(), 44100.0);
        for (auto* f : { rig.sub.sidechainHighPass.get(), rig.sub.peak639.get(), rig.sub.highShelf45.get(), rig.sub.peak45.get() })
            EXPECT_DOUBLE_EQ (f->sampleRate.load(), 44100.0);

        for (int b = 0; b < 20; ++b)
            rig.processSine (1000.0, 0.5);
        // EXPECT is used because gtest's fatal ASSERT macros need an enclosing function that
        // returns void, and this lambda returns a count.
        EXPECT_GT (rig.sub.getReductionDb (0), 3.0);

        int blocks = 0;
        while (rig.sub.getReductionDb (0) > 0.0 && blocks < 200)
        {
            rig.processSine (1000.0, 0.5, 0.0);
            ++blocks;
        }
        return blocks;
    };

    const int plain = blocksToFall (0.0f);
    const int raised = blocksToFall (1.0f);
    // The 0.5 s glide takes about 43 blocks of 512 samples but 22 of 1024. Counts are whole blocks
    // and include the release, hence the tolerance of 0.2 around 2.
    EXPECT_NEAR ((double) plain / raised, 2.0, 0.2) << plain << " vs " << raised;
}

TEST (SubProcessor, RateChangeFromAnotherThreadLandsWithTheNextBlock)
{
    SubRig rig;
    rig.sub.setParameter (SubProcessor::oversamplingSwitchCode, 0.0f);

    // Off the message thread the new rate waits for the audio thread; the latency is known at once.
    std::thread sender ([&rig] { rig.oversample (1.0f, 1.0f); });
    // Joined before anything is read, so the checks see the state the sender left behind and do
    // not race with it.
    sender.join();
    EXPECT_GT (rig.sub.getLatency(), 0.0f);
    EXPECT_DOUBLE_EQ (rig.sub.compressor->getFollower (0).sampleRate.load(), 44100.0);

    rig.processSine (1000.0, 0.5);
    EXPECT_DOUBLE_EQ (rig.sub.compressor->getFollower (0).sampleRate.load(), 88200.0);
    EXPECT_DOUBLE_EQ (rig.sub.sidechainHighPass->sampleRate.load(), 88200.0);
    EXPECT_GT (rig.sub.getReductionDb (0), 3.0) << "the block that applied it was compressed";
}
