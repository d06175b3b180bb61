/*
 * Checks the processor's behaviour around its signal chain: bypass, sidechain routing, where
 * parameters end up, reported latency, metering, block sizes and sample formats. Each test builds
 * its own harness, sets parameters by id, processes blocks in place and then reads the buffer or
 * the processor's getters. Main audio sits in channels 0 and 1, and the sidechain starts at
 * channel 2. Since processing overwrites its buffer, input needed for a comparison is copied or
 * measured beforehand. Tests that compare two harnesses give both the same settings and the same
 * sequence of calls.
 */
#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "Signals.h"
#include "core/Identifiers.h"

#include <cmath>

namespace
{
// Counts only the notifications that flag a latency change, so other changes the processor
// announces do not disturb the expected numbers.
struct LatencyCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++count;
    }
    int count = 0;
};
} // namespace

TEST (ProcessorFrame, BypassGivesTheInputOrTheInputDelayedByTheReportedLatency)
{
    for (const bool oversampled : { false, true })
    {
        ProcessorHarness h;
        h.set (bypassId, 1.0f);
        h.set (oversamplingId, oversampled ? 1.0f : 0.0f);
        // Read after the settings are made, because switching oversampling changes it.
        const int latency = h->getLatencySamples();
        EXPECT_EQ (latency > 0, oversampled);

        const int blocks = 4, n = 512;
        // The whole 2048-sample input is kept, so the delayed comparison can reach back across
        // block borders.
        const auto input = noise (4, blocks * n, 7);
        juce::AudioBuffer<double> output (2, blocks * n);

        for (int b = 0; b < blocks; ++b)
        {
            auto block = h.makeBuffer (n);
            for (int ch = 0; ch < 4; ++ch)
                block.copyFrom (ch, 0, input, ch, b * n, n);
            h.process (block);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, b * n, block, ch, 0, n);
        }

        // The first `latency` output samples have no input to match and are skipped; with
        // oversampling off, latency is 0 and the comparison covers the full length. Equality is
        // exact, so the bypass path may delay but not alter a sample.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = latency; i < blocks * n; ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - latency)) << "oversampled " << oversampled << " at " << i;

        // While bypassed the meters go on measuring; the getters show their bypass values.
        EXPECT_FLOAT_EQ (h->getPeakLevel (0), -60.0f);
        // Not the -60 that the same getter gives after a silent block, so bypass and silence can
        // be told apart.
        EXPECT_FLOAT_EQ (h->takeAverageLevel (1, 0), -63.0f);
    }
}

TEST (ProcessorFrame, SidechainRoutingDecidesWhatKeysTheDetector)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();

    // A host may hand a disabled sidechain's channels anyway, holding whatever they held.
    struct Case { const char* what; juce::AudioChannelSet sidechain; float scSwitch; bool keyedBySidechain; int hostChannels; };
    // hostChannels is the width of the buffer handed over: 2 main channels plus 2, 1 or 0 for the
    // sidechain. The last case hands over 4 although the bus is disabled.
    const Case cases[] = {
        { "stereo sidechain", stereo, 1.0f, true,  4 },
        { "mono sidechain",   mono,   1.0f, true,  3 },
        { "switch off",       stereo, 0.0f, false, 4 },
        { "disabled sidechain, switch on",                 juce::AudioChannelSet::disabled(), 1.0f, false, 2 },
        { "disabled sidechain, its channels handed anyway", juce::AudioChannelSet::disabled(), 1.0f, false, 4 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (44100.0, 256, stereo, c.sidechain);
        // Confirms that the layout was accepted (2, 1 or 0 channels); otherwise the case would
        // test another routing than it names.
        ASSERT_EQ (h->getChannelCountOfBus (true, 1), c.sidechain.size()) << c.what;
        h.set (sidechainId, c.scSwitch);
        h.set (inId, 6.0f);

        // 6 dB as a factor: 10^(6/20) = 1.9952623.
        const double gain = 1.9952623;
        for (int pass = 0; pass < 2; ++pass) // the first block fades the input gain in
        {
            juce::AudioBuffer<double> block (c.hostChannels, 256);
            block.clear();
            h.fillMain (block, 200.0, 0.3, 0.5);
            // The sidechain gets a slow ramp in channel 2 and a constant -0.2 in channel 3,
            // neither of which can be mistaken for the main signal. With two channels the loop
            // does not run.
            for (int i = 0; i < 256 && block.getNumChannels() > 2; ++i)
            {
                block.setSample (2, i, 0.1 + 0.0001 * i);
                if (block.getNumChannels() > 3)
                    block.setSample (3, i, -0.2);
            }
            const auto in = block;
            h.process (block);

            if (pass == 0)
                continue;

            const auto& detector = h->getDetectorBuffer();
            ASSERT_EQ (detector.getNumChannels(), 2) << c.what;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    // A keyed detector takes channel 2 on both its channels, even when the
                    // sidechain is stereo; channel 3 would show up as -0.2 times the gain. For i =
                    // 100 the expected value is 0.11 * 1.9952623 = 0.21948. Without keying, each
                    // detector channel follows its own main channel.
                    const double source = c.keyedBySidechain ? in.getSample (2, i) : in.getSample (ch, i);
                    ASSERT_NEAR (detector.getSample (ch, i), source * gain, 1.0e-6) << c.what << " ch " << ch << " i " << i;
                }
        }
    }
}

