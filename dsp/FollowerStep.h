#pragma once

#include "dsp/StereoPair.h"

#include <cmath>

// The one-pole step every level follower of the chain takes: the rectified input (|x|, or
// x squared for a mean square) pulls the level toward it, by the attack coefficient while
// it lies above the level and by the release coefficient otherwise. The followers keep
// their own state, rounding and checks around it. The pair steps are the same arithmetic
// for both channels of a stereo pair at once.
struct FollowerStep
{
    static double rectify (double x, bool squares) noexcept { return squares ? x * x : std::abs (x); }

    static double next (double level, double rectified, double attack, double release) noexcept
    {
        return rectified + (level - rectified) * (rectified > level ? attack : release);
    }

   #if defined (__SSE2__)
    static StereoPair::Pair rectifyPair (StereoPair::Pair x, bool squares) noexcept
    {
        return squares ? StereoPair::mul (x, x) : StereoPair::magnitude (x);
    }

    static StereoPair::Pair nextPair (StereoPair::Pair level, StereoPair::Pair rectified,
                                      StereoPair::Pair attack, StereoPair::Pair release) noexcept
    {
        using SP = StereoPair;
        const auto k = SP::select (SP::greater (rectified, level), attack, release);
        return SP::add (rectified, SP::mul (SP::sub (level, rectified), k));
    }
   #endif
};
