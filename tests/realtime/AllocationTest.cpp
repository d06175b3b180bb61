/*
 * Checks that audio processing, automation and reset do no heap work on the thread that runs them.
 * Each processor test builds its harness and input buffers first, then opens an AllocationCounter
 * around the work under test and expects both counts to be zero. Blocks are processed on a thread
 * made for the purpose, and its results are read after the join. The counter itself is tested
 * first, since a count of zero proves nothing if the counter misses allocations. The automation
 * test also follows the latency from the audio thread to the host, through the timer callback.
 */
#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"
#include "realtime/AllocationCounter.h"

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr int preparedBlock = 1024;
// Empty, tiny, odd, typical, the prepared maximum, and longer than prepared (sliced).
const std::array<int, 6> blockSizes { 0, 1, 17, 512, preparedBlock, 2 * preparedBlock + 300 };

// The host's audio thread is never the message thread: code that defers work off the
// message thread must take its audio-thread path here.
void onAudioThread (const std::function<void()>& work)
{
    std::thread audio (work);
    // The join lets the work capture the caller's locals by reference and makes what it wrote
    // visible to the caller afterwards.
    audio.join();
}

// Seeded noise with loud bursts, so the compressor and the bands move.
template <typename Sample>
juce::AudioBuffer<Sample> burstNoise (int channels, int samples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<Sample> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            // Dividing by 97 gives 0 for samples 0 to 96 (loud), 1 and 2 for 97 to 290 (quiet),
            // and 3 from 291, where the next burst starts. Blocks of 1 and 17 samples are
            // therefore loud throughout.
            const double amplitude = (i / 97) % 3 == 0 ? 0.9 : 0.05;
            buffer.setSample (ch, i, (Sample) (amplitude * (2.0 * random.nextDouble() - 1.0)));
        }
    return buffer;
}

struct Counts
{
    // A count of -1 means that no measurement was stored, so a test whose work never ran fails its
    // comparison with 0.
    long allocations = -1, frees = -1;
};

// One block per size, from pristine copies, so every round sees the same input.
template <typename Sample>
struct BlockSet
{
    explicit BlockSet (int channels)
    {
        for (size_t k = 0; k < blockSizes.size(); ++k)
        {
            source.push_back (burstNoise<Sample> (channels, blockSizes[k], 100 + (juce::int64) k));
            work.emplace_back (channels, blockSizes[k]);
        }
    }

    void processAll (ProcessorHarness& h)
    {
        for (size_t k = 0; k < source.size(); ++k)
        {
            // The work buffer already has the size of its source, and true asks makeCopyOf to keep
            // storage that is large enough, so refreshing the input allocates nothing inside a
            // measured region.
            work[k].makeCopyOf (source[k], true);
            h.process (work[k]);
        }
    }

    std::vector<juce::AudioBuffer<Sample>> source, work;
};

// The order is relied on: the value indexes the names in nameOf, and for the three types the value
// minus 1 is the parameter setting, so type2 is 3 and sets 2.
enum class Oversampling { off, type0, type1, type2 };

struct Case
{
    bool floats;
    bool stereo;
    bool sidechain;
    Oversampling oversampling;
};

// GoogleTest needs a distinct name without spaces or punctuation for each case: floats, mono,
// sidechain on and type1 give FloatMonoSidechainOnOsType1.
std::string nameOf (const Case& c)
{
    static const char* os[] { "OsOff", "OsType0", "OsType1", "OsType2" };
    return std::string (c.floats ? "Float" : "Double") + (c.stereo ? "Stereo" : "Mono")
         + (c.sidechain ? "SidechainOn" : "SidechainOff") + os[(int) c.oversampling];
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const bool floats : { false, true })
        for (const bool stereo : { false, true })
            for (const bool sidechain : { false, true })
                for (const auto os : { Oversampling::off, Oversampling::type0, Oversampling::type1, Oversampling::type2 })
                    cases.push_back ({ floats, stereo, sidechain, os });
    return cases;
}

std::unique_ptr<ProcessorHarness> makeHarness (bool stereo)
{
    const auto set = stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    return std::make_unique<ProcessorHarness> (48000.0, preparedBlock, set, set);
}

template <typename Sample>
Counts steadyStateCounts (ProcessorHarness& h)
{
    BlockSet<Sample> blocks (h.hostChannels());
    Counts counts;

    onAudioThread ([&]
    {
        // Three unmeasured rounds take whatever is allocated on first use; the region then covers
        // three more, 18 blocks in all, so it shows the steady state only.
        for (int round = 0; round < 3; ++round)
            blocks.processAll (h);

        AllocationCounter counter;
        for (int round = 0; round < 3; ++round)
            blocks.processAll (h);
        counter.stop();
        counts = { counter.allocations(), counter.frees() };
    });

    return counts;
}
} // namespace

