/*
 * Loads a VST3 bundle into a JUCE host and checks it group by group, from bus layouts and
 * parameters to audio, saved state, presets, latency, sidechain and editor. The constructor scans
 * the bundle once; run() picks the checks for a group name, and each outcome goes through
 * expect(), which prints a line and keeps the totals. A check makes its own plug-in instances and
 * drives them with sines through processBlock. Latency and window checks also pump the message
 * loop, so they need the message thread. The sidechain checks share running allocation totals,
 * which are reported and cleared at the end of a pass.
 */
#include "HostChecks.h"
#include "AllocationCounter.h"
#include "HostedView.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// The order of the buses is what the rest of the code relies on: the main input is bus 0 and the
// sidechain bus 1. A sidechain that is switched off is still added, as a disabled channel set, so
// the layout keeps two input buses and has merely fewer channels.
Layout makeLayout (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (out);
    return layout;
}

// One NaN or infinity in any channel is enough for false. A buffer with no samples gives true, so
// the zero-length block in checkAudio() passes if processBlock simply returns.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// Writes the same value to every channel, so an active sidechain gets the tone too;
// SineSource::fill() is the one that leaves it silent. The phase counts samples and is passed by
// reference, so the next call goes on where this one ended and no jump appears at the block
// boundary.
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, int& phase)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
    {
        const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * phase / sampleRate);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, value);
    }
}
constexpr const char* documentsVariable = "ORVELLE_DOCUMENTS_DIR";

// The plug-in's own state block around an XML text: "VC2!", the count (the text's
// own plus any excess), the text and a zero byte.
juce::MemoryBlock pluginBlock (const juce::String& xml, juce::uint32 countExcess = 0)
{
    // The length counts UTF-8 bytes, not characters, because the bytes are what follows the
    // header. A text of 5 bytes gives 4 + 4 + 5 + 1 = 14 bytes. With an excess of 100 the count
    // says 105 while the block still holds 14 bytes, which is how a count beyond the data is made.
    const auto length = (juce::uint32) xml.getNumBytesAsUTF8();
    // The count is stored little-endian whatever the machine; checkSidechainSession() reads it
    // back with the same swap.
    const auto count = juce::ByteOrder::swapIfBigEndian (length + countExcess);
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    block.append (&count, 4);
    block.append (xml.toRawUTF8(), length);
    block.append ("\0", 1);
    return block;
}

juce::File defaultPresetUnder (const juce::File& root)
{
    return root.getChildFile ("Varnholt/Orvelle/Presets/Default.OrvellePreset");
}

// The preset is XML in JUCE's binary wrapping, hence getXmlFromBinary and not a plain text parse.
// A missing file and data that do not parse both end in a null pointer, so callers test for null
// before they look inside.
std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

// The first parameter whose name matches exactly, case and spaces included, or null when there is
// none. The pointer belongs to the instance and must not be used after the instance has gone.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

// Sets a parameter as a host's automation would, by its normalised value.
bool setNormalised (juce::AudioPluginInstance& instance, const juce::String& name, float value)
{
    // An unknown name changes nothing and gives false. Callers for whom the setting is the point
    // of the check pass that result to expect().
    auto* parameter = parameterNamed (instance, name);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (value);
    return parameter != nullptr;
}

// A sine on the main channels, the sidechain left silent; one phase across blocks.
struct SineSource
{
    double frequency, sampleRate;
    float amplitude;
    // Counted in samples. Copying a source copies its phase too, so several streams built from one
    // unused source all start at sample 0 and receive identical input, which the comparisons
    // between instances depend on.
    int phase = 0;

    void fill (juce::AudioBuffer<float>& buffer, int mainChannels)
    {
        // Processing is in place, so the buffer still holds the previous block's output here.
        // Without the clear, the channels above the main ones would carry that output into the
        // sidechain.
        buffer.clear();
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
        {
            const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * phase / sampleRate);
            for (int ch = 0; ch < juce::jmin (mainChannels, buffer.getNumChannels()); ++ch)
                buffer.setSample (ch, i, value);
        }
    }
};

// Runs blocks of a sine through an instance and keeps channel 0 of what went in and came out.
struct Stream
{
    // The channel counts are read once, here, and the buffer must hold whichever is larger of
    // inputs and outputs because it is processed in place. After a change of the bus layout a new
    // Stream is needed.
    Stream (juce::AudioPluginInstance& p, SineSource s, int blockSize)
        : instance (p), source (s), n (blockSize),
          channels (juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels())),
          mainChannels (p.getMainBusNumInputChannels())
    {
    }

    void run (int blocks)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            source.fill (buffer, mainChannels);
            // The input has to be copied before processBlock, which overwrites the same buffer.
            // Both vectors grow by n samples a block, so input[i] and output[i] belong to the same
            // moment and a latency shows as a shift of the index.
            input.insert (input.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            instance.processBlock (buffer, midi);
            finite = finite && allFinite (buffer);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
    }

    // Covers from up to but not including to. For the samples 3 and 4 the sum is 25, the mean 12.5
    // and the result about 3.54. An empty range gives 0 and avoids a division by zero.
    static double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
    }

    // The largest difference between output[i] and input[i - delay] from sample `from` on.
    double largestDifference (size_t from, int delay) const
    {
        double worst = 0.0;
        // Starting no earlier than the delay keeps i - delay from going below zero, which would
        // wrap in size_t. With from 0 and a delay of 20 the first pair is output[20] and input[0].
        // If from lies past the end nothing is compared and the result is 0, so callers run more
        // blocks after choosing it.
        for (size_t i = juce::jmax (from, (size_t) delay); i < output.size(); ++i)
            worst = juce::jmax (worst, std::abs ((double) output[i] - input[i - (size_t) delay]));
        return worst;
    }

    // The largest jump between neighbouring output samples, used to find clicks. It starts at 1 at
    // the earliest because sample 0 has no predecessor. For 0, 0.1, -0.1 the steps are 0.1 and
    // 0.2, so the result is 0.2.
    double largestStep (size_t from) const
    {
        double worst = 0.0;
        for (size_t i = juce::jmax ((size_t) 1, from); i < output.size(); ++i)
            worst = juce::jmax (worst, std::abs ((double) output[i] - output[i - 1]));
        return worst;
    }

    // Held by reference: the instance has to outlive the stream. The samples stay in memory for
    // the stream's whole life, so a check can look back over everything it played.
    juce::AudioPluginInstance& instance;
    SineSource source;
    const int n, channels, mainChannels;
    std::vector<float> input, output;
    // Once a block has held a NaN or infinity this stays false, so one test at the end speaks for
    // the whole run.
    bool finite = true;
};

// A latency change reaches the host from the plug-in's message thread, and the host takes
// it on its own: run the host's message loop until it shows (or a second has passed).
// Parameter changes reach the processor with the next block, so blocks run meanwhile.
int latencyOnceSettled (juce::AudioPluginInstance& instance, Stream& stream, int expected)
{
    // At most 200 rounds of one block and 5 ms of message loop. If the value does not arrive, the
    // caller receives whatever latency the host sees at that point, and its comparison fails with
    // that number in the message.
    for (int i = 0; i < 200 && instance.getLatencySamples() != expected; ++i)
    {
        stream.run (1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return instance.getLatencySamples();
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    // JUCE hands out the format's own interfaces through a visitor and calls the function that
    // fits the format. For a client that is not VST3 the pointer stays null, so callers check it.
    // No reference is added here, so the pointer is good for as long as the instance lives.
    struct ComponentVisitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

// What a host reads from the plug-in itself, IAudioProcessor::getLatencySamples: the
// hosting layer's own copy is refreshed only by a restart request, which comes later.
int pluginLatency (juce::AudioPluginInstance& instance)
{
    // A failure gives -1, which no expected latency equals, so a missing interface shows up as a
    // failed check.
    auto* component = componentOf (instance);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor) != Steinberg::kResultOk
        || processor == nullptr)
        return -1;

    const auto latency = (int) processor->getLatencySamples();
    // queryInterface added a reference; without this release each call would leave one behind and
    // keep the plug-in's object from being freed.
    processor->release();
    return latency;
}

juce::String channelsText (int count)
{
    return juce::String (count) + (count == 1 ? " channel" : " channels");
}

juce::String decibels (double db)
{
    return juce::String (db, 2) + " dB";
}

} // namespace

HostChecks::HostChecks (juce::File bundleToLoad) : bundle (std::move (bundleToLoad))
{
    // The format manager takes ownership of the new format. The scan fills types; if the bundle
    // cannot be read, types stays empty and run() reports it, because the checks take types[0]
    // without looking.
    formats.addFormat (new juce::VST3PluginFormat());
    if (auto* format = formats.getFormat (0))
        format->findAllTypesForFile (types, bundle.getFullPathName());
}

// This is also the order in which "all" runs. A new group needs its name here and a branch in
// run(): "all" does not look at what run() returns for a name, so a name without a branch would
// print its heading and check nothing.
juce::StringArray HostChecks::groupNames()
{
    return { "info", "buses", "params", "audio", "state", "presets", "compress", "oversampling", "restart", "sidechain" };
}

// Kept apart from the other groups because these checks open real windows and capture the screen.
// "all" leaves them out, so they have to be asked for by name.
juce::StringArray HostChecks::windowGroupNames()
{
    return { "editor" };
}

