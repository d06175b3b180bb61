/*
 * Limits where a slider takes the mouse by working out a hit shape whenever hitTest is asked about
 * a point. hitMode picks a rectangle, a circle or a stroked curve, and the last two also accept
 * the extra area. The shapes come from fractions of the current size, so a resize needs no update.
 * Painting stays with juce::Slider.
 */
#include "gui/MSlider.h"

MSlider::MSlider (const juce::String& name)
{
    setName (name);
}

MSlider::~MSlider() = default;

bool MSlider::inRelativeArea (juce::Rectangle<float> f, float w, float h, float x, float y)
{
    return x >= w * f.getX() && y >= h * f.getY()
        && x < w * f.getX() + w * f.getWidth()
        && y < h * f.getY() + h * f.getHeight();
}

// Half-open like inRelativeArea: a point on the right or bottom edge is outside. Each call
// rewrites extraArea for the present size.
bool MSlider::inExtraArea (float x, float y)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    extraArea = { w * extraAreaFractions.getX(), h * extraAreaFractions.getY(),
                  w * extraAreaFractions.getWidth(), h * extraAreaFractions.getHeight() };

    return x >= extraArea.getX() && y >= extraArea.getY()
        && x < extraArea.getX() + extraArea.getWidth()
        && y < extraArea.getY() + extraArea.getHeight();
}

// At 100 by 60 with the circle factors at 1, the radius is 30 around (50, 30): (80, 30) still
// hits, (81, 30) does not.
bool MSlider::hitsCircle (float x, float y)
{
    const auto radius = (float) juce::jmin (getHeight() / 2, getWidth() / 2) * circleRadius;
    const auto cx = (float) getWidth() * 0.5f * circleCentreX;
    const auto cy = (float) getHeight() * 0.5f * circleCentreY;
    const auto inExtra = inExtraArea (x, y);

    return radius * radius >= (x - cx) * (x - cx) + (y - cy) * (y - cy) || inExtra;
}

bool MSlider::hitsCurve (float x, float y)
{
    const auto inExtra = inExtraArea (x, y);
    const bool firstSide = curveSide == 0.0f;
    // A negative fraction stands for unset and takes the default of its side: an end X of -1
    // becomes 0 on the first side and 1 on the other. Zero is a real value.
    const auto orDefault = [] (float value, float fallback) { return value >= 0.0f ? value : fallback; };

    const auto startX = firstSide ? juce::jmax (curveStartX, 0.0f) : orDefault (curveStartX, 1.0f);
    const auto startY = juce::jmax (curveStartY, 0.0f);
    const auto control1X = orDefault (curveControl1X, firstSide ? 0.8f : 0.17f);
    const auto control1Y = orDefault (curveControl1Y, 0.2f);
    const auto control2X = orDefault (curveControl2X, firstSide ? 0.8f : 0.17f);
    const auto control2Y = orDefault (curveControl2Y, 0.6f);
    const auto endX = firstSide ? juce::jmax (curveEndX, 0.0f) : orDefault (curveEndX, 1.0f);
    const auto endY = orDefault (curveEndY, 1.0f);

    const auto w = (float) getWidth(), h = (float) getHeight();
    hitCurve.clear();
    hitCurve.startNewSubPath (w * startX, h * startY);
    hitCurve.cubicTo (w * control1X, h * control1Y, w * control2X, h * control2Y, w * endX, h * endY);

    juce::Path outline;
    juce::PathStrokeType (w * curveThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (outline, hitCurve, {}, 1.0f);

    return outline.contains (x, y, 1.0f) || inExtra;
}

bool MSlider::hitTest (int x, int y)
{
    const auto fx = (float) x, fy = (float) y;

    switch (hitMode)
    {
        case relativeRectangle: return inRelativeArea (hitArea, (float) getWidth(), (float) getHeight(), fx, fy);
        case circleOrExtraArea: return hitsCircle (fx, fy);
        case curveOrExtraArea:  return hitsCurve (fx, fy);
        default: return true;
    }
}

void MSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
}
