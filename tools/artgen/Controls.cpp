/*
 * Draws the artwork of the controls as vertical film strips in which the frame index stands for a
 * control's position or state. The knob is shaded pixel by pixel, while scales and buttons are
 * built from paths and gradients. Plain on/off keys go through twoStateButton, which picks a
 * style, paints the key and hands over to a symbol callback; the others paint their own frames.
 * drawControls collects the results as entries whose stated frame count must agree with the strip.
 * Lettered buttons need the typeface loaded beforehand.
 */
#include "Art.h"

#include <cmath>

namespace art
{
using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

//==============================================================================
// Knob: spun chrome face (concentric brushing, so only the pointer and the knurls
// change with rotation) under a light from the top.
static juce::Image knobStrip()
{
    using namespace geom;
    constexpr float c = knobSize * 0.5f;
    // These radii bound the zones that the shading tests from the outside in: shadow beyond 50,
    // knurled rim down to 44.8, dark gap to 44, bevel to 41.2, and the brushed face inside that.
    constexpr float rimOuter = knobRadius, rimInner = 44.8f, bevelOuter = 44.0f, faceRadius = 41.2f;
    constexpr int knurls = 64;

    // A fixed seed makes each run produce the same artwork. Rings and grain draw from this one
    // generator in turn, so changing the number of rings also changes the grain.
    juce::Random rng (0x4b4e42);
    std::vector<float> rings (400);
    for (auto& v : rings)
        v = rng.nextFloat() * 2.0f - 1.0f;
    for (int pass = 0; pass < 2; ++pass)   // soften into fine, uneven grooves
        for (size_t i = 1; i + 1 < rings.size(); ++i)
            rings[i] = 0.25f * rings[i - 1] + 0.5f * rings[i] + 0.25f * rings[i + 1];
    // One value per pixel, made once before the frames, so the texture stands still while the knob
    // turns.
    std::vector<float> grain (knobSize * knobSize);
    for (auto& v : grain)
        v = rng.nextFloat() - 0.5f;

    auto ringNoise = [&] (float r)
    {
        // Eight samples per pixel of radius, blended linearly: r = 10.3 gives position 82.4, which
        // is 60 % of ring 82 and 40 % of ring 83. The face ends at 41.2, position 329.6, well
        // within the 400 entries.
        const auto pos = r * 8.0f;
        // Stops at the last entry but one, because the next line also reads i + 1.
        const auto i = juce::jlimit (0, (int) rings.size() - 2, (int) pos);
        const auto t = pos - (float) i;
        return rings[(size_t) i] * (1.0f - t) + rings[(size_t) i + 1] * t;
    };

    std::vector<juce::Image> frames;
    for (int f = 0; f < knobFrames; ++f)
    {
        // 121 frames make 120 steps of 2.25 degrees: frame 0 is -135, frame 60 points straight up
        // and frame 120 is +135.
        const auto theta = juce::degreesToRadians (-knobSweep + 2.0f * knobSweep * (float) f / (float) (knobFrames - 1));
        // The dimple and its lit edge reach 30.5 + 5.2 + 1.3 = 37 pixels from the centre, so they
        // stay on the face, which ends at 41.2.
        const auto dot = polar ({ c, c }, 30.5f, theta);
        auto frame = newImage (knobSize, knobSize);

        shade (frame, [&] (float x, float y) -> Colour
        {
            const auto dx = x - c, dy = y - c;
            const auto r = std::hypot (dx, dy);
            // The cosine of the angle away from straight up. The test on r avoids 0 / 0 at the
            // exact centre.
            const auto lightY = r > 0.0f ? -dy / r : 0.0f;   // 1 facing the light, -1 away
            // Swapped arguments make 0 point up and clockwise positive, the same convention as
            // theta and polar, so the two angles can be subtracted below.
            const auto angle = std::atan2 (dx, -dy);

            if (r > rimOuter)
            {
                // Measures from a point 4 pixels lower, which drops the shadow downwards. Right at
                // the rim, sr is 46 below the knob and 54 above it, giving an alpha of about 0.59
                // against 0.20.
                const auto sr = std::hypot (dx, y - c - 4.0f);
                const auto a = 0.62f * (1.0f - smoothstep (rimOuter - 6.0f, rimOuter + 10.0f, sr));
                return Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, a);
            }
            if (r > rimInner)
            {
                // Counts ridges from the pointer's direction, so the knurls turn with the knob.
                // They are 5.625 degrees apart, so one frame moves them by 0.4 of a ridge.
                const auto phase = (angle - theta) * (float) knurls / juce::MathConstants<float>::twoPi;
                // Squaring the raised cosine narrows the ridges and widens the dark grooves
                // between them.
                const auto ridge = std::pow (0.5f + 0.5f * std::cos (juce::MathConstants<float>::twoPi * phase), 2.0f);
                // Darkens the outermost 1.6 pixels, which rounds the rim off towards the shadow.
                const auto edge = smoothstep (rimOuter - 1.6f, rimOuter, r);
                auto v = 0.11f + 0.05f * lightY + 0.13f * ridge * (0.65f + 0.35f * lightY) - 0.06f * edge;
                return grey (v);
            }
            if (r > bevelOuter)
                return grey (0.05f);
            if (r > faceRadius)
            {
                // Runs from 0.88 at the top of the bevel to 0.12 at the bottom, before the slight
                // cool tint.
                const auto v = 0.50f + 0.38f * lightY;
                return grey (v).interpolatedWith (Colour (0xffdfe6ee), 0.15f);
            }

            // Brushed face: fine concentric grooves, the bow-tie reflection of spun
            // metal and a soft fall-off away from the light.
            const auto spoke = std::cos (angle + 0.45f);
            // Truncating x and y gives all nine samples of a pixel the same grain value, so the
            // supersampling does not average the grain away.
            const auto gi = juce::jlimit (0, knobSize * knobSize - 1, (int) y * knobSize + (int) x);
            // The squared cosine is equal in opposite directions, so the bright term peaks twice,
            // about 26 degrees left of straight up and opposite that, with a dark term at right
            // angles. Theta appears nowhere here, which keeps the reflection still while the knob
            // turns. Scaling lightY by the radius lets it fade to nothing at the centre, where its
            // direction is undefined.
            auto v = 0.64f + 0.045f * ringNoise (r) + 0.012f * grain[(size_t) gi]
                   + 0.24f * std::pow (spoke * spoke, 7.0f)
                   - 0.09f * std::pow (1.0f - spoke * spoke, 5.0f)
                   + 0.07f * lightY * (r / faceRadius);
            // A slightly darker spot at the centre of the face.
            if (r < 2.2f)
                v -= 0.06f;

            // The pointer: a black dimple whose lower inner wall catches the light.
            const auto ddx = x - dot.x, ddy = y - dot.y;
            const auto d = std::hypot (ddx, ddy);
            constexpr float dotRadius = 5.2f;
            if (d < dotRadius)
                return Colour::fromFloatRGBA (0.035f, 0.035f, 0.04f, 1.0f);
            // Here d is at least 5.2, so the division is sound. The ring gains 0.17 directly below
            // the dimple and loses 0.27 directly above it.
            if (d < dotRadius + 1.3f)
                v += 0.22f * (ddy / d) - 0.05f;
            return grey (v).interpolatedWith (Colour (0xffd8e0ea), 0.12f);
        });
        // A new image is made on each pass, so the stored handles do not share pixels.
        frames.push_back (frame);
    }
    return stripOfImages (frames);
}

