/*
 * Draws the images of the level meter: the dial face lit and unlit, the needles, the LED arc, the
 * side bars and the row of gain reduction LEDs. Face, needles and arc work in one set of layout
 * coordinates and take their angles from geom::needleAngle about geom::pivot, so they line up when
 * stacked. The moving parts are strips with one frame per position, drawn by a callback that gets
 * the frame number. drawMeters pairs each image with its file name and frame count. A change to
 * the shared geometry therefore moves several images together.
 */
#include "Art.h"

#include <cmath>

namespace art
{
using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

namespace
{
    juce::Point<float> pivotPoint() { return { geom::pivot.x, geom::pivot.y }; }

    // Scale marks in dB and whether each carries a number.
    struct Mark { float dB; const char* label; };
    // A null label also makes the tick short and thin, so adding a number here changes the tick as
    // well.
    const Mark marks[] = { { -40, "40" }, { -30, nullptr }, { -24, nullptr }, { -20, nullptr },
                           { -18, "18" }, { -15, nullptr }, { -12, nullptr }, { -10, nullptr }, { -9, "9" },
                           { -8, nullptr }, { -7, nullptr }, { -6, "6" }, { -5, nullptr }, { -4, nullptr },
                           { -3, "3" }, { -2, nullptr }, { -1, nullptr }, { 0, "0" } };

    // Goes from dB to a fraction of the scale, then to a frame position, then to an angle. The
    // frame position is not rounded, so a tick sits at its exact place while a needle can only
    // stop at whole frames.
    float markAngle (float dB)
    {
        return geom::needleAngle (geom::meterFraction (dB) * (float) (geom::needleFrames - 1));
    }

    Path arcPath (float radius, float from, float to)
    {
        // JUCE measures these angles in radians clockwise from straight up, so negative values lie
        // left of the pivot's vertical.
        Path p;
        p.addCentredArc (geom::pivot.x, geom::pivot.y, radius, radius, 0.0f, from, to, true);
        return p;
    }

