/*
 * Checks that the manager raises a main and a detector block to a higher rate, hands both to a
 * step and brings the main block back down, with the delay it reports. The helpers build a
 * prepared manager, feed it a signal in blocks of chosen lengths and collect the output. Type and
 * sample rate together select the route: type 0 uses the manager's own doubling, types 1 and 2 are
 * measured against the framework's oversampler, and other types raise nothing. Filters and delay
 * lines keep their contents between blocks, so tests that compare two runs use a fresh manager for
 * each.
 */
#include <gtest/gtest.h>

#include "dsp/OversamplingManager.h"

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using Block = juce::dsp::AudioBlock<double>;
using Step = std::function<void (Block& main, Block& detector)>;

// Leaves the raised blocks alone, so whatever differs at the output comes from the filters and
// their delay.
const Step identity = [] (Block&, Block&) {};

// Up, a step at the raised rate, down, in slices of the prepared block: as an owner runs it.
void process (OversamplingManager& manager, juce::AudioBuffer<double>& main, const juce::AudioBuffer<double>& detector,
              const Step& step)
{
    const Block mainBlock (main);
    const juce::dsp::AudioBlock<const double> detectorBlock (detector);
    const auto numSamples = (size_t) std::min (main.getNumSamples(), detector.getNumSamples());
    // The size given to prepare is the most that one call may carry. With 512, a block of 1500 is
    // run as 512, 512 and 476.
    const auto slice = manager.getMaximumBlockSize();

    for (size_t start = 0; start < numSamples; start += slice)
    {
        const auto length = std::min (slice, numSamples - start);
        const auto mainSlice = mainBlock.getSubBlock (start, length);
        auto raised = manager.processSamplesUp (mainSlice, detectorBlock.getSubBlock (start, length));
        // For a type that raises nothing the block comes back empty, and the step is skipped. The
        // way down is still called, so the two calls stay paired.
        if (raised.main.getNumSamples() > 0)
            step (raised.main, raised.detector);
        manager.processSamplesDown (mainSlice);
    }
}

std::unique_ptr<OversamplingManager> makeManager (int type, double rate, bool enabled = true,
                                                  juce::uint32 channels = 2, juce::uint32 maxBlock = 512)
{
    auto manager = std::make_unique<OversamplingManager>();
    // Type and enabled are set before prepare, so the manager is prepared for the right route from
    // the start. Later changes go through setType and setEnabled.
    manager->type = type;
    manager->enabled = enabled;
    manager->prepare ({ rate, maxBlock, channels });
    return manager;
}

// The framework's own figure for k half-band stages, cut to whole samples.
int frameworkLatency (size_t stages)
{
    // Each stage doubles the rate, so 3 stages mean 8 times. The last argument turns off the
    // framework's whole-sample latency, which is why the figure can have a fraction to cut.
    juce::dsp::Oversampling<double> reference (2, stages, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
    return (int) reference.getLatencyInSamples();
}

juce::AudioBuffer<double> sines (int channels, int samples, double rate)
{
    juce::AudioBuffer<double> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (0.8 - 0.3 * c) * std::sin (2.0 * juce::MathConstants<double>::pi * (60.0 + 30.0 * c) * i / rate + c));
    return buffer;
}

// Runs the whole signal through the manager in blocks of the given lengths, cycling through them.
juce::AudioBuffer<double> runInBlocks (OversamplingManager& manager, const juce::AudioBuffer<double>& input,
                                       const std::vector<int>& lengths, const Step& callback = identity)
{
    juce::AudioBuffer<double> output (input.getNumChannels(), input.getNumSamples());
    size_t next = 0;

    for (int start = 0; start < input.getNumSamples();)
    {
        // The last block is cut to what is left. Lengths of 100, 1, 512, 37 and 1500 add up to
        // 2150, so with 6000 samples the third 1500 shrinks to 1050.
        const int length = std::min (lengths[next++ % lengths.size()], input.getNumSamples() - start);
        juce::AudioBuffer<double> block (input.getNumChannels(), length);
        for (int c = 0; c < input.getNumChannels(); ++c)
            block.copyFrom (c, 0, input, c, start, length);

        process (manager, block, block, callback);

        for (int c = 0; c < input.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, length);
        start += length;
    }

    return output;
}
} // namespace