TEST (ProcessorFrame, ParameterFanOut)
{
    ProcessorHarness h;
    auto& p = *h;

    // One parameter feeds both the main and the sidechain gain. The targets are read, not the
    // current gains, because the ramps need processed audio to get there.
    h.set (inId, 6.0f);
    EXPECT_NEAR (p.getInputGainRamp().getTarget(), 1.9952623, 1.0e-6);
    EXPECT_NEAR (p.getSidechainGainRamp().getTarget(), 1.9952623, 1.0e-6);

    h.set (outId, -24.0f);
    EXPECT_NEAR (p.getOutputGainRamp().getTarget(), 0.0630957, 1.0e-7);

    // The three points lie on one line, 1.025 + 0.00975 * value, so both ends and the middle of
    // the range are covered.
    struct Time { float value, sent; };
    for (const auto& t : { Time { -100.0f, 0.05f }, Time { 0.0f, 1.025f }, Time { 100.0f, 2.0f } })
    {
        h.set (attackId, t.value);
        EXPECT_NEAR (p.getSubProcessor().attackValue.load(), t.sent, 1.0e-6) << t.value;
        h.set (releaseId, t.value);
        EXPECT_NEAR (p.getSubProcessor().releaseValue.load(), t.sent, 1.0e-6) << t.value;
    }
    // The loop left the release at 100, so it is set back to the middle before its second
    // destination is checked. That one uses another scale: the same 0 arrives as 4.75 there and as
    // 1.025 above.
    h.set (releaseId, 0.0f);
    EXPECT_NEAR (p.getDormant().dynamicsPair->releaseSetting, 4.75, 1.0e-6);

    // One ratio step reaches three destinations, each in its own form: a band parameter, a
    // follower frequency and the plain index.
    h.set (ratioId, 3.0f);
    EXPECT_FLOAT_EQ (p.getEqBand1().getParameter (Z71::ratio), 6.85408f);
    EXPECT_FLOAT_EQ (p.getSubProcessor().followerFrequencyValue.load(), 5.0f);
    EXPECT_FLOAT_EQ (p.getSubProcessor().ratioIndex.load(), 3.0f);
    EXPECT_FLOAT_EQ (p.getEqBand2().getParameter (Z71::ratio), Z71().getParameter (Z71::ratio)); // never set

    // The parameter is the dry share, so the wet proportion is 1 - 25 / 100 = 0.75.
    h.set (mixId, 25.0f);
    EXPECT_NEAR (p.getWetProportion(), 0.75, 1.0e-6);
    // With its control flag at 0 the mix counts as fully wet, whatever the parameter says. A value
    // set meanwhile is kept: 80 changes nothing at first, and once the flag returns the result is
    // 0.2, not the earlier 0.75.
    p.setControlFlag (mixId, 0);
    EXPECT_DOUBLE_EQ (p.getWetProportion(), 1.0);
    h.set (mixId, 80.0f);
    EXPECT_DOUBLE_EQ (p.getWetProportion(), 1.0);
    p.setControlFlag (mixId, 1);
    EXPECT_NEAR (p.getWetProportion(), 0.2, 1.0e-6);

    h.set (sidechainId, 1.0f);
    EXPECT_FLOAT_EQ (p.getSubProcessor().sidechainSwitchValue.load(), 1.0f);
    h.set (sidechainHpfId, 4.0f);
    EXPECT_FLOAT_EQ (p.getSubProcessor().highPassIndex.load(), 4.0f);
    h.set (hammerId, 1.0f);
    EXPECT_FLOAT_EQ (p.getSubProcessor().hammerSwitch.load(), 1.0f);
    h.set (subId, 1.0f);
    EXPECT_FLOAT_EQ (p.getSubProcessor().subSwitch.load(), 1.0f);

    // After preparation the sub-processor is on its second tables.
    EXPECT_FLOAT_EQ (p.getSubProcessor().ratioTableSelect.load(), 1.0f);
    EXPECT_FLOAT_EQ (p.getSubProcessor().highPassTableSelect.load(), 1.0f);
}

