/*
 * Tests a two-channel waveshaper that mixes the dry sample with a soft clip or a sine fold. The
 * fixture creates the processor from a context, sets the sample rate there and then prepares it.
 * setAmount gives a target that each channel's wet share approaches as samples are processed, so
 * tests needing an exact mix call settle first. Channel 2 stands for one beyond the pair: it gets
 * no DC removal and its samples pass unchanged.
 */
#include <gtest/gtest.h>

#include "core/Identifiers.h"
#include "dsp/DSPClient.h"
#include "dsp/DspContext.h"
#include "dsp/Z_283.h"

#include <cmath>
#include <limits>

namespace
{
struct Shaper
{
    explicit Shaper (double rate = 44100.0)
    {
        stk::DSPClient::setSampleRate (context, rate);
        shaper->prepare ({ rate, 512, 2 });
    }

    // Runs the wet ramps to their targets on both channels.
    void settle()
    {
        // A 50 ms ramp takes 2205 samples at 44100 Hz, so this count is ample.
        for (int i = 0; i < 20000; ++i)
            for (int c = 0; c < 2; ++c)
            {
                // processSample writes its result into x, so each call needs a fresh zero.
                double x = 0.0;
                shaper->processSample (x, c);
            }
    }

    // Must stay above shaper, which is created from it: members are built in declaration order and
    // destroyed in reverse.
    DspContext context;
    std::unique_ptr<Z_283> shaper = createZ283 (context);
};

constexpr float foldOfSilence = -0.2590427f;
} // namespace

