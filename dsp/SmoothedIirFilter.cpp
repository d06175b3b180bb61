/*
 * Runs a recursive filter of order one to three, in transposed direct form II, whose coefficients
 * glide sample by sample to targets that another thread may store. setCoefficients publishes the
 * targets and their count; process reads them once per block, picks the gliding or the plain loop,
 * or copies when the filter is flat and its state empty. Stereo callers can run two settled
 * second-order filters, or chains of them, in one loop. Every path starts from the same state
 * array and leaves it snapped, so paths can change between blocks.
 */
#include "dsp/SmoothedIirFilter.h"
#include "dsp/StereoPair.h"

#include <algorithm>

namespace
{
    // The float literal is widened, so the limit is the float nearest to 1e-8, not the double
    // 1e-8.
    constexpr double snapThreshold = (double) 1.0e-8f;

    // The test is negated so that NaN, which fails every comparison, counts as negligible;
    // infinity fails the upper bound. So 1e-9, NaN and infinity give true, 0.5 gives false.
    bool isNegligibleOrNonFinite (double v) noexcept
    {
        const auto magnitude = std::abs (v);
        return ! (magnitude > snapThreshold && magnitude <= std::numeric_limits<double>::max());
    }
}

SmoothedIirFilter::SmoothedIirFilter()
{
    // Pass-through, first order.
    for (auto& c : coefficients)
        c.store (0.0, std::memory_order_relaxed);

    coefficients[0].store (1.0, std::memory_order_relaxed);
    smoother[0].setCurrentValue (1.0); // so an unprepared filter passes the signal too
    reset();
}

void SmoothedIirFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto& s : smoother)
        s.prepare (spec);

    restartFromPassThrough();
}

// Moves only the smoothers, not the stored targets: the next process call glides from pass-through
// to whatever setCoefficients last stored.
void SmoothedIirFilter::restartFromPassThrough() noexcept
{
    smoother[0].setCurrentValue (1.0);

    for (size_t k = 1; k < smoother.size(); ++k)
        smoother[k].setCurrentValue (0.0);

    reset();
}

void SmoothedIirFilter::setCoefficients (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // A zero a0 gives scale 0 rather than a division by zero: all five targets become 0 and the
    // filter glides to silence.
    const double scale = a0 != 0.0 ? 1.0 / a0 : 0.0;
    // The a values follow the b values directly, so at order 2 a1 has index 3 and a2 index 4. a0
    // is 1 after scaling and is not stored.
    const double normalised[] { b0 * scale, b1 * scale, b2 * scale, a1 * scale, a2 * scale };

    for (size_t k = 0; k < std::size (normalised); ++k)
        coefficients[k].store (normalised[k], std::memory_order_relaxed);

    // Compared before scaling, because b0 * (1 / a0) can miss 1 through rounding: with b0 = a0 =
    // 49 the product is just below 1, and isSettledIdentity alone would reject a flat filter.
    flatTarget.store (a0 != 0.0 && b0 == a0 && b1 == a1 && b2 == a2, std::memory_order_relaxed);

    // Stored last, with release: a reader that acquires this count in reset or matchOrder also
    // sees the coefficients written before it.
    numCoefficients.store (std::size (normalised), std::memory_order_release);
}

double SmoothedIirFilter::getTargetCoefficient (size_t index) const noexcept
{
    return index < coefficients.size() ? coefficients[index].load (std::memory_order_relaxed) : 0.0;
}

void SmoothedIirFilter::reset (double value) noexcept
{
    // The order is cached here and stays fixed during a block, so a new count takes effect only
    // through reset or matchOrder.
    order = juce::jmin (maximumOrder, orderFor (numCoefficients.load (std::memory_order_acquire)));
    state.fill (value);
}

// Runs at the end of each processed block. It stops a decaying tail from lingering in tiny values,
// keeps a NaN or infinity from living on into the next block, and produces the exact zeros that
// stateIsEmpty looks for.
void SmoothedIirFilter::snapToZero() noexcept
{
    for (auto& s : state)
        if (isNegligibleOrNonFinite (s))
            s = 0.0;
}

