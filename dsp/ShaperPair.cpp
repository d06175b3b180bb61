/*
 * Gives two shapers fixed modes and one amount each. cutoff is read in prepare alone, so a later
 * change waits for the next prepare, which also zeroes both amounts.
 */
#include "dsp/ShaperPair.h"

ShaperPair::ShaperPair (const DspContext& context)
    : shaper { createZ283 (context), createZ283 (context) }
{
}

void ShaperPair::prepare (const juce::dsp::ProcessSpec& spec, float newValue)
{
    for (auto& s : shaper)
        s->prepare (spec);

    shaper[0]->setShaperMode (1);
    shaper[1]->setShaperMode (0);

    for (auto& s : shaper)
    {
        s->setCutoff (cutoff);
        s->setAmount (0.0f);
    }

    value = newValue;
}

void ShaperPair::setParameters (float a, float b)
{
    shaper[0]->setAmount (b);
    shaper[1]->setAmount (a);
}