TEST (Z_283, SetAmountLimitsAndInstallsTheProcessing)
{
    struct Case { float amount; float expected; };

    // Amounts are limited to 0 to 1. NaN counts as 0, and so does 0.00005, while 0.0002 is kept.
    for (auto test : { Case { 0.00005f, 0.0f }, Case { -1.0f, 0.0f }, Case { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                       Case { 3.0f, 1.0f }, Case { 0.5f, 0.5f }, Case { 0.0002f, 0.0002f } })
    {
        Shaper s;
        EXPECT_EQ (s.shaper->getSampleFunction(), &Z_283::passThrough);
        s.shaper->setAmount (1.0f);
        double x = 0.8;
        s.shaper->processSample (x, 0);
        // The envelope must be raised first, or the zero checked below would prove nothing.
        ASSERT_GT (s.shaper->getInputEnvelope (0), 0.0);

        s.shaper->setAmount (test.amount);
        EXPECT_EQ (s.shaper->getAmount(), test.expected) << test.amount;
        EXPECT_EQ (s.shaper->getSampleFunction(), &Z_283::processSample);
        // Compares two conditions: the envelope is cleared exactly when the stored amount is 0.
        EXPECT_EQ (s.shaper->getInputEnvelope (0) == 0.0, test.expected == 0.0f) << test.amount;
    }
}

TEST (Z_283, SoftClipLimitsItsInputToOne)
{
    Shaper s;
    auto& z = *s.shaper;
    // An input of 1 survives each pass unchanged, (1 - 1/3) * 1.5 = 1, so the limited input comes
    // out as the gain itself.
    EXPECT_EQ (z.softClipShaper (2.0f, 0), z.softClipShaper (1.0f, 0));
    EXPECT_FLOAT_EQ (z.softClipShaper (1.0f, 0), softClipGain);
    EXPECT_FLOAT_EQ (z.softClipShaper (-5.0f, 1), -softClipGain);
    EXPECT_EQ (z.softClipShaper (0.0f, 0), 0.0f);
    // Three passes of (1 - b^2/3) * 1.5b: a slope of 1.5^3 near zero.
    EXPECT_NEAR (z.softClipShaper (1.0e-4f, 0), softClipGain * 3.375e-4f, 1.0e-9);
}

TEST (Z_283, SineFoldRemovesItsDcOnlyOnTheTwoChannels)
{
    Shaper s;
    auto& z = *s.shaper;
    EXPECT_NEAR (z.getDcFilter (0).getState(), foldOfSilence, 1.0e-6);
    EXPECT_NEAR (z.sineFoldShaper (0.0f, 2), sineFoldGain * foldOfSilence, 1.0e-6);
    // The DC estimate starts at the fold of silence, so silence folds to nothing.
    EXPECT_EQ (z.sineFoldShaper (0.0f, 0), 0.0f);

    // A steady input settles to no output on channel 0 and keeps its DC on channel 2.
    z.setCutoff (200.0f);
    float last = 1.0f;
    for (int i = 0; i < 20000; ++i)
        last = z.sineFoldShaper (1.0f, 0);
    EXPECT_NEAR (last, 0.0f, 1.0e-5);
    EXPECT_GT (z.sineFoldShaper (1.0f, 2), 1.5f * sineFoldGain);
}

TEST (Z_283, ShaperModeSwitchesOnlyBetweenTheTwoCurves)
{
    // The fold's DC filter changes with every sample, so the reference is a second shaper with the
    // same history, not a repeated call on the first.
    Shaper tested, twin;
    for (auto* s : { &tested, &twin })
    {
        s->shaper->setShaperMode (1);
        s->shaper->setAmount (1.0f);
        s->settle();
    }

    // Mode 2 is stored but leaves the fold in place; mode 0 further down brings in the soft clip.
    tested.shaper->setShaperMode (2);
    EXPECT_EQ (tested.shaper->getShaperMode(), 2);

    // With a wet share of 1 the output is the shaped sample alone: still the fold.
    for (double x : { 0.4, -0.9, 0.05 })
    {
        double y = x, reference = x;
        tested.shaper->processSample (y, 0);
        twin.shaper->processSample (reference, 0);
        EXPECT_EQ (y, reference) << x;
    }

    tested.shaper->setShaperMode (0);
    double y = 0.4;
    tested.shaper->processSample (y, 0);
    EXPECT_DOUBLE_EQ (y, (double) tested.shaper->softClipShaper (0.4f, 0));

    // Channels beyond the two are left alone.
    double other = 0.4;
    tested.shaper->processSample (other, 2);
    EXPECT_EQ (other, 0.4);
}

TEST (Z_283, WetShareMixesDryAndShaped)
{
    Shaper s;
    auto& z = *s.shaper;

    z.setAmount (0.0f);
    s.settle();
    double quiet = 0.7;
    z.processSample (quiet, 1);
    EXPECT_EQ (quiet, 0.7);

    z.setAmount (0.25f);
    s.settle();
    double mixed = 0.7;
    z.processSample (mixed, 1);
    // The shaper is fed the wet part of the sample: 0.25 * 0.7 = 0.175 goes in, and the result is
    // added to the dry 0.525 without further scaling.
    EXPECT_DOUBLE_EQ (mixed, 0.75 * 0.7 + (double) z.softClipShaper ((float) (0.25 * 0.7), 1));
}

TEST (Z_283, PreparationScalesTheFollowersAndTheRamps)
{
    Shaper s (88200.0);
    auto& z = *s.shaper;
    EXPECT_FLOAT_EQ (z.getFollowerAttack(), 0.1f);
    EXPECT_FLOAT_EQ (z.getFollowerRelease(), 0.99997f);

    z.setAmount (1.0f);
    // At 88200 Hz the 50 ms ramp has 4410 steps, so 4409 leave it short and the next lands on
    // exactly 1.
    for (int i = 0; i < 4409; ++i)
    {
        double x = 0.0;
        z.processSample (x, 0);
    }
    EXPECT_LT (z.getWetShare (0), 1.0);
    double x = 0.0;
    z.processSample (x, 0);
    EXPECT_EQ (z.getWetShare (0), 1.0);
    EXPECT_EQ (z.getWetShare (1), 0.0); // each channel ramps on its own samples
}

TEST (Z_283, NewAmountRampsFromTheCurrentShare)
{
    Shaper s;
    auto& z = *s.shaper;
    z.setAmount (1.0f);
    s.settle();
    z.setAmount (0.5f);

    for (int i = 0; i < 1102; ++i) // half of the 2205 steps of 50 ms
    {
        double x = 0.0;
        z.processSample (x, 0);
    }
    // Half way from 1 to 0.5 is 0.75; a ramp restarted from 0 would read about 0.25.
    EXPECT_NEAR (z.getWetShare (0), 0.75, 1.0e-3);
}

TEST (Z_283, NonFiniteSampleDoesNotLatch)
{
    Shaper s;
    auto& z = *s.shaper;
    // The fold brings the DC filter into play, so its state meets the bad value as well.
    z.setShaperMode (1);
    z.setAmount (1.0f);
    s.settle();

    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        double x = bad;
        z.processSample (x, 0);
        double y = 0.3;
        z.processSample (y, 0);
        EXPECT_TRUE (std::isfinite (y));
        EXPECT_TRUE (std::isfinite (z.getInputEnvelope (0)));
        EXPECT_TRUE (std::isfinite (z.getOutputEnvelope (0)));
        EXPECT_TRUE (std::isfinite (z.getDcFilter (0).getState()));
    }
}