// Input and output may be the same buffer.
void SmoothedIirFilter::process (const double* input, double* output, size_t numSamples) noexcept
{
    matchOrder();

    // Once every used coefficient has snapped onto its target the glide is an identity,
    // so the plain recurrence gives the same samples for less work.
    const bool settled = isSettled();

    // A settled filter whose numerator equals its denominator passes its input once the
    // state the glide left has rung out (isSettledFlat). From an empty state the recurrence
    // gives that too, exactly where b0 normalises to 1, else within tens of ulp.
    if (settled && order > 0 && (isSettledIdentity() || flatTarget.load (std::memory_order_relaxed)) && stateIsEmpty())
    {
        // stateIsEmpty looks at the first order entries only; this clears the rest as well.
        state.fill (0.0);
        if (input != output)
            std::copy (input, input + numSamples, output);
        return;
    }

    // The choice between gliding and settled is made once per block as a template argument, so the
    // settled loop carries no smoothing work. Order 0 has no recurrence and copies.
    switch (order)
    {
        case 1:  settled ? processOrder<1, false> (input, output, numSamples) : processOrder<1, true> (input, output, numSamples); break;
        case 2:  settled ? processOrder<2, false> (input, output, numSamples) : processOrder<2, true> (input, output, numSamples); break;
        case 3:  settled ? processOrder<3, false> (input, output, numSamples) : processOrder<3, true> (input, output, numSamples); break;
        default: if (input != output) std::copy (input, input + numSamples, output); break;
    }

    snapToZero();
}

// The order decides where the a coefficients sit and what each state entry means, so state from
// another order can't be carried over and is reset.
void SmoothedIirFilter::matchOrder() noexcept
{
    if (order != juce::jmin (maximumOrder, orderFor (numCoefficients.load (std::memory_order_acquire))))
        reset();
}

// Compares for exact equality, so a smoother still approaching its target, however close, keeps
// the gliding loop in use.
bool SmoothedIirFilter::isSettled() const noexcept
{
    bool settled = true;

    for (size_t k = 0; k <= order; ++k)
        settled = settled && smoother[k].getCurrentValue() == getTargetCoefficient (k);

    // Smoothers keep a1 to a3 in the fixed slots 4 to 6, while the targets are packed behind the b
    // values. At order 2, a1 is smoother 4 but coefficient 3.
    for (size_t j = 1; j <= order; ++j)
        settled = settled && smoother[3 + j].getCurrentValue() == getTargetCoefficient (order + j);

    return settled;
}

