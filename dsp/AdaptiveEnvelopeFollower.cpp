/*
 * Turns a block's crest estimate into attack and release times, and those into the coefficients
 * processSample applies per sample. The estimator's two mean terms pass through the block
 * smoothers, are scaled by the factors and end in coefficientFor. Adaptation relies on omega, so
 * updateCoefficients must follow a change of frequency.
 */
#include "dsp/AdaptiveEnvelopeFollower.h"

void AdaptiveEnvelopeFollower::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A rate of zero or less keeps the previous one, since omega divides by it.
    if (spec.sampleRate > 0.0)
        sampleRate = spec.sampleRate;

    const double rate = sampleRate;
    crestEstimator.prepare (rate);
    attackSmoother.initialise (rate);
    releaseSmoother.initialise (rate);

    updateCoefficients();

    // resize leaves existing levels as they were; the reset below clears them.
    levels.resize (spec.numChannels, 0.0);
    reset();
}

void AdaptiveEnvelopeFollower::updateCoefficients() noexcept
{
    const double w = (double) frequency.load() * -6.283185307179586 / sampleRate.load();
    omega = w;
    attackCoefficient = coefficientFor (w, attackTime);
    releaseCoefficient = coefficientFor (w, releaseTime);
}

void AdaptiveEnvelopeFollower::reset() noexcept
{
    std::fill (levels.begin(), levels.end(), 0.0);
    attackSmoother.reset();
    releaseSmoother.reset();
    crestEstimator.reset();
}

void AdaptiveEnvelopeFollower::adaptTimes (const double* samples, int numSamples) noexcept
{
    // Read once, so the early exit and the later update agree even if a switch flips meanwhile.
    const bool attack = adaptAttack;
    const bool release = adaptRelease;

    if (! (attack || release) || samples == nullptr || numSamples <= 0)
        return;

    if (crestEstimator.process (samples, numSamples))
        applyCrestEstimate (attack, release);
}

void AdaptiveEnvelopeFollower::adaptTimesPair (AdaptiveEnvelopeFollower& first, AdaptiveEnvelopeFollower& second,
                                               const double* firstSamples, const double* secondSamples, int numSamples) noexcept
{
    const bool firstAttack = first.adaptAttack, firstRelease = first.adaptRelease;
    const bool secondAttack = second.adaptAttack, secondRelease = second.adaptRelease;

    // The joint pass needs both followers adapting and both signals present; otherwise each one
    // decides for itself, and one may still adapt alone.
    if (! (firstAttack || firstRelease) || ! (secondAttack || secondRelease)
        || firstSamples == nullptr || secondSamples == nullptr || numSamples <= 0)
    {
        first.adaptTimes (firstSamples, numSamples);
        second.adaptTimes (secondSamples, numSamples);
        return;
    }

    const auto [firstValid, secondValid] = CrestFactorEstimator::processPair (first.crestEstimator, second.crestEstimator,
                                                                              firstSamples, secondSamples, numSamples);
    if (firstValid)
        first.applyCrestEstimate (firstAttack, firstRelease);
    if (secondValid)
        second.applyCrestEstimate (secondAttack, secondRelease);
}

void AdaptiveEnvelopeFollower::applyCrestEstimate (bool attack, bool release) noexcept
{
    // Both smoothers advance even when one switch is off, so its history is current when it goes
    // on.
    attackSmoother.process (crestEstimator.meanAttackTerm);
    releaseSmoother.process (crestEstimator.meanReleaseTerm);

    const double w = omega;

    if (attack)
    {
        // A smoothed term of 0.002 and a factor of 0.9 give 0.9 * 2 * 100 = 180.
        const double t = attackFactor.load() * (attackSmoother.getState() * 1000.0) * 100.0;
        attackTime = t;
        attackCoefficient = coefficientFor (w, t);
    }

    if (release)
    {
        const double t = releaseFactor.load() * (releaseSmoother.getState() * 1000.0);
        releaseTime = t;
        releaseCoefficient = coefficientFor (w, t);
    }
}

void AdaptiveEnvelopeFollower::snapToZero() noexcept
{
    // The negated comparison also catches NaN, which a plain <= would let through.
    for (auto& level : levels)
        if (! (std::abs (level) > (double) 1.0e-8f))
            level = 0.0;
}
