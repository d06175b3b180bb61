#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Constant tables of the DSP chain. Built during static initialisation and never
// written afterwards, so every thread reads them without locks.

// Ratio tables, indexed by the "Ratio" value 0..6. The ratios applied are these values,
// not the labels (index 3 is labelled 7 but is 6.85408 / 6.472132).
inline const juce::Array<float> ratioTableA { 1.618033f, 2.61803f, 4.23606f, 6.85408f, 11.0901f, 22.1802f, 35.888f };
inline const juce::Array<float> ratioTableB { 2.157377f, 3.23606f, 4.854099f, 6.472132f, 12.9442f, 25.888f, 51.776f };

// Sidechain high-pass frequencies, indexed by the "Sc/HPF" value 0..9; index 0 is "OFF".
inline const juce::Array<float> hpfFrequenciesA { 0.0f, 11.7488f, 19.035f, 30.757f, 49.75f, 65.148f, 80.575f, 130.24f, 214.63f, 346.68f };
inline const juce::Array<float> hpfFrequenciesB { 0.0f, 12.706f, 20.49f, 25.34f, 53.63f, 70.229f, 86.777f, 140.409f, 231.369f, 373.696f };

// Knee widths in dB; only the first and the last entry are read.
inline const juce::Array<float> kneeTable { 0.0f, 1.112f, 2.912f, 4.712f, 12.0f };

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
// (compared exactly, case included) and whose ratio drift reads the ratio table
// (compared ignoring case).
inline const juce::String lookaheadProcessorName { "processor1" };
