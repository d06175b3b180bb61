#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"

#include <map>
#include <vector>

// A graphics context that draws nothing and records what a paint asked for: every
// image with the area it covers and its opacity, and every glyph with its position,
// colour and font. Readers pick out the text drawn inside an area and its colour.
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    struct DrawnImage
    {
        juce::Image image;
        juce::Rectangle<float> area;
        float opacity;
    };

    struct DrawnGlyph
    {
        int glyph;
        juce::Point<float> position;
        juce::Colour colour;
        juce::Font font;
    };

    std::vector<DrawnImage> images;
    std::vector<DrawnGlyph> glyphs;

    // The characters of the glyphs whose origin lies in the area, in drawing order.
    juce::String textIn (juce::Rectangle<float> area) const
    {
        juce::String text;
        for (const auto& g : glyphs)
            if (area.contains (g.position))
                text << characterOf (g);
        return text;
    }

    // The colour of the first glyph in the area (transparent black when none).
    juce::Colour textColourIn (juce::Rectangle<float> area) const
    {
        for (const auto& g : glyphs)
            if (area.contains (g.position))
                return g.colour;
        return {};
    }

    //==============================================================================
    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override { addTransform (juce::AffineTransform::translation (o.toFloat())); }
    void addTransform (const juce::AffineTransform& t) override { state.transform = t.followedBy (state.transform); }
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return { -100000, -100000, 200000, 200000 }; }
    bool isClipEmpty() const override { return false; }
    void saveState() override { stack.push_back (state); }
    void restoreState() override { if (! stack.empty()) { state = stack.back(); stack.pop_back(); } }
    void beginTransparencyLayer (float) override {}
    void endTransparencyLayer() override {}
    void setFill (const juce::FillType& fill) override { state.fill = fill; }
    void setOpacity (float opacity) override { state.fill.setOpacity (opacity); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool) override {}
    void fillRect (const juce::Rectangle<float>&) override {}
    void fillRectList (const juce::RectangleList<float>&) override {}
    void fillPath (const juce::Path&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>&) override {}
    void setFont (const juce::Font& f) override { state.font = f; }
    const juce::Font& getFont() override { return state.font; }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        images.push_back ({ image, image.getBounds().toFloat().transformedBy (t.followedBy (state.transform)),
                            state.fill.getOpacity() });
    }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ glyph, juce::Point<float>().transformedBy (t.followedBy (state.transform)),
                            state.fill.colour, state.font });
    }

private:
    static juce::juce_wchar characterOf (const DrawnGlyph& g)
    {
        static const juce::String alphabet ("0123456789.-+");
        for (auto c : alphabet)
        {
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            g.font.getGlyphPositions (juce::String::charToString (c), numbers, offsets);
            if (numbers.size() == 1 && numbers[0] == g.glyph)
                return c;
        }
        return '?';
    }

    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill { juce::Colours::black };
        juce::Font font;
    };

    State state;
    std::vector<State> stack;
};

// Paints a component into a fresh recorder.
inline std::unique_ptr<RecordingContext> recordPaint (juce::Component& component)
{
    auto recorder = std::make_unique<RecordingContext>();
    juce::Graphics g (*recorder);
    component.paint (g);
    return recorder;
}

// Text needs glyphs: the embedded typeface is the default one, as in the editor.
inline void useEmbeddedTypeface()
{
    // No static copy: a typeface released after the framework's shutdown would outlive its library.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (
        juce::Typeface::createSystemTypefaceFor (BinaryData::Roboto_Medium_ttf, BinaryData::Roboto_Medium_ttfSize));
}
