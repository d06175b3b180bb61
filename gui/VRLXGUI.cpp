/*
 * Builds, lays out and runs the plug-in's editor. The constructor gives the controls their looks
 * and listeners, starts two timers and applies the theme; resized then maps a fixed design grid to
 * the window's pixels. Clicks on the slot, size, theme and value buttons go through buttonClicked
 * to the processor or to a slider. The timers poll what sends no event here, such as held modifier
 * keys, the host's play state and pending refresh requests. Theme, design height and control flags
 * live in the processor, which the layout and the meter readings also consult.
 */
#include "gui/VRLXGUI.h"

#include "core/Identifiers.h"

#include <BinaryData.h>

namespace
{
// Half the width of the grid used in resized, which is therefore 570 units wide.
constexpr float gridHalfWidth = 285.0f;

// Where each value button sits along its scale (fraction of the scale's width) and
// how wide it is on the 285-wide design.
constexpr float ratioButtonOffsets[] { 0.08f, 0.2f, 0.33f, 0.46f, 0.58f, 0.71f, 0.835f };
constexpr float ratioButtonWidths[] { 20.0f, 20.0f, 20.0f, 20.0f, 20.0f, 20.0f, 20.0f };
constexpr float hpfButtonOffsets[] { 0.07f, 0.17f, 0.25f, 0.335f, 0.425f, 0.51f, 0.595f, 0.677f, 0.765f, 0.852f };
constexpr float hpfButtonWidths[] { 20.0f, 15.0f, 17.5f, 17.5f, 17.5f, 17.5f, 17.5f, 17.5f, 17.5f, 20.0f };

// The scales react only above their row of value buttons.
constexpr float ratioReactingHeight = 0.6f;
constexpr float hpfReactingHeight = 0.55f;

const juce::String clipLedName { "vh_z62_lmtclpled_btn" };

// A look attaches to its widget when it first draws it, and a component at alpha 0
// is never drawn: one paint into a scratch image attaches it without showing it.
void attachLookOffScreen (juce::Component& component)
{
    juce::Image scratch (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (scratch);
    // The true makes JUCE ignore the component's own alpha, so even a component at alpha 0 is
    // painted and its look runs its setup.
    component.paintEntireComponent (g, true);
}
} // namespace

VRLXGUI::VRLXGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p)
{
    bypassButton.setName (bypassId);
    phaseFlipButton.setName (phaseFlipId);
    oversamplingButton.setName (oversamplingId);
    sidechainButton.setName (sidechainId);
    clipLedButton.setName (clipLedName);

    // Stored as state + 1: 2 on, 1 off; an absent setting reads 0 and means on.
    auto themeState = (float) (int) processor.getExtraProperty (themeSettingId, extraNodeType) - 1.0f;
    if (themeState == -1.0f)
        themeState = 1.0f;
    themeButton.setToggleState (themeState != 0.0f, juce::dontSendNotification);

    addButton (themeButton, themeButtonLook);
    addButton (bypassButton, bypassLook);
    addButton (phaseFlipButton, phaseFlipLook);
    addButton (oversamplingButton, oversamplingLook);
    addSlider (oversamplingTypeSlider, oversamplingTypeLook);
    // Must come before the first refreshOversamplingTypeAlpha, which may set this slider to alpha
    // 0. Without the listeners registered here, the hidden switch would not step on clicks.
    attachLookOffScreen (oversamplingTypeSlider);

    addAndMakeVisible (presetBar);

    addButton (abSwitch, abSwitchLook);
    addButton (abCopyButton, abCopyLook);
    // The editor already listens to this button; a notification would run buttonClicked and switch
    // the slot just because the editor opened.
    abSwitch.setToggleState (processor.getActiveStateSlot() != 0, juce::dontSendNotification);
    abCopyLook.setImageVariant (processor.getActiveStateSlot() != 0);

    addButton (sidechainButton, sidechainLook);
    addSlider (attackSlider, attackLook);
    addSlider (releaseSlider, releaseLook);

    // The scales show their values on the background, not in a label.
    ratioLook.setValueLabelOn (false);
    addSlider (ratioSlider, ratioLook);
    createValueButtons (ratioValueButtons, "ratio", ratioButtonIndices);

    addSlider (mixSlider, mixLook);

    sidechainHpfLook.setValueLabelOn (false);
    addSlider (sidechainHpfSlider, sidechainHpfLook);
    createValueButtons (hpfValueButtons, "schp", hpfButtonIndices);

    addSlider (inputSlider, inputLook);
    addSlider (outputSlider, outputLook);

    addMouseListener (this, true);
    addButton (sizeButton, sizeButtonLook);
    addMouseListener (this, true);

    startTimer (settingsTimer, settingsIntervalMs);
    startTimer (displayTimer, displayIntervalMs);
    // Both callbacks run once by hand, so that visibility, play state and control flags are right
    // before the first tick.
    timerCallback (displayTimer);
    timerCallback (settingsTimer);

    addAndMakeVisible (ioMeter);
    addButton (subButton, subLook);
    addButton (hammerButton, hammerLook);
    addAndMakeVisible (gainReductionBar);

    // Sets the design height that scaleY divides by and reloads the looks, including those inside
    // the meters.
    applyTheme();
}

