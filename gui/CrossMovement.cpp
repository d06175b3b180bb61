/*
 * Moves one slider against the other for the length of a drag. A press with the right modifiers
 * records both levels and starts the link timer; each tick hands the driver's change since the
 * last step, with its sign turned, to the follower, and the mouse-up stops the timer. The levels
 * recorded at the press are the base of the first step, and each step leaves the base for the
 * next.
 */
#include "gui/CrossMovement.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr double levelFloorDb = -100.0;
}

CrossMovement::CrossMovement (juce::Slider& first, juce::Slider& second)
    : firstSlider (&first), secondSlider (&second)
{
    second.addListener (this);
    first.addListener (this);

    first.addMouseListener (this, true);
    second.addMouseListener (this, true);
    addMouseListener (this, true);
}

CrossMovement::~CrossMovement()
{
    stopTimer (linkTimer);

    for (auto* slider : { firstSlider.getComponent(), secondSlider.getComponent() })
    {
        // A slider may be gone before the link is. One that lives on must drop its listener
        // pointers, or it would call into a destroyed object.
        if (slider != nullptr)
        {
            slider->removeListener (this);
            slider->removeMouseListener (this);
        }
    }

    removeMouseListener (this);
}

// The match is exact: shift with ctrl also held starts no shiftOnly link. The keys are read at the
// press alone, so letting go of them mid-drag does not end the link.
bool CrossMovement::modifiersStartLink() const
{
    const auto modifiers = juce::ModifierKeys::currentModifiers;
    const bool shift = modifiers.isShiftDown();
    const bool ctrl = modifiers.isCtrlDown();

    switch (modifierMode)
    {
        case shiftOnly:    return shift && ! ctrl;
        case ctrlOnly:     return ctrl && ! shift;
        case shiftAndCtrl: return shift && ctrl;
        default: return false;
    }
}

double CrossMovement::sliderLevel (const juce::Slider& slider) const
{
    const double value = slider.getValue();
    return decibelMode ? juce::Decibels::gainToDecibels (value, levelFloorDb) : value;
}

void CrossMovement::mouseDown (const juce::MouseEvent& e)
{
    if (! modifiersStartLink() || firstSlider == nullptr || secondSlider == nullptr)
        return;

    draggedName = e.eventComponent != nullptr ? e.eventComponent->getName() : juce::String();
    linkActive = true;
    startTimer (linkTimer, linkIntervalMs);

    lastDriverValue = sliderLevel (*firstSlider);
    lastFollowerValue = sliderLevel (*secondSlider);
}

void CrossMovement::mouseUp (const juce::MouseEvent&)
{
    stopLink();
}

void CrossMovement::stopLink()
{
    stopTimer (linkTimer);
    draggedName = "empty";
    linkActive = false;
}

void CrossMovement::timerCallback (int timerID)
{
    if (timerID != linkTimer || firstSlider == nullptr || secondSlider == nullptr)
        return;

    if (! followSlider (*firstSlider, *secondSlider) && bidirectional)
        followSlider (*secondSlider, *firstSlider);
}

bool CrossMovement::followSlider (juce::Slider& driver, juce::Slider& follower)
{
    const double driverLevel = sliderLevel (driver);

    // An unmoved driver ends here, so an idle tick sets nothing and sends no notification.
    if (! linkActive || ! draggedName.equalsIgnoreCase (driver.getName()) || driverLevel == lastDriverValue)
        return false;

    // With the follower at -2 and the driver going from 0 to 3, this gives 0 - 3 - 2 = -5.
    const double followerLevel = lastDriverValue - driverLevel + lastFollowerValue;

    // At -100 dB or below the follower gets gain 0, which sliderLevel reads back as -100.
    if (decibelMode)
        follower.setValue (followerLevel > levelFloorDb ? std::pow (10.0, followerLevel * 0.05) : 0.0,
                           juce::sendNotificationAsync);
    else
        follower.setValue (followerLevel, juce::sendNotificationAsync);

    // Read back, so a follower held at its range limit continues from the limit.
    lastDriverValue = driverLevel;
    lastFollowerValue = sliderLevel (follower);
    return true;
}
