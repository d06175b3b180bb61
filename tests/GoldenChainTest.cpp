#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// The whole chain rendered in fixed configurations and compared with the reference
// output kept in tests/golden. A new reference is made only on purpose:
//
//   ORVELLE_WRITE_GOLDEN=1 ./build/tests/OrvelleTests --gtest_filter='*GoldenChain*'
//
// (it writes into the source tree and then fails, so a regeneration never passes
// unnoticed; commit the files with the change that explains them).
//
// By default a sample may differ from its reference by 1e-6 of full scale; with
//
//   ORVELLE_GOLDEN_EXACT=1 ./build/tests/OrvelleTests --gtest_filter='*GoldenChain*'
//
// every sample and meter value must equal it bit for bit.

namespace
{
struct Setting { const juce::String& id; float value; };

// What the host does before a block, besides handing it over.
enum class HostEvent
{
    none,
    bypassed,     // the block goes through the host's own bypass call
    reset,        // the host stops and starts processing first
    rateChange    // the host prepares again at the case's second rate first
};

struct GoldenCase
{
    const char* name;
    double sampleRate;
    bool stereo;
    std::vector<Setting> settings;
    bool automated = false;   // every parameter moves between blocks
    bool floatEntry = false;  // through the single-precision processBlock
    std::vector<HostEvent> events {};   // one per block of the event plan, when given
    double secondRate = 0.0;
};

void PrintTo (const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Block lengths of one render: odd lengths, and one longer than prepared (512).
const std::vector<int> blockPlan { 512, 256, 17, 495, 768 };
const std::vector<int> automatedBlockPlan (16, 128);
const std::vector<int> eventBlockPlan { 512, 256, 512, 300, 512, 512, 17, 512 };

constexpr auto none = HostEvent::none;
constexpr auto bypassed = HostEvent::bypassed;
constexpr auto reset = HostEvent::reset;
constexpr auto rateChange = HostEvent::rateChange;

// One step of the script before each block: every parameter moves at least once,
// oversampling is switched on, changes type and goes off again.
const std::vector<std::vector<Setting>> automationScript {
    { { ratioId, 4.0f }, { attackId, -60.0f } },
    { { releaseId, 70.0f }, { inId, 6.0f } },
    { { outId, -3.5f }, { mixId, 60.0f } },
    { { sidechainHpfId, 5.0f }, { sidechainId, 1.0f } },
    { { oversamplingTypeId, 1.0f }, { oversamplingId, 1.0f } },
    { { hammerId, 1.0f }, { ratioId, 6.0f } },
    { { subId, 1.0f }, { attackId, 80.0f } },
    { { oversamplingTypeId, 2.0f } },
    { { phaseFlipId, 1.0f }, { inId, -8.0f } },
    { { oversamplingTypeId, 0.0f }, { releaseId, -90.0f } },
    { { bypassId, 1.0f } },
    { { bypassId, 0.0f }, { sidechainId, 0.0f } },
    { { oversamplingId, 0.0f }, { mixId, 100.0f } },
    { { infoDumpId, 1.0f }, { sidechainHpfId, 0.0f } },
    { { subId, 0.0f }, { hammerId, 0.0f }, { phaseFlipId, 0.0f } },
    { { ratioId, 1.0f }, { outId, 2.0f } },
};

const std::vector<GoldenCase> goldenCases {
    { "off44", 44100.0, true, { { ratioId, 3.0f } } },
    { "off48Sidechain", 48000.0, true, { { sidechainId, 1.0f }, { sidechainHpfId, 7.0f } } },
    { "off96", 96000.0, true, { { attackId, -40.0f }, { releaseId, 40.0f } } },
    { "type0At48", 48000.0, true, { { oversamplingTypeId, 0.0f }, { oversamplingId, 1.0f } } },
    { "type1At44", 44100.0, true, { { oversamplingTypeId, 1.0f }, { oversamplingId, 1.0f }, { mixId, 70.0f } } },
    { "type2At48", 48000.0, true, { { oversamplingTypeId, 2.0f }, { oversamplingId, 1.0f } } },
    { "type2At96", 96000.0, true, { { oversamplingTypeId, 2.0f }, { oversamplingId, 1.0f }, { ratioId, 5.0f } } },
    { "subHammer44", 44100.0, true, { { subId, 1.0f }, { hammerId, 1.0f }, { inId, 9.0f } } },
    { "monoType0At48", 48000.0, false, { { oversamplingTypeId, 0.0f }, { oversamplingId, 1.0f }, { hammerId, 1.0f } } },
    { "automation48", 48000.0, true, {}, true, true },
    { "hostBypassType1At48", 48000.0, true, { { oversamplingTypeId, 1.0f }, { oversamplingId, 1.0f }, { mixId, 30.0f } },
      false, false, { none, none, bypassed, bypassed, none, none, bypassed, none } },
    { "reset44", 44100.0, true, { { ratioId, 5.0f }, { inId, 4.0f }, { mixId, 20.0f } },
      false, false, { none, none, none, reset, none, none, reset, none } },
    { "rateChange44To96", 44100.0, true, { { oversamplingTypeId, 2.0f }, { oversamplingId, 1.0f }, { ratioId, 4.0f } },
      false, false, { none, none, none, rateChange, none, none, none, none }, 96000.0 },
    { "monoOff48", 48000.0, false, { { ratioId, 3.0f } } },
    { "monoType1At48", 48000.0, false, { { oversamplingTypeId, 1.0f }, { oversamplingId, 1.0f } } },
    { "monoType2At48", 48000.0, false, { { oversamplingTypeId, 2.0f }, { oversamplingId, 1.0f }, { sidechainHpfId, 4.0f } } },
};

// What a render leaves: the output samples, and per block the combined gain
// reduction and the reported latency.
struct Render
{
    int channels = 0;
    std::vector<double> samples, reductions;
    std::vector<int> latencies;
};

// Loud seeded noise under a slow swell, so the compressor moves; the sidechain gets noise of its own.
void fillInput (juce::AudioBuffer<double>& buffer, int mainChannels, juce::Random& random, juce::int64& frame)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++frame)
    {
        const double swell = 0.25 + 0.75 * std::abs (std::sin ((double) frame * 0.0021));
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const double scale = ch < mainChannels ? 0.9 * swell : 0.5;
            buffer.setSample (ch, i, scale * (2.0 * random.nextDouble() - 1.0));
        }
    }
}

