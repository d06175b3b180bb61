#pragma once

#include "dsp/Z_283.h"

#include <array>
#include <memory>

class DspContext;

// A sine fold and a soft clip sharing one DC cut-off.
class ShaperPair
{
public:
    explicit ShaperPair (const DspContext& context);

    // Also stores value.
    void prepare (const juce::dsp::ProcessSpec& spec, float value);
    // b drives the sine fold, a the soft clip.
    void setParameters (float a, float b);

    float cutoff = 20.0f;
    std::array<std::unique_ptr<Z_283>, 2> shaper;

    float getValue() const noexcept { return value; }

private:
    float value = -6.0f;
};
