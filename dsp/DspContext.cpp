/*
 * Holds the client list free of nulls and duplicates and derives the rate clients compute with,
 * where a divisor below 1 counts as 1.
 */
#include "dsp/DspContext.h"

#include <algorithm>

double DspContext::getEffectiveRate() const noexcept
{
    return sampleRate / (double) std::max (1, rateDivisor);
}

void DspContext::addClient (stk::DSPClient* client)
{
    if (client != nullptr && std::find (clients.begin(), clients.end(), client) == clients.end())
        clients.push_back (client);
}

void DspContext::removeClient (stk::DSPClient* client)
{
    clients.erase (std::remove (clients.begin(), clients.end(), client), clients.end());
}
