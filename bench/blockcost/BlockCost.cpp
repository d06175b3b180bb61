#include "bench/BenchInstance.h"
#include "tests/support/ScratchDocuments.h"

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
using bench::Instance;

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
