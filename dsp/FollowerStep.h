#pragma once

#include <cmath>

// The one-pole step every level follower of the chain takes: the rectified input (|x|, or
// x squared for a mean square) pulls the level toward it, by the attack coefficient while
// it lies above the level and by the release coefficient otherwise. The followers keep
// their own state, rounding and checks around it.
struct FollowerStep
{
    static double rectify (double x, bool squares) noexcept { return squares ? x * x : std::abs (x); }

    static double next (double level, double rectified, double attack, double release) noexcept
    {
        return rectified + (level - rectified) * (rectified > level ? attack : release);
    }
};