TEST (OversamplingManager, ChoosesTheStageFromTypeAndRate)
{
    // Stage k means 2 to the power k for the framework's route. Type 2 takes 3 stages at 44.1 and
    // 48 kHz, 2 at 88.2 and 96 kHz, and 1 at the other rates tested.
    struct Case { int type; double rate; int stage; };

    for (auto test : { Case { 2, 44100.0, 3 }, Case { 2, 48000.0, 3 }, Case { 2, 88200.0, 2 }, Case { 2, 96000.0, 2 },
                       Case { 2, 64000.0, 1 }, Case { 2, 176400.0, 1 }, Case { 2, 192000.0, 1 },
                       Case { 1, 44100.0, 1 }, Case { 1, 96000.0, 1 }, Case { 1, 192000.0, 1 },
                       Case { 0, 44100.0, 0 }, Case { 0, 192000.0, 0 }, Case { 3, 44100.0, 0 }, Case { -1, 48000.0, 0 } })
    {
        // Stage 0 does not mean that nothing is raised: type 0 reports it too, although its own
        // route doubles the rate.
        auto manager = makeManager (test.type, test.rate);
        EXPECT_EQ (manager->getStageIndex(), test.stage) << "type " << test.type << " at " << test.rate;

        // Switching off brings both figures to 0 for every type, including those that reported a
        // delay before.
        manager->setEnabled (false);
        EXPECT_EQ (manager->getStageIndex(), 0);
        EXPECT_EQ (manager->getLatency(), 0);
    }
}

TEST (OversamplingManager, ReportsTheLatencyAndMovesTheDelayLines)
{
    struct Case { int type; double rate; int latency; };
    // The delay of the manager's own route, in samples at the base rate.
    const int own = 20;

    for (auto test : { Case { 0, 44100.0, own }, Case { 1, 44100.0, frameworkLatency (1) },
                       Case { 2, 96000.0, frameworkLatency (2) }, Case { 2, 44100.0, frameworkLatency (3) },
                       Case { 3, 44100.0, 0 } })
    {
        auto manager = makeManager (test.type, test.rate);
        EXPECT_EQ (manager->getLatency(), test.latency) << "type " << test.type << " at " << test.rate;

        // Each delay line must be set to the reported latency, so that a signal sent through it
        // stays in step with the oversampled one.
        for (int line = 0; line < OversamplingManager::numDelayLines; ++line)
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ (manager->getDelayLine (line).getDelay (channel), (double) test.latency);
    }

    // The framework's latencies grow with the factor and are not trivially zero.
    EXPECT_GT (frameworkLatency (1), 0);
    EXPECT_GT (frameworkLatency (2), frameworkLatency (1));
    EXPECT_GT (frameworkLatency (3), frameworkLatency (2));
}

TEST (OversamplingManager, ImpulseThroughAnIdentityCallbackPeaksAtTheReportedLatency)
{
    struct Case { int type; double rate; };

    for (auto test : { Case { 0, 44100.0 }, Case { 1, 44100.0 }, Case { 2, 96000.0 }, Case { 2, 48000.0 } })
    {
        auto manager = makeManager (test.type, test.rate);
        juce::AudioBuffer<double> impulse (2, 256);
        impulse.clear();
        // The channels get different heights and signs, so the search below compares absolute
        // values.
        impulse.setSample (0, 0, 1.0);
        impulse.setSample (1, 0, -0.5);

        const auto output = runInBlocks (*manager, impulse, { 256 });

        for (int c = 0; c < 2; ++c)
        {
            const auto* data = output.getReadPointer (c);
            // Starts at the first sample and moves only to a strictly larger one, so the first of
            // two equal peaks counts.
            int peak = 0;
            for (int i = 1; i < output.getNumSamples(); ++i)
                if (std::abs (data[i]) > std::abs (data[peak]))
                    peak = i;

            EXPECT_EQ (peak, manager->getLatency()) << "type " << test.type << " at " << test.rate << " channel " << c;
        }
    }
}

