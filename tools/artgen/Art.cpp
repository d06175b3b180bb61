/*
 * Supplies the geometry and drawing helpers behind the artwork: cap positions, needle angles, text
 * as centred outlines, film strips and a supersampled pixel fill. Text relies on one shared
 * typeface, so loadTypeface must succeed before font, textPath or text is used. Strips are painted
 * through a single Graphics whose clip and origin move to each frame's rows in turn.
 */
#include "Art.h"

#include <cmath>

namespace art
{
namespace geom
{
    // Value buttons sit at a fraction of the scale's width, offset by half their
    // width; the caps are centred on them so a click below a cap selects its value.
    static std::vector<float> capCentres (const std::vector<float>& fractions, const std::vector<float>& halfWidths,
                                          float scaleX)
    {
        std::vector<float> centres;
        for (size_t i = 0; i < fractions.size(); ++i)
        {
            // Truncates in panel coordinates, then returns to the scale's own. First ratio step:
            // 106 + 423 * 0.08 = 139.84 becomes 139, less 106 is 33, plus half width 20 gives 53.
            const auto left = (float) (int) (scaleX + (float) scaleWidth * fractions[i]);
            centres.push_back (left - scaleX + halfWidths[i]);
        }
        return centres;
    }

    std::vector<float> ratioCapCentres()
    {
        return capCentres ({ 0.08f, 0.2f, 0.33f, 0.46f, 0.58f, 0.71f, 0.835f },
                           std::vector<float> (7, 20.0f), ratioScale.x);
    }

    std::vector<float> hpfCapCentres()
    {
        return capCentres ({ 0.07f, 0.17f, 0.25f, 0.335f, 0.425f, 0.51f, 0.595f, 0.677f, 0.765f, 0.852f },
                           { 20.0f, 15.0f, 17.5f, 17.5f, 17.5f, 17.5f, 17.5f, 17.5f, 17.5f, 20.0f }, hpfScale.x);
    }

    // Same truncation vertically: 453 + 52.2 becomes 505, plus 15 gives 520.
    float ratioLegendY() { return (float) (int) (ratioScale.y + 87.0f * 0.6f) + 15.0f; }
    float hpfLegendY()   { return (float) (int) (hpfScale.y + 87.0f * 0.55f) + 17.5f; }

    float meterFraction (float dB)
    {
        // Readings outside -60 to 0 dB stick to the ends. The power spreads out the loud end: -30
        // dB is t = 0.5 and lands at about 0.117 of the travel.
        const auto t = (juce::jlimit (-60.0f, 0.0f, dB) + 60.0f) / 60.0f;
        return std::pow (t, 3.1f);
    }

    float needleAngle (float frame)
    {
        // Frame 0 gives -45 degrees and frame 139 gives +45; upright falls between frames, at
        // 69.5.
        const auto degrees = -needleSweep + 2.0f * needleSweep * frame / (float) (needleFrames - 1);
        return juce::degreesToRadians (degrees);
    }

    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        // Image y grows downwards, so subtracting the cosine puts angle 0 above the centre, and
        // the sine makes positive angles run clockwise.
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }
} // namespace geom

//==============================================================================
static juce::Typeface::Ptr& typeface()
{
    static juce::Typeface::Ptr face;
    return face;
}

bool loadTypeface (const juce::File& ttf)
{
    juce::MemoryBlock bytes;
    // Tested before the shared face is assigned, so an unreadable or empty file leaves an earlier
    // typeface in place.
    if (! ttf.loadFileAsData (bytes) || bytes.getSize() == 0)
        return false;
    typeface() = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    return typeface() != nullptr;
}

juce::Font font (float height, float kerning)
{
    jassert (typeface() != nullptr);
    juce::Font f (typeface());
    f.setHeight (height);
    // The kerning is a proportion of the font height, not a number of pixels.
    f.setExtraKerningFactor (kerning);
    return f;
}