// The return value says whether the group name is known, not whether the checks passed; failures
// are counted in numFailed. For "all" the function calls itself once for each name in
// groupNames().
bool HostChecks::run (const juce::String& group)
{
    if (group == "all")
    {
        for (const auto& name : groupNames())
            run (name);
        return true;
    }

    std::cout << "== " << group << std::endl;

    // Must come before any check, since each of them starts from types[0]. A known group with no
    // plug-in to test counts as one failure and is still reported as a known name.
    if (types.isEmpty())
    {
        expect (false, "the bundle publishes a plug-in", bundle.getFullPathName());
        return groupNames().contains (group) || windowGroupNames().contains (group);
    }

    if (group == "info")        checkInfo();
    else if (group == "buses")  { checkBuses(); checkBusInfo(); }
    else if (group == "params") checkParameters();
    else if (group == "audio")  checkAudio();
    else if (group == "state")  checkState();
    else if (group == "presets") checkPresets();
    else if (group == "compress") checkCompression();
    else if (group == "oversampling") { checkOversampling(); checkLatencyAtActivation(); }
    else if (group == "restart") { checkRestart(); checkMixAfterReset(); }
    else if (group == "sidechain") { checkSidechainRouting(); checkSidechainSession(); }
    else if (group == "editor") checkEditor();
    else return false;

    return true;
}

// Counts as a check itself: a plug-in that does not load is a failure carrying the host's error
// text. The result may be null, and callers then return early without adding a second failure.
std::unique_ptr<juce::AudioPluginInstance> HostChecks::createInstance (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
    expect (instance != nullptr, "instance created", error);
    streamedInstances.erase (instance.get()); // a new instance may take a gone one's address
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> HostChecks::createPreparedInstance (double sampleRate, int blockSize)
{
    auto instance = createInstance (sampleRate, blockSize);
    if (instance != nullptr)
    {
        // The buses are enabled before prepareToPlay, because a layout cannot be changed while the
        // plug-in is active. Instances from here therefore have the sidechain on; those from
        // createInstance() keep the host's default layout, where it is off.
        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);
    }
    return instance;
}

// The single place where results are counted. The detail is printed on failure only, so it should
// hold the value actually found. std::endl flushes each line, so the output shows how far a run
// got if the plug-in brings the process down.
void HostChecks::expect (bool condition, const juce::String& what, const juce::String& detail)
{
    if (condition)
    {
        ++numPassed;
        std::cout << "ok   " << what << std::endl;
    }
    else
    {
        ++numFailed;
        std::cout << "FAIL " << what << (detail.isNotEmpty() ? ": " + detail : juce::String()) << std::endl;
    }
}

//==============================================================================
void HostChecks::checkInfo()
{
    // run() has already made sure that there is at least one type. A bundle with several would
    // still be described by its first one, so the count is a check of its own.
    const auto& d = *types[0];
    expect (types.size() == 1, "one plug-in in the bundle", juce::String (types.size()));
    expect (d.name == "Orvelle", "name", d.name);
    expect (d.manufacturerName == "Varnholt", "vendor", d.manufacturerName);
    expect (d.version == "1.0.3", "version", d.version);
    expect (! d.isInstrument, "is an effect");
    expect (d.category.contains ("Fx"), "category Fx", d.category);
}

void HostChecks::checkBuses()
{
    auto instance = createInstance();
    if (instance == nullptr)
        return;

    expect (instance->getBusCount (true) == 2 && instance->getBusCount (false) == 1, "two input buses, one output bus");
    if (auto* bus = instance->getBus (true, 0))  expect (bus->getName() == "Input", "main input bus name", bus->getName());
    if (auto* bus = instance->getBus (true, 1))  expect (bus->getName() == "sidechain", "sidechain bus name", bus->getName());
    if (auto* bus = instance->getBus (false, 0)) expect (bus->getName() == "Output", "output bus name", bus->getName());
    expect (! instance->acceptsMidi() && ! instance->producesMidi(), "no MIDI");

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();

    struct Case { const char* what; Layout layout; bool accepted; };
    const Case cases[] = {
        { "stereo main, stereo sidechain",   makeLayout (stereo, stereo, stereo), true },
        { "stereo main, mono sidechain",     makeLayout (stereo, mono, stereo),   true },
        { "mono main, stereo sidechain",     makeLayout (mono, stereo, mono),     true },
        { "mono main, mono sidechain",       makeLayout (mono, mono, mono),       true },
        { "stereo main, no sidechain",       makeLayout (stereo, off, stereo),    true },
        { "mono main, no sidechain",         makeLayout (mono, off, mono),        true },
        { "stereo in, mono out refused",     makeLayout (stereo, stereo, mono),   false },
    };

    // This merely asks whether a layout would be accepted and applies nothing, so the cases do not
    // influence one another. The last case must be refused: a plug-in that agreed to stereo in and
    // mono out would fail the check.
    for (const auto& c : cases)
        expect (instance->checkBusesLayoutSupported (c.layout) == c.accepted, juce::String ("layout: ") + c.what);

    // A VST3 host may switch the sidechain off: the plug-in must go on.
    instance->setBusesLayout (makeLayout (stereo, off, stereo));
    instance->prepareToPlay (44100.0, 512);
    // At least two channels, even if the layout call above left fewer, because the magnitude is
    // read from channel 0 and the plug-in writes its stereo output into this same buffer.
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumInputChannels()), 512);
    int phase = 0;
    fillSine (buffer, 440.0, 44100.0, 0.5f, phase);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    expect (allFinite (buffer) && buffer.getMagnitude (0, 0, 512) > 0.0f,
            "with the sidechain switched off by the host, audio still passes");
    instance->releaseResources();
}

void HostChecks::checkParameters()
{
    auto instance = createInstance();
    if (instance == nullptr)
        return;

    // The position in this table is part of the check: parameter i must have entry i's name and
    // show its text in a new instance. Reordering, renaming or a changed default therefore fails,
    // even if the parameter would still work.
    struct Expected { const char* name; const char* text; };
    const Expected expected[] = {
        { "InfoDump", "0" },  { "Bypass", "Off" },   { "Phase Flip", "0" }, { "OS SW", "0" },
        { "OS Type", "0" },   { "SC SW", "0" },      { "Attack", "0.0" },   { "Release", "0.0" },
        { "Ratio", "4:1" },   { "IN", "0.00 dB" },   { "Out", "0.00 dB" },  { "Mix", "0.0 %D" },
        { "Sc/HPF", "OFF" },  { "Sub SW", "OFF" },   { "Hammer SW", "OFF" },
    };

    const auto& params = instance->getParameters();
    expect (params.size() == (int) std::size (expected), "fifteen parameters", juce::String (params.size()));

    // Runs over the shorter of the two lists, so a wrong number of parameters is reported once
    // above and the loop still compares the ones that exist without reading past either end.
    for (int i = 0; i < juce::jmin (params.size(), (int) std::size (expected)); ++i)
    {
        const auto name = params[i]->getName (64);
        const auto text = params[i]->getCurrentValueAsText();
        expect (name == expected[i].name && text == expected[i].text,
                "parameter " + juce::String (i) + " is " + expected[i].name + " showing " + expected[i].text,
                name + " showing " + text);
    }

    if (auto* bypass = instance->getBypassParameter())
        expect (bypass->getName (64) == "Bypass", "the host's bypass is the Bypass parameter", bypass->getName (64));
    else
        expect (false, "the plug-in names a bypass parameter");
}

void HostChecks::checkAudio()
{
    constexpr double rate = 44100.0;
    // The instance is prepared for the largest block used below. Sending more samples than
    // prepareToPlay announced would break the host's side of the contract.
    constexpr int maxBlock = 4096;
    auto instance = createPreparedInstance (rate, maxBlock);
    if (instance == nullptr)
        return;

    const int channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::MidiBuffer midi;
    int phase = 0;

    // A host may send any length up to the maximum, including 0, which some use to flush parameter
    // changes. The phase runs on across the sizes, so the tone has no break between them.
    for (const int size : { 0, 1, 64, 512, 4096 })
    {
        juce::AudioBuffer<float> buffer (channels, size);
        fillSine (buffer, 1000.0, rate, 0.5f, phase);
        instance->processBlock (buffer, midi);
        expect (allFinite (buffer), "a block of " + juce::String (size) + " samples stays finite");
    }

    instance->releaseResources();

    checkAudioAllocations();
    checkLatencyFollowsAutomation();
}

namespace
{
// A DAW calls process on an audio thread of its own, never on the message thread, so the
// plug-in takes its audio-thread paths here.
void onAudioThread (const std::function<void()>& work)
{
    // The join makes this a plain synchronous call: work has finished when it returns. That is why
    // callers can capture their locals by reference and read the results straight afterwards
    // without a lock.
    std::thread audio (work);
    audio.join();
}

struct AllocationCase
{
    bool doubles, sidechainActive;
    // The value -1 stands for "OS SW" off; checkAudioAllocations() then leaves "OS Type" at 0.
    int oversampling;   // -1 off, else "OS Type"
};

juce::String describe (const AllocationCase& c)
{
    return juce::String (c.doubles ? "double" : "float") + (c.sidechainActive ? ", sidechain active" : ", sidechain inactive")
         + (c.oversampling < 0 ? juce::String (", OS SW off") : ", OS Type " + juce::String (c.oversampling));
}

struct Counts
{
    long allocations = 0, frees = 0;
    juce::String toString() const { return juce::String (allocations) + " allocations, " + juce::String (frees) + " frees"; }
};

// Blocks of a sine on the main channels and noise on the sidechain's, through the hosted
// instance; only the plug-in's process call is inside the counted region.
template <typename Sample>
class CountedBlocks
{
public:
    // The buffer is allocated here, at the maximum length, so run() has no need to allocate for
    // shorter blocks. A numSamples above maximumBlock would write past its end.
    CountedBlocks (juce::AudioPluginInstance& p, int maximumBlock)
        : instance (p),
          mainChannels (p.getMainBusNumInputChannels()),
          buffer (juce::jmax (2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), maximumBlock)
    {
    }

