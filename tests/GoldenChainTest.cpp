#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The whole chain rendered in fixed configurations, each for at least two seconds, and
// compared with the reference kept in tests/golden. A new reference is made only on purpose:
//
//   ORVELLE_WRITE_GOLDEN=1 ./build/tests/OrvelleTests --gtest_filter='*GoldenChain*/reset44'
//
// (it writes into the source tree and then fails, so a regeneration never passes
// unnoticed; commit the files with the change that explains them).
//
// By default a kept sample may differ from its reference by 1e-6 of full scale, and no
// sample anywhere may be a NaN or infinite; with
//
//   ORVELLE_GOLDEN_EXACT=1 ./build/tests/OrvelleTests --gtest_filter='*GoldenChain*'
//
// every sample (through its block's digest) and meter value must equal it bit for bit.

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
    bool automated = false;   // the script moves every parameter through the render
    bool floatEntry = false;  // through the single-precision processBlock
    std::vector<HostEvent> events {};   // one per equal stretch of the render, when given
    double secondRate = 0.0;
};

void PrintTo (const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Long enough for the parameter smoothers, the follower's release (near 0.9 s) and the
// crest factor's 0.2 s smoothing to settle; a change that shows only once they have
// settled must show here.
constexpr double renderSeconds = 2.0;

// Block lengths, repeated for the whole render: odd lengths, and one longer than prepared (512).
const std::vector<int> blockPlan { 512, 256, 17, 495, 768 };
const std::vector<int> automatedBlockPlan { 128 };
const std::vector<int> eventBlockPlan { 512, 256, 512, 300, 512, 512, 17, 512 };

constexpr auto none = HostEvent::none;
constexpr auto bypassed = HostEvent::bypassed;
constexpr auto reset = HostEvent::reset;
constexpr auto rateChange = HostEvent::rateChange;

// Steps spread evenly over the render: every parameter moves at least once,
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

// What a render leaves: the output samples (frames of interleaved channels) and, per
// block, where it starts, the combined gain reduction and the reported latency.
struct RenderedBlock
{
    juce::int64 start;
    double seconds, sampleRate, reduction;
    int latency;
};

struct Render
{
    int channels = 0;
    std::vector<double> samples;
    std::vector<RenderedBlock> blocks;

    juce::int64 frames() const { return channels > 0 ? (juce::int64) samples.size() / channels : 0; }
    juce::int64 blockEnd (size_t b) const { return b + 1 < blocks.size() ? blocks[b + 1].start : frames(); }

    double secondsAt (juce::int64 frame) const
    {
        const auto after = std::upper_bound (blocks.begin(), blocks.end(), frame,
                                             [] (juce::int64 f, const RenderedBlock& b) { return f < b.start; });
        if (after == blocks.begin())
            return 0.0;
        const auto& block = *(after - 1);
        return block.seconds + (double) (frame - block.start) / block.sampleRate;
    }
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

// The entry of a plan spread evenly over the render in which a block starting then falls.
size_t entryAt (double seconds, size_t entries)
{
    return juce::jmin (entries - 1, (size_t) (seconds / renderSeconds * (double) entries));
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
    double seconds = 0.0;
    size_t nextStep = 0, stretch = 0;

    Render out;
    out.channels = mainChannels;
    const auto& plan = c.automated ? automatedBlockPlan : (c.events.empty() ? blockPlan : eventBlockPlan);

    for (size_t b = 0; seconds < renderSeconds; ++b)
    {
        if (c.automated)
            for (const auto step = entryAt (seconds, automationScript.size()); nextStep <= step; ++nextStep)
                for (const auto& s : automationScript[nextStep])
                    h.set (s.id, s.value);

        // A bypass lasts its whole stretch; a reset or a new rate comes before the stretch's first block.
        auto event = HostEvent::none;
        if (! c.events.empty())
        {
            const auto now = entryAt (seconds, c.events.size());
            if (c.events[now] == HostEvent::bypassed || b == 0 || now != stretch)
                event = c.events[now];
            stretch = now;
        }

        if (event == HostEvent::reset)
            h->reset();
        else if (event == HostEvent::rateChange)
            h.prepare (c.secondRate, 512);

        const auto start = frame;
        auto buffer = h.makeBuffer (plan[b % plan.size()]);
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

        const double rate = h->getSampleRate();
        out.blocks.push_back ({ start, seconds, rate, h->getSubProcessor().getReductionDb (2), h->getLatencySamples() });
        seconds += buffer.getNumSamples() / rate;
    }

    return out;
}

// What is kept of a render: per block its latency, meter reading and a digest of its
// samples, so the strict mode sees every sample; and the samples as float (within 6e-8
// of full scale, well inside the default tolerance) for the first denseFrames frames and
// every sparseStride-th frame after, so the files stay small.
struct KeptBlock
{
    int latency;
    double reduction;
    juce::uint64 digest;
};

struct Reference
{
    int channels = 0;
    juce::int64 frames = 0;
    std::vector<KeptBlock> blocks;
    std::vector<float> kept;   // the kept frames, channels interleaved
};

constexpr juce::int64 denseFrames = 4096;
constexpr juce::int64 sparseStride = 64;

bool isKept (juce::int64 frame) { return frame < denseFrames || (frame - denseFrames) % sparseStride == 0; }

juce::int64 keptFrames (juce::int64 frames)
{
    return frames <= denseFrames ? frames : denseFrames + (frames - denseFrames - 1) / sparseStride + 1;
}

// FNV-1a over each sample's bits, least significant byte first: the same on every platform.
juce::uint64 digestOf (const double* samples, size_t count)
{
    juce::uint64 hash = 14695981039346656037ull;
    for (size_t i = 0; i < count; ++i)
    {
        juce::uint64 bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        for (int byte = 0; byte < 8; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xff;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

juce::uint64 blockDigest (const Render& r, size_t b)
{
    return digestOf (r.samples.data() + r.blocks[b].start * r.channels,
                     (size_t) ((r.blockEnd (b) - r.blocks[b].start) * r.channels));
}

Reference summarise (const Render& r)
{
    Reference k;
    k.channels = r.channels;
    k.frames = r.frames();

    for (size_t b = 0; b < r.blocks.size(); ++b)
        k.blocks.push_back ({ r.blocks[b].latency, r.blocks[b].reduction, blockDigest (r, b) });

    for (juce::int64 f = 0; f < k.frames; ++f)
        if (isKept (f))
            for (int ch = 0; ch < r.channels; ++ch)
                k.kept.push_back ((float) r.samples[(size_t) (f * r.channels + ch)]);

    return k;
}

juce::File referenceFile (const GoldenCase& c)
{
    return juce::File (ORVELLE_GOLDEN_DIR).getChildFile (juce::String (c.name) + ".golden");
}

// Little-endian throughout: magic, channels, blocks, frames (64 bits), denseFrames,
// sparseStride; per block latency, reduction (double), digest (64 bits); the kept samples.
constexpr int goldenMagic = 0x32474c4f;   // "OLG2"
constexpr juce::int64 headerBytes = 28, blockBytes = 20;

bool writeReference (const juce::File& file, const Reference& r)
{
    juce::MemoryOutputStream stream;
    stream.writeInt (goldenMagic);
    stream.writeInt (r.channels);
    stream.writeInt ((int) r.blocks.size());
    stream.writeInt64 (r.frames);
    stream.writeInt ((int) denseFrames);
    stream.writeInt ((int) sparseStride);
    for (const auto& b : r.blocks)
    {
        stream.writeInt (b.latency);
        stream.writeDouble (b.reduction);
        stream.writeInt64 ((juce::int64) b.digest);
    }
    for (float x : r.kept)
        stream.writeFloat (x);

    return file.getParentDirectory().createDirectory() && file.replaceWithData (stream.getData(), stream.getDataSize());
}

// False for anything but a whole reference of this layout (an older format included).
bool readReference (const juce::File& file, Reference& r)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || (juce::int64) data.getSize() < headerBytes)
        return false;

    juce::MemoryInputStream stream (data, false);
    const int magic = stream.readInt();
    r.channels = stream.readInt();
    const int blocks = stream.readInt();
    r.frames = stream.readInt64();
    const int dense = stream.readInt();
    const int stride = stream.readInt();

    if (magic != goldenMagic || r.channels < 1 || r.channels > 2 || blocks < 0 || r.frames < 0
        || dense != denseFrames || stride != sparseStride
        || (juce::int64) data.getSize() != headerBytes + blocks * blockBytes + keptFrames (r.frames) * r.channels * 4)
        return false;

    r.blocks.resize ((size_t) blocks);
    for (auto& b : r.blocks)
    {
        b.latency = stream.readInt();
        b.reduction = stream.readDouble();
        b.digest = (juce::uint64) stream.readInt64();
    }

    r.kept.resize ((size_t) (keptFrames (r.frames) * r.channels));
    for (auto& x : r.kept)
        x = stream.readFloat();
    return true;
}

// How a render departs from its reference: every fault found, and the largest
// difference among the kept samples.
struct Comparison
{
    std::vector<std::string> faults;
    double largest = 0.0;
    juce::int64 largestFrame = 0;
};

std::string at (const Render& r, juce::int64 frame)
{
    return "frame " + std::to_string (frame) + " (" + juce::String (r.secondsAt (frame), 4).toStdString() + " s)";
}

Comparison compare (const Render& actual, const Reference& expected, bool exact)
{
    // Faster arithmetic may move a sample by at most 1e-6 of full scale (-120 dBFS), and
    // a dB of reduction a like share; latencies never change.
    const double tolerance = 1.0e-6;
    const double meterTolerance = exact ? 0.0 : 1.0e-4;
    Comparison result;
    auto& faults = result.faults;

    if (actual.channels != expected.channels || actual.frames() != expected.frames
        || actual.blocks.size() != expected.blocks.size())
    {
        faults.push_back ("the render has " + std::to_string (actual.channels) + " channels, "
                          + std::to_string (actual.frames()) + " frames in " + std::to_string (actual.blocks.size())
                          + " blocks; the reference " + std::to_string (expected.channels) + ", "
                          + std::to_string (expected.frames) + " in " + std::to_string (expected.blocks.size()));
        return result;
    }

    // Counted apart: a NaN compares false with everything, so no later difference may hide it.
    const auto firstNonFinite = std::find_if (actual.samples.begin(), actual.samples.end(),
                                              [] (double x) { return ! std::isfinite (x); });
    if (firstNonFinite != actual.samples.end())
        faults.push_back ("a sample that is not finite at "
                          + at (actual, (juce::int64) (firstNonFinite - actual.samples.begin()) / actual.channels));

    juce::int64 beyond = 0, firstBeyond = -1;
    auto kept = expected.kept.begin();
    for (juce::int64 f = 0; f < actual.frames(); ++f)
    {
        if (! isKept (f))
            continue;

        for (int ch = 0; ch < actual.channels; ++ch, ++kept)
        {
            const double difference = std::abs (actual.samples[(size_t) (f * actual.channels + ch)] - (double) *kept);
            if (! (difference <= tolerance))
            {
                ++beyond;
                firstBeyond = firstBeyond < 0 ? f : firstBeyond;
            }
            if (difference > result.largest)
            {
                result.largest = difference;
                result.largestFrame = f;
            }
        }
    }
    if (beyond > 0)
        faults.push_back (std::to_string (beyond) + " kept samples differ by more than 1e-6 or not finitely, the first at "
                          + at (actual, firstBeyond) + "; the largest finite difference is "
                          + juce::String (result.largest, 10).toStdString() + " at " + at (actual, result.largestFrame));

    size_t latencyMismatches = 0, meterMismatches = 0, digestMismatches = 0;
    size_t firstLatency = 0, firstMeter = 0, firstDigest = 0;
    const auto note = [] (size_t& count, size_t& first, size_t b) { first = count++ == 0 ? b : first; };

    for (size_t b = 0; b < actual.blocks.size(); ++b)
    {
        const auto& a = actual.blocks[b];
        const auto& e = expected.blocks[b];
        if (a.latency != e.latency)
            note (latencyMismatches, firstLatency, b);
        if (! (std::abs (a.reduction - e.reduction) <= meterTolerance))
            note (meterMismatches, firstMeter, b);
        if (exact && blockDigest (actual, b) != e.digest)
            note (digestMismatches, firstDigest, b);
    }

    const auto blockFault = [&] (size_t count, size_t first, const std::string& what)
    {
        if (count > 0)
            faults.push_back (std::to_string (count) + " of " + std::to_string (actual.blocks.size()) + " blocks " + what
                              + ", the first block " + std::to_string (first) + " at " + at (actual, actual.blocks[first].start));
    };
    blockFault (latencyMismatches, firstLatency, "report another latency");
    blockFault (meterMismatches, firstMeter, exact ? "show another meter reading" : "show a meter reading off by more than 1e-4 dB");
    blockFault (digestMismatches, firstDigest, "are not bit for bit");
    return result;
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
    const auto& c = GetParam();
    const auto actual = render (c);
    const auto file = referenceFile (c);

    if (writingReference())
    {
        ASSERT_TRUE (writeReference (file, summarise (actual))) << file.getFullPathName();
        ADD_FAILURE() << "wrote " << file.getFullPathName() << "; references are made on purpose";
        return;
    }

    Reference expected;
    ASSERT_TRUE (readReference (file, expected)) << "no readable reference " << file.getFullPathName();

    const auto result = compare (actual, expected, exactComparison());
    for (const auto& fault : result.faults)
        ADD_FAILURE() << fault;

    RecordProperty ("largestDifference", juce::String (result.largest, 20).toStdString());
    std::cout << c.name << ": " << actual.frames() << " frames, largest kept-sample difference " << result.largest
              << " at " << at (actual, result.largestFrame) << '\n';
}

INSTANTIATE_TEST_SUITE_P (Configurations, GoldenChain, ::testing::ValuesIn (goldenCases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

namespace
{
// A small render in blocks of 500 frames, long enough to reach the sparsely kept part.
Render syntheticRender()
{
    Render r;
    r.channels = 2;
    for (juce::int64 f = 0; f < 6000; ++f)
    {
        if (f % 500 == 0)
            r.blocks.push_back ({ f, (double) f / 48000.0, 48000.0, -1.5 - (double) f * 1.0e-4, 12 });
        r.samples.push_back (0.6 * std::sin ((double) f * 0.01));
        r.samples.push_back (-0.4 * std::sin ((double) f * 0.013));
    }
    return r;
}

struct Departure
{
    const char* name;
    std::function<void (Render&)> change;
    bool exact;
    bool fails;
};

void PrintTo (const Departure& d, std::ostream* os) { *os << d.name; }

double& sampleOf (Render& r, juce::int64 frame, int channel) { return r.samples[(size_t) (frame * r.channels + channel)]; }

// Frames 10, 11 and 4160 are kept; 4097 and 5000 are not.
const std::vector<Departure> departures {
    { "nanBeforeALargerFiniteDifference", [] (Render& r) { sampleOf (r, 10, 0) = std::nan ("");
                                                           sampleOf (r, 11, 0) += 5.0e-7; }, false, true },
    { "infinityWhereNothingIsKept", [] (Render& r) { sampleOf (r, 4097, 1) = HUGE_VAL; }, false, true },
    { "nanMeterReading", [] (Render& r) { r.blocks[3].reduction = std::nan (""); }, false, true },
    { "keptSampleOffBy2e6", [] (Render& r) { sampleOf (r, 4160, 1) += 2.0e-6; }, false, true },
    { "keptSampleOffBy5e7", [] (Render& r) { sampleOf (r, 4160, 1) += 5.0e-7; }, false, false },
    { "oneStepWhereNothingIsKept", [] (Render& r) { sampleOf (r, 5000, 0) = std::nextafter (sampleOf (r, 5000, 0), 1.0); }, false, false },
    { "oneStepWhereNothingIsKeptStrict", [] (Render& r) { sampleOf (r, 5000, 0) = std::nextafter (sampleOf (r, 5000, 0), 1.0); }, true, true },
    { "meterOneStepOffStrict", [] (Render& r) { r.blocks[7].reduction = std::nextafter (r.blocks[7].reduction, 0.0); }, true, true },
    { "latencyOneSampleLonger", [] (Render& r) { r.blocks.back().latency += 1; }, false, true },
    { "unchangedStrict", [] (Render&) {}, true, false },
};
} // namespace

class GoldenChainComparison : public ::testing::TestWithParam<Departure> {};

TEST_P (GoldenChainComparison, FailsExactlyWhereTheModeSays)
{
    const auto original = syntheticRender();
    auto changed = original;
    GetParam().change (changed);

    const auto result = compare (changed, summarise (original), GetParam().exact);
    EXPECT_EQ (! result.faults.empty(), GetParam().fails)
        << (result.faults.empty() ? std::string ("no fault") : result.faults.front());
}

INSTANTIATE_TEST_SUITE_P (Departures, GoldenChainComparison, ::testing::ValuesIn (departures),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (GoldenChainFile, ReadsBackWhatWasWrittenAndNothingElse)
{
    const auto reference = summarise (syntheticRender());
    juce::TemporaryFile temporary (".golden");
    const auto file = temporary.getFile();
    ASSERT_TRUE (writeReference (file, reference));

    Reference read;
    ASSERT_TRUE (readReference (file, read));
    EXPECT_EQ (read.channels, 2);
    EXPECT_EQ (read.frames, 6000);
    EXPECT_EQ (read.kept, reference.kept);
    ASSERT_EQ (read.blocks.size(), reference.blocks.size());
    for (size_t b = 0; b < read.blocks.size(); ++b)
    {
        EXPECT_EQ (read.blocks[b].latency, reference.blocks[b].latency);
        EXPECT_EQ (read.blocks[b].reduction, reference.blocks[b].reduction);
        EXPECT_EQ (read.blocks[b].digest, reference.blocks[b].digest);
    }
    EXPECT_TRUE (compare (syntheticRender(), read, true).faults.empty());

    juce::MemoryBlock whole;
    ASSERT_TRUE (file.loadFileAsData (whole));

    // A cut or lengthened file, another magic (the older format's included) and a header
    // whose sizes do not add up are all unreadable.
    const std::vector<std::function<void (juce::MemoryBlock&)>> damages {
        [] (juce::MemoryBlock& d) { d.setSize (d.getSize() - 1); },
        [] (juce::MemoryBlock& d) { d.append ("x", 1); },
        [] (juce::MemoryBlock& d) { d[0] = 'X'; },
        [] (juce::MemoryBlock& d) { const int older = 0x4f474c44; d.copyFrom (&older, 0, 4); },
        [] (juce::MemoryBlock& d) { d[8] = (char) (d[8] + 1); },   // the block count
        [] (juce::MemoryBlock& d) { d.setSize (10); },
    };
    for (size_t i = 0; i < damages.size(); ++i)
    {
        auto damaged = whole;
        damages[i] (damaged);
        ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));
        Reference r;
        EXPECT_FALSE (readReference (file, r)) << "damage " << i;
    }
}
