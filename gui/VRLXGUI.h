#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "gui/MSlider.h"
#include "gui/MToggleButton.h"
#include "gui/SliderLAF.h"
#include "gui/ButtonLAF.h"

class PluginProcessor;

// The main panel: every control and meter of the editor, laid out on the
// 570 x 1104 grid. The editor draws its background image.
class VRLXGUI : public juce::AudioProcessorEditor
{
public:
    explicit VRLXGUI (PluginProcessor& processor);
    ~VRLXGUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    // Loads the background and the theme-dependent strips for the current theme.
    void applyTheme();

    juce::Image backgroundImage;
    PluginProcessor& processor;

    LAFs::ButtonLAF themeButtonLook { 27, false, false };
    MToggleButton themeButton;

    LAFs::SliderLAF attackLook { 2, false };
    MSlider attackSlider;
    LAFs::SliderLAF releaseLook { 3, false };
    MSlider releaseSlider;
    LAFs::SliderLAF inputLook { 5, false };
    MSlider inputSlider;
    LAFs::SliderLAF outputLook { 6, false };
    MSlider outputSlider;
    LAFs::SliderLAF mixLook { 7, false };
    MSlider mixSlider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VRLXGUI)
};
