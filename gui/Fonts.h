#pragma once

#include <juce_graphics/juce_graphics.h>

// Every editor font is made here, so the one difference between framework
// versions (FontOptions arrived with JUCE 8) stays in one place.
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, styleFlags));
   #else
    return juce::Font (height, styleFlags);
   #endif
}