Render render (const GoldenCase& c)
{
    const auto layout = c.stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    ProcessorHarness h (c.sampleRate, 512, layout, layout);
    for (const auto& s : c.settings)
        h.set (s.id, s.value);

    const int mainChannels = h->getMainBusNumInputChannels();
    juce::Random random (2024);
    juce::int64 frame = 0;

    Render out;
    out.channels = mainChannels;
    const auto& plan = c.automated ? automatedBlockPlan : (c.events.empty() ? blockPlan : eventBlockPlan);

    for (size_t b = 0; b < plan.size(); ++b)
    {
        if (c.automated)
            for (const auto& s : automationScript[b % automationScript.size()])
                h.set (s.id, s.value);

        const auto event = b < c.events.size() ? c.events[b] : HostEvent::none;
        if (event == HostEvent::reset)
            h->reset();
        else if (event == HostEvent::rateChange)
            h.prepare (c.secondRate, 512);

        auto buffer = h.makeBuffer (plan[b]);
        fillInput (buffer, mainChannels, random, frame);

        if (event == HostEvent::bypassed)
        {
            h.processBypassed (buffer);
        }
        else if (c.floatEntry)
        {
            juce::AudioBuffer<float> single (buffer.getNumChannels(), buffer.getNumSamples());
            single.makeCopyOf (buffer);
            h.process (single);
            buffer.makeCopyOf (single);
        }
        else
        {
            h.process (buffer);
        }

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < mainChannels; ++ch)
                out.samples.push_back (buffer.getSample (ch, i));
        out.reductions.push_back (h->getSubProcessor().getReductionDb (2));
        out.latencies.push_back (h->getLatencySamples());
    }

    return out;
}

juce::File referenceFile (const GoldenCase& c)
{
    return juce::File (ORVELLE_GOLDEN_DIR).getChildFile (juce::String (c.name) + ".golden");
}

constexpr int goldenMagic = 0x4f474c44;