VRLXGUI::~VRLXGUI()
{
    // A control dimmed by the Ctrl+Alt gesture must not stay ignored once no editor
    // is open to restore it.
    processor.setControlFlag (sidechainHpfId, 1);
    processor.setControlFlag (mixId, 1);
}

//==============================================================================
void VRLXGUI::addButton (juce::Button& button, LAFs::ButtonLAF& look)
{
    // Set for every button added here, including copy and size, whose click handling does not read
    // the toggle state.
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&look);
    addAndMakeVisible (button);
    button.addListener (this);
}

void VRLXGUI::addSlider (MSlider& slider, LAFs::SliderLAF& look)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    if (&slider == &ratioSlider || &slider == &sidechainHpfSlider)
    {
        // Only the upper part reacts, so clicks on the row below reach the value buttons.
        slider.setSliderStyle (juce::Slider::RotaryHorizontalDrag);
        // The same height fractions serve as the row offset in layoutValueButtons, so the reacting
        // part ends where the value buttons begin.
        slider.hitMode = MSlider::relativeRectangle;
        slider.hitArea = { 0.0f, 0.0f, 1.0f, &slider == &ratioSlider ? ratioReactingHeight : hpfReactingHeight };
    }

    slider.setLookAndFeel (&look);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void VRLXGUI::createValueButtons (juce::OwnedArray<juce::ToggleButton>& buttons, juce::String prefix, juce::Array<float> values)
{
    for (const auto value : values)
    {
        auto button = std::make_unique<juce::ToggleButton> (prefix + juce::String (value, 0) + "btn");
        button->setAlpha (0.5f);
        button->addListener (this);
        button->setLookAndFeel (&valueButtonLook);
        addAndMakeVisible (*button);
        // The array owns the button from here on. Its order follows the values, and buttonClicked
        // relies on that to turn a button's index into a value.
        buttons.add (button.release());
    }
}

//==============================================================================
int VRLXGUI::scaleX (float v) const
{
    // Grid units become pixels, truncated: in a window 570 wide 47 stays 47, and in one 285 wide
    // it gives 23.5 and so 23.
    return (int) ((double) (v * 0.5f * (float) getWidth()) / (double) gridHalfWidth);
}

int VRLXGUI::scaleY (float v) const
{
    return (int) ((double) (v * 0.5f * (float) getHeight()) / processor.getDesignHeight());
}

// Keeps the fraction that scaleX cuts off.
float VRLXGUI::scaleXExact (float v) const
{
    return (float) ((double) (v * 0.5f * (float) getWidth()) / (double) gridHalfWidth);
}

