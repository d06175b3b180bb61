#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Shared by the drawing units of the artwork generator: geometry that the editor's
// layout fixes, the palette, and small drawing helpers.
namespace art
{
//==============================================================================
// Palette
namespace colours
{
    const juce::Colour legend      { 0xffd9d6cf };
    const juce::Colour legendDim   { 0xff8d8a84 };
    const juce::Colour gold        { 0xffe0b052 };
    const juce::Colour goldDeep    { 0xff9c6d1c };
    const juce::Colour buttonOff   { 0xff34373c };
    const juce::Colour symbolOff   { 0xffa9adb3 };
    const juce::Colour ink         { 0xff15120c };
    const juce::Colour scaleRed    { 0xffc8261c };
}

//==============================================================================
// Geometry the editor's layout fixes (all in pixels of the 570 x 1104 panel unless
// stated otherwise).
namespace geom
{
    // Knobs: 124 x 124 frames, 121 of them; frame 0 at -135 degrees, 120 at +135.
    constexpr int knobSize = 124;
    constexpr int knobFrames = 121;
    constexpr float knobSweep = 135.0f;
    constexpr float knobRadius = 50.0f;

    // Top left corners of the five knobs' sliders (the knob is drawn from there).
    struct Point { float x, y; };
    constexpr Point attackKnob { 47, 594 }, releaseKnob { 399, 594 }, inputKnob { 47, 787 },
                    outputKnob { 399, 787 }, mixKnob { 223, 697 };

    // Stepped scales: 423 x 87 frames, cap row in the upper part.
    constexpr int scaleWidth = 423, scaleFrameHeight = 87;
    constexpr float scaleTrackY = 25.0f;
    constexpr Point ratioScale { 106, 453 }, hpfScale { 106, 959 };
    std::vector<float> ratioCapCentres();     // x within the scale, one per step
    std::vector<float> hpfCapCentres();
    float ratioLegendY();                     // centre of the value-button row, panel y
    float hpfLegendY();

    // Meter: laid out on a 482 x 256 design, face image 494 x 271 stretched over it.
    constexpr float meterX = 45, meterY = 145, meterW = 482, meterH = 256;
    constexpr float faceW = 494, faceH = 271;
    constexpr Point pivot { 237.5f, 287.0f };    // in meter coordinates
    constexpr float needleSweep = 45.0f;           // degrees either side of vertical
    constexpr int needleFrames = 140, barFrames = 35, grFrames = 11;
    constexpr float needleInner = 74.0f, needleOuter = 188.0f;
    constexpr float scaleRadius = 172.0f, arcRadius = 201.0f;
    const juce::Rectangle<float> needleArea { 73, 57, 329, 168 };
    const juce::Rectangle<float> arcArea { 89, 80, 298, 80 };
    const juce::Rectangle<float> leftBar { 27, 45, 26, 180 }, rightBar { 429, 45, 26, 180 };
    const juce::Rectangle<float> window { 60, 53, 362, 186 };

    // Input range and skew of the needle mapping, -60 to 0 dB.
    float meterFraction (float dB);
    // Angle in radians (0 = straight up, positive clockwise) of needle frame f.
    float needleAngle (float frame);
    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle);
}

//==============================================================================
// Typeface: Roboto Medium, loaded from the repository's file, never a system font.
bool loadTypeface (const juce::File& ttf);
juce::Font font (float height, float kerning = 0.0f);

// Text centred on a point.
void text (juce::Graphics&, const juce::String&, float cx, float cy, float height,
           juce::Colour, float kerning = 0.0f);
// Text as a path, centred on a point (for outlines and shears).
juce::Path textPath (const juce::String&, float cx, float cy, float height, float kerning = 0.0f);

//==============================================================================
juce::Image newImage (int w, int h, bool opaque = false);

// Stacks frames drawn by paintFrame (frame index, graphics of one frame) into a
// film strip, frame 0 at the top.
juce::Image strip (int w, int frameH, int frames, const std::function<void (juce::Graphics&, int)>& paintFrame);
juce::Image stripOfImages (const std::vector<juce::Image>& frames);

// Per-pixel fill with 3 x 3 supersampling; shade returns premultiplied-free ARGB.
void shade (juce::Image&, const std::function<juce::Colour (float x, float y)>& fn);

juce::Colour grey (float v, float alpha = 1.0f);
float smoothstep (float e0, float e1, float x);

//==============================================================================
// Catalogue entries, drawn by the units below.
struct Entry
{
    juce::String fileName;
    juce::Image image;
    int frames;
};

std::vector<Entry> drawControls();   // knobs, scales, buttons
std::vector<Entry> drawMeters();     // faces, needles, LEDs
std::vector<Entry> drawPanel();      // background, logo

// The panel with its controls in place, at assorted values.
juce::Image panelPreview (const std::vector<Entry>&);
// Parts of that preview enlarged.
juce::Image detailSheet (const std::vector<Entry>&);
// That preview beside a few frames of every strip.
juce::Image contactSheet (const std::vector<Entry>&);
} // namespace art
