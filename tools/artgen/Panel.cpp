/*
 * Paints two images in code and hands them back as named entries: a 570 x 1104 plug-in panel and a
 * 512 x 512 gold emblem. The panel is built from back to front (metal, recesses, lettering, knob
 * wells, bottom strip), and later layers cover earlier ones, so the order of the calls is part of
 * the picture. Knob, scale and meter positions come from geom, while the lettering and strips in
 * between sit at fixed pixel positions.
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
    constexpr int panelW = 570, panelH = 1104;
    // The true minus sign, U+2212. It goes through fromUTF8 because juce::String's plain char
    // constructor expects ASCII.
    const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92");

    // Draws the light rim first, as a shape 1 px larger and 1 px lower: it ends level with r at
    // the top and shows 2 px below it, so light seems to catch the lower lip. The fill then covers
    // the rest, and a shadow fades out over the top 8 px.
    void recess (Graphics& g, Rectangle<float> r, float corner, Colour fill)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (r.translated (0, 1.0f).expanded (1.0f), corner + 1.0f);
        g.setColour (fill);
        g.fillRoundedRectangle (r, corner);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0, r.getY(),
                                                 juce::Colours::transparentBlack, 0, r.getY() + 8.0f, false));
        g.fillRoundedRectangle (r.withHeight (8.0f), corner);
    }

    // topLeft is the corner of the knob's square; everything here is placed from the centre, half
    // of geom::knobSize further in.
    void knobWell (Graphics& g, geom::Point topLeft, const juce::String& title, const juce::String& low, const juce::String& high)
    {
        const juce::Point<float> c (topLeft.x + geom::knobSize * 0.5f, topLeft.y + geom::knobSize * 0.5f);
        constexpr float well = 55.0f;
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillEllipse (c.x - well - 1.0f, c.y - well + 0.5f, 2 * well + 2.0f, 2 * well + 2.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff08090a), c.x, c.y - well, Colour (0xff1b1d20), c.x, c.y + well, false));
        g.fillEllipse (c.x - well, c.y - well, 2 * well, 2 * well);

        // Eleven ticks from -knobSweep to +knobSweep, with i = 5 at angle 0. The two ends and the
        // middle are longer and brighter. They start at radius 58, 3 px outside the well.
        for (int i = 0; i <= 10; ++i)
        {
            const auto a = juce::degreesToRadians (-geom::knobSweep + 2.0f * geom::knobSweep * (float) i / 10.0f);
            const auto end = i == 0 || i == 10 || i == 5;
            Path tick;
            tick.startNewSubPath (geom::polar (c, 58.0f, a));
            tick.lineTo (geom::polar (c, end ? 64.0f : 62.0f, a));
            g.setColour (end ? colours::legend : colours::legendDim);
            g.strokePath (tick, juce::PathStrokeType (end ? 2.0f : 1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        text (g, title, c.x, c.y - 80.0f, 21.0f, colours::legend, 0.12f);
        text (g, low, c.x - 50.0f, c.y + 58.0f, 16.0f, colours::legendDim, 0.06f);
        text (g, high, c.x + 50.0f, c.y + 58.0f, 16.0f, colours::legendDim, 0.06f);
    }

    // The label count drives the loop, so centres needs at least as many entries as labels.
    // Centres are relative to scale.x, whereas y is a panel position.
    void scaleLegends (Graphics& g, geom::Point scale, const std::vector<float>& centres,
                       const juce::StringArray& labels, float y, float height)
    {
        for (int i = 0; i < labels.size(); ++i)
            text (g, labels[i], scale.x + centres[(size_t) i], y, height, colours::legend);
    }

    // The gradient is in image coordinates, not relative to c, so the caller has to span it over
    // the emblem: centre 604 with radius 17 takes 587 to 621.
    void emblem (Graphics& g, juce::Point<float> c, float r, const juce::ColourGradient& fill)
    {
        Path p;
        p.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
        p.addEllipse (c.x - r * 0.86f, c.y - r * 0.86f, 2 * r * 0.86f, 2 * r * 0.86f);
        // Even-odd filling turns the inner ellipse into a hole and leaves a ring; at r = 220 it
        // runs from radius 189.2 to 220.
        p.setUsingNonZeroWinding (false);
        Path v;
        v.startNewSubPath (c.x - r * 0.5f, c.y - r * 0.42f);
        v.lineTo (c.x, c.y + r * 0.5f);
        v.lineTo (c.x + r * 0.5f, c.y - r * 0.42f);
        Path stroked;
        juce::PathStrokeType (r * 0.17f, juce::PathStrokeType::mitered, juce::PathStrokeType::square).createStrokedPath (stroked, v);
        g.setGradientFill (fill);
        g.fillPath (p);
        g.fillPath (stroked);
    }
}

static juce::Image background()
{
    using namespace geom;
    auto image = newImage (panelW, panelH, true);
    Graphics g (image);

    g.setGradientFill (juce::ColourGradient (Colour (0xff2a2c30), 0, 0, Colour (0xff141517), 0, (float) panelH, false));
    g.fillAll();
    // A fixed seed gives the same grain on every run, so the image is reproducible.
    juce::Random rng (0x4f52564c);
    for (int y = 0; y < panelH; ++y)   // brushed aluminium, anodised dark
    {
        g.setColour ((rng.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (rng.nextFloat() * 0.03f));
        g.fillRect (0, y, panelW, 1);
    }
    // A vignette: the darkening reaches its full 35 % about 655 px from the centre, the distance
    // to (-60, -60). The lower corners lie beyond that, the upper ones at about 573 px.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, panelW * 0.5f, panelH * 0.45f,
                                             juce::Colours::black.withAlpha (0.35f), -60.0f, -60.0f, true));
    g.fillAll();

    // Preset bar and gain-reduction bar sit in recesses; the meter in a window.
    recess (g, { 2, 2, 566, 46 }, 8.0f, Colour (0xff101113));
    recess (g, { 18, 71, 516, 67 }, 9.0f, Colour (0xff0c0d0f));
    text (g, "GAIN REDUCTION", 26.0f + 215.0f, 60.0f, 13.0f, colours::legendDim, 0.2f);
    text (g, "dB", 26.0f + 460.0f, 60.0f, 13.0f, colours::legendDim, 0.1f);
    recess (g, { meterX - 5.0f, meterY - 5.0f, meterW + 10.0f, meterH + 10.0f }, 15.0f, Colour (0xff060607));

    // Title under the meter, between thin gold rules.
    juce::ColourGradient gold (Colour (0xfff3d489), 0, 412, colours::goldDeep, 0, 442, false);
    // Taken as a path rather than drawn directly, because the rules on both sides need its bounds.
    const auto title = textPath ("ORVELLE", panelW * 0.5f, 427.0f, 30.0f, 0.32f);
    g.setGradientFill (gold);
    g.fillPath (title);
    const auto tb = title.getBounds();
    g.setColour (colours::gold.withAlpha (0.55f));
    // The left rule runs from 60 to 20 px before the title, the right one from 20 px after it to
    // 510, so both follow the title's width.
    g.fillRect (60.0f, 426.5f, tb.getX() - 80.0f, 1.0f);
    g.fillRect (tb.getRight() + 20.0f, 426.5f, panelW - 60.0f - tb.getRight() - 20.0f, 1.0f);

    // Stepped scales: name at the left, values under the caps.
    text (g, "RATIO", 62.0f, ratioScale.y + scaleTrackY, 17.0f, colours::legend, 0.12f);
    scaleLegends (g, ratioScale, ratioCapCentres(), { "1.5", "2.5", "4", "7", "10", "20", "40" }, ratioLegendY(), 19.0f);
    text (g, ":1", 536.0f, ratioLegendY(), 16.0f, colours::legendDim);

    text (g, "SC HPF", 62.0f, hpfScale.y + scaleTrackY, 17.0f, colours::legend, 0.1f);
    scaleLegends (g, hpfScale, hpfCapCentres(), { "OFF", "10", "20", "30", "50", "70", "80", "130", "220", "350" }, hpfLegendY(), 17.0f);
    text (g, "Hz", 536.0f, hpfLegendY(), 16.0f, colours::legendDim);

    knobWell (g, attackKnob, "ATTACK", "FAST", "SLOW");
    knobWell (g, releaseKnob, "RELEASE", "FAST", "SLOW");
    knobWell (g, inputKnob, "INPUT", minus + "24", "24");
    knobWell (g, outputKnob, "OUTPUT", minus + "24", "24");
    // The low end reads WET, so this knob counts the dry share.
    knobWell (g, mixKnob, "MIX", "WET", "DRY");

    // Maker's mark in the free space between the time knobs.
    emblem (g, { panelW * 0.5f, 604.0f }, 17.0f,
            juce::ColourGradient (Colour (0xff8d8a84), 0, 587, Colour (0xff55534f), 0, 621, false));
    text (g, "VARNHOLT", panelW * 0.5f, 640.0f, 13.0f, colours::legendDim, 0.35f);

    // Bottom row of switches.
    g.setGradientFill (juce::ColourGradient (Colour (0xff111214), 0, 1052, Colour (0xff0b0c0d), 0, (float) panelH, false));
    g.fillRect (0.0f, 1052.0f, (float) panelW, (float) panelH - 1052.0f);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.fillRect (0.0f, 1052.0f, (float) panelW, 1.0f);
    return image;
}

static juce::Image logo()
{
    auto image = newImage (512, 512);
    Graphics g (image);
    juce::ColourGradient gold (Colour (0xfff6dc98), 0, 40, Colour (0xff8f6118), 0, 472, false);
    gold.addColour (0.5, Colour (0xffd9a645));
    emblem (g, { 256.0f, 256.0f }, 220.0f, gold);
    return image;
}

std::vector<Entry> drawPanel()
{
    return { { "_Orvl_background.png", background(), 1 }, { "logo.png", logo(), 1 } };
}
} // namespace art
