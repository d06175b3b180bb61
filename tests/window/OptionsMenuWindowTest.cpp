#include "EditorSeams.h"
#include "GuiTestSupport.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
    // Delivers messages (timers included) for a while, as a host's message loop would.
    void settle (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            gui_test::pumpMessages();
            juce::Thread::sleep (5);
        }
    }

    // The editor in a window that has the focus, so a menu it opens stays up; painted
    // once, so its looks are attached.
    std::unique_ptr<PluginEditor> showFocused (PluginProcessor& processor)
    {
        auto editor = std::make_unique<PluginEditor> (processor);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition (80, 80);
        editor->setVisible (true);
        editor->toFront (true);
        settle (100);
        gui_test::snapshot (*editor);
        return editor;
    }

    void click (juce::Component& topLevel, juce::Point<float> p)
    {
        gui_test::peerMouse (topLevel, p, {});
        gui_test::peerMouse (topLevel, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        gui_test::peerMouse (topLevel, p, {});
    }

    // The menu's window: the modal component on the desktop that is not the editor.
    juce::Component* openMenuWindow (juce::Component& editor)
    {
        for (int i = 0; i < juce::ModalComponentManager::getInstance()->getNumModalComponents(); ++i)
            if (auto* modal = juce::Component::getCurrentlyModalComponent (i); modal != nullptr && modal != &editor)
                if (modal->isOnDesktop() && modal->isShowing())
                    return modal;
        return nullptr;
    }

}

