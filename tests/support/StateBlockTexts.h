#pragma once

#include "core/Identifiers.h"

#include <juce_core/juce_core.h>

#include <optional>

// Builders of state blocks around chosen XML texts, sound and damaged.
namespace stateblocktext
{
inline const juce::String declaration { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " };
constexpr size_t maximumBlockBytes = 1024 * 1024;

inline juce::uint32 byteCount (const juce::String& text)
{
    return (juce::uint32) text.getNumBytesAsUTF8();
}

// "VC2!", the count (the text's own unless given), the text and, unless left out, the zero byte.
inline juce::MemoryBlock blockAround (const juce::String& text, std::optional<juce::uint32> count = {}, bool zeroByte = true)
{
    const auto stored = juce::ByteOrder::swapIfBigEndian (count.value_or (byteCount (text)));
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    block.append (&stored, 4);
    block.append (text.toRawUTF8(), byteCount (text));
    if (zeroByte)
        block.append ("\0", 1);
    return block;
}

// A state that moves Ratio to 6, so a load shows; with a setting of `padding`
// characters when asked for one.
inline juce::String ratioState (int padding = -1)
{
    juce::String text = declaration + "<VRLX><PARAM id=\"" + ratioId + "\" value=\"6.0\"/>";
    if (padding >= 0)
        text << "<EXTRA id=\"pad\" value=\"" << juce::String::repeatedString ("x", padding) << "\"/>";
    return text + "</VRLX>";
}

// The ratio state padded to a block of exactly `size` bytes.
inline juce::MemoryBlock paddedBlock (size_t size)
{
    const auto unpadded = blockAround (ratioState (0)).getSize();
    return blockAround (ratioState ((int) (size - unpadded)));
}

// A well-formed state whose root holds elements nested `levels` deep, the root included.
inline juce::String nestedState (int levels)
{
    juce::MemoryOutputStream text;
    text << declaration << "<VRLX>";
    for (int i = 1; i < levels; ++i)
        text << "<a>";
    for (int i = 1; i < levels; ++i)
        text << "</a>";
    text << "</VRLX>";
    return text.toString();
}
} // namespace stateblocktext
