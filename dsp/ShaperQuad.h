#pragma once

#include "dsp/Z_283.h"

#include <array>
#include <memory>

class DspContext;

// Two soft clips and two sine folds sharing one DC cut-off and an output gain.
class ShaperQuad
{
public:
    explicit ShaperQuad (const DspContext& context);

    void prepare (const juce::dsp::ProcessSpec& spec);
    // x raises the second shaper of each kind above a and b and lowers the output gain.
    void setParameters (float x, float a, float b);

    float cutoff = 20.0f;
    std::array<std::unique_ptr<Z_283>, 4> shaper;
    float outputGain = 1.0f;
};
