/*
 * Checks the look that draws a toggle button from a strip of stacked frames, and its timers for
 * releasing and blinking. The look learns which button it serves at the first paint after a
 * layout, so tests of that link paint once before they go on. Timer ticks are made by calling
 * timerCallback directly, which keeps the tests independent of real time. Pictures are compared
 * pixel by pixel, with separate checks that they are not simply empty.
 */
#include "GuiTestSupport.h"

#include "gui/ButtonLAF.h"
#include "gui/MToggleButton.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

using Look = LAFs::ButtonLAF;

namespace
{
    // A button with its look installed, inside a parent as the panel holds it.
    struct LookedButton
    {
        // The default size, 46 x 38, equals one frame of the menu strip, so that picture is drawn
        // unscaled; other types are stretched to fit.
        LookedButton (Look::ImageType type, Look::Blink blink = Look::Blink::never,
                      Look::Release release = Look::Release::latching, int width = 46, int height = 38)
            : look (type, blink, release)
        {
            parent.setSize (200, 200);
            parent.addAndMakeVisible (button);
            button.setClickingTogglesState (true);
            // The button refers to the look without owning it, so the look has to stay alive as
            // long as the button uses it.
            button.setLookAndFeel (&look);
            button.setBounds (0, 0, width, height);
            // A zero width and height make the picture fill the button, and a zero centre means
            // the button's own centre.
            look.setDrawArea ((float) width, (float) height, 0, 0, 0, 0);
            button.addListener (&clicks);
        }

        // Members are destroyed in reverse order, so clicks goes before button. The listener is
        // removed here, while both still exist.
        ~LookedButton() { button.removeListener (&clicks); }

        juce::Image paint() { return gui_test::snapshot (button); }

        // The picture the look should show, drawn into the button's area.
        juce::Image expected (const juce::Image& frame) const
        {
            // Uses the look's current draw area, so the tests paint the button before asking for
            // the expected picture.
            juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
            juce::Graphics g (image);
            g.drawImage (frame, look.drawArea, juce::RectanglePlacement::stretchToFit);
            return image;
        }

        struct Clicks : juce::Button::Listener
        {
            // Counts notifications, not state changes: setToggleState with dontSendNotification
            // leaves the count alone.
            void buttonClicked (juce::Button*) override { ++count; }
            int count = 0;
        };

        // The declaration order matters: button comes after look and parent, so it is destroyed
        // before the look it draws with and the parent that holds it.
        juce::Component parent;
        LAFs::ButtonLAF look;
        MToggleButton button;
        Clicks clicks;
    };

    juce::Image stripFrame (const char* data, int size, int frames, int index)
    {
        const auto strip = juce::ImageCache::getFromMemory (data, size);
        // Frames are stacked vertically and equally high. For the menu strip, 76 / 2 = 38, so
        // frame 1 starts at y = 38.
        const auto h = strip.getHeight() / frames;
        return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
    }
}

TEST (ButtonLAF, CutsEachStripIntoItsFrames)
{
    struct Case { Look::ImageType type; int frames; int width; int height; };

    // Sizes are those of one frame, not of the strip: the copy strip has four frames of 38, so it
    // is 152 high and its last frame starts at y = 114.
    for (const auto& c : { Case { Look::bypassImage, 2, 49, 42 }, Case { Look::sizeImage, 2, 50, 24 },
                           Case { Look::abCopyImage, 4, 56, 38 }, Case { Look::menuImage, 2, 46, 38 },
                           Case { Look::themeImage, 2, 50, 50 }, Case { Look::subImage, 2, 65, 38 } })
    {
        SCOPED_TRACE (c.type);
        LAFs::ButtonLAF look (c.type);
        ASSERT_EQ (look.frameCount, c.frames);
        // The loop below indexes the frames, so a wrong count has to stop the test first.
        ASSERT_EQ (look.frames.size(), c.frames);

        for (int i = 0; i < c.frames; ++i)
        {
            EXPECT_EQ (look.frames[i].getWidth(), c.width);
            EXPECT_EQ (look.frames[i].getHeight(), c.height);
            // Frame i lies i frame heights down the strip.
            EXPECT_TRUE (gui_test::sameImage (look.frames[i], look.strip.getClippedImage ({ 0, i * c.height, c.width, c.height })));
        }
        // Off and on are the first two frames themselves, sharing their pixels, not separate
        // pictures that look alike.
        EXPECT_EQ (look.offImage, look.frames[0]);
        EXPECT_EQ (look.onImage, look.frames[1]);
    }
}