//==============================================================================
TEST (AllocationCounter, CountsOnlyTheMeasuringThreadInsideItsRegion)
{
    // Stored through a volatile pointer, so the compiler cannot drop a pair of new and delete.
    int* volatile sink = nullptr;

    std::atomic<bool> go { false }, done { false };
    // The thread is created before the region opens, so starting it is not counted, and it waits
    // for go so that its ten pairs fall inside the region.
    std::thread other ([&]
    {
        while (! go.load()) std::this_thread::yield();
        for (int i = 0; i < 10; ++i)
        {
            sink = new int (i);
            delete sink;
        }
        done.store (true);
    });

    AllocationCounter counter;
    go.store (true);
    while (! done.load()) std::this_thread::yield();
    const long fromOtherThread = counter.allocations();

    sink = new int (1);
    delete sink;
    sink = new int[7];
    delete[] sink;
    // This is the third allocation, and v outlives the region, so its release is not counted: 3
    // allocations against 2 frees.
    std::vector<double> v (64);
    sink = reinterpret_cast<int*> (v.data());
    counter.stop();
    const Counts inside { counter.allocations(), counter.frees() };

    sink = new int (2);
    delete sink;
    other.join();

    EXPECT_EQ (fromOtherThread, 0);
    EXPECT_EQ (inside.allocations, 3);
    EXPECT_EQ (inside.frees, 2);
    EXPECT_EQ (counter.allocations(), 3);
}

#if ORVELLE_COUNT_C_ALLOCATOR
TEST (AllocationCounter, SeesTheCAllocatorThatJuceBuffersUse)
{
    AllocationCounter counter;
    {
        // The inner scope ends before stop, so the buffer's release is counted and the two counts
        // can match.
        juce::AudioBuffer<double> buffer (2, 4096);
        buffer.setSample (1, 4095, 1.0);
        EXPECT_EQ (buffer.getSample (1, 4095), 1.0);
    }
    counter.stop();
    EXPECT_GE (counter.allocations(), 1);
    EXPECT_EQ (counter.frees(), counter.allocations());
}
#endif

//==============================================================================
class SteadyStateAllocation : public ::testing::TestWithParam<Case> {};

TEST_P (SteadyStateAllocation, ProcessBlockNeitherAllocatesNorFrees)
{
    const auto c = GetParam();
    auto h = makeHarness (c.stereo);
    h->set (sidechainId, c.sidechain ? 1.0f : 0.0f);
    h->set (oversamplingId, c.oversampling == Oversampling::off ? 0.0f : 1.0f);
    h->set (oversamplingTypeId, c.oversampling == Oversampling::off ? 0.0f : (float) ((int) c.oversampling - 1));
    h->set (ratioId, 5.0f);

    const auto counts = c.floats ? steadyStateCounts<float> (*h) : steadyStateCounts<double> (*h);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
}

INSTANTIATE_TEST_SUITE_P (Chain, SteadyStateAllocation, ::testing::ValuesIn (allCases()),
                          [] (const auto& testCase) { return nameOf (testCase.param); });

//==============================================================================
namespace
{
// Where the framework's latency setter ran: it reports to its listeners on the calling thread.
struct LatencyReports : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            (juce::MessageManager::existsAndIsCurrentThread() ? onMessageThread : offMessageThread).fetch_add (1);
    }

    std::atomic<int> onMessageThread { 0 }, offMessageThread { 0 };
};
} // namespace

// Automation as the host's audio thread delivers it: every parameter moves between
// blocks, the oversampling switch and type included, inside the measured region. The
// latency is only recorded there; the message thread's timer reports it.
class AutomatedAllocation : public ::testing::TestWithParam<std::pair<bool, bool>> {};

