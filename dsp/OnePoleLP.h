#pragma once

#include "dsp/DSPClient.h"

class DspContext;

// One-pole low-pass in single precision. It takes its rate from the shared context each time it
// computes its coefficient.
class OnePoleLP : public stk::DSPClient
{
public:
    explicit OnePoleLP (const DspContext* context);
    ~OnePoleLP() override;

    // coefficient = e^(-2 pi hz / rate), the rate being the context's divided by its divisor.
    void setCutoff (float hz) noexcept;

    float process (float x) noexcept;

    float getCoefficient() const noexcept { return coefficient; }
    float getState() const noexcept { return state; }
    void setState (float newState) noexcept { state = newState; }

private:
    const DspContext* context;
    float coefficient = 1.0f;
    float state = 0.0f;
};
