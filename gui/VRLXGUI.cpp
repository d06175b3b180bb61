#include "gui/VRLXGUI.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"

#include "BinaryData.h"

VRLXGUI::VRLXGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      attackSlider (attackId),
      releaseSlider (releaseId),
      inputSlider (inId),
      outputSlider (outId),
      mixSlider (mixId)
{
    themeButton.setClickingTogglesState (true);
    themeButton.setLookAndFeel (&themeButtonLook);

    for (auto [slider, look] : { std::pair { &attackSlider, &attackLook }, { &releaseSlider, &releaseLook },
                                 { &inputSlider, &inputLook }, { &outputSlider, &outputLook },
                                 { &mixSlider, &mixLook } })
    {
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setLookAndFeel (look);
        addAndMakeVisible (*slider);
    }

    applyTheme();
}

VRLXGUI::~VRLXGUI()
{
    for (auto* slider : { &attackSlider, &releaseSlider, &inputSlider, &outputSlider, &mixSlider })
        slider->setLookAndFeel (nullptr);
    themeButton.setLookAndFeel (nullptr);
}

void VRLXGUI::resized()
{
    // Knob wells of the background, on the 570 x 1104 grid.
    const auto place = [this] (MSlider& slider, LAFs::SliderLAF& look, float x, float y)
    {
        const auto w = (double) getWidth(), h = (double) getHeight();
        slider.setBounds ((int) ((double) (x * 0.5f * (float) w) / 285.0),
                          (int) ((double) (y * 0.5f * (float) h) / processor.designHeight),
                          (int) ((double) (124.0f * 0.5f * (float) w) / 285.0),
                          (int) ((double) (150.0f * 0.5f * (float) h) / processor.designHeight));
        look.setLayout ((float) slider.getWidth(), (float) slider.getHeight(), 0, 0, 0, 0);
    };

    place (attackSlider, attackLook, 48, 593);
    place (releaseSlider, releaseLook, 398, 593);
    place (mixSlider, mixLook, 223, 693);
    place (inputSlider, inputLook, 48, 788);
    place (outputSlider, outputLook, 398, 788);
}

void VRLXGUI::applyTheme()
{
    if (processor.themeIndex != 0)
        backgroundImage = juce::ImageCache::getFromMemory (BinaryData::_Orvl_background_png,
                                                           BinaryData::_Orvl_background_pngSize);
    repaint();
}
