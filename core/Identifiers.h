#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Global identifiers and constant tables shared by the core, the DSP and the editor.
// Built during static initialisation and never written afterwards, so every thread
// reads them without locks. Ids are stored in states and presets: never change them.

// Parameter ids ("Sub SW" and "Hammer SW" really are spelled "orvelle").
inline const juce::String infoDumpId      { "vh_orvela_infodump_btn" };
inline const juce::String bypassId        { "vh_orvela_bypass_btn" };
inline const juce::String phaseFlipId     { "vh_orvela_phaseflip_btn" };
inline const juce::String oversamplingId  { "vh_orvela_os_btn" };
inline const juce::String oversamplingTypeId { "vh_orvela_ostype_sldr" };
inline const juce::String sidechainId     { "vh_orvela_sc_btn" };
inline const juce::String attackId        { "vh_orvela_attack_sldr" };
inline const juce::String releaseId       { "vh_orvela_release_sldr" };
inline const juce::String ratioId         { "vh_orvela_ratio_sldr" };
inline const juce::String inId            { "vh_orvela_in_sldr" };
inline const juce::String outId           { "vh_orvela_out_sldr" };
inline const juce::String mixId           { "vh_orvela_mix_sldr" };
inline const juce::String sidechainHpfId  { "vh_orvela_schpf_freq_sldr" };
inline const juce::String subId           { "vh_orvelle_sub_btn" };
inline const juce::String hammerId        { "vh_orvelle_hammer_btn" };
inline const juce::String gainReductionId { "vh_orvela_gainreduction_val" };

// Setting ids: the "id" of the EXTRA nodes of the state tree.
inline const juce::String versionSettingId      { "vh_orvela_version" };
inline const juce::String presetIndexSettingId  { "vh_orvela_presetindex" };
inline const juce::String redDotSettingId       { "vh_orvela_reddotstate" };
inline const juce::String widthSettingId        { "vh_orvela_width" };
inline const juce::String heightSettingId       { "vh_orvela_height" };
inline const juce::String themeSettingId        { "vh_orvela_theme_btn" };
inline const juce::String globalThemeSettingId  { "vh_orvela_globaltheme_opt" };
// These two are per source file: each translation unit that includes this header has its own copy.
static const juce::String presetNameSettingId   { "vh_orvela_presetname" };
static const juce::String valueLabelsSettingId  { "vh_z906_glbl_btn" };

// Names and types.
inline const juce::String stateType       { "VRLX" };
inline const juce::String presetExtension { ".OrvellePreset" };
inline const int presetExtensionLength    = presetExtension.length(); // code points, not bytes
inline const juce::String productName     { "Orvelle" };
inline const juce::String extraNodeType   { "EXTRA" };

// Ratio tables, indexed by the "Ratio" value 0..6. The ratios applied are the
// tables' values, not the labels (index 3 is labelled 7 but is 6.85408 / 6.472132).
inline const juce::StringArray ratioLabels { "1.5", "2.5", "4", "7", "10", "20", "40" };
inline const juce::Array<float> ratioTableA { 1.618033f, 2.61803f, 4.23606f, 6.85408f, 11.0901f, 22.1802f, 35.888f };
inline const juce::Array<float> ratioTableB { 2.157377f, 3.23606f, 4.854099f, 6.472132f, 12.9442f, 25.888f, 51.776f };

// Sidechain high-pass tables, indexed by the "Sc/HPF" value 0..9; index 0 is "OFF".
inline const juce::Array<int> hpfDisplayFrequencies { 0, 10, 20, 30, 50, 70, 80, 130, 220, 350 };
inline const juce::Array<float> hpfFrequenciesA { 0.0f, 11.7488f, 19.035f, 30.757f, 49.75f, 65.148f, 80.575f, 130.24f, 214.63f, 346.68f };
inline const juce::Array<float> hpfFrequenciesB { 0.0f, 12.706f, 20.49f, 25.34f, 53.63f, 70.229f, 86.777f, 140.409f, 231.369f, 373.696f };

// Knee widths in dB; only the first and the last entry are read.
inline const juce::Array<float> kneeTable { 0.0f, 1.112f, 2.912f, 4.712f, 12.0f };

// The parameter value each value button of the two scales selects.
inline const juce::Array<float> ratioButtonIndices { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f };
inline const juce::Array<float> hpfButtonIndices { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f };

// Output gains of the soft-clip and sine-fold shapers (about -4 dB and +4 dB).
inline const float softClipGain = std::pow (10.0f, -0.2f);
inline const float sineFoldGain = std::pow (10.0f, 0.2f);

// Clamped table lookup by a parameter value: a value outside the range or not
// finite never indexes past a table.
template <typename Table>
inline auto tableAt (const Table& table, float value)
{
    const int last = table.size() - 1;
    const int index = std::isfinite (value) ? juce::jlimit (0, last, (int) value) : 0;
    return table[index];
}

// The one compressor instance whose look-ahead path delays audio and gains
// (compared exactly, case included).
inline const juce::String lookaheadProcessorName { "processor1" };
