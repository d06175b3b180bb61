#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct Peak
{
    double value = 0.0;
    int lastNonZero = -1; // sample index counted from the start of the run
};

// Streams blocks of a 1 kHz sine (amplitude 0 gives digital silence) and returns the largest
// output magnitude and the last sample that was not exactly zero.
Peak stream (ProcessorHarness& h, int blocks, double amplitude, bool hostBypassed = false)
{
    Peak peak;
    for (int b = 0; b < blocks; ++b)
    {
        auto buffer = h.makeBuffer (block);
        // A silent run skips the fill and so leaves the sine phase where it was.
        if (amplitude > 0.0)
            h.fillMain (buffer, 1000.0, amplitude);

        if (hostBypassed)
            h.processBypassed (buffer);
        else
            h.process (buffer);

        for (int ch = 0; ch < h->getMainBusNumOutputChannels(); ++ch)
            for (int i = 0; i < block; ++i)
                if (const double x = std::abs (buffer.getSample (ch, i)); x != 0.0)
                {
                    peak.value = juce::jmax (peak.value, x);
                    // Block 2, sample 10 gives 2 * 512 + 10 = 1034. The maximum is needed because
                    // the second channel is scanned from the start of the block again.
                    peak.lastNonZero = juce::jmax (peak.lastNonZero, b * block + i);
                }
    }
    return peak;
}

// Long enough for every filter and follower of the chain to fall to exact zero.
constexpr int settleBlocks = (int) (3.0 * rate / block);

//==============================================================================
enum class Resume { afterOffAndOn, afterOnDuringHostBypass, afterHostBypassWhileOn };

struct StaleCase
{
    int type;
    float mix; // "Mix" is the dry share: 0 fully processed, 100 fully dry
    Resume resume;
};

std::string nameOf (const StaleCase& c)
{
    // Indexed by the enum's value, so the order must match Resume. The framework accepts only
    // letters, digits and underscores in these names, for example Type1Mix100AfterOffAndOn.
    static const char* resume[] { "AfterOffAndOn", "AfterOnDuringHostBypass", "AfterHostBypassWhileOn" };
    return "Type" + std::to_string (c.type) + "Mix" + std::to_string ((int) c.mix) + resume[(int) c.resume];
}

std::vector<StaleCase> staleCases()
{
    std::vector<StaleCase> cases;
    // Each type gives two mixes times two ways of resuming, plus the one below: 5 cases, 15 in
    // all.
    for (const int type : { 0, 1, 2 })
    {
        for (const float mix : { 0.0f, 100.0f })
            for (const auto resume : { Resume::afterOffAndOn, Resume::afterOnDuringHostBypass })
                cases.push_back ({ type, mix, resume });

        // Bypassed while on, the chain's own filters still ring with the audio from before the
        // bypass; only the fully dry mix isolates the latency delay.
        cases.push_back ({ type, 100.0f, Resume::afterHostBypassWhileOn });
    }
    return cases;
}
} // namespace

class StaleAudio : public ::testing::TestWithParam<StaleCase> {};

TEST_P (StaleAudio, SilenceInGivesSilenceOut)
{
    const auto c = GetParam();
    ProcessorHarness h (rate, block);
    h.set (mixId, c.mix);
    // The type is chosen while oversampling is still off, so switching on afterwards goes straight
    // to the route under test.
    h.set (oversamplingTypeId, (float) c.type);
    h.set (oversamplingId, 1.0f);
    // 40 blocks of a loud tone fill the filters and delay lines with audio that could come back
    // later.
    stream (h, 40, 0.5);

    if (c.resume == Resume::afterHostBypassWhileOn)
    {
        // Uses the host's bypass call with silence while oversampling stays on. The settling time
        // is 3 * 48000 / 512 = 281 whole blocks.
        stream (h, settleBlocks, 0.0, true);
    }
    else
    {
        h.set (oversamplingId, 0.0f);
        stream (h, settleBlocks, 0.0);
        // Without this check, a tail from the chain itself could be mistaken for audio left in the
        // oversampler.
        ASSERT_EQ (stream (h, 4, 0.0).value, 0.0) << "precondition: the chain itself has fallen silent";
        h.set (oversamplingId, 1.0f);

        // Here oversampling comes on while the host is bypassing, so the first normal block
        // follows a run of bypassed ones.
        if (c.resume == Resume::afterOnDuringHostBypass)
            stream (h, 4, 0.0, true);
    }

    // Four blocks, 2048 samples, give a leftover in the delay time to come out. A single non-zero
    // sample fails the test.
    const auto peak = stream (h, 4, 0.0);
    EXPECT_EQ (peak.value, 0.0) << "stale audio, peak " << peak.value << " until sample " << peak.lastNonZero;
}