float VRLXGUI::scaleYExact (float v) const
{
    return (float) ((double) (v * 0.5f * (float) getHeight()) / processor.getDesignHeight());
}

void VRLXGUI::placeComponent (float x, float y, float w, float h, juce::Component& component)
{
    component.setBounds (scaleX (x), scaleY (y), scaleX (w), scaleY (h));
}

// The origin is already in pixels; only the size is scaled.
void VRLXGUI::placeComponentUnscaledOrigin (float x, float y, float w, float h, juce::Component& component)
{
    component.setBounds ((int) x, (int) y, scaleX (w), scaleY (h));
}

void VRLXGUI::placeControl (float x, float y, float w, float h, juce::Button& button, LAFs::ButtonLAF& look)
{
    placeComponent (x, y, w, h, button);
    // Uses the button's bounds after rounding, so the picture matches the real size.
    look.setDrawArea ((float) button.getWidth(), (float) button.getHeight());
}

void VRLXGUI::placeSlider (float x, float y, float w, float h, MSlider& slider, LAFs::SliderLAF& look)
{
    placeComponent (x, y, w, h, slider);
    // Also marks the look's setup as pending, so each layout is followed by a new attach at the
    // next paint.
    look.setLayout ((float) slider.getWidth(), (float) slider.getHeight());

    // A full turn takes 3.5 knob widths; a scale runs its range in 0.9 of its width.
    const auto width = (float) slider.getWidth();
    // The sensitivity is the number of pixels dragged for the full range: a scale 423 wide takes
    // 380, a knob 124 wide takes 434. The lower limit of 1 covers a slider without width.
    if (&slider == &ratioSlider || &slider == &sidechainHpfSlider)
        slider.setMouseDragSensitivity (juce::jmax (1, (int) (width * 0.9f)));
    else if (&slider != &oversamplingTypeSlider)
        slider.setMouseDragSensitivity (juce::jmax (1, (int) (width * 3.5f)));
}

// Place the scale first, since its bounds are read here. Positions are fractions of the scale, but
// sizes follow the window in units twice those of placeComponent. In a 570 x 1104 window, a ratio
// scale at 106, 453 of 423 x 87 puts its first button at 139, 505 with a size of 40 x 30.
void VRLXGUI::layoutValueButtons (juce::Component& scale, juce::OwnedArray<juce::ToggleButton>& buttons,
                                  const float* offsets, const float* widths, float row, float height)
{
    const auto scaleLeft = (float) scale.getX(), scaleTop = (float) scale.getY();
    const auto scaleWidth = (float) scale.getWidth(), scaleHeight = (float) scale.getHeight();
    const auto buttonHeight = (int) ((double) ((float) getHeight() * height) / processor.getDesignHeight());

    for (int k = 0; k < buttons.size(); ++k)
        buttons[k]->setBounds ((int) (scaleLeft + scaleWidth * offsets[k]),
                               (int) (scaleTop + scaleHeight * row),
                               (int) ((double) ((float) getWidth() * widths[k]) / (double) gridHalfWidth),
                               buttonHeight);
}

void VRLXGUI::layoutRatioValueButtons (juce::Component& scale, juce::OwnedArray<juce::ToggleButton>& buttons)
{
    // The offsets are read without a bounds check, so a longer value list needs longer offset and
    // width tables; the assertion reports this in debug builds only.
    jassert (buttons.size() <= (int) std::size (ratioButtonOffsets));
    layoutValueButtons (scale, buttons, ratioButtonOffsets, ratioButtonWidths, ratioReactingHeight, 15.0f);
}

void VRLXGUI::layoutHpfValueButtons (juce::Component& scale, juce::OwnedArray<juce::ToggleButton>& buttons)
{
    jassert (buttons.size() <= (int) std::size (hpfButtonOffsets));
    layoutValueButtons (scale, buttons, hpfButtonOffsets, hpfButtonWidths, hpfReactingHeight, 17.5f);
}

