/*
 * Stores a valid new sample rate in the context before telling each client about it.
 */
#include "dsp/DSPClient.h"

#include "dsp/DspContext.h"

#include <cmath>

namespace stk
{

// Pure virtual, yet derived destructors call it, so it needs a definition.
DSPClient::~DSPClient() = default;

void DSPClient::sampleRateChanged (double, double) {}

void DSPClient::setSampleRate (DspContext& context, double rate)
{
    if (! (rate > 0.0) || ! std::isfinite (rate) || rate == context.sampleRate)
        return;

    const double oldRate = context.sampleRate;
    context.sampleRate = rate;

    for (auto* client : context.clients)
        client->sampleRateChanged (rate, oldRate);
}

} // namespace stk