INSTANTIATE_TEST_SUITE_P (Oversampling, StaleAudio, ::testing::ValuesIn (staleCases()),
                          [] (const auto& testCase) { return nameOf (testCase.param); });

//==============================================================================
TEST (OversamplingType, ChangedWhileOffIsOnlyRecordedUntilSwitchedOn)
{
    // 40:1 on a -10 dBFS tone: the compressor holds it well down, so a restart shows.
    const double amplitude = std::pow (10.0, -10.0 / 20.0);
    ProcessorHarness changed (rate, block), untouched (rate, block);
    for (auto* h : { &changed, &untouched })
    {
        h->set (ratioId, 6.0f);
        stream (*h, 100, amplitude);
    }

    double steadyPeak = 0.0, peakAfter = 0.0, largestDifference = 0.0;
    for (int b = 0; b < 40; ++b)
    {
        if (b == 10)
            changed.set (oversamplingTypeId, 2.0f);
        if (b == 20)
            changed.set (oversamplingTypeId, 1.0f);

        auto a = changed.makeBuffer (block), u = untouched.makeBuffer (block);
        changed.fillMain (a, 1000.0, amplitude);
        untouched.fillMain (u, 1000.0, amplitude);
        changed.process (a);
        untouched.process (u);

        double& peak = b < 10 ? steadyPeak : peakAfter;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                largestDifference = juce::jmax (largestDifference, std::abs (a.getSample (ch, i) - u.getSample (ch, i)));
                peak = juce::jmax (peak, std::abs (a.getSample (ch, i)));
            }
    }

    EXPECT_EQ (largestDifference, 0.0) << "peak " << juce::Decibels::gainToDecibels (steadyPeak) << " dBFS before the change, "
                                       << juce::Decibels::gainToDecibels (peakAfter) << " dBFS after";
    EXPECT_EQ (changed->getLatencySamples(), 0);

    // Switching on applies the type last recorded: the framework's 2x, like a twin switched
    // on with it directly.
    ProcessorHarness direct (rate, block);
    direct.set (oversamplingTypeId, 1.0f);
    direct.set (oversamplingId, 1.0f);
    changed.set (oversamplingId, 1.0f);
    EXPECT_EQ (changed->getSubProcessor().oversampling->getStageIndex(), 1);
    EXPECT_GT (changed->getLatencySamples(), 0);
    EXPECT_EQ (changed->getLatencySamples(), direct->getLatencySamples());
}

//==============================================================================
namespace
{
struct TypeSwitchCase
{
    double sampleRate;
    bool sameFactor;   // types 1 and 2 are both 2x outside 44.1/48 and 88.2/96 kHz
};
} // namespace

class OversamplingTypeWhileOn : public ::testing::TestWithParam<TypeSwitchCase> {};

TEST_P (OversamplingTypeWhileOn, ASwitchThatKeepsTheFactorRestartsNothing)
{
    const auto c = GetParam();
    const double amplitude = std::pow (10.0, -10.0 / 20.0);
    ProcessorHarness changed (c.sampleRate, block), untouched (c.sampleRate, block);
    for (auto* h : { &changed, &untouched })
    {
        h->set (ratioId, 6.0f);
        h->set (oversamplingTypeId, 1.0f);
        h->set (oversamplingId, 1.0f);
        stream (*h, 100, amplitude);
    }

    const int stageBefore = changed->getSubProcessor().oversampling->getStageIndex();
    const int latencyBefore = changed->getLatencySamples();
    changed.set (oversamplingTypeId, 2.0f);

    if (! c.sameFactor)
    {
        EXPECT_NE (changed->getSubProcessor().oversampling->getStageIndex(), stageBefore);
        EXPECT_NE (changed->getLatencySamples(), latencyBefore);
        return;
    }

    EXPECT_EQ (changed->getSubProcessor().oversampling->getStageIndex(), stageBefore);
    EXPECT_EQ (changed->getLatencySamples(), latencyBefore);

    // The first blocks after the switch, against the twin that never switched.
    double largestDifference = 0.0, largestRatioDb = 0.0;
    for (int b = 0; b < 8; ++b)
    {
        auto x = changed.makeBuffer (block), y = untouched.makeBuffer (block);
        changed.fillMain (x, 1000.0, amplitude);
        untouched.fillMain (y, 1000.0, amplitude);
        changed.process (x);
        untouched.process (y);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                largestDifference = juce::jmax (largestDifference, std::abs (x.getSample (ch, i) - y.getSample (ch, i)));
        largestRatioDb = juce::jmax (largestRatioDb, juce::Decibels::gainToDecibels (x.getMagnitude (0, 0, block) / y.getMagnitude (0, 0, block)));
    }

    EXPECT_EQ (largestDifference, 0.0) << "peak up to " << largestRatioDb << " dB above the untouched twin's";
}

