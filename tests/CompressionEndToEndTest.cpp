#include <gtest/gtest.h>

#include "Levels.h"
#include "ProcessorHarness.h"
#include "core/Identifiers.h"

#include <cmath>

namespace
{
struct Run
{
    double inputRms = 0.0, outputRms = 0.0, meterDb = 0.0;
    double reductionDb() const { return toDb (inputRms / outputRms); }
};

// Streams a sine through the whole processor and measures the second half of the run.
Run streamSine (ProcessorHarness& h, double frequency, double amplitude, int blocks = 80, int n = 512)
{
    Run run;
    for (int b = 0; b < blocks; ++b)
    {
        auto block = h.makeBuffer (n);
        h.fillMain (block, frequency, amplitude);
        const double in = rmsOf (block, 0);
        h.process (block);
        if (b >= blocks / 2)
        {
            run.inputRms += in * in;
            run.outputRms += rmsOf (block, 0) * rmsOf (block, 0);
        }
    }
    run.inputRms = std::sqrt (run.inputRms);
    run.outputRms = std::sqrt (run.outputRms);
    run.meterDb = h->getSubProcessor().getReductionDb (0);
    return run;
}
} // namespace

TEST (CompressionEndToEnd, SineIsReducedWithinWhatThresholdAndRatioImply)
{
    // -6 dBFS at 1 kHz keys the follower with three times the signal, raised by the 9 kHz
    // low shelf (at most 10^0.2315) and the 45 Hz high shelf (at most 10^0.0015). The
    // follower's level lies between the rectified mean (2/pi of the peak) and the peak, both
    // above the knee, so the reduction is (level - threshold) x (1 - 1/ratio) for a level in
    // that range; the dynamic-EQ bands at 130 Hz and 6 kHz move 1 kHz by a few tenths at most.
    const double amplitude = std::pow (10.0, -6.0 / 20.0);
    const double keyPeak = 3.0 * amplitude * std::pow (10.0, 0.2315) * std::pow (10.0, 0.0015);
    const double threshold = -14.0;
    const double margin = 0.5;

    struct Case { float step; double lowest, highest; };
    const auto bounds = [&] (float step) -> Case
    {
        const double ratio = ratioTableB[(int) step]; // the processor runs on the second table
        const double slope = 1.0 - 1.0 / ratio;
        return { step, (toDb (keyPeak * 2.0 / juce::MathConstants<double>::pi) - threshold) * slope - margin,
                 (toDb (keyPeak) - threshold) * slope * 1.001 + margin };
    };

    double reductions[2] {};
    int k = 0;
    for (const float step : { 6.0f, 0.0f }) // "40:1", "1.5:1"
    {
        ProcessorHarness h;
        h.set (ratioId, step);
        const auto run = streamSine (h, 1000.0, amplitude);
        const auto c = bounds (step);
        EXPECT_GT (run.reductionDb(), c.lowest) << step;
        EXPECT_LT (run.reductionDb(), c.highest) << step;
        EXPECT_GT (run.meterDb, c.lowest) << step;
        EXPECT_LT (run.meterDb, c.highest) << step;
        reductions[k++] = run.reductionDb();
    }

    EXPECT_GT (reductions[0], reductions[1] + 6.0) << "40:1 reduces more than 1.5:1";
}

TEST (CompressionEndToEnd, FullyDryMixReturnsTheInput)
{
    for (const float oversampled : { 0.0f, 1.0f })
    {
        ProcessorHarness h;
        h.set (ratioId, 6.0f);
        h.set (mixId, 100.0f);
        h.set (oversamplingId, oversampled);
        const int latency = h->getLatencySamples();
        EXPECT_EQ (latency, oversampled != 0.0f ? 20 : 0);

        const int n = 512, blocks = 12;
        juce::AudioBuffer<double> input (1, n * blocks), output (1, n * blocks);
        for (int b = 0; b < blocks; ++b)
        {
            auto block = h.makeBuffer (n);
            h.fillMain (block, 1000.0, 0.5);
            input.copyFrom (0, b * n, block, 0, 0, n);
            h.process (block);
            output.copyFrom (0, b * n, block, 0, 0, n);
        }

        // After the mixer's 50 ms glide the output is the input, as late as the latency says.
        for (int i = 4096; i < n * blocks; ++i)
            ASSERT_EQ (output.getSample (0, i), input.getSample (0, i - latency)) << "oversampled " << oversampled << " at " << i;
    }
}

