/*
 * Turns real parameter values into the host's display text and typed text back into values,
 * looking up stepped parameters in the shared tables.
 */
#include "core/ParameterTexts.h"
#include "core/Identifiers.h"

#include <cmath>

juce::String wholeNumberText (float value, int)
{
    return juce::String ((double) value, 0);
}

juce::String oneDecimalText (float value, int)
{
    return juce::String ((double) value, 1);
}

juce::String ratioText (float value, int)
{
    // The value is a step, not a ratio: step 2 picks the label "4" and reads "4:1".
    const float ratio = tableAt (ratioLabels, value).getFloatValue();
    return juce::String ((double) ratio, 0) + ":1";
}

juce::String decibelText (float value, int)
{
    // Truncate to thousandths first, then format: 1.2349 shows as 1.23 dB.
    const float scaled = value * 1000.0f;
    // The limits keep the cast within the range of int, outside which it is undefined. The cast
    // cuts towards zero, so -1.2349 shows as -1.23, and a non-finite value shows as 0.00.
    const float thousandths = std::isfinite (scaled) ? (float) (int) juce::jlimit (-2.0e9f, 2.0e9f, scaled) : 0.0f;
    return juce::String ((double) (thousandths / 1000.0f), 2) + " dB";
}

juce::String percentSuffixText (float value, int)
{
    return juce::String ((double) value, 1) + " %D";
}

juce::String hpfIndexToText (float value, int)
{
    if (value == 0.0f)
        return "OFF";

    return juce::String (tableAt (hpfDisplayFrequencies, value)) + " Hz";
}

juce::String onOffText (float value, int)
{
    return value > 0.5f ? "ON" : "OFF";
}

float textToFloatValue (const juce::String& text)
{
    const float value = text.getFloatValue();
    return std::isfinite (value) ? value : 0.0f;
}

float hpfTextToIndex (const juce::String& text)
{
    if (hpfDisplayFrequencies.isEmpty())
        return -1.0f;

    // Text without a number, such as "OFF", reads as 0 and gives step 0. "75 Hz" is equally far
    // from 70 and 80, and gives step 5, which is 70.
    const float x = textToFloatValue (text);
    int best = 0;
    float bestDistance = std::abs (x - (float) hpfDisplayFrequencies[0]);

    for (int i = 1; i < hpfDisplayFrequencies.size(); ++i)
    {
        const float distance = std::abs (x - (float) hpfDisplayFrequencies[i]);
        if (distance < bestDistance) // a tie keeps the lower step
        {
            best = i;
            bestDistance = distance;
        }
    }

    return (float) best;
}