// With a design height of 552 the grid is 570 x 1104 units, so in a window of that size the
// numbers are pixels. Width and height scale separately. Each row of value buttons is laid out
// after its scale, whose new bounds it needs.
void VRLXGUI::resized()
{
    placeControl (2, 1058, 49, 42, bypassButton, bypassLook);
    placeControl (51, 1060, 45, 38, phaseFlipButton, phaseFlipLook);
    placeControl (99, 1060, 48, 38, sidechainButton, sidechainLook);
    placeControl (150, 1060, 65, 38, subButton, subLook);
    placeControl (218, 1060, 45, 38, oversamplingButton, oversamplingLook);
    placeSlider (266, 1060, 56, 38, oversamplingTypeSlider, oversamplingTypeLook);
    placeControl (325, 1060, 45, 38, hammerButton, hammerLook);
    placeControl (373, 1060, 77, 38, abSwitch, abSwitchLook);
    placeControl (452, 1060, 53, 38, abCopyButton, abCopyLook);
    placeComponent (4, 6, presetBar.panelWidth, presetBar.panelHeight, presetBar);
    placeSlider (47, 594, 124, 150, attackSlider, attackLook);
    placeSlider (399, 594, 124, 150, releaseSlider, releaseLook);
    placeSlider (399, 787, 124, 150, outputSlider, outputLook);
    placeSlider (47, 787, 124, 150, inputSlider, inputLook);
    placeSlider (106, 453, 423, 87, ratioSlider, ratioLook);
    layoutRatioValueButtons (ratioSlider, ratioValueButtons);
    placeSlider (106, 959, 423, 87, sidechainHpfSlider, sidechainHpfLook);
    layoutHpfValueButtons (sidechainHpfSlider, hpfValueButtons);
    placeSlider (223, 697, 124, 150, mixSlider, mixLook);
    placeControl (502, 1060, 73, 38, sizeButton, sizeButtonLook);
    placeComponent (45, 145, 482, 256, ioMeter);
    placeComponent (26, 76, 500, 57, gainReductionBar);
    placeControl (974, 545, 87, 87, clipLedButton, clipLedLook);

    // The theme button keeps its empty rectangle: shown, it is still never seen or clicked.
}

//==============================================================================
void VRLXGUI::buttonClicked (juce::Button* button)
{
    if (button == &abSwitch)
    {
        // JUCE flips the toggle before it calls listeners, so this is already the new state: on
        // selects slot 1, off slot 0.
        const bool toB = abSwitch.getToggleState();
        abCopyLook.setImageVariant (toB);

        processor.switchStateSlot (toB ? 1 : 0);

        repaint (abCopyButton.getBounds());
    }
    else if (button == &abCopyButton)
    {
        processor.copyToOtherSlot();
    }
    else if (button == &sizeButton)
    {
        storeWindowSize();
        processor.setPresetChangePending (true);
    }
    else if (button == &themeButton)
    {
        // Takes effect at the next theme application.
        processor.setExtraProperty ((int) themeButton.getToggleState() + 1, themeSettingId, extraNodeType);
        // The settings timer picks this request up at its next tick and tells the host through
        // notifyHostOfSettings.
        processor.requestPanelRefresh();
        repaint();
    }

    // A value button only moves its slider, and the change then takes the slider's usual path to
    // its listeners. For a click on another button neither loop finds a match.
    for (int i = 0; i < ratioValueButtons.size(); ++i)
        if (button == ratioValueButtons[i])
            ratioSlider.setValue ((double) ratioButtonIndices[i], juce::sendNotificationAsync);

    for (int i = 0; i < hpfValueButtons.size(); ++i)
        if (button == hpfValueButtons[i])
            sidechainHpfSlider.setValue ((double) hpfButtonIndices[i], juce::sendNotificationAsync);
}

