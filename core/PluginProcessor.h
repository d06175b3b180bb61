#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "core/LevelMeters.h"
#include "core/StateSettings.h"
#include "dsp/GainRamp.h"
#include "dsp/DspContext.h"
#include "dsp/DynamicsPair.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/OversamplingManager.h"
#include "dsp/SubProcessor.h"
#include "dsp/Z71.h"
#include "dsp/Z_283.h"

#include <array>
#include <atomic>

// The audio processor the plug-in client creates. It owns the parameter state,
// the DSP chain, the preset list and the A/B state slots, and answers the host.
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // The host stopped processing: the chain and the meters go back to the state a new,
    // prepared instance starts from, but for the gain ramps, which keep their gains (the
    // next render is not faded in). Allocation-free; waits for a block in progress.
    void reset() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;

    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    //==============================================================================
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback (int timerID) override;

    // These hide MultiTimer's own to keep a mirror of timer 0's state (the preset bar
    // starts and stops it): parameterChanged, which may run on the audio thread, reads
    // the mirror, never the timer, whose lock the message thread holds while it allocates.
    void startTimer (int timerID, int intervalInMilliseconds);
    void stopTimer (int timerID);

    // The timers that redraw the texture bands' gains at the bands' own intervals.
    // The message-thread timers; every tick also closes the undo transaction and reports the latency.
    static constexpr int presetChangeTimerId = 0;     // the unsaved-change mark, started by the preset bar
    static constexpr int peakMeterTimerId = 8;        // the peak meters' hold and fall
    static constexpr int levelHistoryTimerId = 11;    // nothing of its own
    static constexpr int gainReductionTimerId = 13;   // the AAX "GR" parameter
    static constexpr int textureHighPassTimerId = 20;
    static constexpr int textureBellTimerId = 21;

    //==============================================================================
    // Settings kept in the EXTRA nodes of the state tree (message thread; see StateSettings).
    juce::var getExtraProperty (juce::String id, juce::String type);
    void setExtraProperty (juce::var value, juce::String id, juce::String type);

    // The preset name setting: the stored name, "Empty" when the state has no
    // settings at all, "false" when it has settings but no name.
    juce::String readPresetName();
    // Stores the preset name, adding the setting when the state has none.
    void writePresetName (const juce::String& name);

    // Per-control flags; not part of the state.
    void setControlFlag (juce::String controlId, int value);
    bool getControlFlag (juce::String controlId) const;

    void refreshInfoStrings();

    // Settings stored in the preset files of the preset folder (message thread). The
    // first reads the setting from the "Default" preset, or "InvalidTree"; the second
    // writes it into every preset file that has settings, adding it with initialValue
    // first where it is missing.
    juce::var readDefaultPresetValue (juce::String id, juce::String type);
    void writeSettingToPresetFiles (juce::var value, juce::String id, juce::String type, juce::var initialValue);

    juce::UndoManager& getUndoManager() { return undoManager; }
    juce::AudioProcessorValueTreeState& getValueTreeState() { return parameters; }

    //==============================================================================
    // The editor's operations (message thread).

    // Installs a preset's state block, switches "Bypass" on until the state's own value
    // comes back, clears the version setting, replays every parameter and prepares the
    // chain again at the current rate and block size. The state goes in outside the
    // callback lock; the replay and the re-preparation hold it, so no block overlaps them.
    void loadPresetState (const juce::MemoryBlock& data);

    // The A/B slots. Switching leaves the live state in the active slot's block and
    // installs the other slot's; copying gives the inactive slot the live state. A slot's
    // state goes in as a host's does: each change it forwards takes the callback lock.
    void switchStateSlot (int slot);
    void copyToOtherSlot();
    int getActiveStateSlot() const noexcept { return activeStateSlot; }
    const juce::MemoryBlock& getStateSlot (int slot) const noexcept { return slot == 0 ? stateSlotA : stateSlotB; }

    // The unsaved-changes mark: the stored setting and the change timer 0 has yet to mark.
    void clearUnsavedMark();
    bool isPresetChangePending() const noexcept { return presetChangePending.load(); }
    void setPresetChangePending (bool pending) noexcept { presetChangePending.store (pending); }

    // Asks the editor to tell the host that settings changed; the editor takes the request.
    void requestPanelRefresh() noexcept { panelNeedsRefresh.store (true); }
    bool takePanelRefreshRequest() noexcept { return panelNeedsRefresh.exchange (false); }
    bool isPanelRefreshRequested() const noexcept { return panelNeedsRefresh.load(); }

    // The theme the editor applied last, and the panel's design height.
    int getThemeIndex() const noexcept { return themeIndex; }
    void setThemeIndex (int index) noexcept { themeIndex = index; }
    double getDesignHeight() const noexcept { return designHeight; }
    void setDesignHeight (double height) noexcept { designHeight = height; }

    const juce::String& getWrapperTypeName() const noexcept { return wrapperTypeName; }
    const juce::String& getOperatingSystemName() const noexcept { return operatingSystemName; }
    void setOperatingSystemName (const juce::String& name) { operatingSystemName = name; }

    // The presets folder ("" without a documents root) and the presets listed at start.
    const juce::File& getPresetFolder() const noexcept { return presetFolder; }
    void setPresetFolder (const juce::File& folder) { presetFolder = folder; }
    const juce::Array<juce::File>& getPresetList() const noexcept { return presetList; }

    const juce::StringArray& getParameterIds() const noexcept { return parameterIds; }
    // The atomic mirror the audio thread reads of a parameter ("InfoDump" and "GR" have none: 0).
    float getMirroredValue (const juce::String& parameterId) const;

    // Whether the host's transport ran at the last block (written by the audio thread).
    bool isHostPlaying() const noexcept { return hostIsPlaying.load(); }
    void setHostIsPlaying (bool playing) noexcept { hostIsPlaying.store (playing); }

    const juce::dsp::ProcessSpec& getProcessSpec() const noexcept { return processSpec; }

    //==============================================================================
    // Meter values for the editor (message thread). Direction 0 is the input, 1 the output.
    static constexpr float meterFloor = LevelMeters::meterFloor;
    float getPeakLevel (int direction) const;
    float takeAverageLevel (int direction, int channel);
    const LevelMeters& getMeters() const noexcept { return meters; }

    // The host's gain-reduction meter (0..1) for a reduction in dB.
    static float gainReductionMeterValue (float reductionDb) noexcept;

    //==============================================================================
    using LinearSmoothed = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    // Built and prepared as designed, but no block runs them. "Release" still sets the
    // pair's release.
    struct Dormant
    {
        explicit Dormant (const DspContext& context);
        void prepare (const juce::dsp::ProcessSpec& spec);

        std::unique_ptr<Z_283> waveshaper;
        OversamplingManager oversampling1, oversampling2;
        std::unique_ptr<DynamicsPair> dynamicsPair;
        LinearSmoothed dynamicsPairSmoother;
        float shaperSetupMode = 4.0f;
        std::unique_ptr<juce::dsp::StateVariableTPTFilter<double>> stateVariableFilter;
        std::unique_ptr<MultiModeFilter> lowCutFilter;
        double lowCutFrequency = 60.0;
        std::unique_ptr<Z_283> secondWaveshaper;
        double secondWaveshaperAmount = 0.04;
    };

    // The chain's parts, for the editor's meters and for tests. Settings reach them
    // under the callback lock only.
    SubProcessor& getSubProcessor() noexcept { return subProcessor; }
    const SubProcessor& getSubProcessor() const noexcept { return subProcessor; }
    Z71& getEqBand1() noexcept { return eqBand1; }
    Z71& getEqBand2() noexcept { return eqBand2; }
    GainRamp& getInputGainRamp() noexcept { return *inputGainRamp; }
    GainRamp& getSidechainGainRamp() noexcept { return *sidechainGainRamp; }
    GainRamp& getOutputGainRamp() noexcept { return *outputGainRamp; }
    MultiModeFilter& getOutputLowPass() noexcept { return outputLowPass; }
    const Dormant& getDormant() const noexcept { return dormant; }
    double getWetProportion() const noexcept { return wetProportion.load(); }
    // The key of the last block, after its ramp.
    const juce::AudioBuffer<double>& getDetectorBuffer() const noexcept { return detectorBuffer; }

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    template <typename Sample>
    void processInSlices (juce::AudioBuffer<Sample>& buffer, bool hostBypassed);
    void processBlockInternal (juce::AudioBuffer<double>& buffer);
    const juce::AudioBuffer<double>& processChain (juce::AudioBuffer<double>& dry, const juce::AudioBuffer<double>& key);
    void copyKey (const juce::AudioBuffer<double>& buffer, int mainChannels);
    void processHostBypass (juce::AudioBuffer<double>& buffer);
    bool canProcess (int numChannels, int numSamples) const noexcept;
    static void replaceNonFinite (juce::AudioBuffer<double>& buffer) noexcept;

    // Any thread records the latency. A change that arrives with a block waits for the
    // message thread's timer to report it; preparing and restoring a state report it
    // before they return, on whatever thread the host calls them.
    void updateLatency();
    void reportLatency();
    juce::CriticalSection latencyLock;

    // prepareToPlay's work, under the callback lock.
    void prepareChain (double sampleRate, int maximumBlock);

    // Audio-thread scratch, sized by prepareToPlay for its maximum block.
    juce::AudioBuffer<double> hostDoubleBuffer;
    int preparedBlockSize = 0;
    // Set by the host's bypass call; the next processed block starts the oversampling afresh.
    bool skippedByHostBypass = false;
    // The latency of the current oversampling setting, in samples, for reportLatency.
    std::atomic<int> latencyToReport { 0 };

    using ValueToText = std::function<juce::String (float, int)>;
    using TextToValue = std::function<float (const juce::String&)>;
    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                            const juce::String& id, const juce::String& name, float defaultValue,
                            float minimum, float maximum, float interval, float skew, bool symmetricSkew,
                            ValueToText valueToText, TextToValue textToValue);

    // Makes a parsed state safe to install: a PARAM value that is not a finite
    // number keeps the parameter's current value.
    void sanitiseParameterValues (juce::XmlElement& xml) const;

    // The value a parameter's mirror holds, or null for a parameter without one.
    const std::atomic<float>* findMirror (const juce::String& parameterId) const;

    // Lists the presets folder into presetList (creating "Default" when missing) and
    // starts from "Default", filling both A/B slots with it. When "Default" could not
    // be written, the built-in defaults stay and fill both slots.
    void startFromPresets();

    //==============================================================================
    DspContext dspContext;
    juce::StringArray parameterIds;

    // The parameters' mirrors: the audio thread reads these, never the tree.
    float infoDumpValue = 0.0f;
    std::atomic<float> bypassValue { 0.0f };
    std::atomic<float> phaseFlipValue { 0.0f };
    std::atomic<float> oversamplingValue { 0.0f };
    std::atomic<float> oversamplingTypeValue { 0.0f };
    std::atomic<float> sidechainValue { 0.0f };
    float detectorThresholdDb = -14.0f;
    std::atomic<float> ratioValue { 2.0f };
    std::atomic<float> attackValue { 0.0f };
    std::atomic<float> releaseValue { 0.0f };
    std::atomic<float> inValue { 0.0f };
    std::atomic<float> outValue { 0.0f };
    std::atomic<float> mixValue { 0.0f };
    std::atomic<float> sidechainHpfValue { 0.0f };
    float gainReductionValue = 0.0f;
    std::atomic<float> subValue { 0.0f };
    std::atomic<float> hammerValue { 0.0f };

    double designHeight = 552.0;
    juce::String wrapperTypeName;
    juce::String operatingSystemName;

    juce::File presetFolder;
    juce::Array<juce::File> presetList;
    std::atomic<bool> presetChangePending { false };
    std::atomic<bool> presetChangeTimerRunning { false };   // timer 0, mirrored

    juce::MemoryBlock stateSlotA, stateSlotB;
    int activeStateSlot = 0;

    std::atomic<bool> panelNeedsRefresh { false };

    // Written by the editor, read by parameterChanged on any thread.
    std::atomic<int> hpfControlFlag { 1 };
    std::atomic<int> inControlFlag { 1 };
    std::atomic<int> outControlFlag { 1 };
    std::atomic<int> mixControlFlag { 1 };

    int themeIndex = 1;
    std::atomic<bool> hostIsPlaying { false };

    //==============================================================================
    // The chain, in the order a block meets it (processBlockInternal, processChain).
    // Settings reach these objects under the callback lock (see parameterChanged), so
    // they never change while a block is being processed.
    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    std::unique_ptr<GainRamp> sidechainGainRamp = std::make_unique<GainRamp>();
    std::unique_ptr<GainRamp> inputGainRamp = std::make_unique<GainRamp>();
    Z71 eqBand1, eqBand2;   // the dynamic-EQ bands near 130 Hz and 6 kHz, run 2 then 1
    SubProcessor subProcessor { dspContext, "processor1" };
    std::unique_ptr<GainRamp> outputGainRamp = std::make_unique<GainRamp>();
    MultiModeFilter outputLowPass { MultiModeFilter::lowPass };   // 31.1 kHz, above 48 kHz only

    // The mixer's state: the dry share of "Mix" sits in wetProportion.
    struct DryWetMix
    {
        DryWetMix();
        juce::AudioBuffer<double> mixBuffer { 2, 4096 };
        juce::dsp::DryWetMixer<double> dryWetMixer;
        juce::dsp::DryWetMixingRule mixingRule = juce::dsp::DryWetMixingRule::sin6dB;
        // Glides as the mixer's volumes do (same ramp), restarted by every change of the
        // proportion; the volumes restart on fewer, so when this rests at 1 they rest at
        // exactly 1 and 0 and the mixer can stand aside.
        LinearSmoothed proportionGlide;
        void resetGlide (double sampleRate, double proportion);
        bool restsFullyWet (double proportion, int numSamples);
    };
    std::unique_ptr<DryWetMix> mixer = std::make_unique<DryWetMix>();
    // "Mix" sets it on any thread; the audio thread hands it to the mixer.
    std::atomic<double> wetProportion { 1.0 };

    // The chain's buffers, each with one role; sized by prepareToPlay for its maximum block.
    juce::AudioBuffer<double> inputBuffer;      // the main input, non-finite samples zeroed; after
                                                // the chain as late as the output (mix, "Bypass")
    juce::AudioBuffer<double> detectorBuffer;   // the key: sidechain or input, after its ramp
    juce::AudioBuffer<double> workBuffer;       // the wet path

    LevelMeters meters;

    Dormant dormant { dspContext };

    //==============================================================================
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    // The live tree is read and written under this lock, so a host saving state on
    // another thread never sees a setting half written. Never taken by the audio thread.
    juce::CriticalSection stateLock;
    StateSettings settings { parameters.state, undoManager, stateLock };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