    // A small emblem: a ring around a V.
    void emblem (Graphics& g, juce::Point<float> c, float r, Colour colour)
    {
        // All sizes follow r. At r = 10 the ring is 1.4 thick, the V is 1.7 thick, and its point
        // lies 5 below the centre.
        g.setColour (colour);
        g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, r * 0.14f);
        Path v;
        v.startNewSubPath (c.x - r * 0.5f, c.y - r * 0.42f);
        v.lineTo (c.x, c.y + r * 0.5f);
        v.lineTo (c.x + r * 0.5f, c.y - r * 0.42f);
        g.strokePath (v, juce::PathStrokeType (r * 0.17f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

//==============================================================================
// The meter face, drawn on the meter's 482 x 256 layout and stretched to the
// image's 494 x 271, so that it lines up with the needles, arc and bars when the
// meter stretches it back.
static juce::Image face (bool lit)
{
    using namespace geom;
    auto image = newImage ((int) faceW, (int) faceH);
    Graphics g (image);
    // From here on, coordinates are layout units. The axes scale differently, about 1.025 across
    // and 1.059 down, so circles are slightly tall in the file and become round when the meter
    // stretches the image back.
    g.addTransform (juce::AffineTransform::scale (faceW / meterW, faceH / meterH));

    const Rectangle<float> all (0, 0, meterW, meterH);
    g.setGradientFill (juce::ColourGradient (Colour (0xff303237), 0, 0, Colour (0xff131416), 0, meterH, false));
    g.fillRoundedRectangle (all, 12.0f);
    // The fixed seed gives both faces the same brushing, so the grain does not jump when the lamp
    // switches, and repeated runs draw the same image.
    juce::Random rng (0x564d);
    for (int y = 2; y < (int) meterH - 2; ++y)   // faint horizontal brushing
    {
        g.setColour ((rng.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (rng.nextFloat() * 0.035f));
        g.fillRect (4.0f, (float) y, meterW - 8.0f, 1.0f);
    }
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawRoundedRectangle (all.reduced (0.75f), 12.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (all.reduced (2.0f), 11.0f, 1.0f);

    // The recess is 2.5 larger than the bar on each side, so a dark rim stays visible once the bar
    // image covers the middle. The light line sits half a unit lower to catch the bottom edge.
    for (const auto& bar : { leftBar, rightBar })
    {
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillRoundedRectangle (bar.expanded (2.5f), 5.0f);
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.drawRoundedRectangle (bar.expanded (3.0f).translated (0, 0.5f), 5.5f, 1.0f);
    }

    // Window: a cream dial lit by a lamp above its top edge.
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (window.expanded (3.0f), 10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (window.expanded (3.5f).translated (0, 0.5f), 10.5f, 1.0f);

    Path windowShape;
    windowShape.addRoundedRectangle (window, 8.0f);
    {
        // Keeps the dial, shadow and glare inside the rounded window. The clip has to end before
        // the outline at the bottom is stroked, because half of that line's width lies outside the
        // shape.
        Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (windowShape);
        const auto cx = window.getCentreX();
        // Radial: the centre is 20 above the window and the second point sets the radius, so the
        // dial is brightest at the top middle and darkens towards the lower corners. The extra
        // colour sits at 45% of that radius.
        juce::ColourGradient dial (lit ? Colour (0xfffff4d2) : Colour (0xff877a62), cx, window.getY() - 20.0f,
                                   lit ? Colour (0xffa9793c) : Colour (0xff3a3128), cx + 230.0f, window.getBottom() + 60.0f, true);
        dial.addColour (0.45, lit ? Colour (0xfff3d9a0) : Colour (0xff6e6250));
        g.setGradientFill (dial);
        g.fillRect (window);

        // The bezel's shadow on the dial; unlit, a deep band along the top.
        const auto band = lit ? 14.0f : 46.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (lit ? 0.35f : 0.62f), 0, window.getY(),
                                                 juce::Colours::transparentBlack, 0, window.getY() + band, false));
        g.fillRect (window.withHeight (band));

        const auto ink = lit ? Colour (0xff2a2114) : Colour (0xff1a1610);
        const auto red = lit ? colours::scaleRed : Colour (0xff6a2a20);

        // Groove that carries the LED arc.
        g.setColour (Colour (0xff2a241b).withAlpha (lit ? 0.92f : 0.96f));
        // Extends 2.5 degrees past needleSweep on both sides. Its width of 9 leaves half a unit on
        // either side of the 8 wide glow that arcStrip draws along the same radius.
        g.strokePath (arcPath (arcRadius, -juce::degreesToRadians (needleSweep + 2.5f), juce::degreesToRadians (needleSweep + 2.5f)),
                      juce::PathStrokeType (9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The baseline starts at -60 dB, further down than the lowest tick at -40. The black and
        // red parts meet at -3.
        const auto left = markAngle (-60), right = markAngle (0), hot = markAngle (-3);
        g.setColour (red);
        // Centred 3.5 outside the scale line and 6 wide, the band covers 0.5 to 6.5 beyond it. The
        // line itself reaches 0.8, so the two join without a gap.
        g.strokePath (arcPath (scaleRadius + 3.5f, hot, right), juce::PathStrokeType (6.0f));
        g.setColour (ink);
        g.strokePath (arcPath (scaleRadius, left, hot), juce::PathStrokeType (1.6f));
        g.setColour (red);
        g.strokePath (arcPath (scaleRadius, hot, right), juce::PathStrokeType (1.6f));

        for (const auto& m : marks)
        {
            // Ticks grow outwards from the scale line and numbers sit 16 inside it. The -3 limit
            // below must agree with the start of the red band; it makes -3, -2, -1 and 0 red.
            const auto a = markAngle (m.dB);
            const auto major = m.label != nullptr;
            Path tick;
            tick.startNewSubPath (polar (pivotPoint(), scaleRadius, a));
            tick.lineTo (polar (pivotPoint(), scaleRadius + (major ? 14.0f : 8.0f), a));
            g.setColour (m.dB >= -3 ? red : ink);
            g.strokePath (tick, juce::PathStrokeType (major ? 2.2f : 1.3f));
            if (m.label != nullptr)
            {
                const auto at = polar (pivotPoint(), scaleRadius - 16.0f, a);
                text (g, m.label, at.x, at.y, 19.0f, m.dB >= -3 ? red : ink);
            }
        }

        auto sign = [&] (const juce::String& t, float x, float y, Colour c)
        {
            // Centres the outline by its own bounds, not by the font's baseline, so that the thin
            // minus and the tall plus both sit exactly at y = 160.
            auto p = textPath (t, 0, 0, 30.0f);
            const auto b = p.getBounds();
            p.applyTransform (juce::AffineTransform::translation (x - b.getCentreX(), y - b.getCentreY()));
            g.setColour (c);
            g.fillPath (p);
        };
        sign (juce::String::fromUTF8 ("\xe2\x88\x92"), 80.0f, 160.0f, ink);
        sign ("+", 402.0f, 160.0f, red);
        text (g, "IN", 81.0f, 178.0f, 15.0f, ink, 0.05f);
        text (g, "OUT", 401.0f, 178.0f, 15.0f, ink, 0.05f);
        text (g, "RAW+IN", 94.5f, 224.0f, 10.5f, ink.withAlpha (0.8f), 0.06f);
        text (g, "dBFS IO", cx, 163.0f, 15.0f, ink, 0.06f);
        emblem (g, { cx, 199.0f }, 10.0f, ink.withAlpha (0.75f));

        // Glass: a broad soft reflection over the upper half.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.16f : 0.05f), 0, window.getY(),
                                                 juce::Colours::transparentWhite, 0, window.getCentreY(), false));
        // Only the lowest 80 units of the ellipse fall below the window's top edge, and the clip
        // drops the rest. That leaves a curved lower edge. It is painted last so that it lies over
        // the ink as well.
        Path glare;
        glare.addEllipse (window.getX() - 40.0f, window.getY() - 110.0f, window.getWidth() + 80.0f, 190.0f);
        g.fillPath (glare);
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (windowShape, juce::PathStrokeType (1.0f));
    return image;
}

// A needle on transparency, pivot below the frame; frames sweep left to right.
static juce::Image needleStrip (Colour colour)
{
    using namespace geom;
    const auto origin = needleArea.getPosition();
    return strip ((int) needleArea.getWidth(), (int) needleArea.getHeight(), needleFrames, [&] (Graphics& g, int f)
    {
        // Moves the needle area's corner to the frame's origin, so the shape can be given in the
        // same layout coordinates as the face.
        g.addTransform (juce::AffineTransform::translation (-origin.x, -origin.y));
        const auto a = needleAngle ((float) f);
        auto shape = [&] (float widen)
        {
            const auto base = polar (pivotPoint(), needleInner, a), tip = polar (pivotPoint(), needleOuter, a);
            // A unit vector at right angles to the needle. At angle 0 it is (1, 0), straight
            // across an upright needle. The outline is 2.6 wide at the base and 1.1 at the tip
            // before widening.
            const juce::Point<float> n (std::cos (a), std::sin (a));   // across the needle
            Path p;
            p.startNewSubPath (base + n * (1.3f + widen));
            p.lineTo (tip + n * (0.55f + widen));
            p.lineTo (tip - n * (0.55f + widen));
            p.lineTo (base - n * (1.3f + widen));
            p.closeSubPath();
            return p;
        };
        // The shadow is 1.2 wider than the needle and is moved after shaping, so it falls to the
        // lower right at every angle. It goes down first so that the needle covers it.
        auto shadow = shape (0.6f);
        shadow.applyTransform (juce::AffineTransform::translation (2.5f, 3.0f));
        g.setColour (juce::Colours::black.withAlpha (0.16f));
        g.fillPath (shadow);
        g.setColour (colour);
        g.fillPath (shape (0.0f));
    });
}

// The LED arc: dim along its whole length, lit white from its left end.
static juce::Image arcStrip()
{
    using namespace geom;
    const auto frameH = 82;
    return strip ((int) arcArea.getWidth(), frameH, needleFrames, [&] (Graphics& g, int f)
    {
        // The shift must come before the scaling: the area's top edge first goes to 0, then its
        // height is fitted to the 82 pixel frame. The other way round, the offset would no longer
        // match. Drawing the frame back into arcArea undoes the stretch.
        g.addTransform (juce::AffineTransform::translation (-arcArea.getX(), -arcArea.getY())
                            .scaled (1.0f, (float) frameH / arcArea.getHeight()));
        // The lit part ends at the angle needleStrip uses for the same frame number, so equal
        // frames keep arc and needle together.
        const auto from = needleAngle (0), to = needleAngle ((float) f), end = needleAngle ((float) (needleFrames - 1));
        const auto round = juce::PathStrokeType (3.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (Colour (0xff4a4640));
        g.strokePath (arcPath (arcRadius, from, end), round);
        // At frame 0 start and end are equal, and rounded ends could still leave a lit dot, so
        // only the dim line is drawn.
        if (f == 0)
            return;
        const auto lit = arcPath (arcRadius, from, to);
        // The wide, faint glow goes under the narrow bright line.
        g.setColour (Colour (0xffdfe9ff).withAlpha (0.22f));
        g.strokePath (lit, juce::PathStrokeType (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (Colour (0xfffbfdff));
        g.strokePath (lit, round);
    });
}

// A column of 34 LED segments in a dark slot, lit from the bottom.
static juce::Image barStrip()
{
    using namespace geom;
    // One frame more than there are segments, because frame 0 shows none lit and the last frame
    // shows all.
    constexpr int w = 26, h = 180, segments = barFrames - 1;
    return strip (w, h, barFrames, [&] (Graphics& g, int f)
    {
        const Rectangle<float> slot (0, 0, (float) w, (float) h);
        g.setColour (Colour (0xff0a0a0b));
        g.fillRoundedRectangle (slot, 4.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (slot.reduced (0.5f), 4.0f, 1.0f);
        for (int i = 0; i < segments; ++i)
        {
            // Segments are 4 high at a pitch of 5, counted from the bottom: segment 0 covers 171
            // to 175 and segment 33 covers 6 to 10. The slot is almost full, so a larger barFrames
            // needs a smaller pitch.
            const Rectangle<float> seg (6.0f, (float) (175 - (i + 1) * 5 + 1), 14.0f, 4.0f);
            if (i < f)
            {
                g.setColour (Colour (0xffdfe9ff).withAlpha (0.25f));
                // The glow spreads 0.8 up and down, less than the gap of 1, so it stays off the
                // neighbouring segments.
                g.fillRoundedRectangle (seg.expanded (2.0f, 0.8f), 2.0f);
                g.setColour (Colour (0xfffafcff));
                g.fillRoundedRectangle (seg, 1.0f);
            }
            else
            {
                g.setColour (Colour (0xff26282b));
                g.fillRoundedRectangle (seg, 1.0f);
            }
        }
    });
}

// Ten round LEDs; frame n lights the n rightmost in one colour.
static juce::Image gainReductionStrip()
{
    constexpr int w = 500, h = 57, count = 10;
    return strip (w, h, geom::grFrames, [&] (Graphics& g, int f)
    {
        // The frame number sets one colour for the whole row: green up to 3, amber for 4 to 6, red
        // from 7.
        const auto colour = f <= 3 ? Colour (0xff3ee27a) : f <= 6 ? Colour (0xffffb22e) : Colour (0xffff4032);
        for (int i = 0; i < count; ++i)
        {
            // Centres run from 24 to 402, which leaves the right end of the 500 wide frame free
            // for a number.
            const juce::Point<float> c (24.0f + 42.0f * (float) i, 28.5f);
            // At f = 3 this lights LEDs 7, 8 and 9; at f = 0 the limit is 10 and none light.
            const auto lit = i >= count - f;
            constexpr float r = 12.0f;
            if (lit)
            {
                // The halo's radius of 22 ends short of the next LED's rim, which starts 28 from
                // this centre, so neighbours drawn earlier are not tinted. The black rim and body
                // then cover its middle.
                g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.38f), c.x, c.y, colour.withAlpha (0.0f), c.x + 22.0f, c.y, true));
                g.fillEllipse (c.x - 22.0f, c.y - 22.0f, 44.0f, 44.0f);
            }
            g.setColour (juce::Colours::black);
            g.fillEllipse (c.x - r - 2.0f, c.y - r - 2.0f, 2 * r + 4.0f, 2 * r + 4.0f);
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawEllipse (c.x - r - 2.0f, c.y - r - 1.5f, 2 * r + 4.0f, 2 * r + 4.0f, 1.0f);
            const auto core = lit ? colour.brighter (0.9f) : Colour (0xff34363a);
            const auto edge = lit ? colour : Colour (0xff141517);
            g.setGradientFill (juce::ColourGradient (core, c.x, c.y - 2.0f, edge, c.x + r, c.y + r * 0.5f, true));
            g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
            g.setColour (juce::Colours::white.withAlpha (lit ? 0.55f : 0.18f));
            g.fillEllipse (c.x - 5.5f, c.y - 8.5f, 7.0f, 4.5f);
        }
    });
}

std::vector<Entry> drawMeters()
{
    // Each count must equal the number of frames in its strip, since frames are cut by dividing
    // the image height by it. The names are also the keys the panel preview looks up, so a rename
    // has to be made there too.
    return {
        { "Orvl_VU_MTR_on.png", face (true), 1 },
        { "Orvl_VU_MTR_off.png", face (false), 1 },
        { "Orvl_VU_blk.png", needleStrip (Colour (0xff121212)), geom::needleFrames },
        { "Orvl_VU_red.png", needleStrip (Colour (0xffd92a1c)), geom::needleFrames },
        { "Orvl_LED_CRV.png", arcStrip(), geom::needleFrames },
        { "Orvl_LED_IO.png", barStrip(), geom::barFrames },
        { "Orvl_LED_GR.png", gainReductionStrip(), geom::grFrames },
    };
}
} // namespace art
