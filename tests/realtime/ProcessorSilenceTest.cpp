/*
 * Runs noise and then long silence through the processing and looks for subnormal numbers in the
 * output samples and the inner states. reachableStates gathers followers, filters, bands and
 * meters into one list of named values, so a failing check can say which state it was. The
 * parameterised test goes through the whole processor, with oversampling off and with two of its
 * types; the last test drives the compressor part directly and checks states alone. Both read the
 * states only after the last block.
 */
#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"

#include <cmath>
#include <vector>

// One second of loud noise, then 200 s of a host's digital silence (zeros in a buffer
// that is not flagged as cleared): no output sample and no state that can be reached
// from outside may be subnormal, at any point.
namespace
{
// Exact zero has a class of its own, so a state that has decayed fully is not reported.
bool isSubnormal (double x) noexcept { return std::fpclassify (x) == FP_SUBNORMAL; }

struct Probe
{
    std::string what;
    double value;
};

void addFilter (std::vector<Probe>& probes, const std::string& name, const MultiModeFilter& filter)
{
    // A name such as "peak 45 state 1/0" means channel 1, state 0; the filter's order gives the
    // number of states per channel.
    for (size_t c = 0; c < 2; ++c)
        for (size_t k = 0; k < filter.channelFilter[c].getOrder(); ++k)
            probes.push_back ({ name + " state " + std::to_string (c) + "/" + std::to_string (k), filter.channelFilter[c].getState (k) });
}

std::vector<Probe> reachableStates (PluginProcessor& p)
{
    std::vector<Probe> probes;
    auto& sub = p.getSubProcessor();

    for (int i = 0; i < 2; ++i)
    {
        auto& follower = sub.compressor->getFollower (i);
        const auto n = std::to_string (i);
        probes.push_back ({ "follower level " + n, follower.getLevel (0) });
        probes.push_back ({ "crest peak " + n, follower.crestEstimator.peakSquared });
        probes.push_back ({ "crest mean " + n, follower.crestEstimator.meanSquare });
        probes.push_back ({ "crest " + n, follower.crestEstimator.crestSquared });
        probes.push_back ({ "attack smoother " + n, follower.attackSmoother.getState() });
        probes.push_back ({ "release smoother " + n, follower.releaseSmoother.getState() });
        probes.push_back ({ "band stage gain " + n, p.getEqBand1().getStageGainDb (i) });
        probes.push_back ({ "band 2 stage gain " + n, p.getEqBand2().getStageGainDb (i) });
        probes.push_back ({ "band bell " + n, p.getEqBand1().getBellGain (i) });
    }

    for (int meter = 0; meter < 3; ++meter)
        probes.push_back ({ "reduction meter " + std::to_string (meter), sub.getReductionDb (meter) });
    probes.push_back ({ "compressor meter", sub.compressor->getMeterValue() });
    probes.push_back ({ "band hold", p.getEqBand1().getGainReductionHold().getHeldValue() });
    probes.push_back ({ "band applied hold", p.getEqBand1().getAppliedGainHold().getHeldValue() });

    addFilter (probes, "sidechain high-pass", *sub.sidechainHighPass);
    addFilter (probes, "peak 639", *sub.peak639);
    addFilter (probes, "peak 757", *sub.peak757);
    addFilter (probes, "high shelf 10080", *sub.highShelf10080);
    addFilter (probes, "high shelf 45", *sub.highShelf45);
    addFilter (probes, "low shelf 9000", *sub.lowShelf9000);
    addFilter (probes, "peak 45", *sub.peak45);
    addFilter (probes, "output low-pass", p.getOutputLowPass());

    // Runs the meter timer's callback once, so the levels below are read as they stand after a
    // tick. Collecting the probes is therefore not a plain read and belongs after the processing.
    p.timerCallback (PluginProcessor::peakMeterTimerId);
    for (int direction = 0; direction < 2; ++direction)
    {
        probes.push_back ({ "peak meter " + std::to_string (direction), p.getPeakLevel (direction) });
        for (int channel = 0; channel < 2; ++channel)
            probes.push_back ({ "average " + std::to_string (direction) + std::to_string (channel), p.takeAverageLevel (direction, channel) });
    }

    return probes;
}
} // namespace

class ProcessorSilence : public ::testing::TestWithParam<int> {};