//==============================================================================
// Stepped scales: a dark slot with ticks and a chrome fader cap per step.
static void faderCap (Graphics& g, float cx, float cy)
{
    // 26 x 40 pixels around the given centre. On a track at y = 25 the cap covers 5 to 45 of the
    // 87 pixel frame.
    const Rectangle<float> cap (cx - 13.0f, cy - 20.0f, 26.0f, 40.0f);

    for (int i = 4; i >= 1; --i)   // soft shadow falling downwards
    {
        // Four faint layers of shrinking size overlap, so the shadow is densest near the cap, at 1
        // - 0.91^4 or about 0.31, and thins out towards its edge.
        g.setColour (juce::Colours::black.withAlpha (0.09f));
        g.fillRoundedRectangle (cap.translated (0.0f, 3.0f).expanded ((float) i * 0.9f), 5.0f + (float) i);
    }

    juce::ColourGradient body (Colour (0xfff4f5f7), cap.getX(), cap.getY(), Colour (0xff8f949b), cap.getX(), cap.getBottom(), false);
    body.addColour (0.42, Colour (0xffc9ccd1));
    // The close stops at 0.42, 0.50 and 0.58 form a dark band across the middle of the cap.
    body.addColour (0.50, Colour (0xff7d828a));
    body.addColour (0.58, Colour (0xffb3b7bd));
    g.setGradientFill (body);
    g.fillRoundedRectangle (cap, 4.0f);

    // Grip ridges above and below the index line.
    for (int i = 0; i < 4; ++i)
        for (const auto y0 : { cap.getY() + 5.0f, cap.getBottom() - 15.0f })
        {
            // Four ridges 3 pixels apart in each group. Starting 5 below the top and 15 above the
            // bottom leaves the middle of the cap bare.
            const auto y = y0 + (float) i * 3.0f;
            g.setColour (juce::Colours::black.withAlpha (0.28f));
            g.fillRect (cap.getX() + 3.0f, y, cap.getWidth() - 6.0f, 1.0f);
            // A light line right under each dark one makes the ridge look raised under light from
            // above.
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            g.fillRect (cap.getX() + 3.0f, y + 1.0f, cap.getWidth() - 6.0f, 1.0f);
        }

    // The vertical index line marks the step's exact centre. It follows the ridges so that they
    // don't cut through it.
    g.setColour (Colour (0xff141416));
    g.fillRect (cx - 1.0f, cap.getY() + 2.0f, 2.0f, cap.getHeight() - 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.drawHorizontalLine ((int) cap.getY() + 1, cap.getX() + 3.0f, cap.getRight() - 3.0f);
    g.setColour (Colour (0xff1b1c1f));
    g.drawRoundedRectangle (cap.reduced (0.5f), 4.0f, 1.0f);
}

static juce::Image scaleStrip (const std::vector<float>& centres)
{
    using namespace geom;
    // One frame per step, frame f having its cap at centres[f]. The list must not be empty, as its
    // first and last entries set the slot's ends.
    const auto n = (int) centres.size();
    return strip (scaleWidth, scaleFrameHeight, n, [&] (Graphics& g, int f)
    {
        const auto y = scaleTrackY;
        // Reaches 20 pixels past the outer centres, more than the cap's half width of 13, so the
        // slot still shows beside a cap at either end.
        const Rectangle<float> slot (centres.front() - 20.0f, y - 4.0f, centres.back() - centres.front() + 40.0f, 8.0f);
        // A faint light copy, one pixel lower and slightly larger, remains visible around the dark
        // slot as its lit edge.
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.fillRoundedRectangle (slot.translated (0.0f, 1.0f).expanded (1.0f), 5.0f);
        g.setColour (Colour (0xff060607));
        g.fillRoundedRectangle (slot, 4.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRoundedRectangle (slot.withHeight (3.0f), 2.0f);

        for (const auto x : centres)
        {
            g.setColour (colours::legendDim);
            // Ticks cover 7 to 14 and 36 to 43 vertically. The cap is drawn last and spans 5 to
            // 45, so it hides the ticks of its own step.
            g.fillRect (x - 0.75f, y - 18.0f, 1.5f, 7.0f);
            g.fillRect (x - 0.75f, y + 11.0f, 1.5f, 7.0f);
        }
        faderCap (g, centres[(size_t) f], y);
    });
}

//==============================================================================
// Buttons: a rounded dark key with a symbol, grey when off and gold when on.
struct ButtonStyle
{
    Colour faceTop, faceBottom, symbol;
    // Lights both the outline of the key and the halo around its symbol.
    bool glow = false;
};

static ButtonStyle styleFor (bool on)
{
    if (on)
        return { Colour (0xff3f382c), Colour (0xff29241c), colours::gold, true };
    return { Colour (0xff3b3e44), Colour (0xff27292d), colours::symbolOff, false };
}

static void buttonFace (Graphics& g, Rectangle<float> area, const ButtonStyle& s)
{
    // The margin leaves room for the shadow, which ends 0.7 pixels above the bottom of the frame
    // instead of being cut off there.
    const auto key = area.reduced (2.0f, 2.0f).withTrimmedBottom (1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (key.translated (0.0f, 1.5f).expanded (0.8f), 6.0f);
    g.setGradientFill (juce::ColourGradient (s.faceTop, 0.0f, key.getY(), s.faceBottom, 0.0f, key.getBottom(), false));
    g.fillRoundedRectangle (key, 5.5f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    // Tints just the upper half of the outline, and comes before the full outline, whose
    // translucent colour lets it show through.
    g.drawRoundedRectangle (key.reduced (0.5f).withTrimmedBottom (key.getHeight() * 0.5f), 5.0f, 1.0f);
    g.setColour (s.glow ? colours::gold.withAlpha (0.55f) : juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (key.reduced (0.5f), 5.5f, 1.0f);
}

// Draws the symbol twice when lit: a soft halo, then the symbol itself.
static void symbol (Graphics& g, const Path& p, const ButtonStyle& s, float stroke)
{
    if (s.glow)
    {
        g.setColour (s.symbol.withAlpha (0.18f));
        // Three pixels wider than the symbol's own line, so the halo stands out 1.5 pixels on each
        // side.
        if (stroke > 0.0f)
            g.strokePath (p, juce::PathStrokeType (stroke + 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        else
            g.strokePath (p, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (s.symbol);
    // A stroke of 0 means the path is a filled shape, such as letters; any positive width draws it
    // as lines.
    if (stroke > 0.0f)
        g.strokePath (p, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    else
        g.fillPath (p);
}

static void lettered (Graphics& g, Rectangle<float> area, const juce::String& letters, const ButtonStyle& s, float height = 17.0f)
{
    // Letters travel as a path rather than as text so that they get the same halo as the drawn
    // symbols.
    symbol (g, textPath (letters, area.getCentreX(), area.getCentreY(), height, 0.04f), s, 0.0f);
}

static Path arrow (juce::Point<float> from, juce::Point<float> to, float head)
{
    Path p;
    p.startNewSubPath (from);
    p.lineTo (to);
    // The two ends must differ, since their distance is the divisor.
    const auto dir = (to - from) / from.getDistanceFrom (to);
    const juce::Point<float> normal (-dir.y, dir.x);
    // Each barb goes back by head and sideways by 0.8 of it: with head 3.5 and the tip at x =
    // -7.5, the barbs end at x = -11, 2.8 above and below the shaft. The path is open, so it has
    // to be stroked, not filled.
    p.startNewSubPath (to - dir * head + normal * head * 0.8f);
    p.lineTo (to);
    p.lineTo (to - dir * head - normal * head * 0.8f);
    return p;
}

using SymbolFn = std::function<void (Graphics&, Rectangle<float>, const ButtonStyle&)>;

static juce::Image twoStateButton (int w, int h, const SymbolFn& drawSymbol)
{
    return strip (w, h, 2, [&] (Graphics& g, int f)
    {
        // Frame 0 is off and frame 1 is on. The symbol comes after the key, which would otherwise
        // cover it.
        const auto s = styleFor (f == 1);
        const Rectangle<float> area (0.0f, 0.0f, (float) w, (float) h);
        buttonFace (g, area, s);
        drawSymbol (g, area, s);
    });
}

static Path floppy (Rectangle<float> box)
{
    // Outline, shutter and label are separate sub-paths meant to be stroked; filling them would
    // lose the details inside the outline.
    Path p;
    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    p.startNewSubPath (x, y);
    p.lineTo (x + w * 0.78f, y);
    p.lineTo (x + w, y + h * 0.22f);
    p.lineTo (x + w, y + h);
    p.lineTo (x, y + h);
    p.closeSubPath();
    p.addRectangle (x + w * 0.22f, y, w * 0.46f, h * 0.3f);          // shutter
    p.addRectangle (x + w * 0.16f, y + h * 0.52f, w * 0.68f, h * 0.48f); // label
    return p;
}

static std::vector<Entry> buttons()
{
    std::vector<Entry> out;

    // Bypass: grey key with a black arrow arc around a dot, red when engaged.
    out.push_back ({ "ICON_01_bypass.png", strip (49, 42, 2, [] (Graphics& g, int f)
    {
        const Rectangle<float> area (0, 0, 49, 42);
        const ButtonStyle s = f == 1 ? ButtonStyle { Colour (0xffdc4435), Colour (0xff9b2117), colours::ink, false }
                                     : ButtonStyle { Colour (0xffa3a6ac), Colour (0xff6c7076), colours::ink, false };
        buttonFace (g, area, s);
        const auto c = area.getCentre();
        Path arc;
        // Runs clockwise from 35 to 320 degrees, measured from the top, which leaves a gap of 75
        // degrees.
        arc.addCentredArc (c.x, c.y, 9.5f, 9.5f, 0.0f, juce::degreesToRadians (35.0f), juce::degreesToRadians (320.0f), true);
        g.setColour (s.symbol);
        g.strokePath (arc, juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // polar measures angles as the arc does, so the tip lies exactly on the arc's end. The
        // triangle's offsets are fixed for this direction and need adjusting if the end angle
        // changes.
        const auto tip = geom::polar (c, 9.5f, juce::degreesToRadians (320.0f));
        Path head;
        head.addTriangle (tip.x - 4.5f, tip.y - 4.0f, tip.x + 4.2f, tip.y - 1.2f, tip.x - 0.8f, tip.y + 4.6f);
        g.fillPath (head);
        g.fillEllipse (c.x - 2.6f, c.y - 2.6f, 5.2f, 5.2f);
    }), 2 });

    out.push_back ({ "ICON_02_phase.png", twoStateButton (45, 38, [] (Graphics& g, Rectangle<float> a, const ButtonStyle& s)
    {
        const auto c = a.getCentre();
        Path p;
        p.addEllipse (c.x - 7.5f, c.y - 7.5f, 15.0f, 15.0f);
        p.startNewSubPath (c.x - 9.5f, c.y + 9.5f);
        p.lineTo (c.x + 9.5f, c.y - 9.5f);
        symbol (g, p, s, 2.0f);
    }), 2 });

    out.push_back ({ "ICON_04_os.png", twoStateButton (45, 38, [] (Graphics& g, Rectangle<float> a, const ButtonStyle& s)
    { lettered (g, a, "OS", s); }), 2 });

    out.push_back ({ "ICON_03_sidechain.png", twoStateButton (48, 38, [] (Graphics& g, Rectangle<float> a, const ButtonStyle& s)
    {
        const auto c = a.getCentre();
        Path p;
        p.addRoundedRectangle (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f, 1.5f);
        // The incoming arrow stops 2 pixels short of the box edge at -5.5, and the outgoing one
        // starts 1 pixel beyond the opposite edge, so the strokes stay distinct.
        p.addPath (arrow ({ c.x - 17.0f, c.y }, { c.x - 7.5f, c.y }, 3.5f));
        p.addPath (arrow ({ c.x + 6.5f, c.y }, { c.x + 17.0f, c.y }, 3.5f));
        symbol (g, p, s, 1.7f);
    }), 2 });

    out.push_back ({ "ICON_04_sub.png", twoStateButton (65, 38, [] (Graphics& g, Rectangle<float> a, const ButtonStyle& s)
    { lettered (g, a, "SUB", s); }), 2 });

    out.push_back ({ "ICON_04_hammer.png", twoStateButton (45, 38, [] (Graphics& g, Rectangle<float> a, const ButtonStyle& s)
    {
        const auto c = a.getCentre();
        Path p;
        // Built around the origin so that the rotation turns the hammer on the spot before it
        // moves to the key's centre. Head and handle overlap by half a pixel, which avoids a seam
        // between them.
        p.addRoundedRectangle (-8.0f, -9.0f, 16.0f, 6.5f, 1.2f);   // head
        p.addRoundedRectangle (-1.6f, -3.0f, 3.2f, 13.0f, 1.2f);   // handle
        p.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (-35.0f)).translated (c.x, c.y + 0.5f));
        symbol (g, p, s, 0.0f);
    }), 2 });

    out.push_back ({ "ICON_19_menu.png", twoStateButton (46, 38, [] (Graphics& g, Rectangle<float> a, const ButtonStyle& s)
    {
        const auto c = a.getCentre();
        Path p;
        for (int i = -1; i <= 1; ++i)
        {
            // Three bars, 5.5 pixels apart, with the middle one on the key's centre.
            p.startNewSubPath (c.x - 8.0f, c.y + (float) i * 5.5f);
            p.lineTo (c.x + 8.0f, c.y + (float) i * 5.5f);
        }
        symbol (g, p, s, 2.2f);
    }), 2 });

    out.push_back ({ "ICON_06_save.png", twoStateButton (46, 38, [] (Graphics& g, Rectangle<float> a, const ButtonStyle& s)
    {
        const auto c = a.getCentre();
        symbol (g, floppy ({ c.x - 8.0f, c.y - 8.0f, 16.0f, 16.0f }), s, 1.5f);
    }), 2 });

    out.push_back ({ "ICON_10_save_as.png", twoStateButton (46, 38, [] (Graphics& g, Rectangle<float> a, const ButtonStyle& s)
    {
        const auto c = a.getCentre();
        Path p = floppy ({ c.x - 8.0f, c.y - 8.0f, 16.0f, 16.0f });
        for (int i = 0; i < 2; ++i)
        {
            p.startNewSubPath (c.x - 3.5f, c.y + 2.8f + (float) i * 3.0f);
            p.lineTo (c.x + 3.5f, c.y + 2.8f + (float) i * 3.0f);
        }
        symbol (g, p, s, 1.3f);
    }), 2 });

    for (const auto right : { false, true })
        out.push_back ({ right ? "ICON_09_arrow_RIGHT.png" : "ICON_07_arrow_LEFT.png", strip (22, 38, 2, [right] (Graphics& g, int f)
        {
            const auto dir = right ? 1.0f : -1.0f;
            Path p;
            // The chevron is mirrored about x = 11, the middle of the 22 pixel frame: the right
            // one has its point at 14.5, the left one at 7.5.
            p.startNewSubPath (11.0f - dir * 3.5f, 11.0f);
            p.lineTo (11.0f + dir * 3.5f, 19.0f);
            p.lineTo (11.0f - dir * 3.5f, 27.0f);
            // No key is painted behind the arrows, so the two face colours stay empty. The on
            // frame gets the halo as well as the lighter colour.
            const ButtonStyle s { {}, {}, f == 1 ? Colour (0xfff2efe8) : Colour (0xff7d8188), f == 1 };
            symbol (g, p, s, 1.6f);
        }), 2 });

    // A/B: the lit half is a gold key.
    out.push_back ({ "ICON_12_state_switch.png", strip (80, 38, 2, [] (Graphics& g, int f)
    {
        const Rectangle<float> area (0, 0, 80, 38);
        buttonFace (g, area, styleFor (false));
        // Repeats the inset used by buttonFace so that the lit half lies exactly on the key; the
        // two have to change together.
        const auto key = area.reduced (2.0f).withTrimmedBottom (1.0f);
        for (int half = 0; half < 2; ++half)
        {
            const auto part = half == 0 ? key.withWidth (key.getWidth() * 0.5f) : key.withTrimmedLeft (key.getWidth() * 0.5f);
            // Half 0 is A and half 1 is B, so frame 0 lights A and frame 1 lights B.
            const bool lit = half == f;
            if (lit)
            {
                Path shape;
                // The flags round just the outer corners of the half, leaving its inner edge
                // straight against the divider.
                shape.addRoundedRectangle (part.getX(), part.getY(), part.getWidth(), part.getHeight(), 5.5f, 5.5f,
                                           half == 0, half == 1, half == 0, half == 1);
                g.setGradientFill (juce::ColourGradient (Colour (0xffefc46a), 0, part.getY(), colours::goldDeep, 0, part.getBottom(), false));
                g.fillPath (shape);
            }
            text (g, half == 0 ? "A" : "B", part.getCentreX(), part.getCentreY(), 18.0f,
                  lit ? colours::ink : colours::symbolOff);
        }
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillRect (key.getCentreX() - 0.5f, key.getY() + 1.0f, 1.0f, key.getHeight() - 2.0f);
    }), 2 });

    // A/B copy: frames copy-to-B off, on, copy-to-A off, on.
    out.push_back ({ "ICON_12_state_copy.png", strip (56, 38, 4, [] (Graphics& g, int f)
    {
        const Rectangle<float> area (0, 0, 56, 38);
        // The frame number carries two facts: odd frames are lit, and the first pair copies to B
        // while the second copies to A.
        const auto s = styleFor (f % 2 == 1);
        buttonFace (g, area, s);
        const auto c = area.getCentre();
        const bool toB = f < 2;
        // The letter sits on the side the arrow points to, and the copy to A mirrors the copy to B
        // about the centre.
        const auto letterX = toB ? c.x + 8.0f : c.x - 8.0f;
        const auto p = toB ? arrow ({ c.x - 15.0f, c.y }, { c.x - 1.0f, c.y }, 4.0f)
                           : arrow ({ c.x + 15.0f, c.y }, { c.x + 1.0f, c.y }, 4.0f);
        // Two calls because the arrow is stroked and the letter filled.
        symbol (g, p, s, 1.8f);
        symbol (g, textPath (toB ? "B" : "A", letterX, c.y, 17.0f), s, 0.0f);
    }), 4 });

    // S: a slanted letter between diagonal strokes, outlined, then filled.
    out.push_back ({ "S_button.png", strip (50, 24, 2, [] (Graphics& g, int f)
    {
        auto s = textPath ("S", 25.0f, 12.0f, 22.0f);
        // The shear moves each row by -0.22 * y, which is -2.64 at the middle row y = 12. The
        // translation adds 2.64 back, so the letter slants about its own centre.
        s.applyTransform (juce::AffineTransform::shear (-0.22f, 0.0f).translated (12.0f * 0.22f, 0.0f));
        Path strokes;
        for (const auto x : { 12.0f, 38.0f })
        {
            strokes.startNewSubPath (x - 3.0f, 19.0f);
            strokes.lineTo (x + 3.0f, 5.0f);
        }
        const auto colour = f == 1 ? colours::gold : colours::legend;
        g.setColour (colour);
        g.strokePath (strokes, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        if (f == 1)
            g.fillPath (s);
        else
            g.strokePath (s, juce::PathStrokeType (1.1f));
    }), 2 });

    // Theme: a sun, light outline, then dark and filled.
    out.push_back ({ "BTN_theme.png", strip (50, 50, 2, [] (Graphics& g, int f)
    {
        const juce::Point<float> c (25.0f, 25.0f);
        Path rays;
        for (int i = 0; i < 8; ++i)
        {
            // Eight rays, 45 degrees apart, from radius 12.5 to 17.5, clear of the disc's radius
            // of 8.
            const auto a = juce::MathConstants<float>::twoPi * (float) i / 8.0f;
            rays.startNewSubPath (geom::polar (c, 12.5f, a));
            rays.lineTo (geom::polar (c, 17.5f, a));
        }
        Path disc;
        disc.addEllipse (c.x - 8.0f, c.y - 8.0f, 16.0f, 16.0f);
        const auto light = Colour (0xffe9e6df), dark = Colour (0xff26282c);
        g.setColour (f == 0 ? light : dark);
        g.strokePath (rays, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        if (f == 0)
        {
            g.strokePath (disc, juce::PathStrokeType (2.2f));
        }
        else
        {
            g.fillPath (disc);
            // The filled dark disc gets a faint light rim, so that it stands out on a dark ground
            // too.
            g.setColour (light.withAlpha (0.5f));
            g.strokePath (disc, juce::PathStrokeType (1.0f));
        }
    }), 2 });

    // Oversampling type: outlined keys lettered per mode.
    out.push_back ({ "ICON_05_os_type.png", strip (56, 38, 3, [] (Graphics& g, int f)
    {
        const Rectangle<float> area (0, 0, 56, 38);
        const auto key = area.reduced (3.0f, 4.0f);
        g.setColour (Colour (0xff26282c).withAlpha (0.85f));
        g.fillRoundedRectangle (key, 5.0f);
        g.setColour (colours::gold.withAlpha (0.85f));
        g.drawRoundedRectangle (key, 5.0f, 1.4f);
        // Indexed by the frame number, so the names must be as many as the frames of the strip.
        const char* names[] = { "VNT", "INT", "HD" };
        text (g, names[f], key.getCentreX(), key.getCentreY(), 15.0f, colours::gold, 0.04f);
    }), 3 });

    return out;
}

std::vector<Entry> drawControls()
{
    std::vector<Entry> out;
    out.push_back ({ "Orvl_KNB.png", knobStrip(), geom::knobFrames });
    // The counts 7 and 10 repeat the lengths of the two cap lists; adding a step there means
    // changing them here.
    out.push_back ({ "Orvl_SLD1.png", scaleStrip (geom::ratioCapCentres()), 7 });
    out.push_back ({ "Orvl_SLD2.png", scaleStrip (geom::hpfCapCentres()), 10 });
    // Moved out of the temporary list, which is discarded after the loop.
    for (auto& e : buttons())
        out.push_back (std::move (e));
    return out;
}
} // namespace art
