#include "GuiTestSupport.h"
#include "PanelScreenshot.h"

#include "core/PluginProcessor.h"
#include "gui/PluginEditor.h"

#include <gtest/gtest.h>

// Sizes a host sets on the editor without asking it (as the VST3 wrapper's onSize
// does: the bounds are set, no constrainer runs). The panel keeps its design aspect
// inside, centred, and everything around it is a plain margin.
namespace
{
struct ImposedSize
{
    int width, height;
    juce::Rectangle<int> content;
};

// Content: the largest 285 x 552 rectangle inside, centred.
const ImposedSize imposedSizes[] = {
    { 392, 552, { 53, 0, 285, 552 } },     // a host's toolbar width
    { 419, 552, { 67, 0, 285, 552 } },     // the same with its latency shown
    { 570, 900, { 52, 0, 465, 900 } },
    { 700, 1104, { 65, 0, 570, 1104 } },
};

struct ImposedWindow
{
    explicit ImposedWindow (juce::Point<int> size)
    {
        editor.reset (static_cast<PluginEditor*> (processor.createEditor()));
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition (40, 40);
        editor->setVisible (true);
        gui_test::pumpMessages();

        editor->setBounds (editor->getBounds().withSize (size.x, size.y));
        gui_test::pumpMessages();
    }

    ~ImposedWindow()
    {
        gui_test::peerMouse (*editor, { -10.0f, -10.0f }, {});
        processor.editorBeingDeleted (editor.get());
        editor = nullptr;
        gui_test::pumpMessages();
    }

    void click (juce::Point<float> at)
    {
        gui_test::peerMouse (*editor, at, {});
        gui_test::peerMouse (*editor, at, juce::ModifierKeys::leftButtonModifier);
        gui_test::peerMouse (*editor, at, {});
        gui_test::pumpMessages();
    }

    PluginProcessor processor;
    std::unique_ptr<PluginEditor> editor;
};

// A copy of one area of an image.
juce::Image areaOf (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Image copy (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (copy);
    g.drawImageAt (image, -area.getX(), -area.getY());
    return copy;
}

// The pixels outside the content that are not the margin colour.
int pixelsDrawnOutside (const juce::Image& image, juce::Rectangle<int> content)
{
    const juce::Colour margin (PluginEditor::marginColour);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! content.contains (x, y) && image.getPixelAt (x, y) != margin)
                ++count;
    return count;
}

// Remembers which component a press went to.
struct PressRecorder : juce::MouseListener
{
    void mouseDown (const juce::MouseEvent& e) override { pressed = e.eventComponent; }
    juce::Component* pressed = nullptr;
};
} // namespace

TEST (ImposedSizeWindow, TheDesignAspectIsKeptCentredAndEveryControlSitsOnItsArt)
{
    for (const auto& size : imposedSizes)
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        ImposedWindow window ({ size.width, size.height });
        auto& editor = *window.editor;
        auto& panel = editor.panel;

        ASSERT_EQ (editor.getWidth(), size.width);
        ASSERT_EQ (editor.getHeight(), size.height);
        EXPECT_EQ (editor.contentArea(), size.content);
        EXPECT_EQ (panel.getBounds(), size.content);

        // The editor's own children keep their design places inside the content.
        const auto scale = (float) size.content.getWidth() / 285.0f;
        EXPECT_TRUE (size.content.contains (editor.menuButton.getBounds()));
        EXPECT_NEAR ((float) (editor.menuButton.getX() - size.content.getX()), 260.0f * scale, 1.0f);
        EXPECT_TRUE (size.content.contains (editor.aboutWindow.getBounds()));
        ASSERT_NE (editor.resizableCorner, nullptr);
        EXPECT_EQ (editor.resizableCorner->getBounds().getBottomRight(), size.content.getBottomRight());

        panel_screenshot::setUp (window.processor, panel);
        const auto image = gui_test::snapshot (editor);
        if (size.width == 392)
        {
            EXPECT_TRUE (gui_test::writePng (image, "editor-392x552-screenshot.png"));
        }

        EXPECT_EQ (pixelsDrawnOutside (image, size.content), 0);
        panel_screenshot::expectFramesFound (areaOf (image, size.content), panel);

        // A click at each control's centre reaches that control.
        juce::Component* const controls[] = {
            &panel.attackSlider, &panel.releaseSlider, &panel.inputSlider, &panel.outputSlider, &panel.mixSlider,
            &panel.ratioSlider, &panel.sidechainHpfSlider, &panel.oversamplingTypeSlider,
            &panel.bypassButton, &panel.phaseFlipButton, &panel.sidechainButton, &panel.subButton,
            &panel.oversamplingButton, &panel.hammerButton, &panel.abSwitch, &panel.abCopyButton, &panel.sizeButton,
            panel.ratioValueButtons[2], panel.hpfValueButtons[7],
        };

        for (auto* control : controls)
        {
            PressRecorder recorder;
            control->addMouseListener (&recorder, false);
            window.click (editor.getLocalPoint (control, control->getLocalBounds().getCentre()).toFloat());
            control->removeMouseListener (&recorder);
            EXPECT_EQ (recorder.pressed, control) << control->getName() << " at " << control->getBounds().toString();
        }

        // Where the panel's value buttons sit, their values arrive.
        EXPECT_EQ (window.processor.getValueTreeState().getRawParameterValue (ratioId)->load(), 2.0f);
        EXPECT_EQ (window.processor.getValueTreeState().getRawParameterValue (sidechainHpfId)->load(), 7.0f);
    }
}

TEST (ImposedSizeWindow, AtTheDesignAspectTheWholeWindowIsContent)
{
    for (const auto size : { juce::Point<int> (285, 552), juce::Point<int> (427, 827), juce::Point<int> (570, 1104) })
    {
        ImposedWindow window (size);
        EXPECT_EQ (window.editor->contentArea(), juce::Rectangle<int> (size.x, size.y));
        EXPECT_EQ (window.editor->panel.getBounds(), juce::Rectangle<int> (size.x, size.y));
    }
}