TEST (CompressionEndToEnd, OversampledWetAndDryStayAligned)
{
    // Half wet, half dry, with the compressor at unity (-60 dBFS keys it 40 dB below the knee)
    // and the texture bands skipped: the output is the input delayed by the reported latency,
    // up to the own 2x route's round trip on the wet half. Its sample-and-hold shifts by a
    // quarter of a base sample, so at 100 Hz the wet half is off by 2 pi 100 x 0.25 / 44100
    // = 0.0036 of the amplitude at most, half of that in the mix; the decimator's pass band
    // adds less than 0.001. Compared one sample off, the same output differs by about
    // 2 pi 100 / 44100 = 0.014 of the amplitude.
    ProcessorHarness h;
    h.set (oversamplingId, 1.0f);
    h.set (oversamplingTypeId, 0.0f);
    h.set (subId, 1.0f);
    h.set (mixId, 50.0f);
    const int latency = h->getLatencySamples();
    ASSERT_EQ (latency, 20);

    const double amplitude = 0.001;
    const int n = 512, blocks = 40;
    juce::AudioBuffer<double> input (2, n * blocks), output (2, n * blocks);
    for (int b = 0; b < blocks; ++b)
    {
        auto block = h.makeBuffer (n);
        h.fillMain (block, 100.0, amplitude);
        for (int ch = 0; ch < 2; ++ch)
            input.copyFrom (ch, b * n, block, ch, 0, n);
        h.process (block);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, b * n, block, ch, 0, n);
    }

    double worst = 0.0, worstOff = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = n * blocks / 2; i < n * blocks; ++i)
        {
            worst = juce::jmax (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency)));
            worstOff = juce::jmax (worstOff, std::abs (output.getSample (ch, i) - input.getSample (ch, i - latency + 1)));
        }

    EXPECT_LT (worst, 0.0028 * amplitude);
    EXPECT_GT (worstOff, 0.01 * amplitude) << "the check tells one sample apart";
    EXPECT_EQ (h->getSubProcessor().getReductionDb (0), 0.0) << "the compressor stayed at unity";
}

TEST (CompressionEndToEnd, TextureBandsShapeTheLowEnd)
{
    // A quiet sine leaves the compressor at unity, so "Sub SW" on (texture bands skipped)
    // against off measures what the bands do to the main signal: the high-pass well
    // below 20 Hz, the bell's lift just above it.
    struct Case { double frequency, expectedDb; };
    for (const auto& c : { Case { 10.0, -12.0 }, Case { 23.0, 1.39 } })
    {
        double outputRms[2] {};
        for (const float sub : { 0.0f, 1.0f })
        {
            ProcessorHarness h;
            h.set (subId, sub);
            outputRms[(int) sub] = streamSine (h, c.frequency, 0.001, 400).outputRms;
        }
        EXPECT_NEAR (toDb (outputRms[0] / outputRms[1]), c.expectedDb, 0.05) << c.frequency << " Hz";
    }
}

TEST (CompressionEndToEnd, HammerFiltersTheKeyBands)
{
    // "Hammer SW" cuts the detector's two parallel bands at 639 and 757 Hz and lifts its
    // 10 kHz shelf: a sine there is reduced less, and one at 15 kHz more, than with it off.
    struct Case { double frequency, expectedChangeDb; };
    for (const auto& c : { Case { 639.0, -1.13 }, Case { 757.0, -1.13 }, Case { 15000.0, 2.17 } })
    {
        double reduction[2] {};
        for (const float hammer : { 0.0f, 1.0f })
        {
            ProcessorHarness h;
            h.set (ratioId, 6.0f);
            h.set (hammerId, hammer);
            reduction[(int) hammer] = streamSine (h, c.frequency, 0.5).reductionDb();
        }
        EXPECT_NEAR (reduction[1] - reduction[0], c.expectedChangeDb, 0.05) << c.frequency << " Hz";
    }
}
