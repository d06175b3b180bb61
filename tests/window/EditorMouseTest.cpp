/*
 * Sends mouse events through a real editor window and checks how the menu button, a knob's value
 * label and the About window respond. ShownEditor owns the processor and its editor, paints once
 * so that the looks are attached, and takes the editor down in a host's order. Where behaviour
 * hangs on a timer, the tests call timerCallback themselves and look at the state between ticks,
 * which avoids waiting in real time.
 */
#include "GuiTestSupport.h"

#include "core/PluginProcessor.h"
#include "gui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
    // The editor on the desktop at its design size; mouse events go through its
    // window, so they reach every listener as real ones do.
    struct ShownEditor
    {
        ShownEditor()
        {
            editor.reset (static_cast<PluginEditor*> (processor.createEditor()));
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setTopLeftPosition (60, 60);
            editor->setVisible (true);
            gui_test::pumpMessages();
            gui_test::snapshot (*editor); // first paint: looks attach to their widgets
        }

        ~ShownEditor()
        {
            // Moves the pointer off the editor with no button down, so JUCE's mouse source is not
            // left over a widget that is about to be deleted.
            gui_test::peerMouse (*editor, { -10.0f, -10.0f }, {});
            // The processor has to hear of the deletion while the editor still exists. The
            // messages pumped afterwards are delivered while the processor is still alive.
            processor.editorBeingDeleted (editor.get());
            editor = nullptr;
            gui_test::pumpMessages();
        }

        juce::Point<float> centreOf (juce::Component& c) const
        {
            // Converts from the component's own coordinates to the editor's, however deeply it is
            // nested.
            return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        }

        void moveTo (juce::Point<float> p) { gui_test::peerMouse (*editor, p, {}); }

        void click (juce::Point<float> p)
        {
            // A move, a press and a release at one point; the first also delivers the hover a real
            // click would have.
            const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
            gui_test::peerMouse (*editor, p, {});
            gui_test::peerMouse (*editor, p, left);
            gui_test::peerMouse (*editor, p, {});
        }

        // Declared before the editor, so it is destroyed after it.
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor;
    };
}

TEST (EditorMouse, MenuButtonFlashesOnAndFallsBackOff)
{
    ShownEditor shown;
    auto& e = *shown.editor;

    shown.click (shown.centreOf (e.menuButton));
    EXPECT_TRUE (e.menuButton.getToggleState());
    EXPECT_EQ (e.menuButtonLook.getTimerInterval (LAFs::ButtonLAF::momentaryTimer), 300);

    // Stands in for the 300 ms wait; this tick is what switches the button back off.
    e.menuButtonLook.timerCallback (LAFs::ButtonLAF::momentaryTimer);
    EXPECT_FALSE (e.menuButton.getToggleState());
}

TEST (EditorMouse, ValueLabelFadesInOnHoverAndWaitsWhileTheMouseStays)
{
    ShownEditor shown;
    auto& e = *shown.editor;
    auto& knob = e.panel.attackSlider;
    auto& look = e.panel.attackLook;
    // The label is missing until the look has been attached, which the first paint in ShownEditor
    // brings about.
    ASSERT_NE (look.valueLabel, nullptr);
    EXPECT_EQ (look.valueLabel->getAlpha(), 0.0f);

    shown.moveTo (shown.centreOf (knob));
    EXPECT_TRUE (knob.isMouseOver());
    EXPECT_TRUE (look.isTimerRunning (LAFs::SliderLAF::fadeInTimer));
    // Five ticks must take the label from 0 to full opacity, so the fade has to rise by at least
    // 0.2 a tick on average.
    for (int tick = 0; tick < 5; ++tick)
        look.timerCallback (LAFs::SliderLAF::fadeInTimer);
    EXPECT_EQ (look.valueLabel->getAlpha(), 1.0f);

    // A wait tick while the mouse is still over the knob keeps the label.
    look.startTimer (LAFs::SliderLAF::fadeWaitTimer, 1000);
    look.timerCallback (LAFs::SliderLAF::fadeWaitTimer);
    EXPECT_FALSE (look.isTimerRunning (LAFs::SliderLAF::fadeOutTimer));

    shown.moveTo ({ 5.0f, 5.0f });
    EXPECT_EQ (look.getTimerInterval (LAFs::SliderLAF::fadeWaitTimer), 1000);
    // The same tick as above, but with the mouse gone it starts the fade-out.
    look.timerCallback (LAFs::SliderLAF::fadeWaitTimer);
    EXPECT_TRUE (look.isTimerRunning (LAFs::SliderLAF::fadeOutTimer));
}

TEST (EditorMouse, ClickOutsideTheLinkClosesTheAboutWindow)
{
    ShownEditor shown;
    auto& e = *shown.editor;

    // Opening takes two steps: the flag records the request, and the next About tick shows the
    // window.
    e.aboutWindow.openRequested = 1;
    e.timerCallback (PluginEditor::aboutTimer);
    ASSERT_TRUE (e.aboutWindow.isShowing());

    // On the link button the window stays open.
    shown.click (shown.centreOf (e.aboutWindow.linkButton));
    EXPECT_EQ (e.aboutWindow.openRequested, 1);

    // Aims 60 above the About window's centre; if the layout changes, this point must still miss
    // the link button.
    shown.click (shown.centreOf (e.aboutWindow).translated (0.0f, -60.0f));
    EXPECT_EQ (e.aboutWindow.openRequested, 0);
    // The click just cleared the flag. It takes another tick to hide the window and bring the
    // panel back.
    e.timerCallback (PluginEditor::aboutTimer);
    EXPECT_FALSE (e.aboutWindow.isVisible());
    EXPECT_TRUE (e.panel.isShowing());
}