// Returns false with the audio untouched when either filter can't take this path; the caller then
// has to process both channels another way. On true both buffers are filtered in place.
bool SmoothedIirFilter::processSettledPair (SmoothedIirFilter& left, SmoothedIirFilter& right,
                                            double* leftData, double* rightData, size_t numSamples) noexcept
{
    for (auto* f : { &left, &right })
        if (! f->runsAsSettledPair())
            return false;

    const auto coefficient = [] (const SmoothedIirFilter& f, size_t k) { return f.coefficients[k].load (std::memory_order_relaxed); };
    const double lb0 = coefficient (left, 0), lb1 = coefficient (left, 1), lb2 = coefficient (left, 2);
    const double la1 = coefficient (left, 3), la2 = coefficient (left, 4);
    const double rb0 = coefficient (right, 0), rb1 = coefficient (right, 1), rb2 = coefficient (right, 2);
    const double ra1 = coefficient (right, 3), ra2 = coefficient (right, 4);
    double l0 = left.state[0], l1 = left.state[1], r0 = right.state[0], r1 = right.state[1];
    // Shared by both loops: with SSE2 and 5 samples the first loop handles 0 to 3 and the plain
    // loop finishes sample 4. Without SSE2 the plain loop does them all.
    size_t i = 0;

   #if defined (__SSE2__)
    // Both channels in one register, two samples per pass: per channel the same products
    // and sums in the same order as the plain loop below, so the same bits.
    {
        using SP = StereoPair;
        const SP::Pair b0 = SP::make (lb0, rb0), b1 = SP::make (lb1, rb1), b2 = SP::make (lb2, rb2);
        const SP::Pair a1 = SP::make (la1, ra1), a2 = SP::make (la2, ra2);
        SP::Pair s0 = SP::make (l0, r0), s1 = SP::make (l1, r1);

        // y = b0 x + s0;  s0 = b1 x - a1 y + s1;  s1 = b2 x - a2 y
        const auto step = [&] (SP::Pair x)
        {
            const SP::Pair y = SP::add (SP::mul (b0, x), s0);
            s0 = SP::add (SP::sub (SP::mul (b1, x), SP::mul (a1, y)), s1);
            s1 = SP::sub (SP::mul (b2, x), SP::mul (a2, y));
            return y;
        };

        for (; i + 2 <= numSamples; i += 2)
        {
            const SP::Pair leftTwo = SP::loadTwo (leftData + i), rightTwo = SP::loadTwo (rightData + i);
            // Regroups from two samples of one channel to one sample of both channels. The first
            // must be stepped before the second, which needs the state it leaves.
            const SP::Pair first = step (SP::firstsOf (leftTwo, rightTwo));
            const SP::Pair second = step (SP::secondsOf (leftTwo, rightTwo));
            SP::storeTwo (leftData + i, SP::firstsOf (first, second));
            SP::storeTwo (rightData + i, SP::secondsOf (first, second));
        }

        // Hands the state back to the locals, from which the plain loop continues with an odd last
        // sample.
        l0 = SP::first (s0);
        r0 = SP::second (s0);
        l1 = SP::first (s1);
        r1 = SP::second (s1);
    }
   #endif

    // The two recurrences are independent: interleaved, each waits less on its own.
    for (; i < numSamples; ++i)
    {
        const double xl = leftData[i];
        const double xr = rightData[i];
        const double yl = lb0 * xl + l0;
        const double yr = rb0 * xr + r0;
        // Uses the old l1, so it must come before l1 is overwritten below; the same holds for r0
        // and r1.
        l0 = lb1 * xl - la1 * yl + l1;
        r0 = rb1 * xr - ra1 * yr + r1;
        l1 = lb2 * xl - la2 * yl;
        r1 = rb2 * xr - ra2 * yr;
        leftData[i] = yl;
        rightData[i] = yr;
    }

    left.state[0] = l0;
    left.state[1] = l1;
    right.state[0] = r0;
    right.state[1] = r1;
    left.snapToZero();
    right.snapToZero();
    return true;
}

// The pair loops read coefficients at order 2 positions, don't glide and always output the
// filtered value, hence the first three conditions. Flat filters are turned away because process
// can simply copy for them. Not const, since matchOrder may reset the state.
bool SmoothedIirFilter::runsAsSettledPair() noexcept
{
    matchOrder();
    return order == 2 && ! bypassed && isSettled() && ! isSettledIdentity() && ! flatTarget.load (std::memory_order_relaxed);
}

// Runs count filters in series on each channel, each feeding the next. Nothing is checked here:
// runsAsSettledPair must hold for every filter passed. A filter may appear only once, because
// states are copied in at the start and written back at the end. A count of 0 leaves the audio as
// it is.
void SmoothedIirFilter::processSettledPairs (SmoothedIirFilter* const* left, SmoothedIirFilter* const* right, size_t count,
                                             double* leftData, double* rightData, size_t numSamples) noexcept
{
    switch (count)
    {
        case 1:  processSettledPairsOf<1> (left, right, leftData, rightData, numSamples); break;
        case 2:  processSettledPairsOf<2> (left, right, leftData, rightData, numSamples); break;
        case 3:  processSettledPairsOf<3> (left, right, leftData, rightData, numSamples); break;
        case 4:  processSettledPairsOf<4> (left, right, leftData, rightData, numSamples); break;
        default: jassert (count == 0); break;
    }
}

