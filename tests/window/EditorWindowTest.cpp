#include "GuiTestSupport.h"
#include "PanelScreenshot.h"

#include "core/PluginProcessor.h"
#include "gui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
    // The editor in a real top-level window, deleted the way a host deletes it.
    struct EditorWindow
    {
        EditorWindow()
        {
            editor.reset (static_cast<PluginEditor*> (processor.createEditor()));
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setTopLeftPosition (40, 40);
            editor->setVisible (true);
            gui_test::pumpMessages();
        }

        ~EditorWindow()
        {
            processor.editorBeingDeleted (editor.get());
            editor = nullptr;
            gui_test::pumpMessages();
        }

        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor;
    };
}

TEST (EditorWindow, OpensOnTheDesktopAndWritesItsScreenshot)
{
    EditorWindow window;
    auto& editor = *window.editor;

    ASSERT_NE (editor.getPeer(), nullptr);
    EXPECT_TRUE (editor.isShowing());

    // The 2560 x 1600 screen allows the full 570-wide design.
    window.processor.setExtraProperty (570, "vh_orvela_width", "EXTRA");
    editor.restoreSize();
    gui_test::pumpMessages();
    EXPECT_EQ (editor.getBounds().getWidth(), 570);
    EXPECT_EQ (editor.getBounds().getHeight(), 1104);

    panel_screenshot::setUp (window.processor, editor.panel);
    const auto image = gui_test::snapshot (editor);
    ASSERT_EQ (image.getWidth(), 570);
    // The background is opaque artwork, not the empty window colour.
    EXPECT_EQ (image.getPixelAt (285, 1000).getAlpha(), 255);
    EXPECT_TRUE (gui_test::writePng (image, "editor-screenshot.png"));
    panel_screenshot::expectFramesFound (image, editor.panel);
}
