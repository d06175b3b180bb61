#pragma once

#include <vector>

namespace stk { class DSPClient; }

// The processor's sample-rate context. Written while the processor prepares and read by its
// clients while they prepare or recompute coefficients, all on the preparing thread.
class DspContext
{
public:
    // Change it through stk::DSPClient::setSampleRate so that clients hear of it.
    double sampleRate = 44100.0;
    // Clients compute with sampleRate / rateDivisor.
    int rateDivisor = 1;
    // Notified in list order; not owned.
    std::vector<stk::DSPClient*> clients;

    double getEffectiveRate() const noexcept;

    // Joining and leaving allocate: call them outside the audio thread.
    void addClient (stk::DSPClient* client);
    void removeClient (stk::DSPClient* client);
};