    Counts run (int numSamples)
    {
        for (int i = 0; i < numSamples; ++i, ++phase)
        {
            const auto tone = (Sample) (0.5 * std::sin (0.0625 * (double) phase));
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, ch < mainChannels ? tone : (Sample) (0.3 * (2.0 * random.nextDouble() - 1.0)));
        }

        // A view on the first numSamples of the big buffer, without a copy of the samples. It is
        // built before the counter starts, so whatever the host's own bookkeeping costs is not
        // charged to the plug-in.
        juce::AudioBuffer<Sample> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
        AllocationCounter::clear();
        {
            // Counting lasts as long as this object exists. The inner braces end it right after
            // processBlock, so building the returned Counts falls outside the region.
            const AllocationCounter region;
            instance.processBlock (block, midi);
        }
        return { AllocationCounter::allocations(), AllocationCounter::frees() };
    }

private:
    juce::AudioPluginInstance& instance;
    const int mainChannels;
    juce::AudioBuffer<Sample> buffer;
    juce::MidiBuffer midi;
    juce::Random random { 3 };
    juce::int64 phase = 0;
};

// At 40:1, steady blocks of several lengths, then a bypass toggle, then every parameter
// moved by automation before each block; each part's counts.
template <typename Sample>
std::array<Counts, 3> countAllocations (juce::AudioPluginInstance& instance, int maximumBlock)
{
    // Index 0 holds the steady blocks, 1 the bypass toggles and 2 the automated blocks; the
    // failure message in checkAudioAllocations() relies on this order. The lambda below fills it
    // by reference, which works because onAudioThread() joins before returning.
    std::array<Counts, 3> counts;
    CountedBlocks<Sample> blocks (instance, maximumBlock);
    const auto add = [] (Counts& total, const Counts& c) { total.allocations += c.allocations; total.frees += c.frees; };
    // With a maximum of 1024 these are 1024, 1, 17, 512 and 333 samples: the full block, the
    // shortest one and odd lengths that do not divide evenly. The maximum must be at least 333 for
    // the buffer to hold them.
    const int lengths[] { maximumBlock, 1, 17, maximumBlock / 2, 333 };

    onAudioThread ([&]
    {
        // Not counted: in its first call the host grows its own channel lists, and at the
        // first parameter change the C library makes this thread's copy of the wrapper's
        // thread-local flag. Neither happens again on a thread.
        for (const float ratio : { 0.0f, 1.0f })
        {
            setNormalised (instance, "Ratio", ratio);
            blocks.run (maximumBlock);
        }

        for (int round = 0; round < 4; ++round)
            for (const int n : lengths)
                add (counts[0], blocks.run (n));

        // On and off twice, with three full blocks after each change, so that any work done when
        // the switch lands and in the blocks after it is counted. The parameter call itself lies
        // outside the counted region.
        for (const float bypass : { 1.0f, 0.0f, 1.0f, 0.0f })
        {
            setNormalised (instance, "Bypass", bypass);
            for (int b = 0; b < 3; ++b)
                add (counts[1], blocks.run (maximumBlock));
        }

        // A fixed seed gives the same values on each run, so a failure can be repeated. All
        // parameters move before each of the 48 blocks, "OS SW" and "OS Type" included, so the
        // switch between oversampling routes is covered as well.
        juce::Random values (11);
        const auto& parameters = instance.getParameters();
        for (int b = 0; b < 48; ++b)
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (values.nextFloat());
            add (counts[2], blocks.run (lengths[b % 5]));
        }
    });

    return counts;
}
} // namespace

void HostChecks::checkAudioAllocations()
{
    constexpr double rate = 48000.0;
    constexpr int maximumBlock = 1024;
    const auto stereo = juce::AudioChannelSet::stereo();

    // A count of zero proves nothing unless the counter sees what it should.
    {
        AllocationCounter::clear();
        {
            const AllocationCounter region;
            delete new juce::String ("seen");
            std::free (std::malloc (16));
        }
        expect (AllocationCounter::allocations() >= 2 && AllocationCounter::frees() >= 2,
                "the counter sees operator new, malloc and their frees",
                juce::String (AllocationCounter::allocations()) + " allocations, " + juce::String (AllocationCounter::frees()) + " frees");
    }

    // Two precisions, two sidechain states and four oversampling settings make 16 cases. Each gets
    // a new instance, so nothing allocated for one case can hide an allocation in the next.
    for (const bool doubles : { false, true })
        for (const bool sidechainActive : { true, false })
            for (const int oversampling : { -1, 0, 1, 2 })
            {
                const AllocationCase c { doubles, sidechainActive, oversampling };
                auto instance = createInstance (rate, maximumBlock);
                if (instance == nullptr)
                    return;

                // Layout and precision must be set before prepareToPlay, which is where the
                // plug-in gets ready for them. The parameters may follow, since their changes
                // reach the processor with the next block.
                instance->setBusesLayout (makeLayout (stereo, sidechainActive ? stereo : juce::AudioChannelSet::disabled(), stereo));
                if (doubles)
                {
                    if (! instance->supportsDoublePrecisionProcessing())
                    {
                        expect (false, "the plug-in processes double precision");
                        return;
                    }
                    instance->setProcessingPrecision (juce::AudioProcessor::doublePrecision);
                }
                instance->prepareToPlay (rate, maximumBlock);

                // "OS Type" 0..2 as 0, 0.5, 1.
                setNormalised (*instance, "OS Type", juce::jmax (0, oversampling) * 0.5f);
                setNormalised (*instance, "OS SW", oversampling < 0 ? 0.0f : 1.0f);

                const auto counts = doubles ? countAllocations<double> (*instance, maximumBlock)
                                            : countAllocations<float> (*instance, maximumBlock);
                // The verdict is on the sum of the three parts; the failure text then lists them
                // one by one, which tells whether steady processing, the bypass or automation was
                // to blame.
                Counts total;
                for (const auto& part : counts)
                {
                    total.allocations += part.allocations;
                    total.frees += part.frees;
                }

                expect (total.allocations == 0 && total.frees == 0,
                        "nothing allocated or freed in process: " + describe (c) + " (" + total.toString() + ")",
                        "steady blocks " + counts[0].toString() + "; bypass toggled " + counts[1].toString()
                            + "; every parameter automated " + counts[2].toString());
                instance->releaseResources();
            }
}

