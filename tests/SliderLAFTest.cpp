/*
 * Checks the look of a knob and a stepped switch by painting a real slider off screen and
 * comparing the picture with a frame cut straight from the image strip. A small fixture joins
 * parent, look and slider, and its first paint does the look's set-up, so tests that need the
 * value label or send presses paint before they act. Mouse events and timer ticks are handed to
 * the look directly, which lets the fades run without waiting; the delayed reload does wait, with
 * the message loop pumped. The last two tests destroy look and slider in either order.
 */
#include "GuiTestSupport.h"

#include "gui/MSlider.h"
#include "gui/SliderLAF.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

using Look = LAFs::SliderLAF;

namespace
{
    // A slider with its look installed, in a parent as wide as the panel.
    struct LookedSlider
    {
        // The defaults give a continuous range from 0 to 1 (interval 0) under a parent 570 wide.
        // Tests of stepped controls pass an interval of 1 and a maximum that is the last step's
        // number.
        LookedSlider (Look::ImageType type, Look::Control control, int width, int height, int parentWidth = 570,
                      double maximum = 1.0, double interval = 0.0)
            : look (type, control), slider ("knob")
        {
            // The look scales its text box by the parent's width, so the parent has its size
            // before the slider is added and laid out.
            parent.setSize (parentWidth, 1104);
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider.setRange (0.0, maximum, interval);
            slider.setLookAndFeel (&look);
            parent.addAndMakeVisible (slider);
            slider.setBounds (0, 0, width, height);
            // The layout gets the same width and height as the slider's bounds; expected() counts
            // on that when it takes the slider's width as the drawing width.
            look.setLayout ((float) width, (float) height, 0, 0, 0, 0);
        }

        // Detaches the look while slider and look both still exist. The members then go in reverse
        // order of declaration: slider, look, parent.
        ~LookedSlider() { slider.setLookAndFeel (nullptr); }

        juce::Image paint() { return gui_test::snapshot (slider); }

        // The strip's frame drawn where the look draws: across the top of the slider.
        juce::Image expected (const char* data, int size, int frames, int index) const
        {
            const auto strip = juce::ImageCache::getFromMemory (data, size);
            // Frames are stacked downwards at equal height. For the knob strip, 121 frames of 124
            // px each, frame 60 begins at y = 7440.
            const auto h = strip.getHeight() / frames;
            const auto frame = strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });

            // Starts fully transparent and has the slider's whole size, so a comparison also fails
            // when the look paints anything outside the frame's area.
            juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
            juce::Graphics g (image);
            const auto width = (float) slider.getWidth();
            // The target height follows from the strip's own proportions, not from the slider's
            // height. stretchToFit then fills a rectangle that already has the right shape, so
            // nothing is distorted.
            g.drawImage (frame, { 0.0f, 0.0f, width, width * (float) h / (float) strip.getWidth() },
                         juce::RectanglePlacement::stretchToFit);
            return image;
        }

        // Paints twice: the first paint sets the look up (text box, label alpha).
        juce::Image settledPaint()
        {
            paint();
            return paint();
        }

        // Keep this order of declaration: the slider is destroyed first, while the look and the
        // parent it refers to are still there.
        juce::Component parent;
        LAFs::SliderLAF look;
        MSlider slider;
    };

    // Data, size and number of frames, in the order in which the knob test unpacks them.
    const auto knobStrip = std::make_tuple (BinaryData::Orvl_KNB_png, BinaryData::Orvl_KNB_pngSize, 121);
}

// Position 0 is frame 0 and position 1 is frame 120, so the frame is the value times 120, rounded
// to the nearest: 0.004 gives 0.48 and frame 0, while 0.005 gives 0.6 and frame 1.
TEST (SliderLAF, KnobShowsTheFrameOfItsPosition)
{
    struct Case { double value; int frame; };

    for (const auto& c : { Case { 0.0, 0 }, Case { 1.0, 120 }, Case { 0.5, 60 }, Case { 0.004, 0 }, Case { 0.005, 1 } })
    {
        SCOPED_TRACE (c.value);
        LookedSlider knob (Look::attackImage, Look::Control::dragged, 124, 150);
        // Without the label the picture holds the strip's frame alone and can be compared as a
        // whole.
        knob.look.setValueLabelOn (false);
        knob.slider.setValue (c.value, juce::dontSendNotification);

        const auto [data, size, frames] = knobStrip;
        EXPECT_TRUE (gui_test::sameImage (knob.settledPaint(), knob.expected (data, size, frames, c.frame)));
    }
}

