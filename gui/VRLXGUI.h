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
    // With an empty paint the panel leaves its area untouched, so whatever the parent drew behind
    // it stays visible between the child controls. For the same reason the panel must not be
    // marked opaque: JUCE would then skip the parent's drawing underneath it.
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

    void buttonClicked (juce::Button*) override;
    // The listener interface declares this pure virtual, so the body has to exist. Slider
    // movements reach the parameters through the attachments below and need no work here.
    void sliderValueChanged (juce::Slider*) override {}
    // The settings timer tells the host of changed settings and runs the per-control
    // flag gestures; the display timer follows the oversampling switch, repaints the
    // extra areas and passes the transport state to the reduction bar.
    void timerCallback (int timerID) override;

    static constexpr int settingsTimer = 0;
    static constexpr int displayTimer = 7;
    static constexpr int settingsIntervalMs = 100;
    static constexpr int displayIntervalMs = 30;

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

    // A reference, so the processor must outlive the panel. It has to stay above the members whose
    // initialisers use it, such as presetBar, ioMeter and the attachments, because members are
    // built in declaration order.
    PluginProcessor& processor;

    using ButtonLook = LAFs::ButtonLAF;
    using SliderLook = LAFs::SliderLAF;

    ButtonLook themeButtonLook { ButtonLook::themeImage };
    MToggleButton themeButton;
    ButtonLook valueButtonLook { ButtonLook::noImage };
    SliderLook spareSliderLook { SliderLook::noImage };
    MToggleButton infoDumpButton;
    ButtonLook bypassLook { ButtonLook::bypassImage };
    MToggleButton bypassButton;
    ButtonLook phaseFlipLook { ButtonLook::phaseFlipImage };
    MToggleButton phaseFlipButton;
    ButtonLook oversamplingLook { ButtonLook::oversamplingImage };
    MToggleButton oversamplingButton;
    SliderLook oversamplingTypeLook { SliderLook::oversamplingTypeImage, SliderLook::Control::steppedSwitch };
    MSlider oversamplingTypeSlider { oversamplingTypeId };
    PresetManagerGui presetBar { processor };
    ButtonLook abSwitchLook { ButtonLook::abSwitchImage };
    MToggleButton abSwitch;
    ButtonLook abCopyLook { ButtonLook::abCopyImage, ButtonLook::Blink::never, ButtonLook::Release::momentary };
    MToggleButton abCopyButton;
    ButtonLook sizeButtonLook { ButtonLook::sizeImage, ButtonLook::Blink::never, ButtonLook::Release::momentary };
    MToggleButton sizeButton;
    SliderLook attackLook { SliderLook::attackImage };
    MSlider attackSlider { attackId };
    SliderLook releaseLook { SliderLook::releaseImage };
    MSlider releaseSlider { releaseId };
    SliderLook ratioLook { SliderLook::ratioImage };
    MSlider ratioSlider { ratioId };
    SliderLook inputLook { SliderLook::inputImage };
    MSlider inputSlider { inId };
    SliderLook outputLook { SliderLook::outputImage };
    MSlider outputSlider { outId };
    SliderLook mixLook { SliderLook::mixImage };
    MSlider mixSlider { mixId };
    SliderLook sidechainHpfLook { SliderLook::sidechainHpfImage };
    MSlider sidechainHpfSlider { sidechainHpfId };
    ButtonLook hammerLook { ButtonLook::hammerImage };
    MToggleButton hammerButton;
    IOMeter ioMeter { processor,
                      [this] { return inputAverageLevel(); },
                      [this] { return finiteOr (processor.getPeakLevel (inputMeter), processor.meterFloor); },
                      [this] { return outputAverageLevel(); },
                      [this] { return finiteOr (processor.getPeakLevel (outputMeter), processor.meterFloor); },
                      [this] { return meterReduction (firstChannel); },
                      [this] { return meterReduction (secondChannel); } };
    ButtonLook sidechainLook { ButtonLook::sidechainImage };
    MToggleButton sidechainButton;
    ButtonLook clipLedLook { ButtonLook::noImage };
    MToggleButton clipLedButton;
    meters::CustomMeter gainReductionBar { [this] { return barReduction(); }, 0.9f,
                                           [this] { return bypassButton.getToggleState(); } };
    juce::Array<juce::Rectangle<float>> extraRepaintAreas;
    ButtonLook subLook { ButtonLook::subImage };
    MToggleButton subButton;
    CrossMovement crossMovement { inputSlider, outputSlider };
    juce::OwnedArray<juce::ToggleButton> ratioValueButtons;
    juce::OwnedArray<juce::ToggleButton> hpfValueButtons;

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // The attachments come after their widgets so that they are destroyed first: an attachment's
    // destructor removes its listener from the widget, which must still exist. On construction it
    // copies the parameter's current value into the widget, so the control starts in step before
    // the constructor body runs. themeButton, abSwitch, abCopyButton, sizeButton and clipLedButton
    // have no attachment here.
    ButtonAttachment infoDumpAttachment     { processor.getValueTreeState(), infoDumpId, infoDumpButton };
    ButtonAttachment bypassAttachment       { processor.getValueTreeState(), bypassId, bypassButton };
    ButtonAttachment phaseFlipAttachment    { processor.getValueTreeState(), phaseFlipId, phaseFlipButton };
    ButtonAttachment oversamplingAttachment { processor.getValueTreeState(), oversamplingId, oversamplingButton };
    // A SliderAttachment also sets the slider's range and its text conversion from the parameter,
    // so a range given to the slider earlier is overwritten.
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
    // A control's picture fills it; a slider's look keeps its default layout.
    void placeControl (float x, float y, float w, float h, juce::Button&, LAFs::ButtonLAF&);
    void placeSlider (float x, float y, float w, float h, MSlider&, LAFs::SliderLAF&);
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
    // The processor's meter indices: a level meter's direction, and a channel for the
    // average levels and the reduction meters.
    enum MeterDirection { inputMeter = 0, outputMeter = 1 };
    enum MeterChannel { firstChannel = 0, secondChannel = 1 };

    float averageLevel (int direction);
    float inputAverageLevel() { return averageLevel (inputMeter); }
    float outputAverageLevel() { return averageLevel (outputMeter); }
    float meterReduction (int channel) const;
    float barReduction() const;

    // A copy would carry callbacks and attachments that point into the first panel, so copying is
    // disabled.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VRLXGUI)
};
