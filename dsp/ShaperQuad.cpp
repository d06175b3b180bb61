/*
 * Sets up four shapers, two per mode, and spreads three parameters over them; outputGain is only
 * computed here, and prepare leaves it unchanged.
 */
#include "dsp/ShaperQuad.h"

#include <cmath>

ShaperQuad::ShaperQuad (const DspContext& context)
    : shaper { createZ283 (context), createZ283 (context), createZ283 (context), createZ283 (context) }
{
}

void ShaperQuad::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto& s : shaper)
        s->prepare (spec);

    shaper[0]->setShaperMode (0);
    shaper[1]->setShaperMode (0);
    shaper[2]->setShaperMode (1);
    shaper[3]->setShaperMode (1);

    for (auto& s : shaper)
    {
        s->setCutoff (cutoff);
        s->setAmount (0.0f);
    }
}

void ShaperQuad::setParameters (float x, float a, float b)
{
    const float gainDb = -2.5f * x;
    // x = 8 gives -20 dB, a factor of 0.1; from x = 40 on the gain is exactly 0.
    outputGain = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;

    shaper[0]->setAmount (a);
    shaper[1]->setAmount (a + 0.22f * x);
    shaper[2]->setAmount (b);
    shaper[3]->setAmount (b + 0.22f * x);
}
