#pragma once

// Time for a window on the desktop to paint what its components asked for, and a
// comparison of what the screen shows with a full paint of the component.

#include "GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

// The host's own capture of a window's pixels (plain Xlib, in a source of its own).
std::vector<std::uint32_t> captureWindowPixels (unsigned long window, int width, int height);

namespace window_paints
{

// Pumps messages, giving the window system time to paint, until the condition holds
// or the time is up; whether it held.
template <typename Condition>
bool pumpUntil (Condition&& condition, int milliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        gui_test::pumpMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

// Long enough for several of the window system's repaint ticks (60 a second).
inline void pumpFor (int milliseconds = 80)
{
    pumpUntil ([] { return false; }, milliseconds);
}

// Pumps until a whole quiet time passes without a new paint (a new window may get
// more than one expose), or two seconds are up.
template <typename PaintCount>
void pumpUntilQuiet (PaintCount&& paints, int quietMs = 100)
{
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    for (int seen = paints(); juce::Time::getMillisecondCounter() < end; seen = paints())
    {
        pumpFor (quietMs);
        if (paints() == seen)
            return;
    }
}

// Puts a component on the desktop in a window of its own, at its size.
inline void showInWindow (juce::Component& component, juce::Point<int> at = { 60, 60 })
{
    component.addToDesktop (0);
    component.setTopLeftPosition (at);
    component.setVisible (true);
}

// How many pixels of the window differ from a full paint of its component (where that
// paint is opaque); -1 when the screen cannot be read.
inline int pixelsUnlikeAFullPaint (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return -1;

    const int w = component.getWidth(), h = component.getHeight();
    const auto screen = captureWindowPixels ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), w, h);
    if (screen.size() != (size_t) (w * h))
        return -1;

    const auto full = gui_test::snapshot (component);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto painted = full.getPixelAt (x, y);
            const auto shown = juce::Colour (screen[(size_t) (y * w + x)]);
            if (painted.getAlpha() == 255
                && (painted.getRed() != shown.getRed() || painted.getGreen() != shown.getGreen() || painted.getBlue() != shown.getBlue()))
                ++differing;
        }
    return differing;
}

} // namespace window_paints