juce::Path textPath (const juce::String& s, float cx, float cy, float height, float kerning)
{
    const auto f = font (height, kerning);

    // Measures a capital H set on baseline 0, so the height used for centring does not depend on
    // the letters in s.
    juce::GlyphArrangement capRef;
    capRef.addLineOfText (f, "H", 0.0f, 0.0f);
    juce::Path cap;
    capRef.createPath (cap);
    const auto capHeight = cap.getBounds().getHeight();

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, s, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);
    // Centred on the ink horizontally and on the cap height vertically, so a row of
    // legends shares one baseline.
    p.applyTransform (juce::AffineTransform::translation (cx - p.getBounds().getCentreX(), cy + capHeight * 0.5f));
    return p;
}

void text (juce::Graphics& g, const juce::String& s, float cx, float cy, float height, juce::Colour c, float kerning)
{
    g.setColour (c);
    g.fillPath (textPath (s, cx, cy, height, kerning));
}

//==============================================================================
juce::Image newImage (int w, int h, bool opaque)
{
    // The software image type keeps the pixels in ordinary memory, and the image starts cleared.
    return juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

juce::Image strip (int w, int frameH, int frames, const std::function<void (juce::Graphics&, int)>& paintFrame)
{
    auto image = newImage (w, frameH * frames);
    juce::Graphics g (image);
    for (int f = 0; f < frames; ++f)
    {
        // Restored after each frame; otherwise the origins would add up and the clips would
        // intersect to nothing.
        juce::Graphics::ScopedSaveState state (g);
        // Set before the origin moves, hence in strip coordinates. It stops shadows and halos from
        // spilling into the neighbouring frames.
        g.reduceClipRegion (0, f * frameH, w, frameH);
        g.setOrigin (0, f * frameH);
        paintFrame (g, f);
    }
    return image;
}

juce::Image stripOfImages (const std::vector<juce::Image>& frames)
{
    jassert (! frames.empty());
    // The first frame fixes the size for all: larger ones are clipped, smaller ones leave a
    // transparent margin.
    const auto w = frames.front().getWidth(), h = frames.front().getHeight();
    return strip (w, h, (int) frames.size(), [&] (juce::Graphics& g, int f) { g.drawImageAt (frames[(size_t) f], 0, 0); });
}

void shade (juce::Image& image, const std::function<juce::Colour (float, float)>& fn)
{
    constexpr int n = 3;
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            float a = 0, r = 0, gr = 0, b = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                {
                    const auto c = fn ((float) x + ((float) i + 0.5f) / n, (float) y + ((float) j + 0.5f) / n);
                    const auto ca = c.getFloatAlpha();
                    // Colours are weighted by alpha so that transparent samples don't darken an
                    // edge. One opaque white sample among eight clear ones gives white at alpha
                    // 1/9, not dark grey.
                    a += ca;
                    r += c.getFloatRed() * ca;
                    gr += c.getFloatGreen() * ca;
                    b += c.getFloatBlue() * ca;
                }
            // Avoids dividing by zero where all nine samples are clear.
            if (a <= 0.0f)
            {
                data.setPixelColour (x, y, juce::Colours::transparentBlack);
                continue;
            }
            data.setPixelColour (x, y, juce::Colour::fromFloatRGBA (r / a, gr / a, b / a, a / (float) (n * n)));
        }
}

juce::Colour grey (float v, float alpha)
{
    v = juce::jlimit (0.0f, 1.0f, v);
    return juce::Colour::fromFloatRGBA (v, v, juce::jmin (1.0f, v * 1.015f), juce::jlimit (0.0f, 1.0f, alpha));
}

float smoothstep (float e0, float e1, float x)
{
    // Needs e0 and e1 to differ. The result is flat at both ends and 0.5 halfway between them.
    const auto t = juce::jlimit (0.0f, 1.0f, (x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
} // namespace art
