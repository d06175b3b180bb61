/*
 * Draws a slider as one frame of a vertical film strip and runs its value label. loadImages cuts
 * the strip for the current type and theme into frames, while setLayout and setValueLabelOn record
 * settings and mark setup as pending. The next paint attaches the look to its slider, registering
 * listeners and preparing the label; after that a paint mainly picks a frame. Mouse events from
 * the slider then drive three timers that fade the label, or step the value of a stepped switch.
 */
#include "gui/SliderLAF.h"

#include "gui/Fonts.h"

#include "BinaryData.h"

#include <cmath>

namespace LAFs
{

SliderLAF::SliderLAF (ImageType lookType, Control control)
    : type (lookType), steppedSwitch (control == Control::steppedSwitch), font (makeFont (17.0f))
{
    loadImages (type);
}

// A slider or label that died first has already turned its SafePointer null; one still alive must
// drop this look from its listeners, or it would call a deleted object.
SliderLAF::~SliderLAF()
{
    stopTimer (fadeInTimer);
    stopTimer (fadeOutTimer);
    stopTimer (fadeWaitTimer);

    if (valueLabel != nullptr)
        valueLabel->removeListener (this);

    if (slider != nullptr)
    {
        slider->removeListener (this);
        slider->removeMouseListener (this);
        slider->removeKeyListener (this);
    }
}

// Replaces all frames. A type without a strip keeps the previous frameCount and gets that many
// null images, so drawing shows nothing.
void SliderLAF::loadImages (ImageType lookType)
{
    juce::Image strip;

    const auto load = [&strip, this] (const char* data, int size, float count)
    {
        strip = juce::ImageCache::getFromMemory (data, size);
        frameCount = count;
    };

    if (lookType == oversamplingTypeImage)
    {
        load (BinaryData::ICON_05_os_type_png, BinaryData::ICON_05_os_type_pngSize, 3.0f);
        if (steppedSwitch)
            stepCount = 3;
    }
    else if (theme == 1)
    {
        switch (lookType)
        {
            case attackImage: case releaseImage: case inputImage: case outputImage: case mixImage:
                load (BinaryData::Orvl_KNB_png, BinaryData::Orvl_KNB_pngSize, 121.0f); break;
            case ratioImage:        load (BinaryData::Orvl_SLD1_png, BinaryData::Orvl_SLD1_pngSize, 7.0f); break;
            case sidechainHpfImage: load (BinaryData::Orvl_SLD2_png, BinaryData::Orvl_SLD2_pngSize, 10.0f); break;
            case hammerImage:       load (BinaryData::ICON_04_hammer_png, BinaryData::ICON_04_hammer_pngSize, 3.0f); break;
            case noImage: case oversamplingTypeImage: case meterModeImage:
            default: break;
        }
    }

    frames.clearQuick();
    // The height stays fractional so that truncation does not add up along the strip: 100 rows in
    // 3 frames give 33.33, hence starts at 0, 33 and 66 with 33 rows each.
    const auto frameHeight = (float) strip.getHeight() / frameCount;

    for (int i = 0; i < (int) frameCount; ++i)
        frames.add (strip.isValid() ? strip.getClippedImage ({ 0, (int) ((float) i * frameHeight),
                                                               strip.getWidth(), (int) frameHeight })
                                    : juce::Image());
}

void SliderLAF::setTheme (int value)
{
    theme = value;
    loadImages (type);
}

void SliderLAF::setLayout (float width, float height, float imageW, float imageH,
                           float centreFractionX, float centreFractionY)
{
    sliderWidth = width;
    sliderHeight = height;
    imageWidth = imageW > 0.0f ? imageW : width;
    imageHeight = imageH > 0.0f ? imageH : height;
    centreX = width * (centreFractionX > 0.0f ? centreFractionX : 0.5f);
    centreY = height * (centreFractionY > 0.0f ? centreFractionY : 0.5f);

    if (imageW > 0.0f || imageH > 0.0f || centreFractionX > 0.0f || centreFractionY > 0.0f)
        customLayout = true;

    // The next paint runs attachTo again with the new sizes. JUCE skips listeners that are already
    // registered, so this does not double the callbacks.
    setupPending = true;
}

// Needs a live slider. A changed style makes JUCE rebuild the text box through
// createSliderTextBox, so valueLabel may afterwards refer to a new label or to none.
void SliderLAF::applyTextBoxStyle()
{
    if (valueLabelOn)
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) sliderWidth, (int) (sliderHeight * 0.01f));
    else
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 1, 1);
}

