/*
 * Runs a fade to black and back as a chain of three timers, with a callback between the halves.
 * start begins the fade-in, timerCallback hands over from one timer to the next, and painting only
 * reads alpha.
 */
#include "gui/TransitionComponent.h"

TransitionComponent::TransitionComponent()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

TransitionComponent::~TransitionComponent()
{
    stopTimer (fadeInTimer);
    stopTimer (coveredTimer);
    stopTimer (fadeOutTimer);
    onCovered = nullptr;
}

void TransitionComponent::start (std::function<void()> covered, int intervalMs)
{
    // A transition under way starts again from its current cover.
    stopTimer (coveredTimer);
    stopTimer (fadeOutTimer);

    // Replaces the previous callback, so a transition interrupted before full cover never calls
    // its own.
    onCovered = std::move (covered);
    startTimer (fadeInTimer, intervalMs);
}

void TransitionComponent::paintOverChildren (juce::Graphics& g)
{
    if (alpha > 0.0f)
        g.fillAll (juce::Colours::black.withAlpha (juce::jmin (1.0f, alpha)));
}

void TransitionComponent::timerCallback (int timerID)
{
    if (timerID == fadeInTimer)
    {
        alpha += 0.1f;
        if (alpha >= 1.0f)
        {
            stopTimer (fadeInTimer);
            startTimer (coveredTimer, coveredDelayMs);
            alpha = 1.0f;
        }
        repaint();
    }
    else if (timerID == coveredTimer)
    {
        stopTimer (coveredTimer);
        // Started before the callback, so that nothing in this object has to be touched after it
        // returns.
        startTimer (fadeOutTimer, fadeOutIntervalMs);
        repaint();

        // Last: the callback may rebuild or delete what lies under the cover.
        if (onCovered)
            onCovered();
    }
    else if (timerID == fadeOutTimer)
    {
        alpha -= 0.1f;
        if (alpha <= 0.0f)
        {
            stopTimer (fadeOutTimer);
            alpha = 0.0f;
        }
        repaint();
    }
}
