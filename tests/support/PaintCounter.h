#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component that paints as its base does and keeps the area of every paint, so
// a test sees what the window system was asked to redraw, and when.
template <typename Base>
class PaintCounter : public Base
{
public:
    using Base::Base;

    void paint (juce::Graphics& g) override
    {
        areas.add (g.getClipBounds());
        Base::paint (g);
    }

    int paints() const { return areas.size(); }

    // The smallest rectangle holding every paint since from.
    juce::Rectangle<int> paintedSince (int from) const
    {
        juce::Rectangle<int> all;
        for (int i = from; i < areas.size(); ++i)
            all = all.isEmpty() ? areas[i] : all.getUnion (areas[i]);
        return all;
    }

    juce::Array<juce::Rectangle<int>> areas;
};
