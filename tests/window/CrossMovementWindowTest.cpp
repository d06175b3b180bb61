/*
 * Checks in a real desktop window that dragging the input slider with Shift held moves the output
 * slider by the opposite amount, and that a plain drag leaves the output alone. Mouse events enter
 * through the window's peer, and the link's effect on the output is awaited by pumping the message
 * loop. The modifier keys are global JUCE state, so the test sets them to match each event and the
 * window clears them when it goes.
 */
#include "GuiTestSupport.h"

#include "core/Identifiers.h"
#include "gui/CrossMovement.h"

#include <gtest/gtest.h>

namespace
{
// The input and output gain sliders in a real window, linked as the main panel links them.
struct LinkWindow : public juce::Component
{
    LinkWindow()
    {
        for (auto* slider : { &input, &output })
        {
            slider->setSliderStyle (juce::Slider::LinearHorizontal);
            slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider->setRange (-24.0, 24.0, 0.01);
            addAndMakeVisible (*slider);
        }

        // Starting at -3 keeps the output distinct from the input's 0, and a drag to +6 takes it
        // to about -9, far from the -24 limit where clamping would hide the movement.
        output.setValue (-3.0, juce::dontSendNotification);
        input.setBounds (20, 20, 360, 40);
        output.setBounds (20, 100, 360, 40);
        setSize (400, 160);

        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setTopLeftPosition (60, 60);
        setVisible (true);
        gui_test::pumpMessages();
    }

    ~LinkWindow() override
    {
        // A failed ASSERT leaves the test early with Shift or the button still set, which would
        // leak into later tests.
        juce::ModifierKeys::currentModifiers = {};
        removeFromDesktop();
    }

    // Where the input slider shows a value, in the window's coordinates.
    juce::Point<float> inputPointFor (double value) const
    {
        // The slider's offset plus the position inside it: 0.0 is the middle of the range, so x is
        // about 20 + 180 = 200, and y is 40.
        return { (float) input.getX() + (float) input.getPositionOfValue (value), (float) input.getBounds().getCentreY() };
    }

    // Runs the message loop until the output moves away from its value, or a second passes.
    bool outputMovesFrom (double value)
    {
        // The limit keeps a broken link from hanging the test; a working one returns at the first
        // change.
        const auto deadline = juce::Time::getMillisecondCounter() + 1000;
        while (output.getValue() == value && juce::Time::getMillisecondCounter() < deadline)
        {
            gui_test::pumpMessages();
            juce::Thread::sleep (2);
        }
        return output.getValue() != value;
    }

    void settle (int ms)
    {
        // Always waits the full time, which is what showing that nothing moves requires.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            gui_test::pumpMessages();
            juce::Thread::sleep (2);
        }
    }

    juce::Slider input { inId };
    juce::Slider output { outId };
    // Declared after the sliders it refers to, so it is built after them and destroyed before
    // them.
    CrossMovement link { input, output };
};

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
} // namespace

TEST (CrossMovementWindow, ShiftDragThroughThePeerMovesTheOutputTheOtherWay)
{
    LinkWindow window;
    ASSERT_NE (window.getPeer(), nullptr);

    // The keyboard holds Shift; the press and the drag come from the windowing system.
    juce::ModifierKeys::currentModifiers = shift.withFlags (juce::ModifierKeys::leftButtonModifier);
    // A move without a button first; the next event at the same point adds the button, which JUCE
    // turns into a press.
    gui_test::peerMouse (window, window.inputPointFor (0.0), {});
    gui_test::peerMouse (window, window.inputPointFor (0.0), shift.withFlags (juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE (window.link.linkActive);

    // Read after the press, so any small jump the press itself caused is not taken for part of the
    // drag.
    const double startInput = window.input.getValue();
    const double startOutput = window.output.getValue();

    for (const double target : { 2.0, 4.0, 6.0 })
    {
        const double before = window.output.getValue();
        gui_test::peerMouse (window, window.inputPointFor (target), shift.withFlags (juce::ModifierKeys::leftButtonModifier));
        // The slider covers 48 units in at most 360 pixels, about 0.13 a pixel, so 0.2 allows an
        // error of between one and two pixels.
        EXPECT_NEAR (window.input.getValue(), target, 0.2);
        ASSERT_TRUE (window.outputMovesFrom (before)) << "drag to " << target;
        // Compared with the input's actual value rather than the target, so the pixel error
        // cancels out and the tolerance can be tiny. An input going from 0 to 2 takes the output
        // from -3 to -5.
        EXPECT_NEAR (window.output.getValue(), startOutput - (window.input.getValue() - startInput), 1e-9);
    }

    juce::ModifierKeys::currentModifiers = shift;
    // The button goes up while Shift stays down, so it is the release that has to end the link.
    gui_test::peerMouse (window, window.inputPointFor (6.0), shift);
    EXPECT_FALSE (window.link.linkActive);

    // A plain drag afterwards moves the input alone.
    const double held = window.output.getValue();
    juce::ModifierKeys::currentModifiers = leftButton;
    gui_test::peerMouse (window, window.inputPointFor (6.0), leftButton);
    gui_test::peerMouse (window, window.inputPointFor (-6.0), leftButton);
    // Gives a late update from the link time to arrive before the output is compared.
    window.settle (150);
    EXPECT_NEAR (window.input.getValue(), -6.0, 0.2);
    EXPECT_EQ (window.output.getValue(), held);
    juce::ModifierKeys::currentModifiers = {};
    // Releases the button, since JUCE's mouse state outlives this window.
    gui_test::peerMouse (window, window.inputPointFor (-6.0), {});
}