TEST (ProcessorFrame, LatencyIsReportedOnlyWhenItChanges)
{
    ProcessorHarness h;
    LatencyCounter counter;
    // Added after the harness is built, so that latency changes during its preparation are not
    // counted.
    h->addListener (&counter);

    h.set (oversamplingTypeId, 1.0f); // off: nothing new
    EXPECT_EQ (h->getLatencySamples(), 0);
    EXPECT_EQ (counter.count, 0);

    h.set (oversamplingId, 1.0f);
    const int latency = h->getLatencySamples();
    EXPECT_GT (latency, 0);
    EXPECT_EQ (latency, (int) h->getSubProcessor().getLatency());
    EXPECT_EQ (counter.count, 1);

    h.set (oversamplingId, 1.0f); // the same again
    EXPECT_EQ (counter.count, 1);

    h.set (oversamplingTypeId, 0.0f); // the own 2x route: 20 samples
    EXPECT_EQ (h->getLatencySamples(), 20);
    EXPECT_EQ (counter.count, 2);

    h.set (oversamplingId, 0.0f);
    EXPECT_EQ (h->getLatencySamples(), 0);
    EXPECT_EQ (counter.count, 3);

    // The counter is declared after the harness and destroyed before it, so it has to be removed
    // here or the processor would keep a dangling pointer.
    h->removeListener (&counter);
}

TEST (ProcessorFrame, OutputLowPassRunsOnlyAboveFortyEightKilohertz)
{
    // Both tones lie below their Nyquist frequency, 24 kHz and 44.1 kHz. The level ratio measures
    // the gain of the entire chain, so compression would count as loss as well; the tone is kept
    // quiet, at 0.01 or -40 dBFS.
    struct Case { double rate, frequency; bool attenuated; };
    for (const auto& c : { Case { 48000.0, 20000.0, false }, Case { 88200.0, 40000.0, true } })
    {
        ProcessorHarness h (c.rate, 512);
        double in = 0.0, out = 0.0;
        for (int b = 0; b < 12; ++b)
        {
            auto block = h.makeBuffer (512);
            h.fillMain (block, c.frequency, 0.01);
            const double level = rmsOf (block, 0);
            h.process (block);
            // The first six blocks are left out, as the gains still fade in and the filters settle
            // there.
            if (b >= 6)
            {
                in += level;
                out += rmsOf (block, 0);
            }
        }
        // The limits are about -4.4 dB for a filter at work and -0.9 dB for none.
        if (c.attenuated)
            EXPECT_LT (out / in, 0.6) << c.rate;
        else
            EXPECT_GT (out / in, 0.9) << c.rate;
    }
}

