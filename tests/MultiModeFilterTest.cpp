#include "dsp/MultiModeFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    using Makers = juce::dsp::IIR::ArrayCoefficients<double>;

    juce::dsp::ProcessSpec stereoSpec (double rate = 44100.0) { return { rate, 512, 2 }; }

    void fillNoise (juce::AudioBuffer<double>& buffer, int seed)
    {
        // A fixed seed makes the noise the same on each run, with samples from -1 up to but not
        // including 1.
        juce::Random random (seed);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextDouble() * 2.0 - 1.0);
    }

    // Runs silence through both channels until the glide has ended.
    void settle (MultiModeFilter& filter)
    {
        juce::AudioBuffer<double> silence (2, 4096);
        for (int i = 0; i < 8; ++i)
        {
            // The filter works in place and leaves its output in the buffer, so the buffer has to
            // be cleared before each of the 8 blocks, 32768 samples in all.
            silence.clear();
            filter.process (silence);
        }
    }

    void expectTargets (const SmoothedIirFilter& filter, const std::array<double, 6>& c)
    {
        // The makers return b0, b1, b2, a0, a1, a2. Dividing by a0 turns it into 1, which is why
        // five coefficients are enough and index 3 has no entry in the result.
        const double expected[] { c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3] };
        for (size_t k = 0; k < 5; ++k)
            EXPECT_DOUBLE_EQ (filter.getTargetCoefficient (k), expected[k]) << "coefficient " << k;
    }

    // Magnitude in dB of a biquad's response, evaluated on the unit circle.
    double magnitudeDb (const std::array<double, 6>& c, double frequency, double rate = 44100.0)
    {
        // z stands for one sample of delay, hence the negative angle, so the polynomials can be
        // written with rising powers.
        const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
        const auto h = (c[0] + c[1] * z + c[2] * z * z) / (c[3] + c[4] * z + c[5] * z * z);
        return 20.0 * std::log10 (std::abs (h));
    }

    // Gain in dB of a settled filter's left channel for a sine at the given frequency.
    double sineGainDb (MultiModeFilter& filter, double frequency, double rate = 44100.0)
    {
        // The first 20000 samples are left out of the measurement to let the filter's transient
        // die away. The other 44100 are one second at the default rate and hold whole periods of a
        // sine with a whole-number frequency, so the RMS ratio is not skewed by a cut period.
        const int warmUp = 20000, measured = 44100;
        juce::AudioBuffer<double> buffer (1, warmUp + measured);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        // The input is copied before the filter overwrites the buffer.
        juce::AudioBuffer<double> input (buffer);
        filter.process (buffer);

        return juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, warmUp, measured) / input.getRMSLevel (0, warmUp, measured), -300.0);
    }
}

TEST (MultiModeFilter, FrequencySetterFloorsAndRightTakesLeft)
{
    struct Case { float left, right, expectedLeft, expectedRight; };
    // A left value of 0 or below becomes 5, and the right channel takes the resulting left value
    // when its own is 0 or below. So 0 and -1 give 5 and 5, while -20 and 300 give 5 and 300.
    for (auto c : { Case { 0.0f, -1.0f, 5.0f, 5.0f },
                    Case { -20.0f, 300.0f, 5.0f, 300.0f },
                    Case { 1000.0f, 0.0f, 1000.0f, 1000.0f },
                    Case { 200.0f, 3000.0f, 200.0f, 3000.0f } })
    {
        MultiModeFilter filter (MultiModeFilter::lowPass);
        filter.prepare (stereoSpec());
        filter.setFrequency (c.left, c.right);
        EXPECT_EQ (filter.frequency[0].load(), c.expectedLeft) << c.left << ", " << c.right;
        EXPECT_EQ (filter.frequency[1].load(), c.expectedRight) << c.left << ", " << c.right;
        expectTargets (filter.channelFilter[1], Makers::makeLowPass (44100.0, c.expectedRight, (double) 0.707f));
    }
}