INSTANTIATE_TEST_SUITE_P (Rates, OversamplingTypeWhileOn,
                          ::testing::Values (TypeSwitchCase { 64000.0, true }, TypeSwitchCase { 192000.0, true },
                                             TypeSwitchCase { 48000.0, false }),
                          [] (const auto& testCase) { return std::to_string ((int) testCase.param.sampleRate); });

//==============================================================================
namespace
{
struct ResetCase
{
    double sampleRate;
    int oversampling; // -1 off, else "OS Type"
};

// Loud noise bursts over a sine, so followers, bands and filters all move.
void fillProgramme (ProcessorHarness& h, juce::AudioBuffer<double>& buffer, juce::Random& random)
{
    h.fillMain (buffer, 220.0, 0.3);
    for (int ch = 0; ch < h->getMainBusNumInputChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.addSample (ch, i, (i / 64) % 3 == 0 ? 0.6 * (2.0 * random.nextDouble() - 1.0) : 0.0);
}

// A fresh instance apart from the one thing a reset keeps: its gain ramps stand at
// their gains, as they do in an instance that has run.
void holdRampsAtTheirGains (ProcessorHarness& h)
{
    for (auto* ramp : { &h->getInputGainRamp(), &h->getSidechainGainRamp(), &h->getOutputGainRamp() })
        ramp->setGain (ramp->getTarget());
}
} // namespace

class ProcessorReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P (ProcessorReset, OutputAfterResetEqualsAFreshInstances)
{
    const auto c = GetParam();
    ProcessorHarness fresh (c.sampleRate, block), used (c.sampleRate, block);

    for (auto* h : { &fresh, &used })
    {
        h->set (ratioId, 5.0f);
        h->set (attackId, 30.0f);
        h->set (releaseId, -40.0f);
        h->set (inId, 6.0f);
        h->set (outId, -3.0f);
        h->set (mixId, 30.0f);
        h->set (sidechainHpfId, 3.0f);
        h->set (hammerId, 1.0f);
        h->set (oversamplingTypeId, (float) juce::jmax (0, c.oversampling));
        h->set (oversamplingId, c.oversampling < 0 ? 0.0f : 1.0f);
    }

    juce::Random earlier (5);
    for (int b = 0; b < 30; ++b)
    {
        auto buffer = used.makeBuffer (block);
        fillProgramme (used, buffer, earlier);
        used.process (buffer);
    }
    used->timerCallback (PluginProcessor::peakMeterTimerId);
    ASSERT_GT (used->getPeakLevel (0), used->meterFloor);

    used->reset();
    used->getSubProcessor().setRandomSeed (ProcessorHarness::jitterSeed);
    used.phase = fresh.phase;
    // A reset keeps the gains and the mix where they stand: the render after it is neither
    // faded in nor glides to "Mix", a new instance's does both. A reset of an instance that
    // never ran leaves it fresh but for those two.
    fresh->reset();
    fresh->getSubProcessor().setRandomSeed (ProcessorHarness::jitterSeed);

    EXPECT_EQ (used->getPeakLevel (0), fresh->getPeakLevel (0));
    EXPECT_EQ (used->getPeakLevel (1), fresh->getPeakLevel (1));
    EXPECT_EQ (used->takeAverageLevel (1, 0), fresh->takeAverageLevel (1, 0));
    for (int meter = 0; meter < 3; ++meter)
        EXPECT_EQ (used->getSubProcessor().getReductionDb (meter), fresh->getSubProcessor().getReductionDb (meter));

    juce::Random a (9), b (9);
    double largestDifference = 0.0;
    int firstDifference = -1;
    for (int k = 0; k < 40; ++k)
    {
        auto x = fresh.makeBuffer (block), y = used.makeBuffer (block);
        fillProgramme (fresh, x, a);
        fillProgramme (used, y, b);
        fresh.process (x);
        used.process (y);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                if (const double d = std::abs (x.getSample (ch, i) - y.getSample (ch, i)); d > 0.0)
                {
                    largestDifference = juce::jmax (largestDifference, d);
                    if (firstDifference < 0)
                        firstDifference = k * block + i;
                }
    }

