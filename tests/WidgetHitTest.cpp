#include "GuiTestSupport.h"

#include "gui/MSlider.h"
#include "gui/MToggleButton.h"

#include <gtest/gtest.h>

namespace
{
    struct SliderSetup
    {
        const char* what;
        int width, height;
        std::function<void (MSlider&)> configure;
    };

    struct HitCase
    {
        int setup;
        int x, y;
        bool hit;
    };

    const auto relative = [] (juce::Rectangle<float> area)
    {
        return [area] (MSlider& s) { s.hitMode = MSlider::relativeRectangle; s.hitArea = area; };
    };

    const auto circle = [] (MSlider& s)
    {
        s.hitMode = MSlider::circleOrExtraArea;
        s.circleCentreX = 1.0f;
        s.circleCentreY = 1.0f;
        s.circleRadius = 1.0f;
    };

    const auto curve = [] (float side)
    {
        return [side] (MSlider& s)
        {
            s.hitMode = MSlider::curveOrExtraArea;
            s.curveSide = side;
            s.curveThickness = 0.1f;
            for (auto* factor : { &s.curveStartX, &s.curveStartY, &s.curveControl1X, &s.curveControl1Y,
                                  &s.curveControl2X, &s.curveControl2Y, &s.curveEndX, &s.curveEndY })
                *factor = -1.0f;
        };
    };

    // The last row pairs mode 3 with an empty area, so a hit there shows that the area plays no
    // part in that mode.
    const std::vector<SliderSetup> setups {
        /* 0 */ { "new slider",              100, 40,  [] (MSlider&) {} },
        /* 1 */ { "right half",              100, 40,  relative ({ 0.5f, 0.0f, 0.5f, 1.0f }) },
        /* 2 */ { "ratio scale",             423, 87,  relative ({ 0.0f, 0.0f, 1.0f, 0.6f }) },
        /* 3 */ { "sidechain scale",         423, 87,  relative ({ 0.0f, 0.0f, 1.0f, 0.55f }) },
        /* 4 */ { "circle",                  100, 50,  circle },
        /* 5 */ { "circle, odd size",        101, 51,  circle },
        /* 6 */ { "curve bulging right",     100, 100, curve (0.0f) },
        /* 7 */ { "curve bulging left",      100, 100, curve (1.0f) },
        /* 8 */ { "unknown mode",            100, 40,  [] (MSlider& s) { s.hitMode = 3; s.hitArea = { 0, 0, 0, 0 }; } },
    };

    // Many points sit on either side of an edge, and an area's right and bottom edges are
    // excluded. At 423 by 87 a height of 0.6 ends at 52.2, so 52 hits and 53 misses; 0.55 ends at
    // 47.85, so 47 hits and 48 misses.
    const std::vector<HitCase> hitCases {
        { 0, 0, 0, true }, { 0, 99, 39, true },
        { 1, 49, 20, false }, { 1, 50, 20, true }, { 1, 99, 20, true }, { 1, 100, 20, false },
        { 2, 200, 52, true }, { 2, 200, 53, false },
        { 3, 200, 47, true }, { 3, 200, 48, false },
        // Radius 25 around (50, 25); the default extra area is (10, 40, 80, 10).
        { 4, 50, 0, true }, { 4, 76, 25, false }, { 4, 76, 45, true }, { 4, 95, 45, false },
        // The halves are truncated before the product: radius 25 around (50.5, 25.5), not 25.5.
        { 5, 75, 30, true }, { 5, 75, 31, false },
        // Start (0, 0), controls (80, 20) and (80, 60), end (0, 100): the band reaches x = 60 at y = 42.5.
        { 6, 60, 42, true }, { 6, 5, 42, false }, { 6, 95, 42, false }, { 6, 50, 90, true },
        // Start (100, 0), controls (17, 20) and (17, 60), end (100, 100): x = 37.75 at y = 42.5.
        { 7, 38, 42, true }, { 7, 60, 42, false }, { 7, 95, 42, false },
        { 8, 0, 0, true }, { 8, 99, 39, true },
    };
}

