/*
 * Draws toggle buttons from image strips with frames stacked top to bottom, and adds timed release
 * and blinking. A strip is picked by type and theme and cut into frames, of which one serves as
 * the off and one as the on picture; painting chooses between them by toggle state. The look
 * registers as the button's listener in the first paint after setDrawArea, so clicks start its
 * timers only from then on.
 */
#include "gui/ButtonLAF.h"

#include "BinaryData.h"

namespace LAFs
{

namespace
{
    // The pointer refers to data embedded in the binary, so nothing here is owned or freed.
    struct Strip
    {
        const char* data;
        int size;
        int frames;
    };

    // The strip of each button type; types not listed draw nothing.
    Strip stripFor (ButtonLAF::ImageType type, int theme)
    {
        switch (type)
        {
            case ButtonLAF::bypassImage:        return { BinaryData::ICON_01_bypass_png,       BinaryData::ICON_01_bypass_pngSize,       2 };
            case ButtonLAF::phaseFlipImage:     return { BinaryData::ICON_02_phase_png,        BinaryData::ICON_02_phase_pngSize,        2 };
            case ButtonLAF::oversamplingImage:  return { BinaryData::ICON_04_os_png,           BinaryData::ICON_04_os_pngSize,           2 };
            case ButtonLAF::sidechainImage:     return { BinaryData::ICON_03_sidechain_png,    BinaryData::ICON_03_sidechain_pngSize,    2 };
            case ButtonLAF::abSwitchImage:      return { BinaryData::ICON_12_state_switch_png, BinaryData::ICON_12_state_switch_pngSize, 2 };
            // Four frames form two off/on pairs, between which setImageVariant chooses.
            case ButtonLAF::abCopyImage:        return { BinaryData::ICON_12_state_copy_png,   BinaryData::ICON_12_state_copy_pngSize,   4 };
            case ButtonLAF::menuImage:          return { BinaryData::ICON_19_menu_png,         BinaryData::ICON_19_menu_pngSize,         2 };
            case ButtonLAF::saveImage:          return { BinaryData::ICON_06_save_png,         BinaryData::ICON_06_save_pngSize,         2 };
            case ButtonLAF::saveAsImage:        return { BinaryData::ICON_10_save_as_png,      BinaryData::ICON_10_save_as_pngSize,      2 };
            case ButtonLAF::previousImage:      return { BinaryData::ICON_07_arrow_LEFT_png,   BinaryData::ICON_07_arrow_LEFT_pngSize,   2 };
            case ButtonLAF::nextImage:          return { BinaryData::ICON_09_arrow_RIGHT_png,  BinaryData::ICON_09_arrow_RIGHT_pngSize,  2 };
            case ButtonLAF::sizeImage:          return { BinaryData::S_button_png,             BinaryData::S_button_pngSize,             2 };
            // Only theme 1 has a picture for this type; other themes leave the switch and get the
            // empty strip.
            case ButtonLAF::subImage:
                if (theme == 1)
                    return { BinaryData::ICON_04_sub_png, BinaryData::ICON_04_sub_pngSize, 2 };
                break;
            case ButtonLAF::themeImage:         return { BinaryData::BTN_theme_png,            BinaryData::BTN_theme_pngSize,            2 };
            case ButtonLAF::hammerImage:        return { BinaryData::ICON_04_hammer_png,       BinaryData::ICON_04_hammer_pngSize,       2 };
            case ButtonLAF::noImage:
            case ButtonLAF::meterModeImage:
            default: break;
        }

        // The null pointer is what loadImages tests before it asks for an image.
        return { nullptr, 0, 0 };
    }
}

ButtonLAF::ButtonLAF (ImageType lookType, Blink blink, Release release)
    : type (lookType),
      blinkAfterClick (blink == Blink::afterClick),
      momentary (release == Release::momentary)
{
    loadImages (type);
}

ButtonLAF::~ButtonLAF()
{
    // The blink timer has no other end than this, once a click has started it.
    stopTimer (momentaryTimer);
    stopTimer (blinkTimer);

    // Owners destroy the button first; should one outlive its look, it keeps no dangling listener.
    if (button != nullptr)
    {
        button->removeMouseListener (this);
        button->removeListener (this);
    }
}

void ButtonLAF::loadImages (ImageType lookType)
{
    const auto source = stripFor (lookType, theme);

    if (source.data != nullptr)
    {
        // The cache hands back the image already decoded for the same data while it still holds
        // it, so looks of one type can share it.
        strip = juce::ImageCache::getFromMemory (source.data, source.size);
        frameCount = source.frames;
    }

    cutFrames();
    offImage = frame (0);
    onImage = frame (1);
    // Has the last word on the two pictures: with singleImage set, the on picture becomes frame 0
    // too.
    updateStateImages();
}

void ButtonLAF::cutFrames()
{
    frames.clearQuick();

    // The division is done in integers: a strip 101 high with 2 frames gives 50 each and leaves
    // the last row out. The lower limit of 1 avoids dividing by zero.
    const auto frameHeight = (float) (strip.getHeight() / juce::jmax (1, frameCount));

    // An invalid strip still yields frameCount entries, each a null image.
    for (int i = 0; i < frameCount; ++i)
        frames.add (strip.isValid() ? strip.getClippedImage ({ 0, (int) ((float) i * frameHeight),
                                                               strip.getWidth(), (int) frameHeight })
                                    : juce::Image());
}

juce::Image ButtonLAF::frame (int index) const
{
    // An index out of range gives a null image, which drawToggleButton skips, so callers need no
    // check of their own.
    return juce::isPositiveAndBelow (index, frames.size()) ? frames.getReference (index) : juce::Image();
}

void ButtonLAF::updateStateImages()
{
    offImage = frame (0);
    onImage = frame (singleImage != 0 ? 0 : 1);
}

void ButtonLAF::setImageVariant (bool variant)
{
    if (type != abCopyImage)
        return;

    // The cut relies on frameCount being 4 from loadImages; only then do frames 2 and 3 exist for
    // the variant.
    strip = juce::ImageCache::getFromMemory (BinaryData::ICON_12_state_copy_png, BinaryData::ICON_12_state_copy_pngSize);
    cutFrames();
    offImage = frame (variant ? 2 : 0);
    onImage = frame (variant ? 3 : 1);
}

void ButtonLAF::setTheme (int value)
{
    theme = value;
    // Also takes an abCopyImage button back to frames 0 and 1 until setImageVariant is called
    // again.
    loadImages (type);
}

void ButtonLAF::setDrawArea (float width, float height, float imageW, float imageH, float x, float y)
{
    // A positive image width selects the image size for both dimensions; otherwise the picture
    // fills the given area.
    if (imageW > 0.0f)
    {
        drawWidth = imageW;
        drawHeight = imageH;
    }
    else
    {
        drawWidth = width;
        drawHeight = height;
    }

    // Here x and y are the picture's centre, and 0 or less means the middle. An area of 40 by 20
    // with a 24 by 16 image is centred at 20, 10, so it is drawn from 8, 2.
    centreX = x > 0.0f ? x : width * 0.5f;
    centreY = y > 0.0f ? y : height * 0.5f;
    attachPending = true;
}

void ButtonLAF::setButton (juce::Button* newButton)
{
    // Stores the pointer without registering a listener; the next paint with an attachment pending
    // replaces it.
    button = newButton;
}

bool ButtonLAF::hasButton() const
{
    return button != nullptr && type != noImage;
}

void ButtonLAF::mouseUp (const juce::MouseEvent&)
{
    // Another click before the timer fires starts the interval again.
    if (momentary)
        startTimer (momentaryTimer, momentaryIntervalMs);

    if (blinkAfterClick)
    {
        // Starting at true makes the first tick show the off frame, a visible change on a button
        // that is on.
        blinkPhase = true;
        startTimer (blinkTimer, blinkIntervalMs);
    }
}

void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool, bool)
{
    if (attachPending)
    {
        // The framework keeps one entry per listener, so re-arming adds nothing twice.
        button = &toggle;
        // Passing true also delivers mouse events from the button's child components.
        toggle.addMouseListener (this, true);
        toggle.addListener (this);
        attachPending = false;
    }

    drawArea = { centreX - drawWidth * 0.5f, centreY - drawHeight * 0.5f, drawWidth, drawHeight };

    const auto& picture = toggle.getToggleState() ? onImage : offImage;
    if (picture.isValid())
        g.drawImage (picture, drawArea, juce::RectanglePlacement::stretchToFit);
}

void ButtonLAF::timerCallback (int timerID)
{
    if (timerID == momentaryTimer)
    {
        // Released without notification, so listeners do not take it for a second click.
        if (button != nullptr)
            button->setToggleState (false, juce::dontSendNotification);

        // Makes the timer fire once per click; left running, it would keep switching the button
        // off.
        stopTimer (momentaryTimer);
    }
    else if (timerID == blinkTimer)
    {
        // Never stopped: once clicked, the on picture alternates for the look's life.
        // A button that is off shows its off picture, which the blink leaves alone.
        onImage = frame (blinkPhase ? 0 : 1);
        blinkPhase = ! blinkPhase;

        // Only a button that is on shows the picture just swapped, so others need no repaint.
        if (hasButton() && button->getToggleState())
            button->repaint();
    }
}

} // namespace LAFs
