#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "tests/ScratchDocuments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

// Runs the whole chain for counting instructions per block under callgrind, which
// counts only inside measuredBlocks:
//
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='measuredBlocks*'
//            ./build/bench/OrvelleBlockCost 48000 -1 512 200
//
// Arguments: rate, oversampling (-1 off, else "OS Type"), block size, blocks measured.
// The instance and its input are those of the ProcessBlock benchmark: a stereo
// instance with a stereo sidechain, "Ratio" 4, seeded burst noise, one second of
// warm-up before the measured blocks.
namespace
{
struct Instance
{
    Instance (double rate, int block, int os) : blockSize (block)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);

        auto& sub = processor->subProcessor;
        sub.jitterRandom.setSeed (11);
        sub.textureBell.setRandomSeed (12);
        sub.textureHighPass.setRandomSeed (13);
        sub.millisecondClock = [this] { return clockMs; };

        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
        set (oversamplingId, os < 0 ? 0.0f : 1.0f);
        set (oversamplingTypeId, (float) juce::jmax (0, os));
        set (ratioId, 4.0f);

        juce::Random random (2024);
        source.setSize (4, 2 * (int) rate);
        const int burst = (int) (0.15 * rate);
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (ch, i, ((i / burst) % 2 == 0 ? 0.9 : 0.03) * (2.0 * random.nextDouble() - 1.0));
        work.setSize (4, block);
    }

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void processNext()
    {
        if (position + blockSize > source.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 4; ++ch)
            work.copyFrom (ch, 0, source, ch, position, blockSize);
        position += blockSize;

        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlock (work, midi);
        clockMs += (juce::uint32) std::ceil (1000.0 * blockSize / processor->getSampleRate());
    }

    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
    int blockSize;
    juce::AudioBuffer<double> source, work;
    juce::MidiBuffer midi;
    int position = 0;
    juce::uint32 clockMs = 1000;
};
} // namespace

extern "C" __attribute__ ((noinline)) void measuredBlocks (Instance& instance, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        instance.processNext();
}

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: %s rate os block blocks\n", argv[0]);
        return 2;
    }

    const double rate = std::atof (argv[1]);
    const int os = std::atoi (argv[2]);
    const int block = std::atoi (argv[3]);
    const int blocks = std::atoi (argv[4]);

    useScratchDocumentsUnlessSet ("orvelle-bench-documents");
    juce::ScopedJuceInitialiser_GUI juce;
    Instance instance (rate, block, os);
    for (int i = 0; i < (int) rate / block; ++i)
        instance.processNext();

    measuredBlocks (instance, blocks);
    std::printf ("%d blocks of %d at %.0f Hz, oversampling %d\n", blocks, block, rate, os);
    return 0;
}