void VRLXGUI::timerCallback (int timerID)
{
    if (timerID == settingsTimer)
    {
        notifyHostOfSettings();
        // The keys are polled because pressing or releasing them sends no event to this class.
        // Clearing needs Ctrl and Alt together and setting needs both released, so a tick with
        // steady keys does at most one of them. Each pair is the same slider twice, which merely
        // repeats the work.
        clearControlFlags (sidechainHpfSlider, sidechainHpfSlider);
        clearControlFlags (mixSlider, mixSlider);
        setControlFlags (sidechainHpfSlider, sidechainHpfSlider);
        setControlFlags (mixSlider, mixSlider);
    }
    else if (timerID == displayTimer)
    {
        refreshOversamplingTypeAlpha();

        for (int i = 0; i < 2; ++i)
            if (const auto area = extraRepaintAreas[i].toNearestInt(); ! area.isEmpty())
                repaint (area);

        gainReductionBar.hostIsPlaying = processor.isHostPlaying() ? 1 : 0;
    }
}

void VRLXGUI::notifyHostOfSettings()
{
    // Settings are not parameters: one toggle of the hidden "InfoDump" button lets
    // the host see that something changed, however many writes came before.
    if (processor.takePanelRefreshRequest())
        infoDumpButton.triggerClick();
}

void VRLXGUI::refreshOversamplingTypeAlpha()
{
    // Hidden while oversampling is off; the switch still takes clicks.
    const auto alpha = oversamplingTypeSlider.getAlpha();

    // Alpha is either 0 or 1 here, so testing against 0.5 acts only on a change and spares a
    // repaint at each tick.
    if (oversamplingButton.getToggleState() && alpha < 0.5f)
    {
        oversamplingTypeSlider.setAlpha (1.0f);
        oversamplingTypeSlider.repaint();
    }
    else if (! oversamplingButton.getToggleState() && alpha > 0.5f)
    {
        oversamplingTypeSlider.setAlpha (0.0f);
        oversamplingTypeSlider.repaint();
    }
}

// Switches a pair of controls off while Ctrl+Alt is held with the mouse over either one. The
// component's name is the key of its flag in the processor, so renaming a slider detaches it from
// that flag.
void VRLXGUI::clearControlFlags (juce::Component& first, juce::Component& second)
{
    const auto modifiers = juce::ModifierKeys::currentModifiers;
    if (! (modifiers.isAltDown() && modifiers.isCtrlDown()))
        return;

    if (! (first.isMouseOverOrDragging() || second.isMouseOverOrDragging()))
        return;

    // Once both flags are 0, further ticks with the keys still held stop here; if only one is set,
    // both controls are still switched off.
    if (! (processor.getControlFlag (first.getName()) || processor.getControlFlag (second.getName())))
        return;

    processor.setControlFlag (first.getName(), 0);
    processor.setControlFlag (second.getName(), 0);

    for (auto* control : { &first, &second })
    {
        control->setAlpha (0.5f);
        control->setEnabled (false);
        control->repaint();
    }
}

// Undoes clearControlFlags once neither key is down, wherever the mouse is. With just one key
// still held neither method acts, so the controls stay dimmed.
void VRLXGUI::setControlFlags (juce::Component& first, juce::Component& second)
{
    const auto modifiers = juce::ModifierKeys::currentModifiers;
    if (modifiers.isAltDown() || modifiers.isCtrlDown())
        return;

    // The usual case: both flags are set, so ordinary ticks repaint nothing.
    if (processor.getControlFlag (first.getName()) && processor.getControlFlag (second.getName()))
        return;

    processor.setControlFlag (first.getName(), 1);
    processor.setControlFlag (second.getName(), 1);

    for (auto* control : { &first, &second })
    {
        control->setAlpha (1.0f);
        control->setEnabled (true);
        control->repaint();
    }
}

