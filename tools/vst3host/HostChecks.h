#pragma once

#include <set>

#include <juce_audio_processors/juce_audio_processors.h>

// Checks that look at the plug-in from the outside, through a hosted VST3
// instance, the way a DAW sees it. Each check reports its own lines and counts.
class HostChecks
{
public:
    explicit HostChecks (juce::File bundle);

    // Runs the named group of checks ("all", or one of groupNames() or
    // windowGroupNames()); false for an unknown name.
    bool run (const juce::String& group);
    static juce::StringArray groupNames();
    // Groups that need a display, outside "all".
    static juce::StringArray windowGroupNames();

    int passed() const noexcept { return numPassed; }
    int failed() const noexcept { return numFailed; }

private:
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 44100.0, int blockSize = 512);
    // Created, every bus enabled, prepared: ready to stream.
    std::unique_ptr<juce::AudioPluginInstance> createPreparedInstance (double sampleRate, int blockSize);

    void expect (bool condition, const juce::String& what, const juce::String& detail = {});

    void checkInfo();
    void checkBuses();
    void checkParameters();
    void checkAudio();
    // Parts of the audio group: nothing allocated or freed on the thread that calls the
    // plug-in's process, and a latency that follows automation arriving there.
    void checkAudioAllocations();
    void checkLatencyFollowsAutomation();
    void checkState();
    void checkDamagedStates (juce::AudioPluginInstance& instance);
    void checkPresets();
    void checkCompression();
    void checkOversampling();
    void checkRestart();
    // What the host reads right after a state restore and an activation, and what the first
    // block after a reset mixes.
    void checkLatencyAtActivation();
    void checkMixAfterReset();
    void checkEditor();
    void checkEditorAtImposedSize (juce::AudioPluginInstance&);

    // The sidechain as a host routes it: flags, keying, unrouting, sessions.
    void checkBusInfo();
    void checkSidechainRouting();
    void checkSidechainSession();
    // Released, given this sidechain layout and prepared again, as a host routes or unroutes a key.
    bool routeSidechain (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& key, double sampleRate, int blockSize);
    struct Reduction { double db; bool finite; };
    // A sine on the main input and another, the key, on every sidechain channel the host gives;
    // how far the output lies below the input once the compressor has settled.
    Reduction keyedReduction (juce::AudioPluginInstance& instance, float mainAmplitude, float keyAmplitude);
    // Blocks until the host shows `expected` samples of latency (or a second has passed).
    int settledLatency (juce::AudioPluginInstance& instance, int expected);
    // Every block the sidechain checks stream passes through here: a per-block check on the
    // plug-in's processing belongs in this one place.
    void processSidechainBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer);
    // What the blocks through processSidechainBlock allocated and freed in process.
    long sidechainAllocations = 0, sidechainFrees = 0;
    void expectNoSidechainAllocations (const juce::String& when);
    std::set<const juce::AudioPluginInstance*> streamedInstances;

    juce::File bundle;
    juce::AudioPluginFormatManager formats;
    juce::OwnedArray<juce::PluginDescription> types;
    int numPassed = 0, numFailed = 0;
};