void HostChecks::checkLatencyFollowsAutomation()
{
    constexpr double rate = 44100.0;
    constexpr int n = 256;
    auto instance = createPreparedInstance (rate, n);
    if (instance == nullptr)
        return;

    setNormalised (*instance, "OS Type", 0.0f);
    setNormalised (*instance, "OS SW", 0.0f);

    // The audio thread streams and, as a DAW's automation does, moves "OS SW" between
    // blocks; the message thread runs meanwhile, as it does in a DAW.
    std::atomic<float> automatedSwitch { -1.0f };
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), n);
        juce::MidiBuffer midi;
        int phase = 0;
        while (! stop.load())
        {
            if (const float value = automatedSwitch.exchange (-1.0f); value >= 0.0f)
                setNormalised (*instance, "OS SW", value);
            fillSine (buffer, 440.0, rate, 0.25f, phase);
            instance->processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // Waits up to 200 x 10 ms, about two seconds, while the audio thread goes on streaming. The
    // message loop has to run here because the new latency reaches the host through it; a plain
    // sleep would never let the value change.
    const auto settle = [&] (int expected)
    {
        for (int i = 0; i < 200 && instance->getLatencySamples() != expected; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return instance->getLatencySamples();
    };

    const int before = settle (0);
    automatedSwitch.store (1.0f);
    const int on = settle (20);
    automatedSwitch.store (0.0f);
    const int off = settle (0);
    // The thread uses this function's locals and the instance by reference, so it has to be
    // stopped and joined before either goes away, and before releaseResources() is called.
    stop.store (true);
    audio.join();

    expect (before == 0 && on == 20 && off == 0,
            "the reported latency follows \"OS SW\" automated on the audio thread: 0, then 20 samples, then 0",
            juce::String (before) + ", " + juce::String (on) + ", " + juce::String (off));
    instance->releaseResources();
}

void HostChecks::checkState()
{
    auto first = createInstance();
    auto second = createInstance();
    if (first == nullptr || second == nullptr)
        return;

    // Move a few parameters away from their defaults so the transfer shows.
    const auto& params = first->getParameters();
    // Takes indices 2, 5, 8, 11 and 14, which in the order of checkParameters() are "Phase Flip",
    // "SC SW", "Ratio", "Mix" and "Hammer SW". A parameter with few steps goes to its top one; a
    // continuous one goes to 0.3. Index 8 matters later: checkDamagedStates() needs "Ratio" away
    // from its lowest value.
    for (int i = 0; i < params.size(); ++i)
        if (i % 3 == 2)
            params[i]->setValueNotifyingHost (params[i]->getNumSteps() <= 16 ? 1.0f : 0.3f);

    juce::MemoryBlock block;
    first->getStateInformation (block);
    expect (block.getSize() > 8, "the state block is not empty", juce::String ((int) block.getSize()));

    second->setStateInformation (block.getData(), (int) block.getSize());

    const auto& restored = second->getParameters();
    bool same = restored.size() == params.size();
    juce::String differences;
    for (int i = 0; same && i < params.size(); ++i)
    {
        // Compare what the host shows: a stepped value set between steps lands on a step.
        const auto before = params[i]->getCurrentValueAsText();
        const auto after = restored[i]->getCurrentValueAsText();
        if (before != after)
        {
            same = false;
            differences << params[i]->getName (32) << " " << before << " vs " << after;
        }
    }
    expect (same, "a second instance takes the first one's parameter values", differences);

    juce::MemoryBlock again;
    // Saving what was just restored must give the same bytes. This catches what the displayed
    // texts hide, such as a value rounded on the way or an entry that is not restored.
    second->getStateInformation (again);
    expect (again == block, "the second instance's state block equals the first one's");

    checkDamagedStates (*second);
}

void HostChecks::checkDamagedStates (juce::AudioPluginInstance& instance)
{
    // The host keeps the plug-in's own block in the "IComponent" entry of its state;
    // hand the plug-in damaged blocks in its place.
    juce::MemoryBlock before;
    instance.getStateInformation (before);
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
    if (hostState == nullptr || hostState->getChildByName ("IComponent") == nullptr)
    {
        expect (false, "the host's state holds the plug-in's block");
        return;
    }

    const auto withPluginBlock = [&hostState] (const juce::MemoryBlock& pluginBlock)
    {
        // Works on a copy, so hostState stays the sound original and each case differs from it in
        // the plug-in's block alone. The host stores that block as Base64 text inside the element.
        juce::XmlElement state (*hostState);
        auto* component = state.getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (pluginBlock.toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);
        return block;
    };

    const auto showsRatio = [&instance]
    {
        auto* ratio = parameterNamed (instance, "Ratio");
        return ratio != nullptr ? ratio->getCurrentValueAsText() : juce::String();
    };

    const juce::String declaration ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    // The root counts as the first level, so the loops start at 1: nested (3) gives
    // <VRLX><a><a></a></a></VRLX>. The text is well formed; only its depth is extreme.
    const auto nested = [&declaration] (int levels)
    {
        juce::MemoryOutputStream text;
        text << declaration << "<VRLX>";
        for (int i = 1; i < levels; ++i) text << "<a>";
        for (int i = 1; i < levels; ++i) text << "</a>";
        text << "</VRLX>";
        return text.toString();
    };
    // If a block with this text were taken, "Ratio" would show 1.5:1. The oversized block and the
    // one with the wrong count carry the same entry, so accepting either would be visible in the
    // displayed ratio as well as in the saved state.
    const auto ratioZero = declaration + "<VRLX><PARAM id=\"vh_orvela_ratio_sldr\" value=\"0.0\"/></VRLX>";
    const auto padded = declaration + "<VRLX><PARAM id=\"vh_orvela_ratio_sldr\" value=\"0.0\"/><EXTRA id=\"pad\" value=\""
                      + juce::String::repeatedString ("x", 1024 * 1024) + "\"/></VRLX>";

    struct Case { const char* what; juce::MemoryBlock block; };
    const Case cases[] = {
        { "nested 200,000 levels deep",   pluginBlock (nested (200000)) },
        { "nested 20,000 levels deep",    pluginBlock (nested (20000)) },
        { "larger than 1 MiB",            pluginBlock (padded) },
        { "with a count beyond its data", pluginBlock (ratioZero, 100) },
        { "with its root left unclosed",  pluginBlock (declaration + "<VRLX") },
    };

    // Taken before the loop, like the state in before, and compared after each case. The instance
    // is shared by all cases, so damage from one would show in the following ones too.
    const auto ratioBefore = showsRatio();
    for (const auto& c : cases)
    {
        const auto state = withPluginBlock (c.block);
        instance.setStateInformation (state.getData(), (int) state.getSize());

        juce::MemoryBlock after;
        instance.getStateInformation (after);
        expect (after == before && showsRatio() == ratioBefore,
                juce::String ("a plug-in state block ") + c.what + " changes nothing", "Ratio " + showsRatio());
    }

    // The same path with a sound block does reach the plug-in.
    const auto sound = withPluginBlock (pluginBlock (ratioZero));
    instance.setStateInformation (sound.getData(), (int) sound.getSize());
    expect (showsRatio() == "1.5:1", "a sound plug-in state block through the same path is taken", "Ratio " + showsRatio());
}

void HostChecks::checkPresets()
{
    // The value is copied into a String because the environment is changed further down, after
    // which the pointer from getenv may no longer be good. The copy is also what the variable is
    // set back to at the end.
    const juce::String given (std::getenv (documentsVariable) != nullptr ? std::getenv (documentsVariable) : "");
    if (given.isEmpty() || ! juce::File::isAbsolutePath (given))
    {
        // Never let a check write into a real documents folder.
        expect (false, "ORVELLE_DOCUMENTS_DIR names a test documents folder", given);
        return;
    }

    const juce::File root (given);
    const auto isDefaultPreset = [] (const juce::File& file)
    {
        const auto xml = readPreset (file);
        const auto* name = xml != nullptr ? xml->getChildByAttribute ("id", "vh_orvela_presetname") : nullptr;
        return xml != nullptr && xml->hasTagName ("VRLX") && name != nullptr
            && name->getStringAttribute ("value") == "Default";
    };

    // The instance is dropped at once; creating it is the whole point, since that is when the
    // plug-in looks after its "Default" preset file.
    createInstance();
    expect (isDefaultPreset (defaultPresetUnder (root)),
            "an instance keeps a parsing \"Default\" preset under ORVELLE_DOCUMENTS_DIR",
            defaultPresetUnder (root).getFullPathName());

    // A fresh root of our own, so that what the instance creates shows.
    const auto fresh = root.getNonexistentChildFile ("host-presets-check", {});
    const auto defaultFile = defaultPresetUnder (fresh);
    // Changes the environment of the whole process, so instances created from here on use the
    // fresh folder. It has to be set before they are created.
    setenv (documentsVariable, fresh.getFullPathName().toRawUTF8(), 1);
    {
        createInstance();
        expect (defaultFile.getParentDirectory().isDirectory(), "a fresh instance creates the presets folder",
                defaultFile.getParentDirectory().getFullPathName());
        expect (isDefaultPreset (defaultFile), "and a parsing \"Default\" preset in it");

        // Edit the stored "Default": the next instance must start from it.
        auto xml = readPreset (defaultFile);
        auto* ratio = xml != nullptr ? xml->getChildByAttribute ("id", "vh_orvela_ratio_sldr") : nullptr;
        expect (ratio != nullptr, "the \"Default\" preset stores Ratio");
        if (ratio != nullptr)
        {
            // The preset stores the plain value, the host sees the normalised one: the stored 5.0
            // must come back as 5 / 6, about 0.8333. The fallback of -1 for a missing instance or
            // parameter can never match.
            ratio->setAttribute ("value", 5.0);
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
            defaultFile.replaceWithData (block.getData(), block.getSize());

            auto instance = createInstance();
            auto* parameter = instance != nullptr ? parameterNamed (*instance, "Ratio") : nullptr;
            const float value = parameter != nullptr ? parameter->getValue() : -1.0f;
            expect (std::abs (value - 5.0f / 6.0f) < 1.0e-4f, "a new instance starts from the \"Default\" preset",
                    "Ratio at " + juce::String (value));
        }
    }
    // Restored before the folder is deleted, so groups that run later in the same process write
    // under the given root again and do not recreate the temporary one.
    setenv (documentsVariable, given.toRawUTF8(), 1);
    fresh.deleteRecursively();
}

void HostChecks::checkCompression()
{
    constexpr double rate = 44100.0;
    constexpr int n = 512;
    auto instance = createPreparedInstance (rate, n);
    if (instance == nullptr)
        return;
    expect (setNormalised (*instance, "Ratio", 1.0f) && setNormalised (*instance, "Mix", 0.0f)
                && setNormalised (*instance, "OS SW", 0.0f),
            "Ratio 40:1, fully processed, no oversampling");

    // -6 dBFS keys the detector at three times the signal through its shelves (+4.6 dB at
    // 1 kHz): a peak 22 dB above the -14 dB threshold, a rectified mean 18 dB above it. At
    // 40:1 (51.8 on the processor's second table) that is a reduction of 17.4 to 22.3 dB.
    Stream stream (*instance, { 1000.0, rate, 0.5f }, n);
    stream.run (80);
    // 80 blocks of 512 are 40960 samples. The first half, about 0.46 seconds, is left for the
    // fade-in and the attack to settle; the levels are compared over the second half. Input over
    // output gives a positive number for a reduction.
    const size_t half = stream.input.size() / 2, end = stream.input.size();
    const double reductionDb = 20.0 * std::log10 (Stream::rms (stream.input, half, end) / Stream::rms (stream.output, half, end));
    expect (stream.finite && reductionDb > 17.0 && reductionDb < 22.5, "a -6 dBFS sine at 40:1 is reduced by 17 to 22.5 dB",
            juce::String (reductionDb, 2) + " dB");

    expect (setNormalised (*instance, "Bypass", 1.0f), "Bypass on");
    // Two blocks are skipped after the switch. Of the 8 that follow, 6 are compared, which is 3072
    // samples, and they must match bit for bit: the test is for exactly 0, not for a small
    // difference.
    const size_t from = stream.output.size() + 2 * n; // the switch lands within a block
    stream.run (8);
    const double difference = stream.largestDifference (from, 0);
    expect (difference == 0.0, "bypassed, the output is the input", juce::String (difference));

    instance->releaseResources();
}

void HostChecks::checkOversampling()
{
    constexpr double rate = 44100.0;
    constexpr int n = 256;
    auto instance = createPreparedInstance (rate, n);
    if (instance == nullptr)
        return;

    constexpr double frequency = 100.0;
    constexpr float amplitude = 0.25f;
    setNormalised (*instance, "Mix", 0.0f);
    Stream stream (*instance, { frequency, rate, amplitude }, n);

    // "OS Type" 0..2 as 0, 0.5, 1.
    setNormalised (*instance, "OS Type", 0.0f);
    setNormalised (*instance, "OS SW", 1.0f);
    // The number is read through the host, so this covers the whole way: parameter, processor,
    // restart request and the host's refreshed copy. latencyOnceSettled() feeds the blocks that
    // deliver the parameter.
    expect (latencyOnceSettled (*instance, stream, 20) == 20, "with OS SW on (type 0) the host sees 20 samples of latency",
            juce::String (instance->getLatencySamples()));
    setNormalised (*instance, "OS SW", 0.0f);
    expect (latencyOnceSettled (*instance, stream, 0) == 0, "and none with OS SW off", juce::String (instance->getLatencySamples()));

    // Switching while blocks run. A switch re-prepares the compressor (its followers start
    // again from 0) and may start a route's filters afresh, whose output then rises from
    // silence after the route's latency: at worst the output drops from where it was to 0,
    // a step of the sine's amplitude A plus its slope 2 pi f A / rate. A click from stale or
    // uninitialised state would leave the signal's range; allow 20 % for the filters' ringing.
    stream.run (20);

    struct Setting { float on, type; };
    // Walks between the routes in different orders, including a change of type while the switch is
    // off. Each setting plays 12 blocks of 256 samples, about 70 ms, so a route can get past its
    // latency and settle before the next change.
    const Setting settings[] = { { 1, 0 }, { 1, 0.5f }, { 1, 1 }, { 0, 1 }, { 1, 0 }, { 0, 0 }, { 1, 1 }, { 1, 0 }, { 0, 0.5f }, { 1, 0.5f } };
    for (const auto& s : settings)
    {
        setNormalised (*instance, "OS Type", s.type);
        setNormalised (*instance, "OS SW", s.on);
        stream.run (12);
    }

    const double slope = juce::MathConstants<double>::twoPi * frequency * amplitude / rate;
    // With A = 0.25 at 100 Hz and 44.1 kHz the slope is about 0.0036, so the step limit is 0.3 +
    // 0.0036 = 0.3036 and the peak limit 0.3. The scan starts at sample 0 and so includes the
    // earlier latency switches.
    const double bound = 1.2 * amplitude + slope;
    double peak = 0.0;
    for (const auto y : stream.output)
        peak = juce::jmax (peak, (double) std::abs (y));
    const double step = stream.largestStep (0);
    expect (stream.finite, "switching OS SW and OS Type while blocks run keeps the output finite");
    expect (step <= bound && peak <= 1.2 * amplitude,
            "and click-free: no step above " + juce::String (bound, 4) + ", no peak above " + juce::String (1.2 * amplitude, 4),
            "step " + juce::String (step, 4) + ", peak " + juce::String (peak, 4));

    // The host's bypass keeps the latency: the dry signal arrives as late as the processed one.
    setNormalised (*instance, "OS Type", 0.0f);
    setNormalised (*instance, "OS SW", 1.0f);
    stream.run (4);
    setNormalised (*instance, "Bypass", 1.0f);
    const size_t from = stream.output.size() + 2 * (size_t) n;
    stream.run (8);
    // Compares each output sample with the input 20 samples before it. If the bypass dropped the
    // latency, the host would go on compensating 20 samples and the bypassed track would run early
    // against the others.
    const double difference = stream.largestDifference (from, 20);
    expect (difference == 0.0, "bypassed with OS SW on, the output is the input 20 samples late", juce::String (difference));

    instance->releaseResources();
}

void HostChecks::checkRestart()
{
    constexpr double rate = 44100.0;
    constexpr int n = 512;
    auto used = createPreparedInstance (rate, n);
    auto other = createPreparedInstance (rate, n);
    auto fresh = createPreparedInstance (rate, n);
    if (used == nullptr || other == nullptr || fresh == nullptr)
        return;

    for (auto* instance : { used.get(), other.get(), fresh.get() })
        setNormalised (*instance, "Ratio", 1.0f);

    const SineSource sine { 1000.0, rate, 0.5f };
    // The two get very different pasts: 40 blocks at -6 dBFS against one quiet block at another
    // pitch. If anything of that survives reset(), the two renders below differ.
    Stream earlier (*used, sine, n), briefly (*other, { 200.0, rate, 0.1f }, n);
    earlier.run (40);
    briefly.run (1);

    // The host stops and starts processing (setProcessing off and on): the next render
    // begins as a new instance's would, but at full gain from its first sample (a bounce
    // follows a stop). So after a stop every instance renders the same, whatever it played
    // before; only the wall-clock drift and the texture bands' random gains, each a
    // fraction of a percent, set them apart.
    used->reset();
    other->reset();
    // New streams, so all three start from phase 0 with the same input. They run right after one
    // another, which keeps small the wall-clock drift described above.
    Stream again (*used, sine, n), alike (*other, sine, n), first (*fresh, sine, n);
    again.run (1);
    alike.run (1);
    first.run (1);

    // 0.005 x 44100 is 220.5, cut to 220 samples. That must stay within the single block of 512
    // that each stream has rendered, since the loop reads the output without a check.
    const auto opening = (size_t) (0.005 * rate);
    double difference = 0.0;
    for (size_t i = 0; i < opening; ++i)
        difference = juce::jmax (difference, (double) std::abs (again.output[i] - alike.output[i]));

    expect (again.finite && difference < 0.005, "after a stop, the first 5 ms equal those of another instance after its stop",
            "largest difference " + juce::String (juce::Decibels::gainToDecibels (difference), 1) + " dBFS");

    // A new instance's first block fades in from silence; a render after a stop does not.
    const double afterStopDb = juce::Decibels::gainToDecibels (Stream::rms (again.output, 0, opening));
    const double newDb = juce::Decibels::gainToDecibels (Stream::rms (first.output, 0, opening));
    expect (afterStopDb - newDb > 6.0, "a new instance fades in, a render after a stop starts at full level",
            "first 5 ms at " + juce::String (newDb, 1) + " dBFS new, " + juce::String (afterStopDb, 1) + " dBFS after a stop");

    for (auto* instance : { used.get(), other.get(), fresh.get() })
        instance->releaseResources();
}

void HostChecks::checkLatencyAtActivation()
{
    // A host reads the latency right after it restores a state and right after it
    // activates the plug-in, with no message loop run in between. The oversampling
    // setting comes with a saved state, as when a session opens.
    struct Case { const char* setting; float on, type; int latency44, latency48, latency96; };
    const Case cases[] = { { "OS SW off", 0.0f, 0.0f, 0, 0, 0 },
                           { "OS Type 0", 1.0f, 0.0f, 20, 20, 20 },
                           { "OS Type 1", 1.0f, 0.5f, 49, 49, 49 },
                           { "OS Type 2", 1.0f, 1.0f, 64, 64, 59 } };
    constexpr int n = 512;

    for (const auto& c : cases)
    {
        juce::MemoryBlock state;
        {
            // The source lives in its own scope and is gone before the instance under test is
            // made, so the saved bytes are all that connects the two.
            auto source = createPreparedInstance (44100.0, n);
            if (source == nullptr)
                return;
            setNormalised (*source, "OS Type", c.type);
            setNormalised (*source, "OS SW", c.on);
            Stream (*source, { 440.0, 44100.0, 0.1f }, n).run (1); // delivers the changes
            source->getStateInformation (state);
            source->releaseResources();
        }

        const std::pair<double, int> rates[] = { { 44100.0, c.latency44 }, { 48000.0, c.latency48 }, { 96000.0, c.latency96 } };
        auto instance = createInstance (rates[0].first, n);
        if (instance == nullptr)
            return;

        // Opened with a session whose instance ran with the other setting.
        instance->setStateInformation (state.getData(), (int) state.getSize());
        // Asked directly from the plug-in, before any message loop runs. getLatencySamples() on
        // the host's instance could still hold the old number at this point. The instance was
        // created at 44.1 kHz, hence the first column of the table.
        const int restored = pluginLatency (*instance);
        expect (restored == c.latency44, juce::String (c.setting) + ": right after a state restore the plug-in reports "
                                              + juce::String (c.latency44) + " samples", juce::String (restored));

        // Activated at each rate in turn; a change of rate changes the factor of type 2.
        for (const auto& [rate, latency] : rates)
        {
            // Released first so that prepareToPlay is a true activation at the new rate. The state
            // is not restored again: the setting has to survive the cycle, and the latency must be
            // right for each rate in turn.
            instance->releaseResources();
            instance->prepareToPlay (rate, n);
            const int activated = pluginLatency (*instance);
            expect (activated == latency, juce::String (c.setting) + ": right after activation at " + juce::String (rate / 1000.0, 1)
                                              + " kHz the plug-in reports " + juce::String (latency) + " samples",
                    juce::String (activated));
        }

        instance->releaseResources();
    }
}

void HostChecks::checkMixAfterReset()
{
    // After a stream and a host reset (a bounce or a transport start follows one), the
    // first block mixes at "Mix" from its first sample. "Out" at -24 dB sets the processed
    // signal far from the input, so a mixer still gliding from fully processed shows.
    struct Case { bool oversampling; int blockSize; };
    // The 8192-sample block lasts about 186 ms, so a glide spread over time and one spread over a
    // block would both show, whichever the mixer used. The latency adds the second dimension,
    // since the dry path has to be delayed by it.
    for (const auto& c : { Case { false, 512 }, Case { true, 512 }, Case { false, 8192 }, Case { true, 8192 } })
    {
        constexpr double rate = 44100.0;
        const int latency = c.oversampling ? 20 : 0;
        const juce::String what = juce::String (c.oversampling ? "OS SW on" : "OS SW off") + ", "
                                + juce::String (c.blockSize) + "-sample blocks";

        auto dry = createPreparedInstance (rate, c.blockSize);
        auto mixed = createPreparedInstance (rate, c.blockSize);
        auto wet = createPreparedInstance (rate, c.blockSize);
        if (dry == nullptr || mixed == nullptr || wet == nullptr)
            return;

        // "Mix" runs from processed to dry: 0 is fully processed and 1 is the input alone. That is
        // why dry gets 1.0 here and the other checks set "Mix" to 0 to hear the compressor.
        const std::pair<juce::AudioPluginInstance*, float> mixes[] = { { dry.get(), 1.0f }, { mixed.get(), 0.5f }, { wet.get(), 0.0f } };
        const SineSource sine { 220.0, rate, 0.5f };
        for (const auto& [instance, mix] : mixes)
        {
            setNormalised (*instance, "Ratio", 1.0f);
            setNormalised (*instance, "Out", 0.0f);
            setNormalised (*instance, "Sub SW", 1.0f);
            setNormalised (*instance, "OS Type", 0.0f);
            setNormalised (*instance, "OS SW", c.oversampling ? 1.0f : 0.0f);
            setNormalised (*instance, "Mix", mix);
            // Plays at least one second: 44100 / 512 is 86 and one more block makes 87, while
            // 44100 / 8192 is 5 and one more makes 6. The changes are delivered and any glide has
            // run its course before reset().
            Stream (*instance, sine, c.blockSize).run ((int) (rate / c.blockSize) + 1);
            instance->reset();
        }

        Stream fullyDry (*dry, sine, c.blockSize), half (*mixed, sine, c.blockSize), fullyWet (*wet, sine, c.blockSize);
        // The three render one after the other with nothing between them. Their streams are new,
        // so they get the same input from phase 0 and can be compared sample by sample.
        for (auto* stream : { &fullyDry, &half, &fullyWet })
            stream->run (1);

        // "Mix" 100: the input, as late as the chain, and silence before it (the dry path's
        // delay line starts empty after a reset).
        double beforeLatency = 0.0;
        // With no latency the loop does not run and the value stays 0. largestDifference() starts
        // at the latency, so these first samples need this look of their own.
        for (int i = 0; i < latency; ++i)
            beforeLatency = juce::jmax (beforeLatency, (double) std::abs (fullyDry.output[(size_t) i]));
        const double dryDifference = fullyDry.largestDifference (0, latency);
        expect (fullyDry.finite && dryDifference == 0.0 && beforeLatency == 0.0,
                what + ": after a reset \"Mix\" 100 gives the input " + juce::String (latency) + " samples late from sample 0",
                "largest difference " + juce::String (dryDifference, 6) + ", before the latency " + juce::String (beforeLatency, 6));

        // "Mix" 50: the mixer's resting volumes for 50 %, 0.5 and 0.5, on the input as late as
        // the chain and the processed signal of a twin kept fully wet. The two instances'
        // wall-clock drift sets them apart by a fraction of a percent of the processed part.
        double halfDifference = 0.0;
        for (size_t i = 0; i < half.output.size(); ++i)
        {
            // At a latency of 20, sample 19 expects half of the processed signal alone, and sample
            // 20 adds half of input[0]. A plain index without the test would go below zero for the
            // first 20.
            const double late = i >= (size_t) latency ? (double) half.input[i - (size_t) latency] : 0.0;
            const double expected = 0.5 * late + 0.5 * (double) fullyWet.output[i];
            halfDifference = juce::jmax (halfDifference, std::abs ((double) half.output[i] - expected));
        }
        expect (half.finite && fullyWet.finite && halfDifference < 0.002,
                what + ": after a reset \"Mix\" 50 mixes the first block at its resting volumes, 0.5 and 0.5",
                "largest difference " + juce::String (halfDifference, 6));

        for (auto* instance : { dry.get(), mixed.get(), wet.get() })
            instance->releaseResources();
    }
}

//==============================================================================
void HostChecks::checkBusInfo()
{
    using namespace Steinberg::Vst;

    // Left unprepared and with the layout it was created with: the last check here is about what a
    // host gets before it routes anything, and createPreparedInstance() would have switched the
    // sidechain on.
    auto instance = createInstance();
    if (instance == nullptr)
        return;

    // What IComponent::getBusInfo tells a host before anything is routed.
    auto* component = componentOf (*instance);
    expect (component != nullptr, "the hosted instance shows its VST3 component");
    if (component == nullptr)
        return;

    expect (component->getBusCount (kAudio, kInput) == 2 && component->getBusCount (kAudio, kOutput) == 1,
            "IComponent: two audio inputs, one audio output");
    expect (component->getBusCount (kEvent, kInput) == 0 && component->getBusCount (kEvent, kOutput) == 0,
            "IComponent: no event buses");

    // Used for the expected and for the found bus, so a failed line shows both in the same wording
    // and the odd part stands out.
    const auto describe = [] (BusDirection direction, int index, const juce::String& name, BusType type, int channels, bool defaultActive)
    {
        return juce::String (direction == kInput ? "input " : "output ") + juce::String (index) + " \"" + name + "\" "
             + (type == kMain ? "kMain" : "kAux") + ", " + channelsText (channels) + ", "
             + (defaultActive ? "kDefaultActive" : "not default-active");
    };

    struct Expected { BusDirection direction; int index; const char* name; BusType type; int channels; bool defaultActive; };
    const Expected expected[] = {
        { kInput,  0, "Input",     kMain, 2, true },
        { kInput,  1, "sidechain", kAux,  2, false },
        { kOutput, 0, "Output",    kMain, 2, true },
    };

    for (const auto& e : expected)
    {
        // Cleared first, so if the call fails without filling it, the comparison below works on
        // zeros and not on leftover memory.
        BusInfo info {};
        const bool found = component->getBusInfo (kAudio, e.direction, e.index, info) == Steinberg::kResultTrue;
        const juce::String name (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.name)));
        const bool defaultActive = (info.flags & BusInfo::kDefaultActive) != 0;
        const auto shown = describe (info.direction, e.index, name, (BusType) info.busType, info.channelCount, defaultActive);
        expect (found && info.mediaType == kAudio && info.direction == e.direction && name == e.name
                    && info.busType == e.type && info.channelCount == e.channels && defaultActive == e.defaultActive,
                "IComponent bus: " + describe (e.direction, e.index, e.name, e.type, e.channels, e.defaultActive),
                found ? shown : juce::String ("not found"));
    }

    // Index 2 is one past the two inputs, 0 and 1. A host that walks the buses until one is
    // refused depends on this.
    BusInfo beyond {};
    expect (component->getBusInfo (kAudio, kInput, 2, beyond) != Steinberg::kResultTrue, "IComponent: no third input bus");

    // A host's scan counts the default-active channels (a host that sums them into one bus
    // would show 4:2 with the sidechain default-active).
    const auto& description = *types[0];
    expect (description.numInputChannels == 2 && description.numOutputChannels == 2, "the scanned description shows 2:2",
            juce::String (description.numInputChannels) + ":" + juce::String (description.numOutputChannels));

    // The host follows the flags: until a key is routed, only the main channels come in.
    const auto* sidechain = instance->getBus (true, 1);
    expect (sidechain != nullptr && ! sidechain->isEnabled() && instance->getTotalNumInputChannels() == 2,
            "the host's default layout leaves the sidechain inactive: 2 input channels",
            juce::String (instance->getTotalNumInputChannels()) + " input channels");
}