    EXPECT_EQ (largestDifference, 0.0) << "first differing sample " << firstDifference;
}

INSTANTIATE_TEST_SUITE_P (Chain, ProcessorReset,
                          ::testing::Values (ResetCase { 44100.0, -1 }, ResetCase { 48000.0, 0 },
                                             ResetCase { 48000.0, 1 }, ResetCase { 96000.0, 2 }),
                          [] (const auto& testCase)
                          {
                              // Builds names such as 44100OsOff and 48000OsType1. They must differ
                              // from each other, so a new case needs its own pair of rate and
                              // type.
                              return std::to_string ((int) testCase.param.sampleRate)
                                   + (testCase.param.oversampling < 0 ? std::string ("OsOff") : "OsType" + std::to_string (testCase.param.oversampling));
                          });

//==============================================================================
namespace
{
struct WholeRender
{
    double largestDifference = 0.0;
    int firstDifference = -1;
    double openingDb = 0.0, referenceOpeningDb = 0.0;   // RMS of the first 5 ms
};
} // namespace

class RenderAfterReset : public ::testing::TestWithParam<ResetCase> {};

// A bounce or a transport start comes after a reset, in long blocks (a DAW's bounce runs
// 8192 samples at a time): the render starts at full gain, from sample 0.
TEST_P (RenderAfterReset, OneLongBlockEqualsAnInstanceThatHasRunFromSampleZero)
{
    const auto c = GetParam();
    constexpr int longBlock = 8192;
    ProcessorHarness used (c.sampleRate, longBlock), reference (c.sampleRate, longBlock), fresh (c.sampleRate, longBlock);

    for (auto* h : { &used, &reference, &fresh })
    {
        h->set (ratioId, 5.0f);
        h->set (inId, 6.0f);
        h->set (outId, -3.0f);
        h->set (mixId, 0.0f);
        h->set (oversamplingTypeId, (float) juce::jmax (0, c.oversampling));
        h->set (oversamplingId, c.oversampling < 0 ? 0.0f : 1.0f);
    }

    juce::Random earlier (5);
    for (int b = 0; b < 6; ++b)
    {
        auto buffer = used.makeBuffer (longBlock);
        fillProgramme (used, buffer, earlier);
        used.process (buffer);
    }

    used->reset();
    used->getSubProcessor().setRandomSeed (ProcessorHarness::jitterSeed);
    used.clockMs = reference.clockMs;
    used.phase = reference.phase;
    holdRampsAtTheirGains (reference);

    juce::Random a (9), b (9), f (9);
    auto x = reference.makeBuffer (longBlock), y = used.makeBuffer (longBlock), z = fresh.makeBuffer (longBlock);
    fillProgramme (reference, x, a);
    fillProgramme (used, y, b);
    fillProgramme (fresh, z, f);
    reference.process (x);
    used.process (y);
    fresh.process (z);

    WholeRender r;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < longBlock; ++i)
            if (const double d = std::abs (x.getSample (ch, i) - y.getSample (ch, i)); d > 0.0)
            {
                r.largestDifference = juce::jmax (r.largestDifference, d);
                if (r.firstDifference < 0 || i < r.firstDifference)
                    r.firstDifference = i;
            }

    const int opening = (int) (0.005 * c.sampleRate);
    r.openingDb = juce::Decibels::gainToDecibels (rmsOf (y, 0, 0, opening), -200.0);
    r.referenceOpeningDb = juce::Decibels::gainToDecibels (rmsOf (x, 0, 0, opening), -200.0);
    EXPECT_EQ (r.largestDifference, 0.0) << "first differing sample " << r.firstDifference << ", first 5 ms at "
                                         << r.openingDb << " dBFS instead of " << r.referenceOpeningDb << " dBFS";
    EXPECT_NE (y.getSample (0, 0), 0.0);

    // A new instance's first block still fades in from silence (fully processed: no dry share).
    EXPECT_EQ (z.getSample (0, 0), 0.0);
    EXPECT_LT (rmsOf (z, 0, 0, opening), 0.5 * rmsOf (x, 0, 0, opening));
}

INSTANTIATE_TEST_SUITE_P (Chain, RenderAfterReset,
                          ::testing::Values (ResetCase { 44100.0, -1 }, ResetCase { 48000.0, 0 },
                                             ResetCase { 48000.0, 1 }, ResetCase { 96000.0, 2 }),
                          [] (const auto& testCase)
                          {
                              return std::to_string ((int) testCase.param.sampleRate)
                                   + (testCase.param.oversampling < 0 ? std::string ("OsOff") : "OsType" + std::to_string (testCase.param.oversampling));
                          });

