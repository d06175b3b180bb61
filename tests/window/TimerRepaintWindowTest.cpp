/*
 * Counts the paints that single timer ticks cause in a shown component, then compares its pixels
 * with those of a full paint. Both tests wrap the component in a PaintCounter, wait for the
 * opening paints to die down and stop the timers concerned, so that a paint counted later belongs
 * to the tick made by hand.
 */
#include "GuiTestSupport.h"
#include "PaintCounter.h"
#include "WindowPaints.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/ButtonLAF.h"
#include "gui/PresetManagerGui.h"

#include <gtest/gtest.h>

// Timers that redraw a picture: in a real window, a tick paints only when the picture
// it redraws has changed.
namespace
{
template <typename Painted>
int paintsAfter (Painted& painted, const std::function<void()>& tick)
{
    // Read afresh on each call, so paints made between two calls are left out. The pumping after
    // the tick is needed because a repaint request only marks an area; the paint itself comes
    // later, from the message loop.
    const int before = painted.paints();
    tick();
    window_paints::pumpFor (60);
    return painted.paints() - before;
}

template <typename Painted>
void showAndSettle (Painted& painted, juce::Point<int> at)
{
    window_paints::showInWindow (painted, at);
    // A window that has not painted yet would also look quiet, so the first paint is awaited
    // before the quiet.
    window_paints::pumpUntil ([&] { return painted.paints() > 0; }, 2000);
    window_paints::pumpUntilQuiet ([&] { return painted.paints(); });
}
} // namespace

TEST (TimerRepaintWindow, TheUnsavedMarkRepaintsOnlyWhenItChanges)
{
    PluginProcessor processor;
    processor.setExtraProperty (0, redDotSettingId, extraNodeType);
    PaintCounter<PresetManagerGui> bar (processor);
    bar.stopTimer (PresetManagerGui::redDotTimer);    // ticked by hand
    bar.setSize (510, 38);
    showAndSettle (bar, { 80, 700 });

    const auto tick = [&] { bar.timerCallback (PresetManagerGui::redDotTimer); };
    const auto cornerIsRed = [&]
    {
        const auto shot = gui_test::snapshot (bar);
        return shot.getPixelAt (4, 4).getRed() > 200 && shot.getPixelAt (4, 4).getGreen() < 50;
    };

    // Each row: the mark's setting, then the paints of the next three ticks.
    const struct { int marked; int paints[3]; } rows[] = {
        { 0, { 0, 0, 0 } },
        { 1, { 1, 0, 0 } },
        { 1, { 0, 0, 0 } },
        { 0, { 1, 0, 0 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.marked);
        // A change from 0 to 1 or back costs one paint on the first tick and none on the next two.
        // The third row writes 1 over 1, so it expects no paint at all.
        processor.setExtraProperty (row.marked, redDotSettingId, extraNodeType);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (paintsAfter (bar, tick), row.paints[i]) << "tick " << i;
        EXPECT_EQ (cornerIsRed(), row.marked == 1);
        // A tick that repainted too small an area could still give the right count and a right
        // corner; stale pixels elsewhere show up here.
        EXPECT_EQ (window_paints::pixelsUnlikeAFullPaint (bar), 0);
    }

    bar.removeFromDesktop();
}

TEST (TimerRepaintWindow, ABlinkRepaintsOnlyAButtonThatIsOn)
{
    using Look = LAFs::ButtonLAF;
    Look look { Look::nextImage, Look::Blink::afterClick, Look::Release::momentary };
    PaintCounter<juce::ToggleButton> button;
    button.setLookAndFeel (&look);
    button.setSize (60, 38);
    look.setDrawArea (60.0f, 38.0f);
    showAndSettle (button, { 700, 700 });

    // A click starts the blink; both timers are then ticked by hand.
    look.mouseUp (gui_test::leftClick (button));
    look.stopTimer (Look::momentaryTimer);
    look.stopTimer (Look::blinkTimer);

    const auto blink = [&] { look.timerCallback (Look::blinkTimer); };
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on);
        button.setToggleState (on, juce::dontSendNotification);
        // Changing the toggle state repaints the button by itself, so that paint has to be over
        // before the blinks are counted.
        window_paints::pumpUntilQuiet ([&] { return button.paints(); });

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (paintsAfter (button, blink), on ? 1 : 0) << "blink " << i;
        EXPECT_EQ (window_paints::pixelsUnlikeAFullPaint (button), 0);
    }

    button.removeFromDesktop();
    button.setLookAndFeel (nullptr);
}