TEST (MultiModeFilter, QualityAndGainRightTakeLeftWhenNotPositive)
{
    MultiModeFilter filter (MultiModeFilter::peak);
    filter.prepare (stereoSpec());
    filter.setQuality (2.0, 0.0);
    filter.setGain (1.5, -1.0);
    EXPECT_EQ (filter.quality[1].load(), 2.0f);
    EXPECT_EQ (filter.getGain (1), 1.5f);
    // A channel index beyond the two is accepted; both gains are 1.5 at this point, so the result
    // does not tell which one it returns.
    EXPECT_EQ (filter.getGain (7), 1.5f);

    filter.setGain (0.5, 3.0);
    EXPECT_EQ (filter.getGain (0), 0.5f);
    EXPECT_EQ (filter.getGain (1), 3.0f);
    expectTargets (filter.channelFilter[1], Makers::makePeakFilter (44100.0, 100.0, 2.0, 3.0));
}

TEST (MultiModeFilter, FrequencyIsLimitedToJustBelowNyquistAndPeaksRaiseTinyOnes)
{
    MultiModeFilter lowPass (MultiModeFilter::lowPass);
    lowPass.prepare (stereoSpec());
    lowPass.setFrequency (30000.0f, 0.0f);
    // 0.476 * 44100 is 20991.6 Hz, below the Nyquist frequency of 22050. The casts through float
    // repeat the filter's single-precision rounding, which a comparison this tight would notice.
    expectTargets (lowPass.channelFilter[0], Makers::makeLowPass (44100.0, (double) (float) (0.476 * 44100.0), (double) 0.707f));

    // The limit also holds for a frequency reached by modulation.
    lowPass.setFrequency (20000.0f, 0.0f);
    // Modulation is kept per channel: the right one goes from 20000 past the limit and is held
    // there, while the left stays at 20000.
    lowPass.frequencyModulation[1] = 1.0f;
    lowPass.updateCoefficients();
    expectTargets (lowPass.channelFilter[0], Makers::makeLowPass (44100.0, 20000.0, (double) 0.707f));
    expectTargets (lowPass.channelFilter[1], Makers::makeLowPass (44100.0, (double) (float) (0.476 * 44100.0), (double) 0.707f));

    MultiModeFilter bell (MultiModeFilter::peak);
    bell.prepare (stereoSpec());
    bell.setGain (2.0, 0.0);
    // A setting of 1 is positive, so the setter does not replace it with 5, but the peak filter
    // computes with 2.
    bell.setFrequency (1.0f, 0.0f);
    expectTargets (bell.channelFilter[0], Makers::makePeakFilter (44100.0, 2.0, (double) 0.707f, 2.0));
}

TEST (MultiModeFilter, SettledResponsesInDecibels)
{
    struct Case { int type; float frequency; double gain; double probe; double expectedDb; double tolerance; };
    // A gain of 2 is 20 * log10(2) = 6.0206 dB. The shelves are probed far from their corners,
    // where the full gain applies, and the first two passes at the corner, where a quality of
    // 0.707 gives -3.01 dB.
    for (auto c : { Case { MultiModeFilter::peak, 1000.0f, 2.0, 1000.0, 6.0206, 0.02 },
                    Case { MultiModeFilter::peak, 1000.0f, 0.5, 1000.0, -6.0206, 0.02 },
                    Case { MultiModeFilter::peak, 1000.0f, 1.0, 1000.0, 0.0, 1.0e-6 },
                    Case { MultiModeFilter::lowShelf, 2000.0f, 2.0, 50.0, 6.0206, 0.05 },
                    Case { MultiModeFilter::highShelf, 200.0f, 2.0, 15000.0, 6.0206, 0.05 },
                    Case { MultiModeFilter::lowPass, 1000.0f, 1.0, 1000.0, -3.01, 0.05 },
                    Case { MultiModeFilter::highPass, 1000.0f, 1.0, 1000.0, -3.01, 0.05 },
                    Case { MultiModeFilter::lowPass, 500.0f, 1.0, 5000.0, magnitudeDb (Makers::makeLowPass (44100.0, 500.0, (double) 0.707f), 5000.0), 0.05 } })
    {
        MultiModeFilter filter (c.type);
        filter.prepare (stereoSpec());
        filter.setFrequency (c.frequency, 0.0f);
        filter.setGain (c.gain, 0.0);
        settle (filter);
        EXPECT_NEAR (sineGainDb (filter, c.probe), c.expectedDb, c.tolerance) << "type " << c.type << " probe " << c.probe;
    }
}