void SliderLAF::setValueLabelOn (bool on)
{
    valueLabelOn = on;
    setupPending = true;

    if (hasSlider())
        applyTextBoxStyle();
}

// Names the slider without attaching to it: with the pending flag cleared, no listener is
// registered until setLayout or setValueLabelOn asks for setup again.
void SliderLAF::setSlider (juce::Slider* newSlider)
{
    slider = newSlider;
    setupPending = false;
}

bool SliderLAF::hasValueLabel() const
{
    return valueLabel != nullptr && valueLabelOn;
}

bool SliderLAF::hasSlider() const
{
    return slider != nullptr && type != noImage;
}

void SliderLAF::disableSlider()
{
    if (hasSlider())
        slider->setEnabled (false);
}

juce::Image SliderLAF::frame (int index) const
{
    return juce::isPositiveAndBelow (index, frames.size()) ? frames.getReference (index) : juce::Image();
}

// Spreads 0 to 1 over the first to the last frame: with 121 frames, 0.5 gives 60 and 1.0 gives
// 120.
int SliderLAF::frameIndexFor (double position) const
{
    return (int) std::round ((frameCount - 1.0f) * (float) position);
}

//==============================================================================
juce::Slider::SliderLayout SliderLAF::getSliderLayout (juce::Slider& s)
{
    // Without a parent the framework would measure the screen; use the slider's own width.
    const auto parentWidth = s.getParentComponent() != nullptr ? s.getParentWidth() : s.getWidth();
    // Sliders in one parent get equal boxes: a parent 570 wide gives 114 x 34 and a font height of
    // 27.2.
    const auto boxWidth = (int) ((float) parentWidth * 0.2f);
    const auto boxHeight = (int) ((float) parentWidth * 0.06f);

    // The box's lower edge meets the slider's: height 150 and box height 34 give a top of 116.
    // Area and font stay in members for the label, its editor and drawRotarySlider.
    textBoxArea = { (int) ((float) s.getWidth() * 0.5f) - boxWidth / 2,
                    (int) ((float) s.getHeight() - (float) boxHeight * 0.5f) - boxHeight / 2,
                    boxWidth, boxHeight };
    font.setHeight ((float) boxHeight * 0.8f);

    juce::Slider::SliderLayout layout;
    layout.textBoxBounds = textBoxArea;
    return layout;
}

juce::Label* SliderLAF::createSliderTextBox (juce::Slider& s)
{
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (s);
    valueLabel = label;

    label->setJustificationType (juce::Justification::centred);
    label->setFont (font);
    label->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffffffff));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x33000000));
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff000000));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    return label;
}

// Paints no background but styles the editor. It runs during the editor's paint, so each setter is
// guarded by a comparison; an unconditional change would keep asking for another paint.
void SliderLAF::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor& editor)
{
    if (editor.getJustificationType() != juce::Justification::centred)
        editor.setJustification (juce::Justification::centred);

    const auto editorFont = makeFont (14.0f).withHeight (juce::jlimit (0.1f, 10000.0f, font.getHeight()))
                                            .withHorizontalScale (font.getHorizontalScale());

    // Applying the font repaints the editor, so only a change is applied.
    if (editor.getFont() != editorFont)
        editor.applyFontToAllText (editorFont);
}