void writeReference (const juce::File& file, const Render& r)
{
    juce::MemoryOutputStream stream;
    stream.writeInt (goldenMagic);
    stream.writeInt (r.channels);
    stream.writeInt ((int) r.latencies.size());
    stream.writeInt ((int) r.samples.size());
    for (size_t b = 0; b < r.latencies.size(); ++b)
    {
        stream.writeInt (r.latencies[b]);
        stream.writeDouble (r.reductions[b]);
    }
    for (double x : r.samples)
        stream.writeDouble (x);

    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (stream.getData(), stream.getDataSize())) << file.getFullPathName();
}

bool readReference (const juce::File& file, Render& r)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return false;

    juce::MemoryInputStream stream (data, false);
    if (stream.readInt() != goldenMagic)
        return false;

    r.channels = stream.readInt();
    const int blocks = stream.readInt();
    const int samples = stream.readInt();
    if (blocks < 0 || samples < 0 || (size_t) data.getSize() != 16 + (size_t) blocks * 12 + (size_t) samples * 8)
        return false;

    for (int b = 0; b < blocks; ++b)
    {
        r.latencies.push_back (stream.readInt());
        r.reductions.push_back (stream.readDouble());
    }
    for (int i = 0; i < samples; ++i)
        r.samples.push_back (stream.readDouble());
    return true;
}

bool flagSet (const char* name)
{
    const char* flag = std::getenv (name);
    return flag != nullptr && juce::String (flag) == "1";
}

bool writingReference() { return flagSet ("ORVELLE_WRITE_GOLDEN"); }
bool exactComparison()  { return flagSet ("ORVELLE_GOLDEN_EXACT"); }
} // namespace

class GoldenChain : public ::testing::TestWithParam<GoldenCase> {};

TEST_P (GoldenChain, MatchesTheKeptReference)
{
    // Restructuring keeps the output bit for bit (the strict mode); faster arithmetic may
    // move a sample by at most 1e-6 of full scale (-120 dBFS). Latencies never change.
    const bool exact = exactComparison();
    const double tolerance = exact ? 0.0 : 1.0e-6;
    const double meterTolerance = exact ? 0.0 : 1.0e-4;

    const auto& c = GetParam();
    const auto actual = render (c);
    const auto file = referenceFile (c);

    if (writingReference())
    {
        writeReference (file, actual);
        ADD_FAILURE() << "wrote " << file.getFullPathName() << "; references are made on purpose";
        return;
    }

    Render expected;
    ASSERT_TRUE (readReference (file, expected)) << "no readable reference " << file.getFullPathName();
    ASSERT_EQ (actual.channels, expected.channels);
    ASSERT_EQ (actual.samples.size(), expected.samples.size());
    ASSERT_EQ (actual.latencies, expected.latencies);

    // A NaN compares false with everything: counted apart, so no later difference hides it.
    double worst = 0.0;
    size_t worstIndex = 0, nonFinite = 0;
    for (size_t i = 0; i < actual.samples.size(); ++i)
    {
        const double difference = std::abs (actual.samples[i] - expected.samples[i]);
        if (! std::isfinite (difference))
            ++nonFinite;
        else if (difference > worst)
        {
            worst = difference;
            worstIndex = i;
        }
    }
    EXPECT_EQ (nonFinite, 0u) << "samples that are not finite, or differ by a NaN or infinity";
    RecordProperty ("largestDifference", juce::String (worst, 20).toStdString());
    if (exact)
        EXPECT_EQ (std::memcmp (actual.samples.data(), expected.samples.data(), actual.samples.size() * sizeof (double)), 0)
            << "not bit for bit";
    EXPECT_LE (worst, tolerance) << "frame " << worstIndex / (size_t) actual.channels
                                 << " channel " << worstIndex % (size_t) actual.channels;
    std::cout << c.name << ": largest sample difference " << worst << '\n';

    // The meter follows the same arithmetic; a dB of reduction is allowed the same share.
    ASSERT_EQ (actual.reductions.size(), expected.reductions.size());
    for (size_t b = 0; b < actual.reductions.size(); ++b)
        if (exact)
            EXPECT_EQ (actual.reductions[b], expected.reductions[b]) << "block " << b;
        else
            EXPECT_NEAR (actual.reductions[b], expected.reductions[b], meterTolerance) << "block " << b;
}

INSTANTIATE_TEST_SUITE_P (Configurations, GoldenChain, ::testing::ValuesIn (goldenCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
