#include "dsp/GainRamp.h"

void GainRamp::apply (juce::AudioBuffer<double>& buffer) noexcept
{
    // The target is read once: a value set while this block runs becomes the
    // start of the next block, never a jump inside this one.
    const double end = target.load();
    const double g1 = end * scale;
    const double g0 = previous.load() * scale;
    const int n = buffer.getNumSamples();

    if (n > 0 && ! buffer.hasBeenCleared())
    {
        const double step = (g1 - g0) / n;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);

            if (step == 0.0)
            {
                if (g0 != 1.0)
                    juce::FloatVectorOperations::multiply (data, g0, n);
                continue;
            }

            for (int i = 0; i < n; ++i)
                data[i] *= g0 + step * i;
        }
    }

    previous.exchange (end);
}