void SliderLAF::attachTo (juce::Slider& s)
{
    // Called for its side effects: the label that applyTextBoxStyle may create takes its font from
    // here.
    getSliderLayout (s);

    slider = &s;
    s.addListener (this);
    s.addMouseListener (this, true);
    s.addKeyListener (this);

    if (! steppedSwitch)
    {
        applyTextBoxStyle();
    }
    else
    {
        // The look's mouseDown alone steps a switch: the framework's drag ends at the first press.
        s.onDragStart = [look = juce::Component::SafePointer<SliderLAF> (this)]
        {
            if (look != nullptr)
                look->disableSlider();
        };

        if (hasValueLabel())
            valueLabel->setVisible (false);
    }

    if (hasValueLabel())
    {
        if (labelOnDemand == 0)
        {
            // Transparent rather than invisible, so the label still receives the mouse and the
            // fade timers only have to change its alpha.
            valueLabel->setAlpha (0.0f);
        }
        else
        {
            // Hidden until a double click opens it; editorHidden, heard through this listener,
            // hides it again. The slider's own double-click reset would clash with that and is
            // turned off.
            valueLabel->setVisible (false);
            valueLabel->addListener (this);
            s.setDoubleClickReturnValue (false, 0.0);
        }
    }

    setupPending = false;
}

void SliderLAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float position,
                                  float, float, juce::Slider& s)
{
    g.setFont (font);

    // Until this first paint the look hears no mouse events from the slider.
    if (setupPending)
        attachTo (s);

    // timerCallback makes a visible label editable again, so a read-only look undoes that here.
    // Testing first keeps ordinary paints from changing the slider.
    if (hasValueLabel() && type != noImage && ! valueLabelEditable
        && (s.isTextBoxEditable() || valueLabel->isEditable()))
    {
        valueLabel->setEditable (false, false, false);
        s.setTextBoxIsEditable (false);
        valueLabel->hideEditor (true);
    }

    const auto first = frame (0);
    if (first.isValid())
    {
        const auto width = imageWidth;
        const auto height = width * ((float) first.getHeight() / (float) first.getWidth());
        drawArea = customLayout ? juce::Rectangle<float> (width, height).withCentre ({ centreX, centreY })
                                : juce::Rectangle<float> (0.0f, 0.0f, width, height);
    }

    if (type == oversamplingTypeImage && s.getValue() == 2.0)
        g.setOpacity (alternateOpacity);

    const auto draw = [&g, this] (const juce::Image& picture)
    {
        if (picture.isValid())
            g.drawImage (picture, drawArea, juce::RectanglePlacement::stretchToFit);
    };

    if (steppedSwitch)
    {
        // A switch's value is its frame index; a value past the last frame draws nothing.
        draw (frame ((int) s.getValue()));
    }
    else if (labelOnDemand == 0)
    {
        draw (frame (fixedFrame ? fixedFrameIndex : frameIndexFor (position)));
    }
    else if (hasValueLabel())
    {
        g.setColour (juce::Colour (0xffffff00));
        draw (frame (frameIndexFor (reverseFrames ? 1.0f - position : position)));

        if (! valueLabel->isBeingEdited())
        {
            g.setOpacity (0.8f);
            g.drawText (juce::String (s.getValue(), 1), textBoxArea, juce::Justification::centred, true);
        }
    }
}

//==============================================================================
void SliderLAF::mouseEnter (const juce::MouseEvent&)
{
    if (labelOnDemand == 0)
    {
        stopTimer (fadeOutTimer);
        startTimer (fadeInTimer, fadeInIntervalMs);
    }
}

void SliderLAF::mouseMove (const juce::MouseEvent&)
{
    // Catches a pointer that moves without a new enter event. Restarting a running timer resets
    // its countdown, so quick moves would otherwise keep delaying the fade.
    if (labelOnDemand == 0 && ! isTimerRunning (fadeInTimer))
    {
        stopTimer (fadeOutTimer);
        startTimer (fadeInTimer, fadeInIntervalMs);
    }
}

