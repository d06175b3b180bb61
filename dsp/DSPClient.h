#pragma once

class DspContext;

namespace stk
{

// Interface of small DSP elements that take their sample rate from a shared DspContext.
class DSPClient
{
public:
    virtual ~DSPClient() = 0;

    // Told after the context's rate has changed, with the new rate first.
    virtual void sampleRateChanged (double newRate, double oldRate);

    // Stores a new rate in the context and notifies its clients in list order. A rate that is
    // not positive and finite, or equal to the current one, changes nothing.
    static void setSampleRate (DspContext& context, double rate);
};

} // namespace stk