TEST (SliderLAF, ScalesAndTheSwitchShowTheFrameOfTheirStep)
{
    // Each maximum is the number of frames less one and the interval is 1, so the frame index
    // equals the value: ratio runs from 0 to 6 over 7 frames, and value 3 shows frame 3.
    struct Case { const char* what; Look::ImageType type; Look::Control control; int width, height; double maximum, value;
                  const char* data; int size; int frames; int frame; };

    constexpr auto dragged = Look::Control::dragged, steppedSwitch = Look::Control::steppedSwitch;
    for (const auto& c : { Case { "ratio", Look::ratioImage, dragged, 423, 87, 6, 3,
                                  BinaryData::Orvl_SLD1_png, BinaryData::Orvl_SLD1_pngSize, 7, 3 },
                           Case { "sidechain", Look::sidechainHpfImage, dragged, 423, 87, 9, 9,
                                  BinaryData::Orvl_SLD2_png, BinaryData::Orvl_SLD2_pngSize, 10, 9 },
                           Case { "os type", Look::oversamplingTypeImage, steppedSwitch, 56, 38, 2, 2,
                                  BinaryData::ICON_05_os_type_png, BinaryData::ICON_05_os_type_pngSize, 3, 2 },
                           Case { "os type", Look::oversamplingTypeImage, steppedSwitch, 56, 38, 2, 1,
                                  BinaryData::ICON_05_os_type_png, BinaryData::ICON_05_os_type_pngSize, 3, 1 } })
    {
        SCOPED_TRACE (c.what);
        LookedSlider s (c.type, c.control, c.width, c.height, 570, c.maximum, 1.0);
        s.look.setValueLabelOn (false);
        // The panel gives the switch no text box.
        s.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 1, 1);
        s.slider.setValue (c.value, juce::dontSendNotification);

        const auto painted = s.settledPaint();
        // Two empty pictures would also count as the same, so the paint must first be shown to
        // contain something.
        EXPECT_FALSE (gui_test::isBlank (painted));
        EXPECT_TRUE (gui_test::sameImage (painted, s.expected (c.data, c.size, c.frames, c.frame)));
    }
}

TEST (SliderLAF, ThemeZeroLeavesOnlyTheSwitchDrawn)
{
    // The drawn flag is what theme 0 is expected to leave visible; theme 1 must draw for each of
    // the cases.
    struct Case { Look::ImageType type; Look::Control control; bool drawn; };

    for (const auto& c : { Case { Look::attackImage, Look::Control::dragged, false },
                           Case { Look::ratioImage, Look::Control::dragged, false },
                           Case { Look::sidechainHpfImage, Look::Control::dragged, false },
                           Case { Look::oversamplingTypeImage, Look::Control::steppedSwitch, true } })
    {
        SCOPED_TRACE (c.type);
        LookedSlider s (c.type, c.control, 124, 150, 570, 2.0, 1.0);
        s.look.setValueLabelOn (false);
        s.look.setTheme (0);
        // Theme 0 changes what is drawn but not how many frames the look holds, so a frame index
        // worked out from the slider stays within the list.
        EXPECT_EQ (s.look.frames.size(), (int) s.look.frameCount);
        EXPECT_EQ (! gui_test::isBlank (s.settledPaint()), c.drawn);

        // Going back to theme 1 on the same look must bring the picture back, so theme 0 may not
        // lose anything the reload needs.
        s.look.setTheme (1);
        EXPECT_FALSE (gui_test::isBlank (s.settledPaint()));
    }
}

