#pragma once

// What the editor screenshot shows, and probes that find in the screenshot the
// strip frame each control draws there.

#include "GuiTestSupport.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/VRLXGUI.h"

#include <gtest/gtest.h>

#include <limits>

namespace panel_screenshot
{

inline void setNormalised (PluginProcessor& processor, const juce::String& id, float normalised)
{
    processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (normalised);
}

inline void setValue (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Slot B, knobs at distinct positions, ratio 3, sidechain high-pass 5, oversampling
// on with type 1, SC, Sub and Hammer on, and the meters reading fixed values.
inline void setUp (PluginProcessor& processor, VRLXGUI& panel)
{
    // Switch first: entering B loads that slot's setting.
    panel.abSwitch.triggerClick();
    gui_test::pumpMessages();

    setNormalised (processor, attackId, 0.2f);
    setNormalised (processor, releaseId, 0.7f);
    setNormalised (processor, inId, 0.35f);
    setNormalised (processor, outId, 0.6f);
    setNormalised (processor, mixId, 0.85f);
    setValue (processor, ratioId, 3.0f);
    setValue (processor, sidechainHpfId, 5.0f);
    setValue (processor, oversamplingId, 1.0f);
    setValue (processor, oversamplingTypeId, 1.0f);
    for (const auto* id : { &sidechainId, &subId, &hammerId })
        setValue (processor, *id, 1.0f);
    gui_test::pumpMessages();
    panel.timerCallback (VRLXGUI::displayTimer);

    auto& meter = panel.ioMeter;
    meter.getInputAverage = [] { return -12.0f; };
    meter.getInputPeak = [] { return -6.0f; };
    meter.getOutputAverage = [] { return -18.0f; };
    meter.getOutputPeak = [] { return -10.0f; };
    meter.getGainReductionA = [] { return 4.0f; };
    meter.getGainReductionB = [] { return 4.0f; };
    panel.gainReductionBar.getValue = [] { return 6.0f; };

    // Let the holds take the readings and the needles' smoothing (one step per poll) settle.
    for (int i = 0; i < 60; ++i)
    {
        meter.timerCallback (IOMeter::pollTimer);
        panel.gainReductionBar.timerCallback (meters::CustomMeter::pollTimer);
    }
}

// The index of the frame which, drawn into drawArea (in the control's pixels) over
// the background, looks most like the screenshot over the control's bounds.
inline int bestFrame (const juce::Image& screenshot, const juce::Image& background, juce::Rectangle<int> bounds,
                      juce::Rectangle<float> drawArea, const juce::Array<juce::Image>& frames)
{
    const auto shown = screenshot.getClippedImage (bounds).convertedToFormat (juce::Image::ARGB);
    const auto under = background.getClippedImage (bounds);

    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i < frames.size(); ++i)
    {
        // A copy of its own: converting an image already in the format shares its pixels.
        auto candidate = under.convertedToFormat (juce::Image::ARGB).createCopy();
        {
            juce::Graphics g (candidate);
            g.drawImage (frames[i], drawArea, juce::RectanglePlacement::stretchToFit);
        }

        if (const auto d = gui_test::imageDistance (candidate, shown, false); d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The background as the editor draws it over a content area of that size.
inline juce::Image backgroundFor (const juce::Image& background, juce::Rectangle<int> content)
{
    if (background.getBounds() == content)
        return background;

    juce::Image scaled (juce::Image::RGB, content.getWidth(), content.getHeight(), true);
    juce::Graphics g (scaled);
    const auto height = content.getWidth() * background.getHeight() / background.getWidth();
    g.drawImage (background, juce::Rectangle<int> (content.getWidth(), height).toFloat(),
                 juce::RectanglePlacement::stretchToFit);
    return scaled;
}

// Every knob, scale and switch shows the frame of its value, and the meter its lit face.
// The screenshot shows the panel's area alone (the editor's content).
inline void expectFramesFound (const juce::Image& screenshot, VRLXGUI& panel)
{
    ASSERT_TRUE (panel.backgroundImage.isValid());
    ASSERT_EQ (screenshot.getBounds(), panel.getLocalBounds());
    const auto background = backgroundFor (panel.backgroundImage, screenshot.getBounds());

    const auto sliderFrame = [&] (MSlider& slider, LAFs::SliderLAF& look)
    {
        return bestFrame (screenshot, background, slider.getBounds(), look.drawArea, look.frames);
    };

    const struct { MSlider* slider; LAFs::SliderLAF* look; } knobs[] = {
        { &panel.attackSlider, &panel.attackLook }, { &panel.releaseSlider, &panel.releaseLook },
        { &panel.inputSlider, &panel.inputLook }, { &panel.outputSlider, &panel.outputLook },
        { &panel.mixSlider, &panel.mixLook },
    };

    juce::SortedSet<int> knobFrames;
    for (const auto& knob : knobs)
    {
        const auto expected = knob.look->frameIndexFor (knob.slider->valueToProportionOfLength (knob.slider->getValue()));
        EXPECT_EQ (sliderFrame (*knob.slider, *knob.look), expected) << knob.slider->getName();
        knobFrames.add (expected);
    }
    EXPECT_EQ (knobFrames.size(), 5);

    EXPECT_EQ (sliderFrame (panel.ratioSlider, panel.ratioLook), 3);
    EXPECT_EQ (sliderFrame (panel.sidechainHpfSlider, panel.sidechainHpfLook), 5);
    EXPECT_EQ (sliderFrame (panel.oversamplingTypeSlider, panel.oversamplingTypeLook), 1);

    const struct { juce::Button* button; LAFs::ButtonLAF* look; int frame; } switches[] = {
        { &panel.sidechainButton, &panel.sidechainLook, 1 },
        { &panel.subButton, &panel.subLook, 1 },
        { &panel.hammerButton, &panel.hammerLook, 1 },
        { &panel.oversamplingButton, &panel.oversamplingLook, 1 },
        { &panel.bypassButton, &panel.bypassLook, 0 },
        { &panel.abSwitch, &panel.abSwitchLook, 1 },     // B lit
        { &panel.abCopyButton, &panel.abCopyLook, 2 },   // copy to A, at rest
    };

    for (const auto& row : switches)
        EXPECT_EQ (bestFrame (screenshot, background, row.button->getBounds(), row.look->drawArea, row.look->frames), row.frame)
            << row.button->getName() << " " << row.look->type;

    // The face is lit while the plug-in runs.
    auto& meter = panel.ioMeter;
    const juce::Array<juce::Image> faces { meter.faceOff, meter.faceOn };
    EXPECT_EQ (bestFrame (screenshot, background, meter.getBounds(), meter.getLocalBounds().toFloat(), faces), 1);

    // The bar shows the frame of its reading; its printed value sits in the right 16 %.
    auto& bar = panel.gainReductionBar;
    const auto ledArea = bar.getBounds().withWidth ((int) (bar.getWidth() * 0.8f));
    EXPECT_EQ (bestFrame (screenshot, background, ledArea, bar.getLocalBounds().toFloat(), bar.frames),
               bar.frameIndexFor (bar.getValue()));
    EXPECT_GT (bar.frameIndexFor (bar.getValue()), 0);
}

} // namespace panel_screenshot