// Does what a host does when a key is connected or removed: deactivate, change the layout,
// activate again. The layout cannot be changed while the plug-in is prepared. Only bus 1 is
// altered, so the main buses keep their format. True needs the change to be accepted and the bus
// to show the asked channel set afterwards.
bool HostChecks::routeSidechain (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& key, double sampleRate, int blockSize)
{
    instance.releaseResources();
    auto layout = instance.getBusesLayout();
    layout.getChannelSet (true, 1) = key;
    const bool applied = instance.setBusesLayout (layout);
    instance.prepareToPlay (sampleRate, blockSize);
    return applied && instance.getChannelLayoutOfBus (true, 1) == key;
}

void HostChecks::processSidechainBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;

    // An instance's first block is not counted: there the host grows its own channel
    // lists and the thread makes its copy of the wrapper's thread-local flag, once.
    if (streamedInstances.insert (&instance).second)
    {
        instance.processBlock (buffer, midi);
        return;
    }

    AllocationCounter::clear();
    {
        const AllocationCounter region;
        instance.processBlock (buffer, midi);
    }
    // Added up over all blocks and instances until expectNoSidechainAllocations() reports and
    // clears them. Clearing the counter before each block keeps the host's work between blocks out
    // of the sum.
    sidechainAllocations += AllocationCounter::allocations();
    sidechainFrees += AllocationCounter::frees();
}

