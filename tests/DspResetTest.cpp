/*
 * Checks that reset brings a processing stage back to the state it has right after it is set up
 * and prepared. A list of subjects hides the type of each stage behind void pointers and
 * functions, so one loop treats them alike: it makes two equal instances, runs loud blocks through
 * one, resets it, then feeds both the same probe block and compares the outputs sample by sample.
 */
#include <gtest/gtest.h>

#include "Signals.h"
#include "dsp/DynamicsProcessor.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/Z71.h"

#include <functional>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockLength = 256;

// One stage under test: makes a configured, prepared instance and runs a block through it.
struct Subject
{
    const char* name;
    std::function<std::shared_ptr<void>()> make;
    std::function<void (void*, juce::AudioBuffer<double>&)> process;
    std::function<void (void*)> reset;
};

template <typename Type>
Subject subject (const char* name, std::function<std::shared_ptr<Type>()> make,
                 std::function<void (Type&, juce::AudioBuffer<double>&)> process)
{
    // The cast to void keeps the deleter of the original type, so the stage is still destroyed as
    // a Type. process and reset cast back without a check, so they may only get objects from their
    // own subject's make.
    return { name,
             [make] { return std::static_pointer_cast<void> (make()); },
             [process] (void* object, juce::AudioBuffer<double>& block) { process (*static_cast<Type*> (object), block); },
             [] (void* object) { static_cast<Type*> (object)->reset(); } };
}
} // namespace

TEST (DspReset, ReturnsToThePreparedState)
{
    // Loud audio through one instance, then reset: a probe block must come out exactly
    // as from a twin that was only prepared.
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockLength, 2 };

    const std::vector<Subject> subjects {
        subject<MultiModeFilter> ("MultiModeFilter", [spec]
        {
            auto filter = std::make_shared<MultiModeFilter> (MultiModeFilter::peak);
            filter->prepare (spec);
            filter->setFrequency (700.0f, 900.0f);
            filter->setGain (2.0, 0.5);
            return filter;
        }, [] (MultiModeFilter& filter, juce::AudioBuffer<double>& block) { filter.process (block); }),

        subject<DynamicsProcessor> ("DynamicsProcessor", [spec]
        {
            // The name matters: processWithLookahead delays the audio for processor1, so the reset
            // has to clear delayed samples as well.
            auto compressor = std::make_shared<DynamicsProcessor> ("processor1");
            compressor->thresholdDb = -20.0;
            compressor->ratio = 4.0;
            compressor->prepare (spec);
            return compressor;
        }, [] (DynamicsProcessor& compressor, juce::AudioBuffer<double>& block)
        {
            // The block is overwritten while it is processed, so the detector reads from a copy.
            const auto key = block;
            compressor.processWithLookahead (block, key);
        }),

        subject<Z71> ("Z71", [spec]
        {
            auto band = std::make_shared<Z71>();
            band->setParameter (Z71::enable, 1.0f);
            band->setParameter (Z71::mainFrequency, 1000.0f);
            band->setParameter (Z71::threshold, -30.0f);
            band->prepare (spec);
            return band;
        }, [] (Z71& band, juce::AudioBuffer<double>& block)
        {
            const auto key = block;
            band.process (block, key);
        }),
    };

    for (const auto& s : subjects)
    {
        auto used = s.make(), fresh = s.make();
        for (int b = 0; b < 20; ++b)
        {
            auto loud = noise (2, blockLength, b, 0.9);
            s.process (used.get(), loud);
        }
        s.reset (used.get());

        auto probeUsed = noise (2, blockLength, 100, 0.3), probeFresh = probeUsed;
        s.process (used.get(), probeUsed);
        s.process (fresh.get(), probeFresh);

        // The comparison is exact because what the loud blocks leave behind in a filter or
        // follower may be tiny.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockLength; ++i)
                ASSERT_EQ (probeUsed.getSample (ch, i), probeFresh.getSample (ch, i)) << s.name << " channel " << ch << " sample " << i;
    }
}
