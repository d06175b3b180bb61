#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider whose hit area can be limited to part of its rectangle, so a control
// drawn from a bitmap reacts only where its picture is. All fractions are of the
// slider's current width W and height H.
class MSlider : public juce::Slider
{
public:
    explicit MSlider (const juce::String& name);
    ~MSlider() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    // How hitTest decides; hitMode holds one of these, and any other value behaves
    // as the whole rectangle.
    enum HitMode
    {
        wholeRectangle = 0,
        relativeRectangle = 1,      // inside hitArea
        circleOrExtraArea = 2,
        curveOrExtraArea = 4        // the stroked curve
    };

    float circleCentreX = 1.0f;   // centre x = W * 0.5 * circleCentreX
    float circleCentreY = 1.0f;   // centre y = H * 0.5 * circleCentreY
    float circleRadius = 1.0f;    // multiple of the smaller half side
    float curveSide = 0.0f;       // 0: first set of curve defaults, else the second
    float curveThickness = 0.1f;  // stroke thickness as a fraction of W
    int hitMode = wholeRectangle;
    juce::Rectangle<float> hitArea { 0.0f, 0.0f, 1.0f, 1.0f };
    float curveStartX = 0.0f, curveStartY = 0.0f;
    float curveControl1X = 0.0f, curveControl1Y = 1.0f;
    float curveControl2X = 0.0f, curveControl2Y = 1.0f;
    float curveEndX = 0.0f, curveEndY = 1.0f;
    juce::Rectangle<float> extraArea;
    juce::Rectangle<float> extraAreaFractions { 0.1f, 0.8f, 0.8f, 0.2f };
    juce::Path hitCurve;

    // The relative-rectangle test shared with MToggleButton: left and top edges
    // inside, right and bottom edges outside.
    static bool inRelativeArea (juce::Rectangle<float> fractions, float width, float height, float x, float y);

private:
    bool inExtraArea (float x, float y);
    bool hitsCircle (float x, float y);
    bool hitsCurve (float x, float y);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MSlider)
};