//==============================================================================
void VRLXGUI::applyTheme()
{
    // Global option 0 or absent follows the theme button and shows it; 1 and 2 force
    // theme 0 and 1; other values follow the button but hide it.
    const auto option = (int) processor.getExtraProperty (globalThemeSettingId, extraNodeType);
    // Option 0 gives -1 and then 2, option 1 gives 0, option 2 gives 1, and option 3 gives 2 just
    // like 0. Codes other than 0 and 1 read the theme button.
    auto code = (int) ((float) option - 1.0f);
    if (code == -1)
        code = 2;

    const int theme = code == 0 ? 0
                    : code == 1 ? 1
                    : (themeButton.getToggleState() ? 1 : 0);
    processor.setThemeIndex (theme);

    if (theme != 0)
        backgroundImage = juce::ImageCache::getFromMemory (BinaryData::_Orvl_background_png,
                                                          BinaryData::_Orvl_background_pngSize);

    processor.setDesignHeight (552.0);

    const bool showThemeButton = code == 2;
    if (themeButton.isVisible() != showThemeButton)
        themeButton.setVisible (showThemeButton);

    presetBar.comboBoxLook.setTheme (theme == 1);

    sidechainLook.theme = theme;
    sidechainLook.loadImages (sidechainLook.type);

    // loadImages reads the theme, so it has to be set first. These looks have strips for theme 1
    // only; any other theme leaves them with blank frames. The oversampling type strip is the same
    // in every theme, so its look is not in this list.
    for (auto* look : { &attackLook, &releaseLook, &ratioLook, &mixLook, &sidechainHpfLook, &inputLook, &outputLook })
    {
        look->theme = theme;
        look->loadImages (look->type);
    }

    sizeButtonLook.theme = theme;
    sizeButtonLook.loadImages (sizeButtonLook.type);

    ioMeter.modeSliderLook.theme = theme;
    ioMeter.modeSliderLook.loadImages (ioMeter.modeSliderLook.type);
    ioMeter.modeToggleLook.theme = theme;
    ioMeter.modeToggleLook.loadImages (ioMeter.modeToggleLook.type);
    ioMeter.theme = theme;
    ioMeter.loadFilmStrips();

    gainReductionBar.theme = theme;
    gainReductionBar.loadFilmStrip();

    repaint();
}

void VRLXGUI::storeWindowSize()
{
    processor.setExtraProperty (getWidth(), widthSettingId, extraNodeType);
    processor.setExtraProperty (getHeight(), heightSettingId, extraNodeType);
    processor.requestPanelRefresh();
}

void VRLXGUI::refreshTimeKnobTexts()
{
    for (auto* knob : { &releaseSlider, &attackSlider })
    {
        // Converts the value to text again although the value itself has not changed.
        knob->updateText();
        knob->repaint();
    }
}

//==============================================================================
float VRLXGUI::averageLevel (int direction)
{
    // Both slots are consumed on every call, so a mono bus never leaves a stale channel 1.
    const auto firstLevel = processor.takeAverageLevel (direction, firstChannel);
    const auto secondLevel = processor.takeAverageLevel (direction, secondChannel);
    // A single channel is used as it is; otherwise the two are averaged, so 0.2 and 0.4 give 0.3.
    // The processor's meter floor is the fallback for a level that is not finite.
    const auto level = processor.getProcessSpec().numChannels == 1 ? firstLevel : (firstLevel + secondLevel) * 0.5f;
    return finiteOr (level, processor.meterFloor);
}

float VRLXGUI::meterReduction (int channel) const
{
    // Bypassed, the meter shows no reduction whatever the processor last computed.
    if (bypassButton.getToggleState())
        return 0.0f;

    return finiteOr ((float) processor.getSubProcessor().getReductionDb (channel), 0.0f);
}

float VRLXGUI::barReduction() const
{
    const auto& sub = processor.getSubProcessor();
    // With two or more input channels the first channel's reduction is shown alone; otherwise both
    // figures are added, so 3 and 0 give 3.
    const auto reduction = processor.getMainBusNumInputChannels() > 1
                             ? (float) sub.getReductionDb (firstChannel)
                             : (float) sub.getReductionDb (firstChannel) + (float) sub.getReductionDb (secondChannel);
    return finiteOr (reduction, 0.0f);
}