TEST_P (ProcessorSilence, LongSilenceAfterNoiseHasNoSubnormalOutputOrState)
{
    const int os = GetParam();
    constexpr double rate = 44100.0;
    constexpr int block = 512;

    ProcessorHarness h (rate, block);
    h.set (oversamplingId, os < 0 ? 0.0f : 1.0f);
    // Off is passed as -1; jmax turns it into type 0, so the parameter never gets a negative
    // value.
    h.set (oversamplingTypeId, (float) juce::jmax (0, os));
    h.set (ratioId, 5.0f);
    h.set (sidechainHpfId, 4.0f);

    juce::Random random (3);
    auto buffer = h.makeBuffer (block);
    double loudestOutput = 0.0;
    // The cast applies to rate alone: 44100 / 512 is 86, plus 1 makes 87 blocks or 44544 samples,
    // just over a second.
    for (int b = 0; b < (int) rate / block + 1; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.95 * (2.0 * random.nextDouble() - 1.0));
        h.process (buffer);
        // Channel 0 is enough to show that noise came through; without that, a chain that outputs
        // nothing would pass the silence check.
        loudestOutput = juce::jmax (loudestOutput, (double) buffer.getMagnitude (0, 0, block));
    }

    long subnormalSamples = 0;
    int firstSubnormalBlock = -1;
    // 8820000 / 512 rounds down to 17226 blocks, a little under 200 s.
    const int silentBlocks = (int) (200.0 * rate) / block;
    for (int b = 0; b < silentBlocks; ++b)
    {
        // Refilled each time because process leaves its output in this buffer. clear() also marks
        // it as cleared, which lets JUCE's own buffer operations skip it; setNotClear drops the
        // mark, so the zeros are treated as ordinary samples.
        buffer.clear();
        buffer.setNotClear();
        h.process (buffer);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const double* data = buffer.getReadPointer (ch);
            for (int i = 0; i < block; ++i)
                if (isSubnormal (data[i]))
                {
                    ++subnormalSamples;
                    if (firstSubnormalBlock < 0)
                        firstSubnormalBlock = b;
                }
        }
    }

    EXPECT_GT (loudestOutput, 0.1); // the noise went through
    EXPECT_EQ (subnormalSamples, 0) << "first in silent block " << firstSubnormalBlock;

    const auto probes = reachableStates (*h);
    // 30 of the probes come from outside the filters, so more than 40 shows that the filters added
    // their states too.
    EXPECT_GT (probes.size(), 40u);
    for (const auto& probe : probes)
        EXPECT_FALSE (isSubnormal (probe.value) || ! std::isfinite (probe.value)) << probe.what << " = " << probe.value;

    // After 200 s everything that decays has reached exactly nothing.
    EXPECT_EQ (h->getSubProcessor().compressor->getFollower (0).getLevel (0), 0.0);
    EXPECT_EQ (h->getSubProcessor().peak45->channelFilter[0].getState (0), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Chain, ProcessorSilence, ::testing::Values (-1, 0, 2),
                          [] (const auto& testCase) { return testCase.param < 0 ? std::string ("OsOff") : "OsType" + std::to_string (testCase.param); });

// The same through the compressor part alone, called without flush-to-zero as a host
// thread may be: the states must not rely on the processor's denormal guard.
TEST (ProcessorSilence, CompressorStatesStayNormalWithoutFlushToZero)
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    ProcessorHarness h (rate, block);
    auto& sub = h->getSubProcessor();

    juce::Random random (4);
    juce::AudioBuffer<double> main (2, block), detector (2, block);
    for (int b = 0; b < (int) (201.0 * rate) / block; ++b)
    {
        // The first 86 of 17312 blocks are loud, 44032 samples or just under a second; the rest
        // are zeros.
        const bool loud = b < (int) rate / block;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                detector.setSample (ch, i, loud ? 0.95 * (2.0 * random.nextDouble() - 1.0) : 0.0);
        // main is filled again for every block, so nothing process leaves in it reaches the next
        // one.
        main.makeCopyOf (detector, true);
        sub.process (main, detector);
    }

    for (const auto& probe : reachableStates (*h))
        EXPECT_FALSE (isSubnormal (probe.value)) << probe.what << " = " << probe.value;
}
