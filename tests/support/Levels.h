#pragma once

#include <cmath>

// Decibels and gains for expectations, without juce::Decibels' floor (it gives 0 at
// -100 dB and below), so a test can name any level.
inline double fromDb (double db) { return std::pow (10.0, db / 20.0); }
inline double toDb (double gain) { return 20.0 * std::log10 (gain); }