// Takes each sample through the whole chain before moving on, so the audio is read and written
// once instead of N times. Every filter still sees the same input sequence as if the filters ran
// one after another.
template <size_t N>
void SmoothedIirFilter::processSettledPairsOf (SmoothedIirFilter* const* left, SmoothedIirFilter* const* right,
                                               double* leftData, double* rightData, size_t numSamples) noexcept
{
    const auto coefficient = [] (const SmoothedIirFilter* f, size_t k) { return f->coefficients[k].load (std::memory_order_relaxed); };
    std::array<double, N> lb0, lb1, lb2, la1, la2, rb0, rb1, rb2, ra1, ra2, l0, l1, r0, r1;

    for (size_t f = 0; f < N; ++f)
    {
        lb0[f] = coefficient (left[f], 0); lb1[f] = coefficient (left[f], 1); lb2[f] = coefficient (left[f], 2);
        la1[f] = coefficient (left[f], 3); la2[f] = coefficient (left[f], 4);
        rb0[f] = coefficient (right[f], 0); rb1[f] = coefficient (right[f], 1); rb2[f] = coefficient (right[f], 2);
        ra1[f] = coefficient (right[f], 3); ra2[f] = coefficient (right[f], 4);
        l0[f] = left[f]->state[0]; l1[f] = left[f]->state[1];
        r0[f] = right[f]->state[0]; r1[f] = right[f]->state[1];
    }

    size_t i = 0;

   #if defined (__SSE2__)
    {
        using SP = StereoPair;
        SP::Pair b0[N], b1[N], b2[N], a1[N], a2[N], s0[N], s1[N];
        for (size_t f = 0; f < N; ++f)
        {
            b0[f] = SP::make (lb0[f], rb0[f]); b1[f] = SP::make (lb1[f], rb1[f]); b2[f] = SP::make (lb2[f], rb2[f]);
            a1[f] = SP::make (la1[f], ra1[f]); a2[f] = SP::make (la2[f], ra2[f]);
            s0[f] = SP::make (l0[f], r0[f]); s1[f] = SP::make (l1[f], r1[f]);
        }

        // y = b0 x + s0;  s0 = b1 x - a1 y + s1;  s1 = b2 x - a2 y
        const auto step = [&] (size_t f, SP::Pair x)
        {
            const SP::Pair y = SP::add (SP::mul (b0[f], x), s0[f]);
            s0[f] = SP::add (SP::sub (SP::mul (b1[f], x), SP::mul (a1[f], y)), s1[f]);
            s1[f] = SP::sub (SP::mul (b2[f], x), SP::mul (a2[f], y));
            return y;
        };

        for (; i + 2 <= numSamples; i += 2)
        {
            const SP::Pair leftTwo = SP::loadTwo (leftData + i), rightTwo = SP::loadTwo (rightData + i);
            SP::Pair first = SP::firstsOf (leftTwo, rightTwo);
            SP::Pair second = SP::secondsOf (leftTwo, rightTwo);
            for (size_t f = 0; f < N; ++f)
            {
                // Within a filter the earlier sample goes first, as its state feeds the later one;
                // both results then become the input of filter f + 1.
                first = step (f, first);
                second = step (f, second);
            }
            SP::storeTwo (leftData + i, SP::firstsOf (first, second));
            SP::storeTwo (rightData + i, SP::secondsOf (first, second));
        }

        for (size_t f = 0; f < N; ++f)
        {
            l0[f] = SP::first (s0[f]);
            r0[f] = SP::second (s0[f]);
            l1[f] = SP::first (s1[f]);
            r1[f] = SP::second (s1[f]);
        }
    }
   #endif

    for (; i < numSamples; ++i)
    {
        double xl = leftData[i];
        double xr = rightData[i];
        for (size_t f = 0; f < N; ++f)
        {
            const double yl = lb0[f] * xl + l0[f];
            const double yr = rb0[f] * xr + r0[f];
            l0[f] = lb1[f] * xl - la1[f] * yl + l1[f];
            r0[f] = rb1[f] * xr - ra1[f] * yr + r1[f];
            l1[f] = lb2[f] * xl - la2[f] * yl;
            r1[f] = rb2[f] * xr - ra2[f] * yr;
            // The output of this filter is the input of the next; after the last one, xl and xr
            // hold the result of the chain.
            xl = yl;
            xr = yr;
        }
        leftData[i] = xl;
        rightData[i] = xr;
    }

    for (size_t f = 0; f < N; ++f)
    {
        left[f]->state[0] = l0[f];
        left[f]->state[1] = l1[f];
        right[f]->state[0] = r0[f];
        right[f]->state[1] = r1[f];
        left[f]->snapToZero();
        right[f]->snapToZero();
    }
}

// Tells whether process would hand its input through unchanged. Being const, it can't call
// matchOrder, so it compares the orders itself and answers false while a change of order is
// pending.
bool SmoothedIirFilter::isSettledFlat() const noexcept
{
    const auto currentOrder = juce::jmin (maximumOrder, orderFor (numCoefficients.load (std::memory_order_acquire)));
    return order == currentOrder && order > 0 && ! bypassed && isSettled()
           && (flatTarget.load (std::memory_order_relaxed) || isSettledIdentity()) && stateIsEmpty();
}