//==============================================================================
namespace
{
struct MixResetCase
{
    float dryShare;   // "Mix"
    int oversampling; // -1 off, else "OS Type"
    int blockSize;
};
} // namespace

class MixAfterReset : public ::testing::TestWithParam<MixResetCase> {};

// The first block after a reset mixes at "Mix" from its first sample: what a mixer resting
// at that proportion gives from the input (as late as the chain) and the wet output of a
// twin kept fully wet, bit for bit. Gliding in from fully processed instead dipped the
// opening of every bounce.
TEST_P (MixAfterReset, FirstBlockMixesAtTheMixsRestingVolumes)
{
    const auto c = GetParam();
    constexpr double rate = 48000.0;
    ProcessorHarness used (rate, c.blockSize), wet (rate, c.blockSize);

    for (auto* h : { &used, &wet })
    {
        h->set (ratioId, 6.0f);
        h->set (inId, 8.0f);
        h->set (oversamplingTypeId, (float) juce::jmax (0, c.oversampling));
        h->set (oversamplingId, c.oversampling < 0 ? 0.0f : 1.0f);
    }
    used.set (mixId, c.dryShare);
    wet.set (mixId, 0.0f);

    juce::Random earlierA (5), earlierB (5);
    for (int b = 0; b < 6; ++b)
    {
        auto x = used.makeBuffer (c.blockSize), y = wet.makeBuffer (c.blockSize);
        fillProgramme (used, x, earlierA);
        fillProgramme (wet, y, earlierB);
        used.process (x);
        wet.process (y);
    }

    for (auto* h : { &used, &wet })
    {
        (*h)->reset();
        (*h)->getSubProcessor().setRandomSeed (ProcessorHarness::jitterSeed);
    }

    juce::Random a (9), b (9);
    auto input = used.makeBuffer (c.blockSize), wetOut = wet.makeBuffer (c.blockSize);
    fillProgramme (used, input, a);
    fillProgramme (wet, wetOut, b);
    auto out = input;
    used.process (out);
    wet.process (wetOut);

    // After the reset the dry path's delay line is empty: the input arrives `latency` late.
    const int latency = used->getLatencySamples();
    ASSERT_EQ (latency, c.oversampling < 0 ? 0 : wet->getLatencySamples());
    juce::AudioBuffer<double> dry (2, c.blockSize), expected (2, c.blockSize);
    dry.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        dry.copyFrom (ch, latency, input, ch, 0, c.blockSize - latency);
        expected.copyFrom (ch, 0, wetOut, ch, 0, c.blockSize);
    }

    juce::dsp::DryWetMixer<double> resting;
    resting.setMixingRule (juce::dsp::DryWetMixingRule::sin6dB);
    resting.setWetMixProportion (1.0 - c.dryShare / 100.0);
    resting.prepare ({ rate, (juce::uint32) c.blockSize, 2 });
    resting.pushDrySamples (juce::dsp::AudioBlock<const double> (dry));
    resting.mixWetSamples (juce::dsp::AudioBlock<double> (expected));

    double largest = 0.0;
    int first = -1;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < c.blockSize; ++i)
            if (const double d = std::abs (out.getSample (ch, i) - expected.getSample (ch, i)); d > 0.0)
            {
                largest = juce::jmax (largest, d);
                first = first < 0 ? i : juce::jmin (first, i);
            }
    EXPECT_EQ (largest, 0.0) << "first differing sample " << first;

    // Fully dry is the input itself, as late as the chain.
    if (c.dryShare == 100.0f)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (out.getReadPointer (ch), dry.getReadPointer (ch), sizeof (double) * (size_t) c.blockSize), 0);
}

INSTANTIATE_TEST_SUITE_P (Chain, MixAfterReset,
                          ::testing::Values (MixResetCase { 100.0f, -1, 512 }, MixResetCase { 100.0f, 0, 512 },
                                             MixResetCase { 100.0f, 0, 8192 }, MixResetCase { 50.0f, -1, 512 },
                                             MixResetCase { 50.0f, 0, 512 }, MixResetCase { 50.0f, -1, 8192 }),
                          [] (const auto& testCase)
                          {
                              const auto& p = testCase.param;
                              return "Mix" + std::to_string ((int) p.dryShare)
                                   + (p.oversampling < 0 ? std::string ("OsOff") : "OsType" + std::to_string (p.oversampling))
                                   + "Block" + std::to_string (p.blockSize);
                          });