TEST (MultiModeFilter, BypassedFilterLeavesBlockAndStateUntouched)
{
    MultiModeFilter filter (MultiModeFilter::lowPass);
    filter.prepare (stereoSpec());
    filter.setFrequency (400.0f, 900.0f);

    juce::AudioBuffer<double> buffer (2, 300);
    fillNoise (buffer, 1);
    filter.process (buffer);

    const double states[] { filter.channelFilter[0].getState (0), filter.channelFilter[0].getState (1),
                            filter.channelFilter[1].getState (0), filter.channelFilter[1].getState (1) };
    // Without a nonzero state here, the later comparison could pass even if bypass cleared the
    // states.
    ASSERT_NE (states[0], 0.0);

    filter.bypassed = true;
    fillNoise (buffer, 2);
    juce::AudioBuffer<double> copy (buffer);
    filter.process (buffer);
    filter.process (juce::dsp::AudioBlock<double> (buffer));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), copy.getSample (ch, i));

    EXPECT_EQ (filter.channelFilter[0].getState (0), states[0]);
    EXPECT_EQ (filter.channelFilter[0].getState (1), states[1]);
    EXPECT_EQ (filter.channelFilter[1].getState (0), states[2]);
    EXPECT_EQ (filter.channelFilter[1].getState (1), states[3]);
}

TEST (MultiModeFilter, MonoBlockRunsOnlyTheLeftFilterAndAThirdChannelPasses)
{
    MultiModeFilter filter (MultiModeFilter::highPass);
    filter.prepare (stereoSpec());
    filter.setFrequency (1000.0f, 0.0f);

    juce::AudioBuffer<double> mono (1, 256);
    fillNoise (mono, 3);
    filter.process (mono);
    EXPECT_NE (filter.channelFilter[0].getState (0), 0.0);
    EXPECT_EQ (filter.channelFilter[1].getState (0), 0.0);
    EXPECT_EQ (filter.channelFilter[1].getSmoother (0).getCurrentValue(), 1.0); // its glide has not moved

    juce::AudioBuffer<double> three (3, 256);
    fillNoise (three, 4);
    juce::AudioBuffer<double> copy (three);
    filter.process (three);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (three.getSample (2, i), copy.getSample (2, i));
    EXPECT_NE (three.getSample (1, 100), copy.getSample (1, 100));
}

TEST (MultiModeFilter, BlockOverloadStartsAtTheBlocksFirstSampleAndMatchesTheBuffer)
{
    MultiModeFilter a (MultiModeFilter::peak), b (MultiModeFilter::peak);
    for (auto* f : { &a, &b })
    {
        f->prepare (stereoSpec());
        f->setFrequency (700.0f, 0.0f);
        f->setGain (3.0, 0.0);
    }

    juce::AudioBuffer<double> whole (2, 400);
    fillNoise (whole, 5);
    juce::AudioBuffer<double> tail (2, 300);
    // The copy has to be made before a filters whole in place, or b would receive filtered
    // samples.
    for (int ch = 0; ch < 2; ++ch)
        tail.copyFrom (ch, 0, whole, ch, 100, 300);

    a.process (juce::dsp::AudioBlock<double> (whole).getSubBlock (100));
    b.process (tail);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (whole.getSample (ch, 99), juce::AudioBuffer<double> (whole).getSample (ch, 99));
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (whole.getSample (ch, 100 + i), tail.getSample (ch, i));
    }
}