TEST (OversamplingManager, OwnRouteProcessesBothChannelsOfAStereoBlock)
{
    auto manager = makeManager (0, 44100.0);
    const auto input = sines (2, 2048, 44100.0);
    const Step halve = [] (Block& main, Block&) { main.multiplyBy (0.5); };

    // A quarter sample at 60 Hz shifts the halved sine by at most 0.4 * 2 pi * 60 * 0.25 / 44100,
    // about 0.00085, which fits the tolerance of 0.002.
    const auto output = runInBlocks (*manager, input, { 512 }, halve);

    // The hold adds a quarter of a base sample to the 20 of the decimator: small at 60 and 90 Hz.
    for (int c = 0; c < 2; ++c)
        for (int i = 100; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (c, i), 0.5 * input.getSample (c, i - 20), 2.0e-3) << "channel " << c << " sample " << i;
}

TEST (OversamplingManager, CallbackSeesTheBlockChannelsAtTheRaisedLength)
{
    // The factor applies to the length: 100 samples at type 2 and 44.1 kHz reach the step as 800.
    struct Case { int type; double rate; int factor; };

    for (auto test : { Case { 0, 44100.0, 2 }, Case { 1, 44100.0, 2 }, Case { 2, 96000.0, 4 }, Case { 2, 44100.0, 8 } })
    {
        // Prepared channels, block channels, channels the callback sees.
        for (auto [prepared, channels, seen] : { std::array<int, 3> { 1, 1, 1 }, { 2, 1, 1 }, { 2, 2, 2 }, { 2, 3, 2 } })
        {
            // The step sees the smaller of the prepared and the block's channel count: a block of
            // 3 on a manager prepared for 2 gives 2.
            auto manager = makeManager (test.type, test.rate, true, (juce::uint32) prepared);
            juce::AudioBuffer<double> main (channels, 100), detector (channels, 100);
            main.clear();
            detector.clear();
            // Zero to begin with, so a step that is not called fails the checks below.
            size_t seenChannels[2] {}, seenLength[2] {};

            process (*manager, main, detector, [&] (Block& m, Block& d)
            {
                seenChannels[0] = m.getNumChannels();
                seenChannels[1] = d.getNumChannels();
                seenLength[0] = m.getNumSamples();
                seenLength[1] = d.getNumSamples();
            });

            for (int s = 0; s < 2; ++s)
            {
                EXPECT_EQ (seenChannels[s], (size_t) seen) << "type " << test.type << ", " << channels << " of " << prepared;
                EXPECT_EQ (seenLength[s], (size_t) (100 * test.factor)) << "type " << test.type;
            }
        }
    }
}

TEST (OversamplingManager, UnknownTypesRaiseNothing)
{
    for (int type : { 3, 4, 17, -1 })
    {
        auto manager = makeManager (type, 44100.0);
        const auto input = sines (2, 256, 44100.0);
        // A copy that is processed in place. Afterwards it has to equal the input bit for bit, so
        // neither a delay nor a filter may have touched it.
        auto main = input;
        bool called = false;

        process (*manager, main, input, [&] (Block&, Block&) { called = true; });

        EXPECT_FALSE (called) << type;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (main.getSample (c, i), input.getSample (c, i));
    }
}

TEST (OversamplingManager, LeavesTheDetectorAsItWas)
{
    for (int type : { 0, 1, 2 })
    {
        auto manager = makeManager (type, 48000.0);
        const auto input = sines (2, 256, 48000.0);
        auto main = input, detector = input;

        // The step changes the raised detector on purpose. That must stay in the raised copy and
        // not reach the caller's buffer.
        process (*manager, main, detector, [] (Block& m, Block& d) { m.multiplyBy (0.25); d.multiplyBy (4.0); });

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (detector.getSample (c, i), input.getSample (c, i)) << "type " << type;
    }
}

