#include <gtest/gtest.h>

#include "dsp/PeakHolder.h"

#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;

void prepare (PeakHolder& holder)
{
    holder.prepare ({ rate, (juce::uint32) block, 1 });
}

// Pushes of one block each until the hold of 1000 ms has run out: 86 blocks
// cover 998.5 ms, the 87th reaches 1010 ms.
constexpr int pushesToRelease = 87;
} // namespace

TEST (PeakHolder, HoldsAPeakAgainstSmallerValues)
{
    PeakHolder holder;
    prepare (holder);
    holder.push (0.5);

    for (int i = 1; i < pushesToRelease; ++i)
    {
        holder.push (0.3);
        ASSERT_EQ (holder.getHeldValue(), 0.5) << "push " << i;
        ASSERT_FALSE (holder.isReleased());
    }
}

TEST (PeakHolder, FallsLinearlyAfterTheHold)
{
    PeakHolder holder;
    prepare (holder);
    holder.push (0.5);

    for (int i = 1; i <= pushesToRelease; ++i)
        holder.push (0.3);

    // The push that ends the hold only starts the fall.
    EXPECT_TRUE (holder.isReleased());
    EXPECT_EQ (holder.getHeldValue(), 0.5);

    const double step = 0.5 * block / rate;
    double previous = holder.getHeldValue();

    // Zeros keep the fall going all the way to rest: 44100 samples, 87 blocks.
    for (int i = 1; i <= 86; ++i)
    {
        holder.push (0.0);
        EXPECT_NEAR (previous - holder.getHeldValue(), step, 1e-12) << "push " << i;
        previous = holder.getHeldValue();
    }

    holder.push (0.0);
    EXPECT_EQ (holder.getHeldValue(), 0.0);

    // A falling output is caught again by a value above it.
    holder.push (0.3);
    EXPECT_EQ (holder.getHeldValue(), 0.3);
    EXPECT_FALSE (holder.isReleased());
}

TEST (PeakHolder, NewPeakRestartsTheHold)
{
    PeakHolder holder;
    prepare (holder);
    holder.push (0.5);

    for (int i = 1; i < 50; ++i)
        holder.push (0.3);

    holder.push (0.6);

    for (int i = 1; i < pushesToRelease; ++i)
        holder.push (0.3);

    EXPECT_FALSE (holder.isReleased());
    EXPECT_EQ (holder.getHeldValue(), 0.6);
}

TEST (PeakHolder, NegativePeaksAreHeldByTheirOwnSign)
{
    PeakHolder holder;
    prepare (holder);
    holder.push (0.5);
    holder.push (-0.7);
    EXPECT_EQ (holder.getHeldValue(), -0.7);

    holder.push (-0.3);
    EXPECT_EQ (holder.getHeldValue(), -0.7);

    // Let -0.7 fall to rest, then -0.2 is a new peak below it.
    for (int i = 0; i < pushesToRelease + 100; ++i)
        holder.push (0.0);
    ASSERT_EQ (holder.getHeldValue(), 0.0);

    holder.push (-0.2);
    EXPECT_EQ (holder.getHeldValue(), -0.2);
}

TEST (PeakHolder, SetFallTimeDropsToRestAtOnce)
{
    PeakHolder holder;
    prepare (holder);
    holder.push (0.5);
    holder.setFallTime (600.0f);
    EXPECT_EQ (holder.getHeldValue(), 0.0);
}

TEST (PeakHolder, WithoutPreparationTheHoldEndsInAJump)
{
    // Never prepared: no fall ramp, so the rest value is taken at once.
    PeakHolder holder;
    holder.push (-4.0, 100.0);

    for (int i = 0; i < 9; ++i)
        holder.push (-1.0, 100.0);
    EXPECT_EQ (holder.getHeldValue(), -4.0);

    holder.push (-1.0, 100.0);
    EXPECT_EQ (holder.getHeldValue(), 0.0);
}

TEST (PeakHolder, HoldTimeAppliesFromTheNextPeak)
{
    PeakHolder holder;
    prepare (holder);
    holder.push (0.5);
    holder.setHoldTime (10.0f);
    holder.push (0.3, 20.0);
    EXPECT_FALSE (holder.isReleased());

    holder.push (0.8);
    holder.push (0.3, 9.0);
    EXPECT_FALSE (holder.isReleased());
    holder.push (0.3, 1.0);
    EXPECT_TRUE (holder.isReleased());
}

TEST (PeakHolder, NonFiniteValuesChangeNothing)
{
    PeakHolder holder;
    prepare (holder);
    holder.push (0.5);
    holder.push (std::numeric_limits<double>::quiet_NaN());
    holder.push (std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (holder.getHeldValue(), 0.5);
}
