/*
 * Drives the plug-in editor with synthetic mouse events and checks the parameters, control flags
 * and component states that result. The fixture owns the processor and its editor. Modifier keys
 * are written straight into JUCE's global state and the panel's timer callbacks are called by
 * hand, so a test places the pointer, sets the keys, ticks, and then reads the outcome.
 */
#include "GuiTestSupport.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/PluginEditor.h"

#include <gtest/gtest.h>

// The panel in a real window at its full 570 x 1104 design, so hover and clicks
// arrive through the window's peer as the windowing system delivers them.
namespace
{
struct PanelWindow : public ::testing::Test
{
    PanelWindow()
    {
        // Stored before the editor is created so that it opens at this width; OpensAtTheFullDesign
        // checks the bounds that follow from it.
        processor.setExtraProperty (570, widthSettingId, extraNodeType);
        editor.reset (static_cast<PluginEditor*> (processor.createEditor()));
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition (40, 40);
        editor->setVisible (true);
        gui_test::pumpMessages();
    }

    ~PanelWindow() override
    {
        // The modifier state is a static of JUCE: keys still held when an ASSERT ends a test early
        // would otherwise carry over into the next one.
        juce::ModifierKeys::currentModifiers = {};
        // The processor has to hear of the deletion while the editor still exists. The editor is
        // then deleted by hand, so that the messages pumped afterwards run with the processor
        // still alive.
        processor.editorBeingDeleted (editor.get());
        editor = nullptr;
        gui_test::pumpMessages();
    }

    VRLXGUI& panel() { return editor->panel; }

    // The panel fills the editor, so panel coordinates are the window's.
    void hover (juce::Component& control) { hoverAt (control.getBounds().getCentre().toFloat()); }
    void hoverAt (juce::Point<float> at) { gui_test::peerMouse (*editor, at, {}); }

    void clickAt (juce::Point<float> at)
    {
        // The first event moves the pointer there with no button down. The press and the release
        // are then the same position sent with and without the left button.
        gui_test::peerMouse (*editor, at, {});
        gui_test::peerMouse (*editor, at, juce::ModifierKeys::leftButtonModifier);
        gui_test::peerMouse (*editor, at, {});
        gui_test::pumpMessages();
    }

    void hold (int modifierFlags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (modifierFlags); }
    void tick() { panel().timerCallback (VRLXGUI::settingsTimer); }

    float value (const juce::String& id) { return processor.getValueTreeState().getRawParameterValue (id)->load(); }

    PluginProcessor processor;
    std::unique_ptr<PluginEditor> editor;
};

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
} // namespace

TEST_F (PanelWindow, OpensAtTheFullDesign)
{
    ASSERT_NE (editor->getPeer(), nullptr);
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 570, 1104));
}

TEST_F (PanelWindow, CtrlAltOverAControlIgnoresItUntilBothKeysAreReleased)
{
    struct Row { juce::Component* control; const juce::String* id; };
    // Each row ends with the keys released and the flag set again, so the next row starts from the
    // same state.
    for (const auto& row : { Row { &panel().mixSlider, &mixId }, Row { &panel().sidechainHpfSlider, &sidechainHpfId } })
    {
        auto& control = *row.control;
        SCOPED_TRACE (row.id->toStdString());

        // Keys held with the mouse elsewhere, or the mouse over with one key: nothing.
        hoverAt ({ 285.0f, 30.0f });
        hold (ctrl | alt);
        tick();
        EXPECT_TRUE (processor.getControlFlag (*row.id));

        hover (control);
        hold (alt);
        tick();
        EXPECT_TRUE (processor.getControlFlag (*row.id));
        EXPECT_TRUE (control.isEnabled());

        hold (ctrl | alt);
        tick();
        EXPECT_FALSE (processor.getControlFlag (*row.id));
        // JUCE keeps a component's alpha in eight bits, so 0.5 is read back as 128 / 255, about
        // 0.502; the tolerance is one such step.
        EXPECT_NEAR (control.getAlpha(), 0.5f, 1.0f / 255.0f);
        EXPECT_FALSE (control.isEnabled());

        // The other control stays as it was.
        auto& other = &control == &panel().mixSlider ? (juce::Component&) panel().sidechainHpfSlider : panel().mixSlider;
        // The flag is looked up by the component's name, so this relies on each control being
        // named after its parameter ID.
        EXPECT_TRUE (processor.getControlFlag (other.getName()));
        EXPECT_TRUE (other.isEnabled());

        // Alt alone did not switch the control off earlier, and here it does not switch it back
        // on: the outcome depends on the previous ticks as well as on the keys now held.
        hold (alt);
        tick();
        EXPECT_FALSE (processor.getControlFlag (*row.id));
        EXPECT_FALSE (control.isEnabled());

        hold (0);
        tick();
        EXPECT_TRUE (processor.getControlFlag (*row.id));
        EXPECT_EQ (control.getAlpha(), 1.0f);
        EXPECT_TRUE (control.isEnabled());
    }
}

TEST_F (PanelWindow, AnIgnoredMixProcessesFully)
{
    // The last check shows that this mix setting gives less than 1.0 while the control is in use,
    // so the exact 1.0 before it comes from the control being ignored.
    processor.getValueTreeState().getParameter (mixId)->setValueNotifyingHost (1.0f);
    hover (panel().mixSlider);
    hold (ctrl | alt);
    tick();
    EXPECT_EQ (processor.getWetProportion(), 1.0);

    hold (0);
    tick();
    EXPECT_LT (processor.getWetProportion(), 1.0);
}

TEST_F (PanelWindow, TheHiddenOversamplingTypeSwitchStillStepsOnAClick)
{
    ASSERT_EQ (value (oversamplingId), 0.0f);
    // This tick lets the panel apply the oversampling setting to the switch's alpha. JUCE's hit
    // testing goes by the visible flag and not by alpha, so a control at alpha 0 can still receive
    // the mouse.
    panel().timerCallback (VRLXGUI::displayTimer);
    ASSERT_EQ (panel().oversamplingTypeSlider.getAlpha(), 0.0f);

    const auto before = value (oversamplingTypeId);
    const auto centre = panel().oversamplingTypeSlider.getBounds().getCentre().toFloat();
    clickAt (centre);
    // The type wraps after three steps: starting from 2, the first click gives fmod (3, 3) = 0 and
    // the second fmod (4, 3) = 1.
    EXPECT_EQ (value (oversamplingTypeId), std::fmod (before + 1.0f, 3.0f));
    clickAt (centre);
    EXPECT_EQ (value (oversamplingTypeId), std::fmod (before + 2.0f, 3.0f));
}

TEST_F (PanelWindow, AClickBelowAScaleReachesOnlyItsValueButton)
{
    auto& button = *panel().ratioValueButtons[5];
    const auto before = value (ratioId);
    // With a starting value of 5 the click below would prove nothing.
    ASSERT_NE (before, 5.0f);

    clickAt (button.getBounds().getCentre().toFloat());
    EXPECT_EQ (value (ratioId), 5.0f);

    // Between two buttons, under the scale's reacting part: nothing changes.
    const auto gap = juce::Point<float> ((float) (panel().ratioValueButtons[5]->getRight() + panel().ratioValueButtons[6]->getX()) * 0.5f,
                                         (float) button.getBounds().getCentreY());
    clickAt (gap);
    EXPECT_EQ (value (ratioId), 5.0f);
}