TEST (ButtonLAF, EachTypeLoadsItsOwnStrip)
{
    struct Case { Look::ImageType type; const char* data; int size; int frames; };
    const Case cases[] = {
        { Look::bypassImage, BinaryData::ICON_01_bypass_png, BinaryData::ICON_01_bypass_pngSize, 2 },
        { Look::phaseFlipImage, BinaryData::ICON_02_phase_png, BinaryData::ICON_02_phase_pngSize, 2 },
        { Look::oversamplingImage, BinaryData::ICON_04_os_png, BinaryData::ICON_04_os_pngSize, 2 },
        { Look::sidechainImage, BinaryData::ICON_03_sidechain_png, BinaryData::ICON_03_sidechain_pngSize, 2 },
        { Look::abSwitchImage, BinaryData::ICON_12_state_switch_png, BinaryData::ICON_12_state_switch_pngSize, 2 },
        { Look::abCopyImage, BinaryData::ICON_12_state_copy_png, BinaryData::ICON_12_state_copy_pngSize, 4 },
        { Look::menuImage, BinaryData::ICON_19_menu_png, BinaryData::ICON_19_menu_pngSize, 2 },
        { Look::saveImage, BinaryData::ICON_06_save_png, BinaryData::ICON_06_save_pngSize, 2 },
        { Look::saveAsImage, BinaryData::ICON_10_save_as_png, BinaryData::ICON_10_save_as_pngSize, 2 },
        { Look::previousImage, BinaryData::ICON_07_arrow_LEFT_png, BinaryData::ICON_07_arrow_LEFT_pngSize, 2 },
        { Look::nextImage, BinaryData::ICON_09_arrow_RIGHT_png, BinaryData::ICON_09_arrow_RIGHT_pngSize, 2 },
        { Look::sizeImage, BinaryData::S_button_png, BinaryData::S_button_pngSize, 2 },
        { Look::subImage, BinaryData::ICON_04_sub_png, BinaryData::ICON_04_sub_pngSize, 2 },
        { Look::themeImage, BinaryData::BTN_theme_png, BinaryData::BTN_theme_pngSize, 2 },
        { Look::hammerImage, BinaryData::ICON_04_hammer_png, BinaryData::ICON_04_hammer_pngSize, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        LAFs::ButtonLAF look (c.type);
        ASSERT_EQ (look.frames.size(), c.frames);

        // Pixel for pixel the type's own picture, decoded anew, not a shared cached one.
        juce::MemoryInputStream stream (c.data, (size_t) c.size, false);
        // Decoding directly goes around the image cache, so a cache entry mixed up between types
        // could not hide itself by appearing on both sides.
        const auto own = juce::PNGImageFormat().decodeImage (stream);
        ASSERT_TRUE (own.isValid());
        EXPECT_TRUE (gui_test::sameImage (look.strip, own));

        // And no other type's.
        for (const auto& other : cases)
            if (other.data != c.data)
            {
                // Each of the 15 strips is compared with the 14 others, so two types loading the
                // same picture would be caught even if the table itself held a duplicate under
                // another name.
                juce::MemoryInputStream otherStream (other.data, (size_t) other.size, false);
                EXPECT_FALSE (gui_test::sameImage (look.strip, juce::PNGImageFormat().decodeImage (otherStream))) << other.type;
            }
    }
}

TEST (ButtonLAF, DrawsTheFrameOfTheToggleState)
{
    LookedButton b (Look::menuImage);
    // Cuts the frame from the resource instead of taking it from the look, so an error in the
    // look's own cutting would show up as a difference.
    const auto frame = [] (int i) { return stripFrame (BinaryData::ICON_19_menu_png, BinaryData::ICON_19_menu_pngSize, 2, i); };

    const auto off = b.paint();
    EXPECT_TRUE (gui_test::sameImage (off, b.expected (frame (0))));
    // The comparison above would also pass if both pictures were empty.
    EXPECT_FALSE (gui_test::isBlank (off));

    b.button.setToggleState (true, juce::dontSendNotification);
    const auto on = b.paint();
    EXPECT_TRUE (gui_test::sameImage (on, b.expected (frame (1))));
    EXPECT_FALSE (gui_test::sameImage (on, off));
}

TEST (ButtonLAF, TypesWithoutAStripDrawNothingButStillToggle)
{
    // The value 99 lies outside the listed types and has to behave like a type without a picture.
    for (const auto type : { Look::noImage, Look::meterModeImage, Look::ImageType (99) })
    {
        SCOPED_TRACE (type);
        LookedButton b (type);
        EXPECT_TRUE (gui_test::isBlank (b.paint()));

        b.button.triggerClick();
        // The click from triggerClick is delivered here; before this the toggle state has not
        // changed yet.
        gui_test::pumpMessages();
        EXPECT_TRUE (b.button.getToggleState());
        EXPECT_EQ (b.clicks.count, 1);
        EXPECT_TRUE (gui_test::isBlank (b.paint()));
    }
}

TEST (ButtonLAF, DrawAreaFillsTheButtonOrIsCentred)
{
    // The 100 x 50 button is larger than the 49 x 42 frame, so filling it really requires
    // stretching.
    LookedButton b (Look::bypassImage, Look::Blink::never, Look::Release::latching, 100, 50);
    b.paint();
    EXPECT_EQ (b.look.drawArea, juce::Rectangle<float> (0, 0, 100, 50));

    b.look.setDrawArea (100, 50, 20, 10, 0, 0);
    const auto image = b.paint();
    // The button's centre is (50, 25), so a 20 x 10 area starts at (50 - 10, 25 - 5) = (40, 20).
    EXPECT_EQ (b.look.drawArea, juce::Rectangle<float> (40, 20, 20, 10));

    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
        {
            if (! juce::Rectangle<int> (40, 20, 20, 10).contains (x, y))
            {
                // An assertion stops at the first stray pixel; an expectation could report up to
                // 5000 - 200 = 4800 of them.
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            }
        }

    // An explicit centre moves the area.
    b.look.setDrawArea (100, 50, 20, 10, 30, 15);
    b.paint();
    // Around the given centre (30, 15) the area starts at (30 - 10, 15 - 5) = (20, 10).
    EXPECT_EQ (b.look.drawArea, juce::Rectangle<float> (20, 10, 20, 10));
}

TEST (ButtonLAF, FirstPaintAttachesTheLookToItsButton)
{
    LookedButton b (Look::bypassImage, Look::Blink::never, Look::Release::momentary);
    // Installing the look and setting the draw area are not enough to attach it; only the paint
    // below does that.
    EXPECT_TRUE (b.look.button == nullptr);
    EXPECT_FALSE (b.look.hasButton());

    b.paint();
    EXPECT_TRUE (b.look.button == &b.button);
    EXPECT_TRUE (b.look.hasButton());
    // The request is used up by the paint, so it does not stay pending for the following ones.
    EXPECT_FALSE (b.look.attachPending);

    // Every layout re-arms the attachment.
    b.look.setDrawArea (46, 38, 0, 0, 0, 0);
    EXPECT_TRUE (b.look.attachPending);
}

TEST (ButtonLAF, MomentaryButtonFallsBackToOffWithoutNotifying)
{
    LookedButton b (Look::saveImage, Look::Blink::never, Look::Release::momentary);
    // Must be set before mouseUp, which starts the timer with this interval.
    b.look.momentaryIntervalMs = 100;
    b.paint();

    // The state is set silently and mouseUp goes straight to the look, so no click is counted
    // here. Any count at the end would come from the release itself.
    b.button.setToggleState (true, juce::dontSendNotification);
    b.look.mouseUp (gui_test::leftClick (b.button));
    EXPECT_EQ (b.look.getTimerInterval (LAFs::ButtonLAF::momentaryTimer), 100);
    const auto flash = b.paint();
    EXPECT_TRUE (gui_test::sameImage (flash, b.expected (b.look.frames[1])));

    b.look.timerCallback (LAFs::ButtonLAF::momentaryTimer);
    // Gives a notification that was sent asynchronously the chance to arrive before the count is
    // read.
    gui_test::pumpMessages();
    EXPECT_FALSE (b.button.getToggleState());
    // The release happens once per click, so its timer stops itself, unlike the blink timer.
    EXPECT_FALSE (b.look.isTimerRunning (LAFs::ButtonLAF::momentaryTimer));
    EXPECT_EQ (b.clicks.count, 0);
    const auto released = b.paint();
    EXPECT_TRUE (gui_test::sameImage (released, b.expected (b.look.frames[0])));
}

TEST (ButtonLAF, BlinkAlternatesTheOnPictureAndNeverStops)
{
    LookedButton b (Look::saveAsImage, Look::Blink::afterClick, Look::Release::momentary);
    b.paint();
    b.look.mouseUp (gui_test::leftClick (b.button));
    EXPECT_EQ (b.look.getTimerInterval (LAFs::ButtonLAF::blinkTimer), 500);

    for (int tick = 0; tick < 6; ++tick)
    {
        b.look.timerCallback (LAFs::ButtonLAF::blinkTimer);
        // The first tick puts the off frame in place of the on picture, the second brings the on
        // frame back, and so on. The off picture is not touched, so the blinking shows while the
        // button is on.
        EXPECT_EQ (b.look.onImage, b.look.frames[tick % 2 == 0 ? 0 : 1]) << tick;
    }
    EXPECT_TRUE (b.look.isTimerRunning (LAFs::ButtonLAF::blinkTimer));

    // A look without blinking starts no blink timer.
    LookedButton plain (Look::bypassImage);
    // With neither blinking nor a momentary release asked for, the click has no timer to start.
    plain.look.mouseUp (gui_test::leftClick (plain.button));
    EXPECT_FALSE (plain.look.isTimerRunning (LAFs::ButtonLAF::blinkTimer));
    EXPECT_FALSE (plain.look.isTimerRunning (LAFs::ButtonLAF::momentaryTimer));
}

TEST (ButtonLAF, ImageVariantPicksTheCopyToAFramesOnTheCopyButtonOnly)
{
    LAFs::ButtonLAF copy (Look::abCopyImage, Look::Blink::never, Look::Release::momentary);
    copy.setImageVariant (true);
    // The four frames form two off/on pairs: 0 and 1 for the normal variant, 2 and 3 for the
    // other.
    EXPECT_EQ (copy.offImage, copy.frames[2]);
    EXPECT_EQ (copy.onImage, copy.frames[3]);
    copy.setImageVariant (false);
    EXPECT_EQ (copy.offImage, copy.frames[0]);
    EXPECT_EQ (copy.onImage, copy.frames[1]);

    LAFs::ButtonLAF abSwitch (Look::abSwitchImage);
    // Keeps handles to the current pictures. The comparisons below then demand the very same
    // images, not just equal ones.
    const auto off = abSwitch.offImage, on = abSwitch.onImage;
    abSwitch.setImageVariant (true);
    EXPECT_EQ (abSwitch.offImage, off);
    EXPECT_EQ (abSwitch.onImage, on);
}

TEST (ButtonLAF, SubStripDependsOnTheThemeOnlyWhenLoading)
{
    LAFs::ButtonLAF sub (Look::subImage);
    ASSERT_TRUE (sub.strip.isValid());
    // The strip was loaded by the constructor, and changing to theme 0 afterwards does not drop
    // it.
    sub.setTheme (0);
    EXPECT_TRUE (sub.strip.isValid());
    EXPECT_TRUE (sub.onImage.isValid());

    // A look built under theme 0 never had the strip.
    LAFs::ButtonLAF other (Look::subImage);
    other.theme = 0;
    // The constructor has already loaded the strip under the starting theme. It is cleared here so
    // that loadImages, called again with theme 0, has to decide afresh whether to load it.
    other.strip = {};
    other.loadImages (Look::subImage);
    EXPECT_FALSE (other.strip.isValid());
    EXPECT_FALSE (other.offImage.isValid());
}

TEST (ButtonLAF, ReloadsLeaveExactlyFrameCountFrames)
{
    LAFs::ButtonLAF copy (Look::abCopyImage, Look::Blink::never, Look::Release::momentary);
    for (int i = 0; i < 3; ++i)
    {
        // Each pass reloads the frames. If they were added without clearing the old ones, the
        // count would grow from 4 to 8 after the first reload.
        copy.setTheme (1);
        copy.setImageVariant (i % 2 == 0);
        EXPECT_EQ (copy.frames.size(), 4);
    }

    LAFs::ButtonLAF single (Look::bypassImage);
    single.singleImage = 1;
    // The flag was set after construction, so a reload is needed for it to take effect. Both
    // frames are still cut, but the on picture becomes the off frame.
    single.setTheme (0);
    EXPECT_EQ (single.frames.size(), 2);
    EXPECT_EQ (single.onImage, single.frames[0]);
}

TEST (ButtonLAF, LooksOfOneTypeShareTheDecodedStrip)
{
    // Two strips that failed to load would be equal too: each must hold a picture.
    LAFs::ButtonLAF a (Look::bypassImage), b (Look::bypassImage), other (Look::menuImage);
    for (const auto* look : { &a, &b, &other })
    {
        ASSERT_TRUE (look->strip.isValid());
        ASSERT_FALSE (look->strip.getBounds().isEmpty());
    }

    // Equality here means shared pixel data, so the second look did not decode the strip again.
    EXPECT_EQ (a.strip, b.strip);
    EXPECT_NE (a.strip, other.strip);
    // The check above shows separate data; this one shows that the content differs too.
    EXPECT_FALSE (gui_test::sameImage (a.strip, other.strip));
}

TEST (ButtonLAF, ButtonThatOutlivesItsLookKeepsWorking)
{
    juce::Component parent;
    parent.setSize (100, 100);
    MToggleButton button;
    button.setClickingTogglesState (true);
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 46, 38);

    {
        // Lives in an inner scope so that it is destroyed while the button still has it installed;
        // the test does not detach it first.
        LAFs::ButtonLAF look (Look::menuImage, Look::Blink::afterClick, Look::Release::momentary);
        button.setLookAndFeel (&look);
        look.setDrawArea (46, 38, 0, 0, 0, 0);
        gui_test::snapshot (button);
        // Without the attachment the rest would not cover a look that knew its button.
        ASSERT_TRUE (look.button == &button);
    }

    // The look is gone: the button paints with the default look and still clicks.
    EXPECT_FALSE (gui_test::isBlank (gui_test::snapshot (button)));
    button.triggerClick();
    gui_test::pumpMessages();
    // Toggling belongs to the button, so it works without the look.
    EXPECT_TRUE (button.getToggleState());
}

