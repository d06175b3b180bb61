#pragma once

#include <juce_core/juce_core.h>

// Value-to-text and text-to-value functions of the host parameters. The value is
// the parameter's real (not normalised) value; the length argument is ignored.
// Text-to-value functions never return a non-finite number.

juce::String wholeNumberText (float value, int maximumLength);
juce::String oneDecimalText (float value, int maximumLength);
juce::String ratioText (float value, int maximumLength);
juce::String decibelText (float value, int maximumLength);
juce::String percentSuffixText (float value, int maximumLength);
juce::String hpfIndexToText (float value, int maximumLength);
juce::String onOffText (float value, int maximumLength);

float textToFloatValue (const juce::String& text);
float hpfTextToIndex (const juce::String& text);