TEST (MultiModeFilter, UnknownTypeCodesPassTheSignal)
{
    for (int type : { 0, 2, 6, 9 })
    {
        MultiModeFilter filter (type);
        filter.prepare (stereoSpec());
        filter.setFrequency (300.0f, 0.0f);
        juce::AudioBuffer<double> buffer (2, 200);
        fillNoise (buffer, 6);
        juce::AudioBuffer<double> copy (buffer);
        filter.process (buffer);

        for (int i = 0; i < 200; ++i)
            ASSERT_EQ (buffer.getSample (0, i), copy.getSample (0, i)) << type;
    }
}

TEST (MultiModeFilter, InvalidSettingsNeverReachTheCoefficients)
{
    MultiModeFilter filter (MultiModeFilter::peak);
    filter.prepare (stereoSpec());
    filter.setFrequency (1000.0f, 0.0f);
    filter.setGain (2.0, 0.0);
    const auto before = Makers::makePeakFilter (44100.0, 1000.0, (double) 0.707f, 2.0);

    // Non-finite frequency, quality or gain, and a quality of 0, keep what the filter has.
    filter.frequency[0] = std::numeric_limits<float>::quiet_NaN();
    // The quality is written directly, since setQuality would replace a right value of 0 with the
    // left one.
    filter.quality[1] = 0.0f;
    filter.updateCoefficients();
    filter.frequency[0] = 1000.0f;
    filter.gain[0] = std::numeric_limits<float>::infinity();
    filter.updateCoefficients();
    expectTargets (filter.channelFilter[0], before);
    expectTargets (filter.channelFilter[1], before);

    // A gain of 0 becomes a deep but finite cut.
    filter.setGain (0.0, 0.0);
    // Only the left channel is checked from here on, as the right quality is still 0. The gain is
    // raised to 1e-5, which is 20 * log10(1e-5) = -100 dB at the centre frequency.
    expectTargets (filter.channelFilter[0], Makers::makePeakFilter (44100.0, 1000.0, (double) 0.707f, 1.0e-5));
    settle (filter);
    EXPECT_NEAR (sineGainDb (filter, 1000.0), -100.0, 0.5);
}

namespace
{
    // Whether a channel's coefficients have reached their targets, read off its smoothers.
    bool hasSettled (const SmoothedIirFilter& f)
    {
        for (size_t k = 0; k < 3; ++k)
            if (f.getSmoother (k).getCurrentValue() != f.getTargetCoefficient (k))
                return false;

        return f.getSmoother (4).getCurrentValue() == f.getTargetCoefficient (3)
            && f.getSmoother (5).getCurrentValue() == f.getTargetCoefficient (4);
    }

    // The settled recurrence written out (transposed direct form II) from a channel's
    // normalised targets and its present state, without any skip.
    void runRecurrence (const SmoothedIirFilter& f, const double* input, double* output, int numSamples)
    {
        const double b0 = f.getTargetCoefficient (0), b1 = f.getTargetCoefficient (1), b2 = f.getTargetCoefficient (2);
        const double a1 = f.getTargetCoefficient (3), a2 = f.getTargetCoefficient (4);
        double s0 = f.getState (0), s1 = f.getState (1);

        for (int i = 0; i < numSamples; ++i)
        {
            const double x = input[i];
            const double y = b0 * x + s0;
            s0 = b1 * x - a1 * y + s1;
            s1 = b2 * x - a2 * y;
            output[i] = y;
        }
    }
}