// Plays a 440 Hz tone on the main channels and a 1 kHz one on the key, and returns how much
// quieter the main channel comes out, in dB. A positive number is a reduction. With no key routed
// the key amplitude has no effect.
HostChecks::Reduction HostChecks::keyedReduction (juce::AudioPluginInstance& instance, float mainAmplitude, float keyAmplitude)
{
    constexpr int blocks = 120;
    const int n = instance.getBlockSize();
    const double rate = instance.getSampleRate();
    const int mainChannels = instance.getMainBusNumInputChannels();
    const int keyChannels = instance.getChannelCountOfBus (true, 1);
    // The key's channels are addressed through the host's own index, since in the shared buffer
    // they follow the main ones. Without a key there is no such channel to ask for, and the 0 is
    // not used because the loop over the key's channels does not run.
    const int firstKey = keyChannels > 0 ? instance.getChannelIndexInProcessBlockBuffer (true, 1, 0) : 0;

    juce::AudioBuffer<float> buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), n);
    double in = 0.0, out = 0.0;
    bool finite = true;

    for (int b = 0; b < blocks; ++b)
    {
        // Needed because the buffer still holds the last block's output, and a channel that is
        // neither main nor key would feed it back.
        buffer.clear();
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (b * n + i) / rate;
            const auto x = mainAmplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * t);
            const auto k = keyAmplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t);
            for (int ch = 0; ch < mainChannels; ++ch)
                buffer.setSample (ch, i, x);
            for (int ch = 0; ch < keyChannels; ++ch)
                buffer.setSample (firstKey + ch, i, k);
        }

        // The last third, once the compressor has followed the key.
        const bool measured = b >= 2 * blocks / 3;
        for (int i = 0; measured && i < n; ++i)
            in += (double) buffer.getSample (0, i) * buffer.getSample (0, i);

        processSidechainBlock (instance, buffer);
        finite = finite && allFinite (buffer);

        for (int i = 0; measured && i < n; ++i)
            out += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    }

    // The sums are powers, so the factor is 10 and not 20: a hundredth of the power is 20 dB. The
    // 999 replaces a division by zero when the output is silent.
    return { out > 0.0 ? 10.0 * std::log10 (in / out) : 999.0, finite };
}