// At order 0 the range is empty and the result true, which is why callers also test for order > 0.
bool SmoothedIirFilter::stateIsEmpty() const noexcept
{
    // The end of every block snaps a negligible state to exactly 0.
    return std::all_of (state.begin(), state.begin() + (std::ptrdiff_t) order, [] (double s) { return s == 0.0; });
}

// Looks at targets and state only, so it means something only after isSettled. With b1 = a1 =
// -1.5, an empty state and x = 2, y is 2 and the new state is -3 + 3 = 0: the input passes and the
// state stays empty.
bool SmoothedIirFilter::isSettledIdentity() const noexcept
{
    if (getTargetCoefficient (0) != 1.0)
        return false;

    for (size_t j = 1; j <= order; ++j)
        if (getTargetCoefficient (j) != getTargetCoefficient (order + j) || state[j - 1] != 0.0)
            return false;

    return true;
}

// With N = 1, b0 = b1 = 0.5, a1 = 0 and an empty state, the input 1, 1 gives 0.5 and leaves 0.5 in
// the state, then gives 0.5 + 0.5 = 1.
template <size_t N, bool glide>
void SmoothedIirFilter::processOrder (const double* input, double* output, size_t numSamples) noexcept
{
    // Targets are read once per block; an update from another thread lands at the next one.
    std::array<double, N + 1> b, a;
    a[0] = 1.0;

    for (size_t k = 0; k <= N; ++k)
        b[k] = coefficients[k].load (std::memory_order_relaxed);

    for (size_t j = 1; j <= N; ++j)
        a[j] = coefficients[N + j].load (std::memory_order_relaxed);

    std::array<double, N> s;
    std::copy (state.begin(), state.begin() + N, s.begin());
    const bool passInput = bypassed;

    // The gliding values live in locals for the block: written through the smoothers they
    // would be stored and reloaded around every output sample.
    std::array<double, N + 1> bg {}, ag {}, bRate {}, aRate {}, bBound {}, aBound {};

    if constexpr (glide)
    {
        for (size_t k = 0; k <= N; ++k)
        {
            bg[k] = smoother[k].getCurrentValue();
            bRate[k] = smoother[k].getCoefficient();
            bBound[k] = smoother[k].getLowerBound();
        }

        for (size_t j = 1; j <= N; ++j)
        {
            ag[j] = smoother[3 + j].getCurrentValue();
            aRate[j] = smoother[3 + j].getCoefficient();
            aBound[j] = smoother[3 + j].getLowerBound();
        }
    }
    else
    {
        bg = b;
        ag = a;
    }

    for (size_t i = 0; i < numSamples; ++i)
    {
        // The glide steps before the output is computed, so the first sample of a block already
        // uses moved coefficients.
        if constexpr (glide)
        {
            for (size_t k = 0; k <= N; ++k)
                bg[k] = MSmoother::step (bg[k], b[k], bRate[k], bBound[k]);

            for (size_t j = 1; j <= N; ++j)
                ag[j] = MSmoother::step (ag[j], a[j], aRate[j], aBound[j]);
        }

        // Copied before output is written, since both may point to the same sample.
        const double x = input[i];
        const double y = bg[0] * x + s[0];

        // Ascending order matters: each entry takes the previous sample's value of the one above
        // it. For N = 1 the loop is empty and only the line after it applies.
        for (size_t k = 0; k + 1 < N; ++k)
            s[k] = bg[k + 1] * x - ag[k + 1] * y + s[k + 1];

        s[N - 1] = bg[N] * x - ag[N] * y;
        // When bypassed, the recurrence and the glide still run, so the state keeps following the
        // input and is current when bypass ends.
        output[i] = passInput ? x : y;
    }

    // Returns the glide to the smoothers, so the next block continues from there and isSettled can
    // notice when it has arrived.
    if constexpr (glide)
    {
        for (size_t k = 0; k <= N; ++k)
            smoother[k].setCurrentValue (bg[k]);

        for (size_t j = 1; j <= N; ++j)
            smoother[3 + j].setCurrentValue (ag[j]);
    }

    std::copy (s.begin(), s.end(), state.begin());
}
