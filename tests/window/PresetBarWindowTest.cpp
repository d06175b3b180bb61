#include "GuiTestSupport.h"
#include "PresetTestFiles.h"
#include "ScopedDocumentsRoot.h"
#include "WindowPaints.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/PresetManagerGui.h"

#include <gtest/gtest.h>


namespace
{
using window_paints::pumpUntil;

void click (juce::Component& window, juce::Point<float> p)
{
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    gui_test::peerMouse (window, p, {});
    gui_test::peerMouse (window, p, left);
    gui_test::peerMouse (window, p, {});
}

juce::Component* findPopupWindow (const juce::Component& besides)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &besides && c->isShowing() && c->getNumChildComponents() >= 3)
            return c;
    return nullptr;
}
} // namespace

// A real popup list: once it has been drawn the bar loads what the user picks from it.
TEST (PresetBarWindow, ChoosingFromTheOpenedListLoadsThePreset)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    presettest::writePreset (folder, "A", presettest::stateBlock ({ { presetIndexSettingId, "0" } }, 3.0));
    presettest::writePreset (folder, "b", presettest::stateBlock ({ { presetIndexSettingId, "0" } }, 5.0));

    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    PresetManagerGui bar (processor);
    bar.setSize (510, 38);
    bar.addToDesktop (0);
    bar.setTopLeftPosition (80, 80);
    bar.setVisible (true);
    // The popup list stays open only while one of the process's windows has the focus.
    bar.setWantsKeyboardFocus (true);
    bar.toFront (true);
    bar.grabKeyboardFocus();
    gui_test::pumpMessages();
    ASSERT_EQ (bar.comboBox.getSelectedId(), 1);
    EXPECT_EQ (bar.comboBoxLook.popupOpened, 0);

    click (bar, bar.comboBox.getBounds().getCentre().toFloat());
    ASSERT_TRUE (pumpUntil ([&] { return bar.comboBox.isPopupActive() && bar.comboBoxLook.popupOpened != 0; }));

    auto* popup = findPopupWindow (bar);
    ASSERT_NE (popup, nullptr);
    // The list polls the real pointer's buttons, which synthetic events cannot press:
    // pick the third entry with the keyboard, as a user can.
    for (int i = 0; i < 3; ++i)
        popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (pumpUntil ([&] { return bar.comboBox.getSelectedId() == 3 && ! bar.comboBox.isPopupActive(); }));
    EXPECT_TRUE (pumpUntil ([&] { return processor.getValueTreeState().getRawParameterValue (ratioId)->load() == 5.0f; }));
    EXPECT_EQ (bar.editorRefreshPending, 1);
    EXPECT_EQ ((int) processor.getExtraProperty (presetIndexSettingId, extraNodeType), 2);
    gui_test::writePng (gui_test::snapshot (bar), "preset-bar-window.png");
}