TEST (MSlider, HitTestFollowsItsMode)
{
    for (const auto& c : hitCases)
    {
        const auto& setup = setups[(size_t) c.setup];
        SCOPED_TRACE (juce::String (setup.what) + " at " + juce::String (c.x) + ", " + juce::String (c.y));

        // A new slider for each case keeps one row's fields out of the next. The fields are set
        // after the size and no resize follows, so hitTest has to work from their current values.
        MSlider slider ("slider");
        slider.setSize (setup.width, setup.height);
        setup.configure (slider);
        EXPECT_EQ (slider.hitTest (c.x, c.y), c.hit);
    }
}

TEST (MSlider, KeepsItsNameAndItsFrameworkDefaults)
{
    MSlider slider ("vh_orvela_attack_sldr");
    juce::Slider plain;

    EXPECT_EQ (slider.getName(), "vh_orvela_attack_sldr");
    EXPECT_EQ (slider.hitMode, MSlider::wholeRectangle);
    EXPECT_EQ (slider.getSliderStyle(), plain.getSliderStyle());
    EXPECT_EQ (slider.getTextBoxPosition(), plain.getTextBoxPosition());
    EXPECT_EQ (slider.getMaximum(), plain.getMaximum());
}

TEST (MToggleButton, ReactsOnlyInsideItsHitArea)
{
    MToggleButton button;
    button.setSize (40, 40);

    EXPECT_TRUE (button.hitTest (0, 0));
    EXPECT_TRUE (button.hitTest (39, 39));

    // On 40 by 40 this covers 10 up to but not including 30 both ways. Each miss below crosses one
    // side while the other coordinate stays inside.
    button.hitArea = { 0.25f, 0.25f, 0.5f, 0.5f };
    struct Point { int x, y; bool hit; };
    for (const auto& p : { Point { 10, 10, true }, Point { 29, 29, true }, Point { 9, 20, false },
                           Point { 30, 20, false }, Point { 20, 9, false }, Point { 20, 30, false } })
        EXPECT_EQ (button.hitTest (p.x, p.y), p.hit) << p.x << ", " << p.y;
}

TEST (MSlider, PaintsAsTheFrameworkWidgets)
{
    juce::LookAndFeel_V4 look;

    juce::Slider plainSlider;
    MSlider slider ("s");
    for (auto* s : { &plainSlider, static_cast<juce::Slider*> (&slider) })
    {
        s->setLookAndFeel (&look);
        s->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s->setRange (0.0, 1.0);
        s->setValue (0.3);
        s->setSize (80, 100);
    }
    const auto painted = gui_test::snapshot (slider);
    // Two blank images would also be equal, so the picture must first be shown to hold something.
    EXPECT_FALSE (gui_test::isBlank (painted));
    EXPECT_TRUE (gui_test::sameImage (painted, gui_test::snapshot (plainSlider)));

    juce::ToggleButton plainButton ("on");
    MToggleButton button;
    button.setButtonText ("on");
    for (auto* b : { &plainButton, static_cast<juce::ToggleButton*> (&button) })
    {
        b->setLookAndFeel (&look);
        b->setToggleState (true, juce::dontSendNotification);
        b->setSize (60, 24);
    }
    const auto paintedButton = gui_test::snapshot (button);
    EXPECT_FALSE (gui_test::isBlank (paintedButton));
    EXPECT_TRUE (gui_test::sameImage (paintedButton, gui_test::snapshot (plainButton)));

    // Detaches look while it still exists; JUCE expects no component to refer to a look-and-feel
    // when it is deleted.
    for (auto* c : std::initializer_list<juce::Component*> { &plainSlider, &slider, &plainButton, &button })
        c->setLookAndFeel (nullptr);
}