void SliderLAF::mouseExit (const juce::MouseEvent&)
{
    if (labelOnDemand == 0)
        startTimer (fadeWaitTimer, fadeWaitMs);
}

void SliderLAF::timerCallback (int timerID)
{
    if (! hasSlider() || ! hasValueLabel())
        return;

    auto& label = *valueLabel;
    // Uses the alpha from before this tick, so a click on a fully transparent label does not open
    // its editor.
    label.setEditable (label.getAlpha() >= 0.01f, false, false);

    if (timerID == fadeInTimer)
    {
        const auto alpha = label.getAlpha() + 0.2f;
        label.setAlpha (juce::jmin (1.0f, alpha));
        if (alpha >= 1.0f)
            stopTimer (fadeInTimer);
    }
    else if (timerID == fadeWaitTimer)
    {
        // Moving from the slider onto its label also reports an exit, so both are checked. While
        // either is in use the timer keeps running and asks again a second later.
        if (! slider->isMouseOverOrDragging() && ! label.isMouseOverOrDragging() && ! label.isBeingEdited())
        {
            stopTimer (fadeWaitTimer);
            startTimer (fadeOutTimer, fadeOutIntervalMs);
        }
    }
    else if (timerID == fadeOutTimer)
    {
        const auto alpha = label.getAlpha() - 0.1f;
        label.setAlpha (juce::jmax (0.0f, alpha));
        if (alpha <= 0.0f)
        {
            stopTimer (fadeOutTimer);
            label.hideEditor (true);
        }
    }
}

void SliderLAF::mouseDown (const juce::MouseEvent& e)
{
    if (! hasSlider())
        return;

    // With the left button, holding Ctrl switches the drag to velocity mode; a right-button drag
    // is in that mode from the start, as the button itself is the modifier.
    if (e.mods.isLeftButtonDown())
        slider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::ctrlModifier);
    else if (e.mods.isRightButtonDown())
        slider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::rightButtonModifier);

    if (! steppedSwitch)
        return;

    // setValue still works after disableSlider, because disabling stops only the slider's handling
    // of user input.
    const auto current = (int) slider->getValue();

    if (e.mods.isLeftButtonDown())
    {
        // Wraps at the top: with stepCount 3, left clicks go 0, 1, 2, 0.
        const auto next = current + 1;
        slider->setValue (next >= stepCount ? 0 : next, juce::sendNotification);
    }
    else if (e.mods.isRightButtonDown())
    {
        // Stepping back wraps from 0 to stepCount - 1, so 3 steps go 0, 2, 1, 0. A value above
        // stepCount starts again at 0.
        auto previous = slider->getValue() > stepCount ? 0 : current - 1;
        if (previous < 0)
            previous = stepCount - 1;
        slider->setValue (previous, juce::sendNotification);
    }

    // Replaces the step just made; a negative shiftClickValue turns this off.
    if (e.mods.isShiftDown() && shiftClickValue >= 0)
        slider->setValue (shiftClickValue, juce::sendNotification);
}

void SliderLAF::mouseDoubleClick (const juce::MouseEvent&)
{
    if (hasValueLabel() && labelOnDemand != 0)
    {
        valueLabel->setVisible (true);
        valueLabel->showEditor();
    }
}

void SliderLAF::editorHidden (juce::Label*, juce::TextEditor&)
{
    if (hasValueLabel() && labelOnDemand != 0)
        valueLabel->setVisible (false);
}

void SliderLAF::sliderValueChanged (juce::Slider*)
{
    if (reloadOnValueChange == 0 || (type != attackImage && type != releaseImage))
        return;

    reloadPending = 1;
    // Reloads now and once more after the delay; each value change queues its own delayed call.
    loadImages (type);

    juce::Timer::callAfterDelay (reloadDelayMs, [look = juce::Component::SafePointer<SliderLAF> (this)]
    {
        if (look == nullptr)
            return;

        look->reloadPending = 0;
        look->loadImages (look->type);

        if (look->slider != nullptr)
            look->slider->repaint();
    });
}

} // namespace LAFs