TEST (SliderLAF, FrameBeyondTheStripDrawsNothing)
{
    LookedSlider knob (Look::attackImage, Look::Control::dragged, 124, 150);
    knob.look.setValueLabelOn (false);
    knob.look.fixedFrame = true;
    // The strip's frames are numbered 0 to 120, which makes 121 the first index past the end.
    // fixedFrame puts this index in place of the one from the slider's position.
    knob.look.fixedFrameIndex = 121;
    EXPECT_TRUE (gui_test::isBlank (knob.settledPaint()));

    // The range goes up to 5 although the strip has three frames, so value 4 asks for a frame that
    // does not exist. This reaches the limit through the slider's value instead of the fixed
    // index.
    LookedSlider stepped (Look::oversamplingTypeImage, Look::Control::steppedSwitch, 56, 38, 570, 5.0, 1.0);
    stepped.slider.setValue (4.0, juce::dontSendNotification);
    EXPECT_TRUE (gui_test::isBlank (stepped.settledPaint()));
}

TEST (SliderLAF, SteppedSwitchStepsOnClicks)
{
    // A left click goes one step up and wraps from 2 to 0; a right click goes one step down and
    // wraps from 0 to 2. With a shiftValue of 2, a shift click at 0 lands on 2, where a plain left
    // click gives 1.
    struct Case { double from; bool right; bool shift; int shiftValue; double to; };

    for (const auto& c : { Case { 0, false, false, -1, 1 }, Case { 1, false, false, -1, 2 }, Case { 2, false, false, -1, 0 },
                           Case { 0, true, false, -1, 2 }, Case { 2, true, false, -1, 1 },
                           Case { 2, false, true, -1, 0 }, Case { 0, false, true, 2, 2 } })
    {
        SCOPED_TRACE (juce::String (c.from) + (c.right ? " right" : " left") + (c.shift ? " shift" : ""));
        LookedSlider s (Look::oversamplingTypeImage, Look::Control::steppedSwitch, 56, 38, 570, 2.0, 1.0);
        s.look.shiftClickValue = c.shiftValue;
        s.slider.setValue (c.from, juce::dontSendNotification);
        // The look is set up by the first paint, so the press comes after one.
        s.paint();

        const auto mods = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        // The press goes to the look alone and not through the slider's own mouse handling, so the
        // change of value is entirely the look's work.
        s.look.mouseDown (c.right ? gui_test::rightClick (s.slider, {}, mods) : gui_test::leftClick (s.slider, {}, mods));
        EXPECT_EQ (s.slider.getValue(), c.to);
    }
}

TEST (SliderLAF, SteppedSwitchEndsTheFrameworkDragAtTheFirstPress)
{
    LookedSlider s (Look::oversamplingTypeImage, Look::Control::steppedSwitch, 56, 38, 570, 2.0, 1.0);
    s.paint();
    // Calling an empty std::function throws, so the test stops here if the look has not installed
    // its callback.
    ASSERT_TRUE (s.slider.onDragStart != nullptr);

    s.slider.onDragStart();
    EXPECT_FALSE (s.slider.isEnabled());
}

TEST (SliderLAF, TextBoxSitsUnderTheKnobScaledByThePanelWidth)
{
    // The box is a fifth of the parent's width (570 gives 114, 285 gives 57), centred and resting
    // on the slider's lower edge: 150 - 34 = 116. The font is 0.8 of the box height, 27.2 for 34.
    // At half size the left edge, 2.5, becomes 3.
    struct Case { int width, height, parentWidth; juce::Rectangle<int> box; float fontHeight; };

    for (const auto& c : { Case { 124, 150, 570, { 5, 116, 114, 34 }, 27.2f }, Case { 62, 75, 285, { 3, 58, 57, 17 }, 13.6f } })
    {
        SCOPED_TRACE (c.parentWidth);
        LookedSlider s (Look::attackImage, Look::Control::dragged, c.width, c.height, c.parentWidth);
        const auto layout = s.look.getSliderLayout (s.slider);

        EXPECT_EQ (layout.textBoxBounds, c.box);
        // The framework gets no area for the slider itself; the frame is placed by the slider's
        // width, as expected() does.
        EXPECT_TRUE (layout.sliderBounds.isEmpty());
        EXPECT_FLOAT_EQ (s.look.font.getHeight(), c.fontHeight);

        // Installed as the slider's layout, the value label lands there.
        s.settledPaint();
        ASSERT_NE (s.look.valueLabel, nullptr);
        EXPECT_EQ (s.look.valueLabel->getBounds(), c.box);
        EXPECT_FLOAT_EQ (s.look.valueLabel->getFont().getHeight(), c.fontHeight);
    }

    // Without a parent the slider's own width stands in.
    LAFs::SliderLAF look (Look::attackImage);
    MSlider orphan ("orphan");
    // A fifth of the slider's own 100 px gives the 20 expected below.
    orphan.setSize (100, 120);
    EXPECT_EQ (look.getSliderLayout (orphan).textBoxBounds.getWidth(), 20);
}