TEST (ProcessorFrame, PhaseFlipInvertsTheMixedOutputDryShareIncluded)
{
    {
        // Fully dry: the flipped output is exactly the negated input.
        ProcessorHarness h;
        // At 100 nothing of the processed signal is left, which is why the result can be compared
        // with the input exactly.
        h.set (mixId, 100.0f);
        h.set (phaseFlipId, 1.0f);
        for (int b = 0; b < 20; ++b) // let the mixer's 50 ms glide settle
        {
            auto block = h.makeBuffer (512);
            h.fillMain (block, 300.0, 0.4);
            const auto in = block;
            h.process (block);
            if (b == 19)
                for (int i = 0; i < 512; ++i)
                    ASSERT_DOUBLE_EQ (block.getSample (0, i), -in.getSample (0, i));
        }
    }

    // Half and half: two identical instances differ only in sign.
    ProcessorHarness straight, flipped;
    for (auto* h : { &straight, &flipped })
        h->set (mixId, 50.0f);
    // The flip is the only setting in which the twins differ.
    flipped.set (phaseFlipId, 1.0f);

    for (int b = 0; b < 8; ++b)
    {
        auto a = straight.makeBuffer (512);
        auto c = flipped.makeBuffer (512);
        straight.fillMain (a, 300.0, 0.8);
        flipped.fillMain (c, 300.0, 0.8);
        straight.process (a);
        flipped.process (c);
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (c.getSample (0, i), -a.getSample (0, i), 1.0e-12);
    }
}

TEST (ProcessorFrame, MetersTakeAveragesByConsumingThem)
{
    {
        // With a history of one block, a silent block leaves the average where it starts.
        ProcessorHarness single (44100.0, 4096);
        auto silent = single.makeBuffer (4096);
        single.process (silent);
        // -60 is the value the average starts from, and silence gives it no reason to rise.
        EXPECT_EQ (single->takeAverageLevel (0, 0), -60.0f);
        EXPECT_EQ (single->takeAverageLevel (1, 1), -60.0f);
    }

    ProcessorHarness h;
    auto block = h.makeBuffer (512);
    h.fillMain (block, 1000.0, 0.5);
    // Measured, not computed from the amplitude, because 512 samples need not hold whole periods
    // of the sine.
    const double blockDb = 20.0 * std::log10 (rmsOf (block, 0));
    h.process (block);

    // Two blocks of history, one still 0 dB from the preparation: their mean is above
    // the start, so the average rises to it.
    const float first = h->takeAverageLevel (0, 0);
    EXPECT_EQ (h->takeAverageLevel (0, 0), first); // no block in between: the same value
    // The block's RMS is near -9 dB, and its mean with the 0 dB entry is near -4.5 dB.
    EXPECT_NEAR (first, 0.5 * blockDb, 1.0e-4);

    for (int b = 0; b < 8; ++b)
    {
        auto more = h.makeBuffer (512);
        h.fillMain (more, 1000.0, 0.5);
        h.process (more);
    }
    // Once the zero-filled history has been pushed out, the average is the sine's RMS.
    EXPECT_NEAR (h->takeAverageLevel (0, 0), 20.0f * std::log10 (0.5f / std::sqrt (2.0f)), 0.1f);

    // The peak value is refreshed in the timer callback, so the test calls it directly instead of
    // waiting. A sine of amplitude 0.5 peaks at about -6 dB, the middle of the range allowed
    // below.
    h->timerCallback (PluginProcessor::peakMeterTimerId);
    EXPECT_GT (h->getPeakLevel (0), -7.0f);
    EXPECT_LT (h->getPeakLevel (0), -5.0f);
}

TEST (ProcessorFrame, NonFiniteInputDoesNotLatch)
{
    for (const bool oversampled : { false, true })
    {
        ProcessorHarness h;
        h.set (oversamplingId, oversampled ? 1.0f : 0.0f);
        // At half and half both the dry and the processed path reach the output, so a bad value in
        // either one would show.
        h.set (mixId, 50.0f);

        for (int b = 0; b < 6; ++b)
        {
            auto block = h.makeBuffer (512);
            h.fillMain (block, 500.0, 0.7);
            // Each kind of bad value goes to a channel of its own: NaN and plus infinity to the
            // main pair, minus infinity to the sidechain.
            if (b == 2)
            {
                block.setSample (0, 100, std::numeric_limits<double>::quiet_NaN());
                block.setSample (1, 200, std::numeric_limits<double>::infinity());
                block.setSample (2, 300, -std::numeric_limits<double>::infinity());
            }
            h.process (block);
            // Holds for the block with the bad samples as well, not just for those after it.
            EXPECT_TRUE (allFinite (block)) << "oversampled " << oversampled << " block " << b;
        }

        h->timerCallback (PluginProcessor::peakMeterTimerId);
        EXPECT_TRUE (std::isfinite (h->getPeakLevel (1)));
        EXPECT_TRUE (std::isfinite (h->takeAverageLevel (1, 0)));
        EXPECT_TRUE (std::isfinite (h->getSubProcessor().getCombinedReductionDb()));
    }
}