TEST (ButtonLAF, LookWhoseButtonIsGoneIgnoresItsTimers)
{
    // The reverse of the test above: the look is declared outside the scope and outlives its
    // button.
    LAFs::ButtonLAF look (Look::saveAsImage, Look::Blink::afterClick, Look::Release::momentary);
    {
        juce::Component parent;
        parent.setSize (100, 100);
        MToggleButton button;
        button.setLookAndFeel (&look);
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 46, 38);
        look.setDrawArea (46, 38, 0, 0, 0, 0);
        // The paint attaches the look, and the mouseUp after it starts the timers that will still
        // be pending when the scope ends.
        gui_test::snapshot (button);
        look.mouseUp (gui_test::leftClick (button));
        ASSERT_TRUE (look.isTimerRunning (LAFs::ButtonLAF::momentaryTimer));
    }

    // The release and the blink were still due when the button went.
    EXPECT_EQ (look.button, nullptr);
    // Called by hand in place of the pending ticks: both must cope with a button that no longer
    // exists.
    look.timerCallback (LAFs::ButtonLAF::momentaryTimer);
    look.timerCallback (LAFs::ButtonLAF::blinkTimer);
    EXPECT_FALSE (look.hasButton());
    // The momentary timer stops even when there is no button left to release.
    EXPECT_FALSE (look.isTimerRunning (LAFs::ButtonLAF::momentaryTimer));
}