TEST (SliderLAF, ValueLabelFadesInOnHoverAndOutAfterTheMouseLeaves)
{
    LookedSlider knob (Look::attackImage, Look::Control::dragged, 124, 150);
    knob.paint();
    ASSERT_NE (knob.look.valueLabel, nullptr);
    // The reference stays good for this test because the label is not switched off, which would
    // delete it.
    auto& label = *knob.look.valueLabel;
    EXPECT_EQ (label.getAlpha(), 0.0f);

    knob.look.mouseEnter (gui_test::mouseEvent (knob.slider, { 60, 60 }, {}));
    EXPECT_EQ (knob.look.getTimerInterval (LAFs::SliderLAF::fadeInTimer), 25);

    // Five ticks of 25 ms make a fade of about 125 ms. The alpha is checked before each tick, so
    // reaching 1 too early fails as well.
    for (int tick = 1; tick <= 5; ++tick)
    {
        EXPECT_LT (label.getAlpha(), 1.0f) << tick;
        knob.look.timerCallback (LAFs::SliderLAF::fadeInTimer);
    }
    EXPECT_EQ (label.getAlpha(), 1.0f);
    EXPECT_FALSE (knob.look.isTimerRunning (LAFs::SliderLAF::fadeInTimer));
    // The label takes clicks for editing once it is fully shown, and gives that up again when the
    // fade out has ended.
    EXPECT_TRUE (label.isEditableOnSingleClick());

    // The point (200, 200) lies outside the 124 by 150 slider. Leaving starts a wait of one
    // second, not the fade itself.
    knob.look.mouseExit (gui_test::mouseEvent (knob.slider, { 200, 200 }, {}));
    EXPECT_EQ (knob.look.getTimerInterval (LAFs::SliderLAF::fadeWaitTimer), 1000);

    // While its editor is open the label waits.
    label.showEditor();
    knob.look.timerCallback (LAFs::SliderLAF::fadeWaitTimer);
    EXPECT_FALSE (knob.look.isTimerRunning (LAFs::SliderLAF::fadeOutTimer));
    // Passing true discards the text in the editor, so closing it does not set a value.
    label.hideEditor (true);

    knob.look.timerCallback (LAFs::SliderLAF::fadeWaitTimer);
    EXPECT_EQ (knob.look.getTimerInterval (LAFs::SliderLAF::fadeOutTimer), 50);
    EXPECT_FALSE (knob.look.isTimerRunning (LAFs::SliderLAF::fadeWaitTimer));

    // Ten ticks of 50 ms take the label out in about half a second, four times as long as it took
    // to come in.
    for (int tick = 1; tick <= 10; ++tick)
    {
        EXPECT_GT (label.getAlpha(), 0.0f) << tick;
        knob.look.timerCallback (LAFs::SliderLAF::fadeOutTimer);
    }
    EXPECT_EQ (label.getAlpha(), 0.0f);

    // The framework keeps alpha in 1/255 steps, so the tenth step leaves 0.002
    // unshown: the next tick ends the fade and closes the editor.
    knob.look.timerCallback (LAFs::SliderLAF::fadeOutTimer);
    EXPECT_FALSE (knob.look.isTimerRunning (LAFs::SliderLAF::fadeOutTimer));
    EXPECT_FALSE (label.isEditableOnSingleClick());
}