TEST (OptionsMenuWindow, MenuButtonOpensTheMenuAndADestroyedEditorHearsNothing)
{
    RecordingOpener opener;
    PluginProcessor processor;
    auto editor = showFocused (processor);

    const auto button = editor->getLocalPoint (&editor->menuButton, editor->menuButton.getLocalBounds().getCentre()).toFloat();
    click (*editor, button);
    settle (200);

    // The window has the focus, so the menu stays up.
    auto* menu = openMenuWindow (*editor);
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (juce::PopupMenu::MenuItemIterator (editor->optionsMenu).next());
    EXPECT_TRUE (gui_test::writePng (gui_test::snapshot (*menu), "options-menu-screenshot.png"));
    juce::Component::SafePointer<juce::Component> menuWindow (menu);

    // The host closes the editor while the menu is open: the menu goes first, and its
    // late result (0) finds no editor. The AddressSanitizer build sees any call that
    // reaches the freed editor.
    processor.editorBeingDeleted (editor.get());
    editor = nullptr;
    settle (300);

    EXPECT_EQ (menuWindow, nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (opener.documents.empty());
}

TEST (OptionsMenuWindow, AboutWindowStaysOpenOnTheLinkAndClosesElsewhere)
{
    RecordingOpener opener;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    PluginProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto editor = std::make_unique<PluginEditor> (processor);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setTopLeftPosition (80, 80);
    editor->setVisible (true);
    settle (100);

    editor->handleMenuResult (PluginEditor::aboutItem);
    settle (100);
    ASSERT_TRUE (editor->aboutWindow.isShowing());
    EXPECT_FALSE (editor->panel.isShowing());

    auto& link = editor->aboutWindow.linkButton;
    click (*editor, editor->getLocalPoint (&link, link.getLocalBounds().getCentre()).toFloat());
    settle (100);
    EXPECT_TRUE (editor->aboutWindow.isShowing());
    ASSERT_EQ (opener.addresses.size(), 1u);
    EXPECT_EQ (opener.addresses[0], link.getURL());

    // The About screenshot, beside the editor's.
    EXPECT_TRUE (gui_test::writePng (gui_test::snapshot (*editor), "about-screenshot.png"));

    click (*editor, { 20.0f, 60.0f });
    settle (100);
    EXPECT_FALSE (editor->aboutWindow.isVisible());
    EXPECT_TRUE (editor->panel.isShowing());
    EXPECT_TRUE (editor->menuButton.isShowing());

    gui_test::peerMouse (*editor, { -10.0f, -10.0f }, {});
    processor.editorBeingDeleted (editor.get());
    editor = nullptr;
    settle (50);
}

TEST (OptionsMenuWindow, MissingGuideWarningOpensBesideTheEditorAndClosesWithIt)
{
    RecordingOpener opener;
    PluginProcessor processor;
    auto editor = std::make_unique<PluginEditor> (processor);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    settle (50);

    const auto warnings = []
    {
        std::vector<juce::DialogWindow*> shown;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (window->getName() == "WARNING" && window->isShowing())
                    shown.push_back (window);
        return shown;
    };

    ASSERT_FALSE (editor->userGuideFile (6).existsAsFile());
    editor->handleMenuResult (6);
    settle (100);
    ASSERT_EQ (warnings().size(), 1u);
    EXPECT_TRUE (opener.documents.empty());
    EXPECT_TRUE (gui_test::writePng (gui_test::snapshot (*warnings().front()), "missing-guide-warning.png"));

    // The warning goes with the editor, so none outlives the plug-in's code.
    processor.editorBeingDeleted (editor.get());
    editor = nullptr;
    settle (100);
    EXPECT_TRUE (warnings().empty());
}

TEST (OptionsMenuWindow, ChoosingAboutInTheShownMenuOpensTheAboutWindow)
{
    RecordingOpener opener;
    PluginProcessor processor;
    auto editor = showFocused (processor);

    click (*editor, editor->getLocalPoint (&editor->menuButton, editor->menuButton.getLocalBounds().getCentre()).toFloat());
    settle (200);
    auto* menu = openMenuWindow (*editor);
    ASSERT_NE (menu, nullptr);

    // The keyboard's way to the first row, "About", with the pointer off the menu (a row
    // under the pointer would be highlighted already).
    juce::Desktop::setMousePosition ({ 5, 5 });
    settle (100);
    ASSERT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    ASSERT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    settle (200);

    EXPECT_EQ (openMenuWindow (*editor), nullptr);
    EXPECT_EQ (editor->aboutWindow.openRequested, 1);
    EXPECT_TRUE (editor->aboutWindow.isShowing());
    EXPECT_FALSE (editor->panel.isVisible());

    gui_test::peerMouse (*editor, { -10.0f, -10.0f }, {});
    processor.editorBeingDeleted (editor.get());
    editor = nullptr;
    settle (50);
}

TEST (OptionsMenuWindow, TheEditorGoesOnWorkingWhileTheMissingGuideWarningIsOpen)
{
    RecordingOpener opener;
    PluginProcessor processor;
    auto editor = showFocused (processor);

    const auto openWarning = [&editor]() -> juce::DialogWindow*
    {
        editor->handleMenuResult (6);
        settle (100);
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (window->getName() == "WARNING" && window->isShowing())
                    return window;
        return nullptr;
    };

    juce::Component::SafePointer<juce::DialogWindow> warning (openWarning());
    ASSERT_NE (warning, nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (editor->isCurrentlyBlockedByAnotherModalComponent());

    // A drag up on the attack knob, through the editor's window, turns it.
    auto& knob = editor->panel.attackSlider;
    const auto* attack = processor.getValueTreeState().getRawParameterValue (attackId);
    const auto before = attack->load();
    const auto centre = editor->getLocalPoint (&knob, knob.getLocalBounds().getCentre()).toFloat();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    gui_test::peerMouse (*editor, centre, {});
    gui_test::peerMouse (*editor, centre, left);
    gui_test::peerMouse (*editor, centre.translated (0.0f, -30.0f), left);
    gui_test::peerMouse (*editor, centre.translated (0.0f, -60.0f), left);
    gui_test::peerMouse (*editor, centre.translated (0.0f, -60.0f), {});
    settle (50);
    EXPECT_GT (attack->load(), before);
    EXPECT_TRUE (warning != nullptr && warning->isShowing());

    // Escape, with the warning in front, closes it; the editor then lets it go.
    warning->toFront (true);
    settle (100);
    ASSERT_TRUE (warning->hasKeyboardFocus (true));
    ASSERT_NE (warning->getPeer(), nullptr);
    warning->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    settle (50);
    EXPECT_TRUE (warning == nullptr || ! warning->isShowing());
    settle (200);
    EXPECT_EQ (warning, nullptr);

    // The close button (a window manager's close asks the peer the same way).
    warning = openWarning();
    ASSERT_NE (warning, nullptr);
    warning->getPeer()->handleUserClosingWindow();
    settle (50);
    EXPECT_TRUE (warning == nullptr || ! warning->isShowing());
    settle (200);
    EXPECT_EQ (warning, nullptr);

    // Closing the editor closes a warning still open.
    warning = openWarning();
    ASSERT_NE (warning, nullptr);
    gui_test::peerMouse (*editor, { -10.0f, -10.0f }, {});
    processor.editorBeingDeleted (editor.get());
    editor = nullptr;
    settle (100);
    EXPECT_EQ (warning, nullptr);
    EXPECT_TRUE (opener.documents.empty());
}
