#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/ButtonLAF.h"
#include "gui/CrossMovement.h"
#include "gui/CustomMeter.h"
#include "gui/IOMeter.h"
#include "gui/MSlider.h"
#include "gui/MToggleButton.h"
#include "gui/PresetManagerGui.h"
#include "gui/SliderLAF.h"
#include "gui/ToastMessage.h"
#include "gui/TransitionComponent.h"

// The main control panel: every switch, knob, scale and meter of the editor, bound
// to its parameter and laid out on a 570 x 1104 grid scaled to the panel's size.
// The editor owns it, fills itself with it and draws its background image.
// Message thread only; the meter getters read what the audio thread publishes.
//
// Each look is declared just before its widget, so the widget goes first.
class VRLXGUI : public juce::AudioProcessorEditor,
                public juce::Button::Listener,
                public juce::Slider::Listener,
                public juce::MultiTimer
{
public:
    explicit VRLXGUI (PluginProcessor&);
    ~VRLXGUI() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}
    void timerCallback (int timerID) override;

    // Reads the global theme option and the theme button, then reloads every
    // theme-dependent picture and shows or hides the theme button.
    void applyTheme();
    // Stores the panel's size (the editor's) as the window-size settings.
    void storeWindowSize();

    void placeComponentUnscaledOrigin (float x, float y, float w, float h, juce::Component&);
    void refreshTimeKnobTexts();
    void reapplyTheme() { applyTheme(); }

    // The per-control flag gestures (Ctrl+Alt over a control ignores it while held).
    void clearControlFlags (juce::Component& first, juce::Component& second);
    void setControlFlags (juce::Component& first, juce::Component& second);

    //==============================================================================
    // The editor reads the knob looks, the theme button and the background.
    juce::Image backgroundImage;
    ToastMessage toast;
    TransitionComponent transition;

    PluginProcessor& processor;

    LAFs::ButtonLAF themeButtonLook { 27, false, false };
    MToggleButton themeButton;
    LAFs::ButtonLAF valueButtonLook { 0, false, false };
    LAFs::SliderLAF spareSliderLook { 0, false };
    MToggleButton infoDumpButton;
    LAFs::ButtonLAF bypassLook { 2, false, false };
    MToggleButton bypassButton;
    LAFs::ButtonLAF phaseFlipLook { 3, false, false };
    MToggleButton phaseFlipButton;
    LAFs::ButtonLAF oversamplingLook { 4, false, false };
    MToggleButton oversamplingButton;
    LAFs::SliderLAF oversamplingTypeLook { 1, true };
    MSlider oversamplingTypeSlider { oversamplingTypeId };
    PresetManagerGui presetBar { processor };
    LAFs::ButtonLAF abSwitchLook { 7, false, false };
    MToggleButton abSwitch;
    LAFs::ButtonLAF abCopyLook { 8, false, true };
    MToggleButton abCopyButton;
    LAFs::ButtonLAF sizeButtonLook { 16, false, true };
    MToggleButton sizeButton;
    LAFs::SliderLAF attackLook { 2, false };
    MSlider attackSlider { attackId };
    LAFs::SliderLAF releaseLook { 3, false };
    MSlider releaseSlider { releaseId };
    LAFs::SliderLAF ratioLook { 4, false };
    MSlider ratioSlider { ratioId };
    LAFs::SliderLAF inputLook { 5, false };
    MSlider inputSlider { inId };
    LAFs::SliderLAF outputLook { 6, false };
    MSlider outputSlider { outId };
    LAFs::SliderLAF mixLook { 7, false };
    MSlider mixSlider { mixId };
    LAFs::SliderLAF sidechainHpfLook { 8, false };
    MSlider sidechainHpfSlider { sidechainHpfId };
    LAFs::ButtonLAF hammerLook { 28, false, false };
    MToggleButton hammerButton;
    IOMeter ioMeter { processor,
                      [this] { return inputAverageLevel(); },
                      [this] { return finiteOr (processor.getPeakLevel (0), processor.meterFloor); },
                      [this] { return outputAverageLevel(); },
                      [this] { return finiteOr (processor.getPeakLevel (1), processor.meterFloor); },
                      [this] { return meterReduction (0); },
                      [this] { return meterReduction (1); } };
    LAFs::ButtonLAF sidechainLook { 6, false, false };
    MToggleButton sidechainButton;
    LAFs::ButtonLAF clipLedLook { 0, false, false };
    MToggleButton clipLedButton;
    meters::CustomMeter gainReductionBar { [this] { return barReduction(); }, 0.9f,
                                           [this] { return bypassButton.getToggleState(); } };
    juce::Array<juce::Rectangle<float>> extraRepaintAreas;
    LAFs::ButtonLAF subLook { 25, false, false };
    MToggleButton subButton;
    CrossMovement crossMovement { inputSlider, outputSlider };
    juce::OwnedArray<juce::ToggleButton> ratioValueButtons;
    juce::OwnedArray<juce::ToggleButton> hpfValueButtons;

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    ButtonAttachment infoDumpAttachment     { processor.getValueTreeState(), infoDumpId, infoDumpButton };
    ButtonAttachment bypassAttachment       { processor.getValueTreeState(), bypassId, bypassButton };
    ButtonAttachment phaseFlipAttachment    { processor.getValueTreeState(), phaseFlipId, phaseFlipButton };
    ButtonAttachment oversamplingAttachment { processor.getValueTreeState(), oversamplingId, oversamplingButton };
    SliderAttachment oversamplingTypeAttachment { processor.getValueTreeState(), oversamplingTypeId, oversamplingTypeSlider };
    ButtonAttachment sidechainAttachment    { processor.getValueTreeState(), sidechainId, sidechainButton };
    SliderAttachment attackAttachment       { processor.getValueTreeState(), attackId, attackSlider };
    SliderAttachment ratioAttachment        { processor.getValueTreeState(), ratioId, ratioSlider };
    SliderAttachment releaseAttachment      { processor.getValueTreeState(), releaseId, releaseSlider };
    SliderAttachment inputAttachment        { processor.getValueTreeState(), inId, inputSlider };
    SliderAttachment outputAttachment       { processor.getValueTreeState(), outId, outputSlider };
    SliderAttachment mixAttachment          { processor.getValueTreeState(), mixId, mixSlider };
    SliderAttachment sidechainHpfAttachment { processor.getValueTreeState(), sidechainHpfId, sidechainHpfSlider };
    ButtonAttachment subAttachment          { processor.getValueTreeState(), subId, subButton };
    ButtonAttachment hammerAttachment       { processor.getValueTreeState(), hammerId, hammerButton };

    void addButton (juce::Button&, LAFs::ButtonLAF&);
    void addSlider (MSlider&, LAFs::SliderLAF&);
    void createValueButtons (juce::OwnedArray<juce::ToggleButton>& buttons, juce::String prefix, juce::Array<float> values);

    void placeComponent (float x, float y, float w, float h, juce::Component&);
    void placeControl (float x, float y, float w, float h, juce::Button&, LAFs::ButtonLAF&,
                       float imageWidth, float imageHeight, float centreX, float centreY);
    void placeSlider (float x, float y, float w, float h, MSlider&, LAFs::SliderLAF&,
                      float imageWidth, float imageHeight, float centreFractionX, float centreFractionY);
    void layoutRatioValueButtons (juce::Component& scale, juce::OwnedArray<juce::ToggleButton>& buttons);
    void layoutHpfValueButtons (juce::Component& scale, juce::OwnedArray<juce::ToggleButton>& buttons);
    void layoutValueButtons (juce::Component& scale, juce::OwnedArray<juce::ToggleButton>& buttons,
                             const float* offsets, const float* widths, float row, float height);

    // Grid value to pixels: horizontal on 285 (the grid's half), vertical on the design height.
    int scaleX (float v) const;
    int scaleY (float v) const;
    float scaleXExact (float v) const;
    float scaleYExact (float v) const;

    void refreshOversamplingTypeAlpha();
    void notifyHostOfSettings();

    static float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }
    float averageLevel (int direction);
    float inputAverageLevel() { return averageLevel (0); }
    float outputAverageLevel() { return averageLevel (1); }
    float meterReduction (int meter) const;
    float barReduction() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VRLXGUI)
};