TEST (ProcessorFrame, EmptyAndShortBuffersAreLeftAlone)
{
    ProcessorHarness h;
    // Serves as a probe of the processor's state: it must be exactly the same after the unusable
    // buffers.
    const auto before = h->getSubProcessor().getCombinedReductionDb();

    auto empty = h.makeBuffer (0);
    h.process (empty);

    juce::AudioBuffer<double> oneChannel (1, 64);
    oneChannel.clear();
    oneChannel.setSample (0, 3, 0.5);
    h.process (oneChannel);
    EXPECT_EQ (oneChannel.getSample (0, 3), 0.5);
    EXPECT_EQ (h->getSubProcessor().getCombinedReductionDb(), before);

    // The float entry takes an empty buffer too; there is nothing to compare, the call just has to
    // return.
    juce::AudioBuffer<float> floatEmpty (4, 0);
    h.process (floatEmpty);
}

TEST (ProcessorFrame, LongHostBlocksEqualTheSamePreparedSizedBlocks)
{
    ProcessorHarness whole (44100.0, 512), sliced (44100.0, 512);
    for (auto* h : { &whole, &sliced })
    {
        h->set (ratioId, 6.0f);
        h->set (mixId, 30.0f);
    }

    // Four times the prepared size in one call, against four calls of 512 below. The sine has to
    // run on from one sliced block to the next for the inputs to be equal.
    auto big = whole.makeBuffer (2048);
    whole.fillMain (big, 700.0, 0.9);
    whole.process (big);

    for (int part = 0; part < 4; ++part)
    {
        auto block = sliced.makeBuffer (512);
        sliced.fillMain (block, 700.0, 0.9);
        sliced.process (block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (block.getSample (ch, i), big.getSample (ch, part * 512 + i), 1.0e-12) << part << " " << i;
    }
}

TEST (ProcessorFrame, FloatAndDoubleEntriesAgree)
{
    ProcessorHarness d, f;
    for (int b = 0; b < 4; ++b)
    {
        auto doubles = d.makeBuffer (256);
        d.fillMain (doubles, 900.0, 0.6);
        // Built before either instance runs, since processing overwrites the doubles. Without the
        // rounding back to double, the two inputs would already differ by the float's precision.
        juce::AudioBuffer<float> floats (doubles.getNumChannels(), 256);
        for (int ch = 0; ch < doubles.getNumChannels(); ++ch)
            for (int i = 0; i < 256; ++i)
                floats.setSample (ch, i, (float) doubles.getSample (ch, i));
        // The same input for both: round the doubles to what the float entry sees.
        for (int ch = 0; ch < doubles.getNumChannels(); ++ch)
            for (int i = 0; i < 256; ++i)
                doubles.setSample (ch, i, (double) floats.getSample (ch, i));

        d.process (doubles);
        f.process (floats);
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR ((double) floats.getSample (0, i), doubles.getSample (0, i), 1.0e-6);
    }
}

TEST (ProcessorFrame, PrepareWithANonPositiveRateChangesNothing)
{
    ProcessorHarness h (48000.0, 256);
    // The block size differs from the prepared 256 as well, so a call that rejected the rate but
    // still took over the size would be noticed.
    h->prepareToPlay (0.0, 1024);
    h->prepareToPlay (-44100.0, 1024);
    EXPECT_DOUBLE_EQ (h->getProcessSpec().sampleRate, 48000.0);
    EXPECT_EQ (h->getProcessSpec().maximumBlockSize, 256u);
    EXPECT_EQ (h->getMeters().getHistoryLength(), 2);
}
