/*
 * Sends the processor buffers that could upset it, samples that are NaN or infinite and buffers
 * with too few channels or no samples, and checks that it recovers or stays unchanged. The
 * parameterised test drives one harness through finite, bad and again finite noise in a single
 * double buffer, converting to float and back when the case asks. The other test runs two
 * harnesses in lockstep on equal noise and disturbs only one of them.
 */
#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int block = 256;

// Samples are uniform in [-0.8, 0.8). They are drawn channel by channel, so two generators with
// the same seed give equal buffers only if channel and sample counts match too.
void fillNoise (juce::AudioBuffer<double>& buffer, juce::Random& random, int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.8 * (2.0 * random.nextDouble() - 1.0));
}

// The float route writes its result back into the double buffer, so the checks read one buffer
// whichever entry ran. NaN and infinity survive the cast to float.
template <typename Sample>
void processAs (ProcessorHarness& h, juce::AudioBuffer<double>& buffer)
{
    if constexpr (std::is_same_v<Sample, double>)
    {
        h.process (buffer);
    }
    else
    {
        juce::AudioBuffer<float> floats (buffer.getNumChannels(), buffer.getNumSamples());
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                floats.setSample (ch, i, (float) buffer.getSample (ch, i));
        h.process (floats);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (double) floats.getSample (ch, i));
    }
}

struct BadCase
{
    int oversampling; // -1 off, else "OS Type"
    double bad;
    bool inSidechain;
    bool floats;
};

// Test names take letters, digits and underscores, so signs are spelled out: { 1, NaN, false, true
// } gives "OsType1NaNInMainFloat". NaN has to be tested first, since NaN > 0 is false and would be
// named MinusInf.
std::string nameOf (const BadCase& c)
{
    const std::string bad = std::isnan (c.bad) ? "NaN" : (c.bad > 0 ? "PlusInf" : "MinusInf");
    return (c.oversampling < 0 ? std::string ("OsOff") : "OsType" + std::to_string (c.oversampling)) + bad
         + (c.inSidechain ? "InSidechain" : "InMain") + (c.floats ? "Float" : "Double");
}

// 4 oversampling settings x 3 bad values x 2 inputs make 24 cases; the float entry is used only
// with type 1.
std::vector<BadCase> badCases()
{
    std::vector<BadCase> cases;
    for (const int os : { -1, 0, 1, 2 })
        for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity() })
            for (const bool sidechain : { false, true })
                cases.push_back ({ os, bad, sidechain, os == 1 });
    return cases;
}
} // namespace

class ProcessorBadAudio : public ::testing::TestWithParam<BadCase> {};

TEST_P (ProcessorBadAudio, TheBlockAfterANonFiniteOneIsFiniteAndAlive)
{
    const auto c = GetParam();
    ProcessorHarness h (48000.0, block);
    h.set (oversamplingId, c.oversampling < 0 ? 0.0f : 1.0f);
    h.set (oversamplingTypeId, (float) juce::jmax (0, c.oversampling));
    h.set (sidechainId, c.inSidechain ? 1.0f : 0.0f);
    h.set (ratioId, 5.0f);

    juce::Random random (9);
    auto buffer = h.makeBuffer (block);
    const auto run = [&] { c.floats ? processAs<float> (h, buffer) : processAs<double> (h, buffer); };

    // Four finite blocks first, so the bad samples meet a chain that already carries signal.
    for (int b = 0; b < 4; ++b)
    {
        fillNoise (buffer, random, buffer.getNumChannels());
        run();
    }

    fillNoise (buffer, random, buffer.getNumChannels());
    const int first = c.inSidechain ? 2 : 0;
    // The second channel is hit in mirror image, at 255, 238, 155 and 0, so both channels have a
    // bad first and last sample.
    for (const int i : { 0, 17, 100, block - 1 })
    {
        buffer.setSample (first, i, c.bad);
        buffer.setSample (first + 1, block - 1 - i, c.bad);
    }
    run();

    // Within one block: the very next finite block comes out finite, and not silenced.
    for (int b = 0; b < 3; ++b)
    {
        fillNoise (buffer, random, buffer.getNumChannels());
        run();
        ASSERT_TRUE (allFinite (buffer)) << "block " << b << " after";
        // Output muted for good would pass the finite check but fail here. The noise going in has
        // an RMS near 0.46, so 0.01 leaves about 33 dB for the chain's own gain changes.
        EXPECT_GT (rmsOf (buffer, 0), 0.01) << "block " << b << " after";
        EXPECT_GT (rmsOf (buffer, 1), 0.01) << "block " << b << " after";
    }

    // Internal levels are checked too, because a value stuck there need not show in the output.
    EXPECT_TRUE (std::isfinite (h->getSubProcessor().getCombinedReductionDb()));
    EXPECT_TRUE (std::isfinite (h->getSubProcessor().compressor->getFollower (0).getLevel (0)));
}

INSTANTIATE_TEST_SUITE_P (Chain, ProcessorBadAudio, ::testing::ValuesIn (badCases()),
                          [] (const auto& testCase) { return nameOf (testCase.param); });

//==============================================================================
// Buffers a host may send that carry no audio to process: they change nothing, so a
// twin that never saw them goes on producing exactly the same output.
TEST (ProcessorDegenerateBlocks, EmptyChannellessAndShortBuffersChangeNothing)
{
    for (const int os : { -1, 0, 2 })
    {
        ProcessorHarness plain (48000.0, block), disturbed (48000.0, block);
        for (auto* h : { &plain, &disturbed })
        {
            h->set (oversamplingId, os < 0 ? 0.0f : 1.0f);
            h->set (oversamplingTypeId, (float) juce::jmax (0, os));
            h->set (ratioId, 4.0f);
        }

        juce::Random a (21), b (21);
        auto left = plain.makeBuffer (block), right = disturbed.makeBuffer (block);

        for (int n = 0; n < 6; ++n)
        {
            fillNoise (left, a, left.getNumChannels());
            fillNoise (right, b, right.getNumChannels());
            plain.process (left);

            if (n == 2)
            {
                // The harness clock is put back after the extra calls, so that it cannot become a
                // difference between the twins.
                const auto clock = disturbed.clockMs;
                juce::AudioBuffer<double> empty (4, 0), noChannels (0, block), oneChannel (1, block);
                juce::AudioBuffer<float> emptyFloat (4, 0), noChannelsFloat (0, block), twoOfFour (2, block);
                oneChannel.clear();
                // A single non-zero sample in a cleared buffer shows whether the call wrote to it.
                oneChannel.setSample (0, 5, 0.5);
                twoOfFour.clear();
                twoOfFour.setSample (1, 7, 0.25f);

                disturbed.process (empty);
                disturbed.process (noChannels);
                disturbed.process (oneChannel);
                disturbed.process (emptyFloat);
                disturbed.process (noChannelsFloat);
                disturbed.process (twoOfFour);

                juce::MidiBuffer midi;
                disturbed->processBlockBypassed (empty, midi);
                disturbed->processBlockBypassed (oneChannel, midi);

                EXPECT_EQ (oneChannel.getSample (0, 5), 0.5);
                EXPECT_EQ (twoOfFour.getSample (1, 7), 0.25f);
                disturbed.clockMs = clock;
            }

            disturbed.process (right);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    ASSERT_EQ (left.getSample (ch, i), right.getSample (ch, i)) << "os " << os << " block " << n;
        }
        // Two silent twins would also be equal; this rules that out.
        EXPECT_GT (rmsOf (left, 0), 0.01);
    }
}