TEST (OversamplingManager, OwnRouteGivesAConstantBackOnceFilled)
{
    auto manager = makeManager (0, 44100.0);
    juce::AudioBuffer<double> input (2, 256);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (input.getWritePointer (c), 0.6 - 1.2 * c, 256);

    // The channels hold 0.6 and -0.6. The expected value is rounded to float first, which moves
    // 0.6 by about 2.4e-8, less than the tolerance.
    const auto output = runInBlocks (*manager, input, { 256 });

    for (int c = 0; c < 2; ++c)
        for (int i = 41; i < 256; ++i) // the decimator's history holds 41 base samples
            ASSERT_NEAR (output.getSample (c, i), (double) (float) (0.6 - 1.2 * c), 1.0e-7) << c << " " << i;
}

TEST (OversamplingManager, BlockLengthsDoNotChangeTheOutput)
{
    // Shorter blocks must not re-prepare (which would empty the filters) and longer ones are sliced.
    for (int type : { 0, 1, 2 })
    {
        const auto input = sines (2, 6000, 48000.0);
        // Two managers, because the filters remember earlier samples and a second run on the same
        // one would not start empty.
        auto steady = makeManager (type, 48000.0);
        auto varied = makeManager (type, 48000.0);
        // x * |x| keeps the sign but is not linear, so the raised signal really changes. It uses
        // no earlier sample, so the step itself cannot depend on how the blocks are cut.
        const Step square = [] (Block& m, Block&)
        {
            for (size_t c = 0; c < m.getNumChannels(); ++c)
                for (size_t i = 0; i < m.getNumSamples(); ++i)
                    m.setSample ((int) c, (int) i, m.getSample ((int) c, (int) i) * std::abs (m.getSample ((int) c, (int) i)));
        };

        const auto expected = runInBlocks (*steady, input, { 512 }, square);
        const auto actual = runInBlocks (*varied, input, { 100, 1, 512, 37, 1500 }, square);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (actual.getSample (c, i), expected.getSample (c, i), 1.0e-12) << "type " << type << " sample " << i;
    }
}

TEST (OversamplingManager, UnchangedLatencyKeepsTheDelayLinesContents)
{
    // At 64 kHz types 1 and 2 both use one stage, so the switch below changes the type but not the
    // latency.
    auto manager = makeManager (1, 64000.0);
    auto& line = manager->getDelayLine (0);
    const int latency = manager->getLatency();
    // The delay must be longer than one sample, so that the impulse is still inside the line when
    // the type changes.
    ASSERT_GT (latency, 1);

    line.pushSample (0, 1.0);
    // Each push is followed by a pop, which moves the line on by one sample. The impulse therefore
    // comes out at the pop numbered latency in the loop below.
    line.popSample (0);
    manager->setType (2); // still 2x at 64 kHz
    ASSERT_EQ (manager->getLatency(), latency);

    int arrival = -1;
    for (int i = 1; i <= latency; ++i)
    {
        line.pushSample (0, 0.0);
        if (line.popSample (0) == 1.0)
            arrival = i;
    }
    // If the switch had emptied the line, the impulse would be lost and arrival would still be -1.
    EXPECT_EQ (arrival, latency);
}

TEST (OversamplingManager, SwitchingFromAnotherThreadWhileProcessingStaysFinite)
{
    auto manager = makeManager (1, 48000.0);
    std::atomic<bool> done { false };

    std::thread parameters ([&]
    {
        for (int i = 0; ! done.load(); ++i)
        {
            // Goes through types 0, 1 and 2 and switches the manager off at every fifth turn, so
            // routes and latencies change while blocks are running.
            manager->setType (i % 3);
            manager->setEnabled (i % 5 != 0);
            std::this_thread::yield();
        }
    });

    // Collected in a flag and checked after the join: leaving the test early would destroy a
    // thread that is still joinable, which ends the program.
    bool finite = true;
    for (int block = 0; block < 300; ++block)
    {
        auto main = sines (2, 256, 48000.0);
        process (*manager, main, main, identity);

        // The input peaks at 0.8. The bound of 2.0 leaves room for jumps at a switch but catches a
        // filter that runs away.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite (main.getSample (c, i)) && std::abs (main.getSample (c, i)) < 2.0;
    }

    // Has to come before the join, since the loop in the other thread ends only on this flag.
    done = true;
    parameters.join();
    EXPECT_TRUE (finite);
    EXPECT_LE (manager->getLatency(), OversamplingManager::maximumDelay);
}