TEST (SliderLAF, SwitchingTheLabelOffRemovesItAndOnMakesANewInvisibleOne)
{
    LookedSlider knob (Look::attackImage, Look::Control::dragged, 124, 150);
    knob.paint();
    ASSERT_NE (knob.look.valueLabel, nullptr);

    knob.look.setValueLabelOn (false);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.look.valueLabel, nullptr);
    // The label was a child of the slider, so clearing the look's pointer is not enough: the
    // component has to be gone too.
    EXPECT_EQ (knob.slider.getNumChildComponents(), 0);

    // A look without a label ticks without effect.
    knob.look.timerCallback (LAFs::SliderLAF::fadeInTimer);
    knob.look.timerCallback (LAFs::SliderLAF::fadeOutTimer);

    knob.look.setValueLabelOn (true);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    ASSERT_NE (knob.look.valueLabel, nullptr);
    // The new label needs a paint of its own before its alpha can be checked, just like the first
    // one.
    knob.paint();
    EXPECT_EQ (knob.look.valueLabel->getAlpha(), 0.0f);

    // Shows that the hover fade works on the new label and not on the one that was removed.
    knob.look.mouseEnter (gui_test::mouseEvent (knob.slider, { 60, 60 }, {}));
    knob.look.timerCallback (LAFs::SliderLAF::fadeInTimer);
    EXPECT_GT (knob.look.valueLabel->getAlpha(), 0.0f);
}

TEST (SliderLAF, PressSetsUpFineAdjustmentWithCtrlOrTheRightButton)
{
    LookedSlider knob (Look::attackImage, Look::Control::dragged, 124, 150);
    knob.paint();

    // The press itself sets the velocity parameters, so they can be read as soon as the look has
    // had it.
    knob.look.mouseDown (gui_test::leftClick (knob.slider));
    EXPECT_DOUBLE_EQ (knob.slider.getVelocitySensitivity(), 0.01);
    EXPECT_EQ (knob.slider.getVelocityThreshold(), 0);
    EXPECT_DOUBLE_EQ (knob.slider.getVelocityOffset(), 0.1);
    EXPECT_TRUE (knob.slider.getVelocityModeIsSwappable());

    // Ctrl with the left button swaps to velocity mode: a 60 px drag moves far less
    // than the absolute drag over the same distance.
    const auto dragChange = [&knob] (juce::ModifierKeys mods)
    {
        // Each drag starts from the middle of the range, which leaves equal room both ways and
        // makes the four distances comparable.
        knob.slider.setValue (0.5, juce::dontSendNotification);
        // The look gets the press before the slider, because it sets the velocity parameters and
        // the swap key that the slider's own press then goes by.
        knob.look.mouseDown (gui_test::mouseEvent (knob.slider, { 60, 100 }, mods));
        knob.slider.mouseDown (gui_test::mouseEvent (knob.slider, { 60, 100 }, mods));
        // Twelve moves of 5 px, from 95 to 40, since velocity mode goes by the distance between
        // one event and the next.
        for (int y = 95; y >= 40; y -= 5)
            knob.slider.mouseDrag (gui_test::mouseEvent (knob.slider, { 60, (float) y }, mods));
        knob.slider.mouseUp (gui_test::mouseEvent (knob.slider, { 60, 40 }, mods));
        return std::abs (knob.slider.getValue() - 0.5);
    };

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto absolute = dragChange (left);
    const auto withCtrl = dragChange (left.withFlags (juce::ModifierKeys::ctrlModifier));
    const auto withRight = dragChange (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    const auto rightWithCtrl = dragChange (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier));

    // The plain drag has to move a good way first, or the limits of half its distance would say
    // little.
    EXPECT_GT (absolute, 0.1);
    EXPECT_LT (withCtrl, absolute * 0.5);
    EXPECT_LT (withRight, absolute * 0.5);
    // With the right button the swap key is the button itself, not Ctrl.
    EXPECT_LT (rightWithCtrl, absolute * 0.5);
}

TEST (SliderLAF, LooksOfOneStripShareTheDecodedImageAndReloadsKeepTheFrameCount)
{
    LAFs::SliderLAF attack (Look::attackImage), mix (Look::mixImage);
    ASSERT_EQ (attack.frames.size(), 121);
    EXPECT_EQ (attack.frames[0].getHeight(), 124);
    // Attack and mix are different image types that use one strip, so the same index must give the
    // same picture.
    EXPECT_TRUE (gui_test::sameImage (attack.frames[60], mix.frames[60]));

    // The order covers a change of theme, a repeated theme and the way back. A reload that
    // appended its frames instead of replacing them would show here as 242.
    for (int theme : { 0, 1, 1, 0 })
    {
        attack.setTheme (theme);
        EXPECT_EQ (attack.frames.size(), 121);
    }

    // A type without a strip keeps the default count of null frames.
    LAFs::SliderLAF spare (Look::noImage);
    EXPECT_EQ (spare.frames.size(), 100);
    EXPECT_FALSE (spare.frames[0].isValid());
}

