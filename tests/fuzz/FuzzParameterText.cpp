// Any text typed into a host's parameter field, and any normalised value a host asks
// to show: on every parameter, text reads back as a finite value in [0, 1], and the
// texts shown for that value and for the host's value read back the same way.

#include "FuzzSupport.h"

#include "core/ParameterTexts.h"

#include <cstdint>
#include <cstring>

namespace
{
struct TextFixture : fuzz::Fixture
{
    TextFixture() : fuzz::Fixture (48000.0, 64) {}
};

TextFixture& fixture()
{
    static TextFixture instance;
    return instance;
}

// Hosts hand over UTF-8 or UTF-16; bytes that are not valid UTF-8 are taken one
// character per byte, so every input is some text.
juce::String textOf (const std::uint8_t* data, std::size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    if (juce::CharPointer_UTF8::isValidString (chars, (int) size))
        return juce::String::fromUTF8 (chars, (int) size);

    juce::String text;
    text.preallocateBytes (size * 2);
    for (std::size_t i = 0; i < size; ++i)
        text += (juce::juce_wchar) data[i];
    return text;
}

void checkValue (float value, const char* what)
{
    fuzz::check (std::isfinite (value) && value >= 0.0f && value <= 1.0f, what);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;

    auto& processor = *fixture().harness;
    const auto text = textOf (data, size);

    fuzz::check (std::isfinite (textToFloatValue (text)), "typed number finite");
    const float index = hpfTextToIndex (text);
    fuzz::check (index >= 0.0f && index <= 9.0f && index == std::floor (index), "high-pass step is one of the ten");

    // The host's value, when the input is long enough to hold one.
    float hostValue = 0.5f;
    if (size >= sizeof (float))
        std::memcpy (&hostValue, data, sizeof (float));

    for (auto* parameter : processor.getParameters())
    {
        const float typed = parameter->getValueForText (text);
        checkValue (typed, "typed text reads as a finite value in [0, 1]");

        for (const float shown : { typed, hostValue })
        {
            const auto display = parameter->getText (shown, 1024);
            checkValue (parameter->getValueForText (display), "shown text reads as a finite value in [0, 1]");
        }
    }

    return 0;
}