// Sends silence, so the compressor is not driven before the measurements. Its blocks go through
// processSidechainBlock(), so a switch of the oversampling route that allocates is counted as
// well.
int HostChecks::settledLatency (juce::AudioPluginInstance& instance, int expected)
{
    juce::AudioBuffer<float> buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                                     instance.getBlockSize());
    for (int i = 0; i < 200 && instance.getLatencySamples() != expected; ++i)
    {
        buffer.clear();
        processSidechainBlock (instance, buffer);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return instance.getLatencySamples();
}

void HostChecks::checkSidechainRouting()
{
    constexpr double rate = 44100.0;
    constexpr int n = 512;
    constexpr float quiet = 0.0316f, loud = 0.5f; // -30 and -6 dBFS
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();

    for (const bool oversampling : { false, true })
    {
        auto instance = createInstance (rate, n);
        if (instance == nullptr)
            return;

        const int latency = oversampling ? 20 : 0;
        const juce::String os (oversampling ? " (OS SW on)" : " (OS SW off)");
        setNormalised (*instance, "Ratio", 1.0f);
        setNormalised (*instance, "Mix", 0.0f);
        setNormalised (*instance, "OS Type", 0.0f);
        setNormalised (*instance, "OS SW", oversampling ? 1.0f : 0.0f);
        instance->prepareToPlay (rate, n);
        expect (settledLatency (*instance, latency) == latency, "the host sees " + juce::String (latency) + " samples of latency" + os,
                juce::String (instance->getLatencySamples()));

        // Routed and unrouted in turn, as a user adds and removes a key in a session.
        struct Step { const char* what; juce::AudioChannelSet key; };
        // A key is added and removed twice, in two widths, on one instance. What a step leaves
        // behind, such as a stale key or a wrong channel count, meets the next step.
        const Step steps[] = { { "the default layout", off }, { "a mono key", mono }, { "the key removed", off },
                               { "a stereo key", stereo }, { "the key removed again", off } };

        for (const auto& step : steps)
        {
            const juce::String what = juce::String (step.what) + os;
            expect (routeSidechain (*instance, step.key, rate, n), "the host routes " + what);
            // Read right after routing, with no block and no message loop in between: deactivating
            // and activating again must not lose the latency. The same question is asked once more
            // after the blocks of this step.
            expect (instance->getLatencySamples() == latency, "with " + what + " the host sees " + juce::String (latency) + " samples of latency",
                    juce::String (instance->getLatencySamples()));

            if (! step.key.isDisabled())
            {
                // Two main channels plus the key: 3 with a mono key, 4 with a stereo one. An input
                // that the host routed but that did not arrive would leave 2.
                expect (instance->getTotalNumInputChannels() == 2 + step.key.size(), "with " + what + " the sidechain's channels come in",
                        juce::String (instance->getTotalNumInputChannels()));

                // The component describes the routed layout and keeps its flags.
                Steinberg::Vst::BusInfo info {};
                auto* component = componentOf (*instance);
                const bool found = component != nullptr
                                && component->getBusInfo (Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 1, info) == Steinberg::kResultTrue;
                expect (found && info.channelCount == step.key.size() && info.busType == Steinberg::Vst::kAux
                            && (info.flags & Steinberg::Vst::BusInfo::kDefaultActive) == 0,
                        "with " + what + " IComponent shows the sidechain kAux, " + channelsText (step.key.size())
                            + ", not default-active",
                        channelsText (info.channelCount) + ", flags " + juce::String ((int) info.flags));

                // Off first: after a duck the compressor takes its release time to let go.
                setNormalised (*instance, "SC SW", 0.0f);
                const auto unkeyed = keyedReduction (*instance, quiet, loud);
                setNormalised (*instance, "SC SW", 1.0f);
                const auto keyed = keyedReduction (*instance, quiet, loud);
                expect (unkeyed.finite && std::abs (unkeyed.db) < 1.0,
                        what + ": with SC SW off a -6 dBFS key leaves a -30 dBFS input within 1 dB: " + decibels (unkeyed.db));
                expect (keyed.finite && keyed.db > 12.0,
                        what + ": with SC SW on it ducks the input by more than 12 dB: " + decibels (keyed.db));
            }
            else
            {
                expect (instance->getTotalNumInputChannels() == 2, "with " + what + " only the main channels come in",
                        juce::String (instance->getTotalNumInputChannels()));
                // "SC SW" on without a key keys from the main input.
                setNormalised (*instance, "SC SW", 1.0f);
                // The quiet tone goes first, for the same reason as above: after the loud one the
                // compressor would still be letting go, and the quiet input would seem reduced.
                const auto left = keyedReduction (*instance, quiet, 0.0f);
                const auto compressed = keyedReduction (*instance, loud, 0.0f);
                expect (left.finite && std::abs (left.db) < 1.0,
                        what + ": with SC SW on a -30 dBFS input passes within 1 dB: " + decibels (left.db));
                // The same limits as in checkCompression(), which drives the main input with a
                // tone of this level at the same ratio.
                expect (compressed.finite && compressed.db > 17.0 && compressed.db < 22.5,
                        what + ": with SC SW on a -6 dBFS input is compressed from itself by 17 to 22.5 dB: " + decibels (compressed.db));
            }

            expect (instance->getLatencySamples() == latency, "and after its blocks still " + juce::String (latency) + " samples",
                    juce::String (instance->getLatencySamples()));
        }

        instance->releaseResources();
    }

    expectNoSidechainAllocations ("through every routing change");
}

// Closes a pass: judges the totals gathered by processSidechainBlock(), then sets them to zero so
// the next check starts clean and one failure is not reported twice.
void HostChecks::expectNoSidechainAllocations (const juce::String& when)
{
    expect (sidechainAllocations == 0 && sidechainFrees == 0, "nothing allocated or freed in process " + when,
            juce::String (sidechainAllocations) + " allocations, " + juce::String (sidechainFrees) + " frees");
    sidechainAllocations = sidechainFrees = 0;
}