TEST_P (AutomatedAllocation, EveryParameterChangingBetweenBlocksNeitherAllocatesNorFrees)
{
    const auto [floats, stereo] = GetParam();
    auto h = makeHarness (stereo);
    const auto& parameters = h->processor->getParameters();
    LatencyReports reports;
    h->processor->addListener (&reports);
    int latencyChanges = 0;

    constexpr int numBlocks = 60;
    juce::Random random (7);
    // Drawn ahead of the region, one value per parameter and block, so that the audio thread only
    // reads them. With 10 parameters, for example, block 2 would read entries 20 to 29.
    std::vector<float> values ((size_t) (numBlocks * parameters.size()));
    for (auto& v : values)
        v = random.nextFloat();

    int rateChanges = 0;
    const auto run = [&] (auto& blocks)
    {
        onAudioThread ([&]
        {
            // One unmeasured pass over all sizes takes the first-use allocations before the region
            // opens.
            blocks.processAll (*h);

            // Off is -1 whatever the type, so a type that moves while oversampling is off is not
            // counted as a route change.
            const auto route = [&] { return h->processor->getMirroredValue (oversamplingId) == 0.0f ? -1.0f : h->processor->getMirroredValue (oversamplingTypeId); };
            float latencyBefore = h->processor->getSubProcessor().getLatency();

            AllocationCounter counter;
            for (int b = 0; b < numBlocks; ++b)
            {
                const float before = route();
                for (int p = 0; p < parameters.size(); ++p)
                    parameters.getUnchecked (p)->setValueNotifyingHost (values[(size_t) (b * parameters.size() + p)]);

                // Sixty blocks over six sizes run each size ten times, the empty and the over-long
                // one included.
                const auto k = (size_t) b % blockSizes.size();
                blocks.work[k].makeCopyOf (blocks.source[k], true);
                h->process (blocks.work[k]);
                rateChanges += route() != before ? 1 : 0;
                latencyChanges += h->processor->getSubProcessor().getLatency() != latencyBefore ? 1 : 0;
                latencyBefore = h->processor->getSubProcessor().getLatency();
            }
            counter.stop();
            // Checked only after stop, because a failing check builds its message on the heap and
            // would add to the counts.
            EXPECT_EQ (counter.allocations(), 0);
            EXPECT_EQ (counter.frees(), 0);
        });
    };

    if (floats)
    {
        BlockSet<float> blocks (h->hostChannels());
        run (blocks);
    }
    else
    {
        BlockSet<double> blocks (h->hostChannels());
        run (blocks);
    }

    // The changes reached the chain, the oversampling route included.
    EXPECT_GT (rateChanges, 10);
    EXPECT_GT (latencyChanges, 5);

    // Never reported on the audio thread; the next tick of the message thread's timer
    // reports the latency of the setting the automation left.
    EXPECT_EQ (reports.offMessageThread.load(), 0);
    const int expected = h->processor->getMirroredValue (oversamplingId) == 0.0f ? 0 : (int) h->processor->getSubProcessor().getLatency();
    h->processor->timerCallback (PluginProcessor::peakMeterTimerId);
    EXPECT_EQ (h->processor->getLatencySamples(), expected);

    // Until that tick the host still sees the latency reported before.
    auto block = burstNoise<double> (h->hostChannels(), 256, 5);
    // The off pass comes first and leaves the reported latency at 0, so the on pass can show that
    // it is still 0 after the block and changes only with the tick. In the off pass beforeTick is
    // whatever the automation left, so it goes unchecked.
    for (const float on : { 0.0f, 1.0f })
    {
        onAudioThread ([&]
        {
            h->set (oversamplingTypeId, 0.0f);
            h->set (oversamplingId, on);
            h->process (block);
        });
        const int beforeTick = h->processor->getLatencySamples();
        h->processor->timerCallback (PluginProcessor::peakMeterTimerId);
        if (on != 0.0f)
            EXPECT_EQ (beforeTick, 0);
        EXPECT_EQ (h->processor->getLatencySamples(), on != 0.0f ? FirOversampler::latency : 0);
    }
    EXPECT_EQ (reports.offMessageThread.load(), 0);
    EXPECT_GT (reports.onMessageThread.load(), 0);
    // reports is declared after h and so destroyed before it; the processor must not keep a
    // pointer to it.
    h->processor->removeListener (&reports);
}

INSTANTIATE_TEST_SUITE_P (Chain, AutomatedAllocation,
                          ::testing::Values (std::pair { false, false }, std::pair { false, true },
                                             std::pair { true, false }, std::pair { true, true }),
                          [] (const auto& testCase)
                          {
                              return std::string (testCase.param.first ? "Float" : "Double") + (testCase.param.second ? "Stereo" : "Mono");
                          });

//==============================================================================
// The host stops processing and starts again: reset, from the audio thread or from the
// message thread, and the blocks after it.
class ResetAllocation : public ::testing::TestWithParam<Oversampling> {};

TEST_P (ResetAllocation, ResetAndTheBlocksAfterItNeitherAllocateNorFree)
{
    const auto os = GetParam();
    auto h = makeHarness (true);
    h->set (oversamplingId, os == Oversampling::off ? 0.0f : 1.0f);
    h->set (oversamplingTypeId, os == Oversampling::off ? 0.0f : (float) ((int) os - 1));
    h->set (mixId, 40.0f);

    BlockSet<double> blocks (h->hostChannels());
    Counts onAudio, onMessage;

    onAudioThread ([&]
    {
        for (int round = 0; round < 3; ++round)
            blocks.processAll (*h);

        AllocationCounter counter;
        // The blocks after reset belong to the region too, so memory work that reset puts off
        // until the next block is also counted.
        h->processor->reset();
        blocks.processAll (*h);
        counter.stop();
        onAudio = { counter.allocations(), counter.frees() };
    });

    {
        AllocationCounter counter;
        h->processor->reset();
        // The tick is inside the region, so work that reset leaves for the timer is counted as
        // well.
        h->processor->timerCallback (PluginProcessor::peakMeterTimerId);
        counter.stop();
        onMessage = { counter.allocations(), counter.frees() };
    }

    EXPECT_EQ (onAudio.allocations, 0);
    EXPECT_EQ (onAudio.frees, 0);
    EXPECT_EQ (onMessage.allocations, 0);
    EXPECT_EQ (onMessage.frees, 0);
}

// For these fixed flags nameOf starts with DoubleStereoSidechainOff, 6 + 6 + 12 = 24 characters,
// and cutting them leaves names such as OsOff or OsType0. The 24 must follow any change to those
// words in nameOf.
INSTANTIATE_TEST_SUITE_P (Chain, ResetAllocation,
                          ::testing::Values (Oversampling::off, Oversampling::type0, Oversampling::type1, Oversampling::type2),
                          [] (const auto& testCase) { return nameOf (Case { false, true, false, testCase.param }).substr (24); });
