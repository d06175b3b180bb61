/*
 * Narrows a toggle button's clickable region to hitArea with the slider's rectangle test, and
 * leaves drawing to the base class.
 */
#include "gui/MToggleButton.h"

#include "gui/MSlider.h"

MToggleButton::MToggleButton() = default;
MToggleButton::~MToggleButton() = default;

bool MToggleButton::hitTest (int x, int y)
{
    return MSlider::inRelativeArea (hitArea, (float) getWidth(), (float) getHeight(), (float) x, (float) y);
}

void MToggleButton::paint (juce::Graphics& g)
{
    juce::ToggleButton::paint (g);
}