// At unit gain a peak or shelf is flat: once settled, and once the state its glide left
// has rung out, it passes the block as it came. The full recurrence rounds a little differently, so the skipping
// filter is held to it twice: to a twin that runs it (the same targets, handed over
// already normalised, so nothing marks them flat), from the first gliding block on;
// and, once settled, to the recurrence written out above, from the twin's state. At
// 744 Hz and 48 kHz b0 / a0 is one rounding off 1, which keeps the twin off the identity
// skip too: the recurrence really runs, and really departs from its input.
//
// Bound: that departure is b0's rounding and each step's, gathered by the poles; on
// this full-scale noise it reaches 42 ulp (9.3e-15), the block where the skip starts
// included. 1e-13 (about 450 ulp) leaves room for that and lies far below a real
// fault: a gain of 1.001 taken for flat misses by 6e-5.
TEST (MultiModeFilter, SettledUnitGainSkipMatchesTheFullRecurrence)
{
    const double bound = 1.0e-13;
    struct Case { int type; float gain; bool skips; };

    for (const auto c : { Case { MultiModeFilter::peak, 1.0f, true }, Case { MultiModeFilter::lowShelf, 1.0f, true },
                          Case { MultiModeFilter::highShelf, 1.0f, true }, Case { MultiModeFilter::peak, 1.001f, false },
                          Case { MultiModeFilter::lowShelf, 1.001f, false }, Case { MultiModeFilter::highShelf, 1.001f, false } })
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " gain " << c.gain);
        MultiModeFilter skipping (c.type), running (c.type);
        for (auto* f : { &skipping, &running })
        {
            f->prepare (stereoSpec (48000.0));
            f->setFrequency (744.0f, 744.0f);
            f->setGain (c.gain, c.gain);
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto& from = skipping.channelFilter[ch];
            auto& twin = running.channelFilter[ch];
            twin.setCoefficients (from.getTargetCoefficient (0), from.getTargetCoefficient (1), from.getTargetCoefficient (2),
                                  1.0, from.getTargetCoefficient (3), from.getTargetCoefficient (4));
            for (size_t k = 0; k < 5; ++k)
                ASSERT_EQ (twin.getTargetCoefficient (k), from.getTargetCoefficient (k));
        }

        // Right after prepare the coefficients still glide: the block is filtered.
        EXPECT_FALSE (skipping.channelFilter[0].isSettledFlat());
        EXPECT_FALSE (skipping.passesUnchanged (2));

        juce::AudioBuffer<double> block (2, 512), other (2, 512), written (2, 512), input;
        int writtenOut = 0, skipped = 0;
        double departure = 0.0;

        const auto compare = [&] (int seed, double tolerance)
        {
            fillNoise (block, seed);
            input.makeCopyOf (block);
            other.makeCopyOf (block);

            const bool settled = hasSettled (skipping.channelFilter[0]) && hasSettled (skipping.channelFilter[1]);
            if (settled)
                for (int ch = 0; ch < 2; ++ch)
                    runRecurrence (running.channelFilter[(size_t) ch], input.getReadPointer (ch), written.getWritePointer (ch), 512);
            writtenOut += settled ? 1 : 0;
            skipped += skipping.channelFilter[0].isSettledFlat() ? 1 : 0;

            skipping.process (block);
            running.process (other);
            departure = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                {
                    ASSERT_NEAR (block.getSample (ch, i), other.getSample (ch, i), tolerance) << "seed " << seed << " channel " << ch << " sample " << i;
                    if (settled)
                        ASSERT_NEAR (block.getSample (ch, i), written.getSample (ch, i), bound) << "seed " << seed << " channel " << ch << " sample " << i;
                    departure = std::max (departure, std::abs (other.getSample (ch, i) - input.getSample (ch, i)));
                }
        };

        // Noise from the start: the glide (the same path for both), the block where the
        // skip starts, and skipped blocks after it (the glide ends within 30 blocks).
        for (int b = 0; b < 40; ++b)
            compare (20 + b, bound);

        EXPECT_GE (writtenOut, 5);
        EXPECT_EQ (skipped > 0, c.skips);
        EXPECT_GT (departure, 0.0);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_FALSE (running.channelFilter[ch].isSettledFlat());
            EXPECT_EQ (skipping.channelFilter[ch].isSettledFlat(), c.skips);
            if (c.skips)
                for (size_t k = 0; k < 2; ++k)
                    EXPECT_EQ (skipping.channelFilter[ch].getState (k), 0.0);
        }
        EXPECT_EQ (skipping.passesUnchanged (2), c.skips);

        // The running twin's state is left with rounding far below the snap to zero, which
        // empties it at each block's end: a new gain glides from the same empty state for
        // both, so from here they agree exactly.
        for (auto* f : { &skipping, &running })
            f->setGain (0.6, 1.4);
        EXPECT_FALSE (skipping.channelFilter[0].isSettledFlat());
        for (int b = 0; b < 6; ++b)
            compare (80 + b, 0.0);

    }
}