void HostChecks::checkSidechainSession()
{
    constexpr double rate = 44100.0;
    constexpr int n = 512;
    constexpr float quiet = 0.0316f, loud = 0.5f;
    const auto stereo = juce::AudioChannelSet::stereo();

    auto saved = createInstance (rate, n);
    if (saved == nullptr)
        return;

    setNormalised (*saved, "SC SW", 1.0f);
    setNormalised (*saved, "Ratio", 1.0f);
    setNormalised (*saved, "Mix", 0.0f);
    saved->prepareToPlay (rate, n);
    settledLatency (*saved, 0); // delivers the parameter changes
    juce::MemoryBlock unrouted;
    saved->getStateInformation (unrouted);

    expect (routeSidechain (*saved, stereo, rate, n), "session: the host routes a stereo key");
    const auto ducked = keyedReduction (*saved, quiet, loud);
    juce::MemoryBlock session;
    saved->getStateInformation (session);
    // The routing belongs to the host's session, not to the plug-in's state. That is why a host
    // has to route the key again when it reopens, which the second half of this check does.
    expect (session == unrouted, "session: the saved state is the same with the key routed as without");

    // The plug-in's block inside the host's state keeps its layout: "VC2!", the count, the text
    // and a zero (the wrapper appends its own data after it).
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (session.getData(), (int) session.getSize());
    juce::MemoryBlock block;
    if (auto* component = hostState != nullptr ? hostState->getChildByName ("IComponent") : nullptr)
        block.fromBase64Encoding (component->getAllSubText());
    juce::uint32 count = 0;
    if (block.getSize() >= 8)
        block.copyTo (&count, 4, 4);
    count = juce::ByteOrder::swapIfBigEndian (count);
    // The text starts at byte 8 and the zero follows it, so a count of 100 puts the zero at byte
    // 108 and needs 109 bytes, count + 9. The size test comes first and stops the others from
    // reading past the end. The block may be longer because of the wrapper's own data.
    const bool framed = block.getSize() >= (size_t) count + 9 && std::memcmp (block.getData(), "VC2!", 4) == 0
                     && block[(size_t) count + 8] == 0;
    // Exactly count bytes are parsed. Taking the rest of the block would include the zero and what
    // the wrapper added.
    const auto xml = framed ? juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) count))
                            : nullptr;
    // The switch is looked up by the id stored in the state, not by the name a host shows, so this
    // entry has to keep its id for saved sessions to go on working.
    const auto* scSwitchEntry = xml != nullptr ? xml->getChildByAttribute ("id", "vh_orvela_sc_btn") : nullptr;
    expect (xml != nullptr && xml->hasTagName ("VRLX") && scSwitchEntry != nullptr && scSwitchEntry->hasTagName ("PARAM")
                && scSwitchEntry->getDoubleAttribute ("value") == 1.0,
            "session: the plug-in's state block keeps its header, count, \"VRLX\" text with SC SW on and closing zero",
            juce::String ((int) block.getSize()) + " bytes, count " + juce::String (count));

    // Reopened: a fresh instance takes the state, then its host routes the key again.
    auto reopened = createInstance (rate, n);
    if (reopened == nullptr)
        return;
    // The state goes in before routing, in the order of a host that opens a session. routedFirst
    // below takes the opposite order; both must end in the same ducking.
    reopened->setStateInformation (session.getData(), (int) session.getSize());
    expect (routeSidechain (*reopened, stereo, rate, n) && reopened->getBus (true, 1)->isEnabled(),
            "reopened: the host routes the key again and the sidechain is active");
    auto* scSwitch = parameterNamed (*reopened, "SC SW");
    expect (scSwitch != nullptr && scSwitch->getValue() == 1.0f, "reopened: SC SW is on");
    const auto again = keyedReduction (*reopened, quiet, loud);
    // Two conditions: the key really ducks, by more than 12 dB, and by the same amount as before
    // saving, within half a dB. The second alone would also hold if neither instance ducked.
    expect (again.finite && again.db > 12.0 && std::abs (again.db - ducked.db) < 0.5,
            "reopened: the key ducks as before: " + decibels (again.db) + ", saved " + decibels (ducked.db));
    juce::MemoryBlock reopenedState;
    reopened->getStateInformation (reopenedState);
    expect (reopenedState == session, "reopened: its state equals the saved one");

    // A host that routes first and restores after: the restore leaves the sidechain active.
    auto routedFirst = createInstance (rate, n);
    if (routedFirst == nullptr)
        return;
    expect (routeSidechain (*routedFirst, stereo, rate, n), "restored while routed: the host routes the key first");
    routedFirst->setStateInformation (session.getData(), (int) session.getSize());
    const auto restoredActive = keyedReduction (*routedFirst, quiet, loud);
    // Four channels are two main and two key channels. A restore that put back the default layout
    // would leave two, and the measurement above would then have run without a key.
    expect (routedFirst->getBus (true, 1)->isEnabled() && routedFirst->getTotalNumInputChannels() == 4,
            "restored while routed: the sidechain stays active");
    expect (restoredActive.finite && std::abs (restoredActive.db - ducked.db) < 0.5,
            "restored while routed: the key ducks as before: " + decibels (restoredActive.db));

    for (auto* instance : { saved.get(), reopened.get(), routedFirst.get() })
        instance->releaseResources();

    expectNoSidechainAllocations ("through the saved and reopened sessions");
}

//==============================================================================
void HostChecks::checkEditorAtImposedSize (juce::AudioPluginInstance& instance)
{
    // A host that fits the view to its own toolbar sets the size through onSize and
    // never asks checkSizeConstraint: 392 x 552 for a 285 x 552 editor.
    constexpr int width = 392, height = 552;
    constexpr int designWidth = 285;
    const juce::Colour margin (0xff141414);

    // The view works on the component of an instance that the caller owns. It is a local, so it is
    // taken down on each return path while the instance is still there.
    HostedView view (bundle, componentOf (instance));
    expect (view.openingError().isEmpty(), "editor view attached to a host window", view.openingError());
    if (view.openingError().isNotEmpty())
        return;

    expect (view.viewSize().getWidth() == designWidth && view.viewSize().getHeight() == height,
            "view opens at the design size", view.viewSize().toString());

    expect (view.setSize (width, height), "onSize accepted");
    expect (view.viewSize() == juce::Rectangle<int> (width, height), "view keeps the size the host set",
            view.viewSize().toString());

    // The plug-in paints on its own connection to the display: give it time, but not forever.
    const auto content = juce::Rectangle<int> ((width - designWidth) / 2, 0, designWidth, height);
    const auto marginPixelsDrawn = [&] (const juce::Image& shot)
    {
        int drawn = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (! content.contains (x, y) && shot.getPixelAt (x, y) != margin)
                    ++drawn;
        return drawn;
    };

    auto image = view.capture();
    // Up to 15 more captures, 200 ms apart, so about three seconds at most. Old pixels in the
    // margins mean the repaint has not arrived yet. An invalid image ends the loop, since waiting
    // for its pixels would be pointless.
    for (int attempt = 0; attempt < 15 && image.isValid() && marginPixelsDrawn (image) != 0; ++attempt)
    {
        view.settle (200);
        image = view.capture();
    }

    expect (image.getWidth() == width && image.getHeight() == height, "host window captured from the screen",
            juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()));
    // The tests below read pixels by position for the full width and height, so they make sense
    // only for a capture of exactly that size.
    if (image.getWidth() != width || image.getHeight() != height)
        return;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-host-392x552.png");
    // FileOutputStream appends to a file that exists. Without the delete, a second run would write
    // its picture behind the old one and a viewer would show the old picture.
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        expect (stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream),
                "screenshot written", file.getFullPathName());
    }

    // The design aspect, centred: 285 wide from x = 53, plain margins either side.
    const auto drawnInMargins = marginPixelsDrawn (image);
    expect (drawnInMargins == 0, "margins left and right are plain", juce::String (drawnInMargins) + " pixels drawn");

    // Counts different colours as a sign that the artwork was painted: a blank or flat panel has
    // just a few. The row loop stops once 2000 are found, which saves scanning the rest.
    juce::SortedSet<juce::uint32> contentColours;
    for (int y = 0; y < height && contentColours.size() < 2000; ++y)
        for (int x = content.getX(); x < content.getRight(); ++x)
            contentColours.add (image.getPixelAt (x, y).getARGB());
    expect (contentColours.size() >= 2000, "the panel's art fills the content", juce::String (contentColours.size()) + " colours");

    // Nothing is cut off: the content's first and last columns and its bottom row show art.
    const auto drawnIn = [&image, margin] (juce::Rectangle<int> area)
    {
        int drawn = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                drawn += image.getPixelAt (x, y) != margin ? 1 : 0;
        return drawn;
    };
    // Looks at column 53, column 337 and row 551. More than half of the pixels must differ from
    // the margin colour, 277 or more in a column and 143 or more in the row; the rest may be as
    // dark as the margin without failing.
    expect (drawnIn (content.withWidth (1)) > height / 2 && drawnIn (content.withLeft (content.getRight() - 1)) > height / 2
                && drawnIn (content.withTop (height - 1)) > designWidth / 2,
            "the content's edges show the panel");
}

void HostChecks::checkEditor()
{
    auto instance = createPreparedInstance (44100.0, 512);
    if (instance == nullptr)
        return;

    expect (instance->hasEditor(), "the plug-in has an editor");
    // The unique_ptr owns the editor, while the instance keeps its own note of which editor is
    // active. The two have to be brought in line again when it closes, further down.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    expect (editor != nullptr, "editor created");
    if (editor == nullptr)
        return;

    // Gives the window system 300 ms to deliver its messages. Showing, resizing and closing finish
    // through the message loop, so checks made straight after the call could see the old state.
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (300); };

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setTopLeftPosition (50, 50);
    editor->setVisible (true);
    settle();

    expect (editor->getPeer() != nullptr && editor->isShowing(), "editor shown in a window");
    expect (editor->getWidth() == 285 && editor->getHeight() == 552, "opens at the design size",
            editor->getBounds().toString());

    // The host asks for sizes; the plug-in keeps its 285 x 552 aspect within its limits.
    struct Request { int width, height; juce::Rectangle<int> expected; };
    // The first is twice the design size. The second is about one and a half times: 427 x 552 /
    // 285 is 827. The third lies below the smallest size and must come back as 285 x 552. One
    // pixel of tolerance allows for rounding to whole pixels.
    for (const auto& request : { Request { 570, 1104, { 0, 0, 570, 1104 } },
                                 Request { 427, 827, { 0, 0, 427, 827 } },
                                 Request { 100, 100, { 0, 0, 285, 552 } } })
    {
        editor->setSize (request.width, request.height);
        settle();
        const auto size = editor->getLocalBounds();
        expect (std::abs (size.getWidth() - request.expected.getWidth()) <= 1
                    && std::abs (size.getHeight() - request.expected.getHeight()) <= 1,
                "resized to " + juce::String (request.width) + " x " + juce::String (request.height),
                size.toString());
    }

    // The processor must forget the editor before it is destroyed; JUCE asserts on this in the
    // editor's destructor. After that getActiveEditor() gives null, as checked below.
    instance->editorBeingDeleted (editor.get());
    editor = nullptr;
    settle();
    expect (instance->getActiveEditor() == nullptr, "editor closed");

    // Comes after the first editor has closed, because this check opens a view of its own on the
    // same instance.
    checkEditorAtImposedSize (*instance);

    // The instance has now had two editors opened and closed. This block makes sure that
    // processing did not depend on something that went away with them.
    juce::AudioBuffer<float> buffer (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 512);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.25f * std::sin (0.05f * (float) i));
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    bool finite = true;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            finite = finite && std::isfinite (buffer.getSample (channel, i));
    expect (finite && buffer.getMagnitude (0, 0, buffer.getNumSamples()) > 0.0f,
            "instance streams after its editor closed");
}
