#pragma once

#include <juce_core/juce_core.h>

// The DSP's own tables (ratios, high-pass frequencies, knee widths) and tableAt.
#include "dsp/ChainTables.h"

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

// Labels of the "Ratio" steps; the ratios applied are the tables' values (ratioTableA/B).
inline const juce::StringArray ratioLabels { "1.5", "2.5", "4", "7", "10", "20", "40" };

// "Sc/HPF" as shown, indexed by the step 0..9; index 0 is "OFF".
inline const juce::Array<int> hpfDisplayFrequencies { 0, 10, 20, 30, 50, 70, 80, 130, 220, 350 };

// The parameter value each value button of the two scales selects.
inline const juce::Array<float> ratioButtonIndices { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f };
inline const juce::Array<float> hpfButtonIndices { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f };