// A chain gives what process on each filter in turn gives, bit for bit, whichever of its
// filters are settled, gliding, flat or bypassed, for mono and odd-length blocks too.
TEST (MultiModeFilter, ChainMatchesEachFilterInTurn)
{
    struct ChainCase { const char* name; int channels; int samples; int glidingIndex; int flatIndex; int bypassedIndex; int count; };
    const ChainCase cases[] {
        { "settled", 2, 512, -1, -1, -1, 3 },
        { "odd length", 2, 17, -1, -1, -1, 3 },
        { "more than one run", 2, 300, -1, -1, -1, 6 },
        { "gliding in the middle", 2, 512, 1, -1, -1, 3 },
        { "flat in the middle", 2, 511, -1, 1, -1, 3 },
        { "bypassed first", 2, 64, -1, -1, 0, 3 },
        { "mono", 1, 100, -1, -1, -1, 3 },
    };
    const int types[] { MultiModeFilter::highPass, MultiModeFilter::peak, MultiModeFilter::lowShelf,
                        MultiModeFilter::highShelf, MultiModeFilter::lowPass, MultiModeFilter::bandPass };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::unique_ptr<MultiModeFilter>> chained, single;
        for (int k = 0; k < c.count; ++k)
            for (auto* list : { &chained, &single })
            {
                auto f = std::make_unique<MultiModeFilter> (types[k]);
                f->prepare (stereoSpec (48000.0));
                f->setFrequency (200.0f + 900.0f * (float) k, 300.0f + 700.0f * (float) k);
                f->setGain (k == c.flatIndex ? 1.0 : 1.5, k == c.flatIndex ? 1.0 : 0.7);
                settle (*f);
                f->bypassed = k == c.bypassedIndex;
                if (k == c.glidingIndex)
                    f->setFrequency (3000.0f, 2500.0f);
                list->push_back (std::move (f));
            }

        juce::AudioBuffer<double> a (c.channels, c.samples), b (c.channels, c.samples);
        for (int block = 0; block < 3; ++block)
        {
            fillNoise (a, 60 + block);
            b.makeCopyOf (a);
            juce::dsp::AudioBlock<double> blockA (a);
            if (c.count == 3)
                MultiModeFilter::processChain ({ chained[0].get(), chained[1].get(), chained[2].get() }, blockA);
            else
                MultiModeFilter::processChain ({ chained[0].get(), chained[1].get(), chained[2].get(),
                                                 chained[3].get(), chained[4].get(), chained[5].get() }, blockA);
            for (auto& f : single)
                f->process (b);

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < c.samples; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << " channel " << ch << " sample " << i;
            for (size_t k = 0; k < chained.size(); ++k)
                for (size_t ch = 0; ch < 2; ++ch)
                    for (size_t s = 0; s < 2; ++s)
                        ASSERT_EQ (chained[k]->channelFilter[ch].getState (s), single[k]->channelFilter[ch].getState (s));
        }
    }
}