TEST (SliderLAF, DelayedReloadRunsOnlyWhileTheLookExists)
{
    auto gone = std::make_unique<LAFs::SliderLAF> (Look::attackImage);
    auto kept = std::make_unique<LAFs::SliderLAF> (Look::releaseImage);

    for (auto* look : { gone.get(), kept.get() })
    {
        look->reloadOnValueChange = 1;
        // The pending reload is marked at once, before any message has run; no slider has to be
        // given for that.
        look->sliderValueChanged (nullptr);
        EXPECT_EQ (look->reloadPending, 1);
    }

    // Destroys one look while its delayed call is still queued. That call was scheduled first, so
    // it comes due no later than the kept look's.
    gone = nullptr;

    // Both delayed calls are due together; the kept look's shows when they have run.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // Ends as soon as the kept look has reloaded; the five seconds are an upper limit that keeps a
    // lost call from hanging the test.
    while (kept->reloadPending != 0 && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::Thread::sleep (10);
        gui_test::pumpMessages();
    }

    EXPECT_EQ (kept->reloadPending, 0);
    EXPECT_EQ (kept->frames.size(), 121);
}

TEST (SliderLAF, SliderThatOutlivesItsLookKeepsWorking)
{
    juce::Component parent;
    parent.setSize (570, 1104);
    MSlider knob ("knob");
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    parent.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 124, 150);

    {
        // The inner scope ends the look's life before the slider's, and nothing detaches it by
        // hand, so the look's own destructor has to.
        LAFs::SliderLAF look (Look::oversamplingTypeImage, Look::Control::steppedSwitch);
        knob.setLookAndFeel (&look);
        look.setLayout (124, 150, 0, 0, 0, 0);
        gui_test::snapshot (knob);
        ASSERT_TRUE (look.slider == &knob);
    }

    // The switch's drag callback and the listeners no longer reach the look.
    knob.onDragStart();
    EXPECT_TRUE (knob.isEnabled());
    // Notifies the listeners, which would reach the destroyed look if it were still registered.
    // The value lies within the slider's default range of 0 to 10.
    knob.setValue (5.0);
    EXPECT_EQ (knob.getValue(), 5.0);
    // Makes the slider rebuild itself under the default look, which must then draw something.
    knob.sendLookAndFeelChange();
    EXPECT_FALSE (gui_test::isBlank (gui_test::snapshot (knob)));
}

TEST (SliderLAF, LookWhoseSliderIsGoneIgnoresItsTimersAndEvents)
{
    LAFs::SliderLAF look (Look::attackImage);
    {
        juce::Component parent;
        parent.setSize (570, 1104);
        MSlider knob ("knob");
        knob.setLookAndFeel (&look);
        parent.addAndMakeVisible (knob);
        knob.setBounds (0, 0, 124, 150);
        look.setLayout (124, 150, 0, 0, 0, 0);
        gui_test::snapshot (knob);
        // Starts the fade in, so a timer is running when the slider is destroyed at the end of
        // this scope.
        look.mouseEnter (gui_test::mouseEvent (knob, { 60, 60 }, {}));
        ASSERT_NE (look.valueLabel, nullptr);
    }

    // The slider and its label went first, as in every owner; the fades were still due.
    EXPECT_EQ (look.slider, nullptr);
    EXPECT_EQ (look.valueLabel, nullptr);
    // The ticks arrive with neither slider nor label; each must return without touching them.
    for (int id : { 0, 1, 2 })
        look.timerCallback (id);

    juce::Component elsewhere;
    // A press from a component that was not the look's slider must be ignored in the same way.
    look.mouseDown (gui_test::leftClick (elsewhere));
    look.setValueLabelOn (false);
    EXPECT_FALSE (look.hasSlider());
}
