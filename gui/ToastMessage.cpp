/*
 * Shows a timed message by chaining three timers: show starts the fade-in, which starts the hold,
 * which starts the fade-out, which clears the text. The ticks change the state and repaint the
 * box; painting only reads it.
 */
#include "gui/ToastMessage.h"

#include "gui/Fonts.h"

ToastMessage::ToastMessage()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

ToastMessage::~ToastMessage()
{
    stopTimer (fadeInTimer);
    stopTimer (holdTimer);
    stopTimer (fadeOutTimer);
}

void ToastMessage::show (const juce::String& message, int intervalMs)
{
    // A hold or fade-out still running would cut the new message short or wipe it.
    stopTimer (holdTimer);
    stopTimer (fadeOutTimer);

    text = message;
    active = true;
    startTimer (fadeInTimer, intervalMs);
}

void ToastMessage::paintOverChildren (juce::Graphics& g)
{
    if (! active)
        return;

    // No colour is set before this, so the box is filled in the context's default black.
    g.setOpacity (alpha * 0.8f);
    g.fillRoundedRectangle (box.toFloat(), 5.0f);

    g.setFont (makeFont (17.5f));
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.drawText (text, box, juce::Justification::centred, true);
}

void ToastMessage::timerCallback (int timerID)
{
    // Computed here rather than in paint, so the first tick repaints the right area.
    box = { (int) (getWidth() * 0.5 - 250.0), (int) (getHeight() * 0.5 - 12.5), 500, 25 };

    if (timerID == fadeInTimer)
    {
        alpha += 0.2f;
        if (alpha >= 1.0f)
        {
            stopTimer (fadeInTimer);
            startTimer (holdTimer, holdMs);
            alpha = 1.0f;
        }
    }
    else if (timerID == holdTimer)
    {
        // Timers repeat until stopped, so this one ends itself after one tick.
        stopTimer (holdTimer);
        startTimer (fadeOutTimer, fadeOutIntervalMs);
    }
    else if (timerID == fadeOutTimer)
    {
        alpha -= 0.2f;
        // Stops at 0.1 rather than 0, since repeated subtraction of 0.2f can leave a tiny
        // remainder that would cost another tick.
        if (alpha <= 0.1f)
        {
            stopTimer (fadeOutTimer);
            active = false;
            text.clear();
            alpha = 0.0f;
        }
    }

    repaint (box);
}
