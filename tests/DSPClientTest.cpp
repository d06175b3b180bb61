/*
 * Exercises the change of a shared sample rate and the notices it sends. Each client test
 * registers recorders with a fresh context by pointer, sets rates through the static setter, then
 * compares what the recorders stored with the expected calls in order. The last test reads the
 * rate after division.
 */
#include <gtest/gtest.h>

#include "dsp/DSPClient.h"
#include "dsp/DspContext.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// Keeps each notice as a (new, old) pair in order of arrival, so one vector comparison checks
// count, order and arguments.
struct RecordingClient : stk::DSPClient
{
    void sampleRateChanged (double newRate, double oldRate) override { calls.emplace_back (newRate, oldRate); }
    std::vector<std::pair<double, double>> calls;
};
} // namespace

TEST (DSPClient, IgnoresRatesThatAreNotPositiveAndFinite)
{
    DspContext context;
    RecordingClient client;
    context.addClient (&client);

    for (double rate : { 0.0, -1.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity() })
    {
        // NaN fails every ordered comparison, so a plain "rate <= 0" test would let it through.
        stk::DSPClient::setSampleRate (context, rate);
        EXPECT_EQ (context.sampleRate, 44100.0) << rate;
    }

    EXPECT_TRUE (client.calls.empty());
}

TEST (DSPClient, NotifiesOncePerChangeWithNewThenOldRate)
{
    DspContext context;
    RecordingClient first, second;
    context.addClient (&first);
    context.addClient (&second);
    context.addClient (&first); // joining twice changes nothing

    stk::DSPClient::setSampleRate (context, 48000.0);
    stk::DSPClient::setSampleRate (context, 48000.0);
    stk::DSPClient::setSampleRate (context, 96000.0);

    const std::vector<std::pair<double, double>> expected { { 48000.0, 44100.0 }, { 96000.0, 48000.0 } };
    EXPECT_EQ (first.calls, expected);
    EXPECT_EQ (second.calls, expected);
    EXPECT_EQ (context.sampleRate, 96000.0);

    context.removeClient (&first);
    // Only the client still registered hears this third change; the removed one stays at two
    // calls.
    stk::DSPClient::setSampleRate (context, 44100.0);
    EXPECT_EQ (first.calls.size(), 2u);
    EXPECT_EQ (second.calls.back(), std::make_pair (44100.0, 96000.0));
}

TEST (DspContext, EffectiveRateDividesByTheDivisor)
{
    DspContext context;
    stk::DSPClient::setSampleRate (context, 96000.0);
    context.rateDivisor = 2;
    EXPECT_EQ (context.getEffectiveRate(), 48000.0);
    context.rateDivisor = 0; // never divides by zero
    EXPECT_EQ (context.getEffectiveRate(), 96000.0);
}
