/*
 * Feeds each DSP object one block with NaN or infinite samples in it, then finite blocks, and
 * asserts that those come out finite. Row functions describe one object and variant as a set of
 * callables, rows() collects them, and the parameterised test at the end runs them all by the same
 * steps. The state under test lives in the object that a row's make builds: its Subject keeps it
 * from run to run, so whatever the bad block leaves behind meets the finite ones. The bad block's
 * own output is judged just where a row asks for it.
 */
#include <gtest/gtest.h>

#include "Levels.h"
#include "TextureBandSetup.h"
#include "dsp/API5500.h"
#include "dsp/CompressorStage.h"
#include "dsp/LevelDetector.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/OversamplingManager.h"
#include "dsp/SmoothedDelayLine.h"
#include "dsp/WindowedSincFir.h"
#include "dsp/Z71.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

// A NaN or infinite input sample latches no filter, follower, smoother or delay line:
// the next finite block comes out finite. One row per object and variant: how to build
// and prepare it, the block that carries the non-finite samples, the finite blocks after
// it, and what else that object promises about them.

namespace
{
using Buffer = juce::AudioBuffer<double>;

constexpr double rate = 44100.0;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double pi = juce::MathConstants<double>::pi;

// An empty buffer counts as finite, since there is no sample to fail.
bool allFinite (const Buffer& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

// Calls sample once per position, all of channel 0 before channel 1, index rising. Callables that
// carry state, as the generator in noise does, depend on that order for a repeatable block.
Buffer filled (int channels, int samples, const std::function<double (int channel, int index)>& sample)
{
    Buffer b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, sample (ch, i));
    return b;
}

struct Poison { int channel, index; double value; };

// Takes its buffer by value, so the samples are overwritten in a copy and the block passed in
// stays as it was. Channel and index must lie inside the block: setSample has no range check in
// release builds.
Buffer poisoned (Buffer b, std::initializer_list<Poison> samples)
{
    for (const auto& p : samples)
        b.setSample (p.channel, p.index, p.value);
    return b;
}

// The same seed gives the same block on each run. nextDouble lies in [0, 1), so the samples lie in
// [-1, 1). The lambda may hold random by reference because filled has finished with it before this
// function returns.
Buffer noise (int channels, int samples, int seed)
{
    juce::Random random (seed);
    return filled (channels, samples, [&] (int, int) { return random.nextDouble() * 2.0 - 1.0; });
}

// How a block goes through one built object: input in, output out (the input untouched),
// and what the object's own state must show afterwards.
struct Subject
{
    // Called once for the non-finite block and then once per finite block, on the same object. The
    // returned buffer may have another size or channel count than the input, as it has for the
    // decimator and the dynamic band.
    std::function<Buffer (const Buffer&)> run;
    // May be empty; the test looks before it calls. It runs once, after the last finite block.
    std::function<void()> checkState;
};

// Holds recipes, not objects: make runs inside the test, so building the list prepares no DSP
// object and tests share no state. The callables outlive the function that made them, so they must
// capture parameters such as mode or bad by value.
struct Row
{
    // Becomes the last part of the test's name, so it must be unique among the rows and use just
    // letters and digits, or GoogleTest rejects it.
    std::string name;
    std::function<Subject()> make;
    std::function<Buffer()> poisonedBlock;
    int cleanBlocks;
    // Gets the block's number, from 0, so that a signal can run on across blocks. The dynamic band
    // uses it to keep its sine in phase; the other rows ignore it.
    std::function<Buffer (int block)> cleanBlock;
    std::function<void (const Buffer&)> checkPoisonedOutput;  // what the non-finite block gives
    std::function<void (const Buffer&)> checkLastOutput;      // what the last finite block gives
};

// GoogleTest finds this overload by argument type and prints the row's name for the parameter, in
// place of the raw bytes of a struct it can't print.
void PrintTo (const Row& row, std::ostream* os) { *os << row.name; }

template <typename Object>
Subject inPlace (std::shared_ptr<Object> object, std::function<void (Object&, Buffer&)> process,
                 std::function<void()> checkState = {})
{
    // The lambda holds its own shared_ptr, which keeps the object and its state alive for as long
    // as the Subject exists. process works on the copy b, so the caller's input survives for
    // further checks.
    return { [object, process] (const Buffer& input) { Buffer b (input); process (*object, b); return b; }, checkState };
}

//==============================================================================
Row textureBand()
{
    // Apart from the two bad samples the first block is silent, so they are all that could leave
    // something non-finite for the constant 0.5 that follows.
    return { "TextureHighPass",
             [] { auto band = std::make_shared<API5500<double>> ("TXHP");
                  configureTextureBand (*band, rate, 2, 1, 22.99, 0.575, 1.0);
                  return inPlace<API5500<double>> (band, [] (API5500<double>& b, Buffer& x) { b.processBlock (juce::dsp::AudioBlock<double> (x)); }); },
             [] { return poisoned (filled (2, 32, [] (int, int) { return 0.0; }), { { 0, 3, nan }, { 1, 5, inf } }); },
             1, [] (int) { return filled (2, 32, [] (int, int) { return 0.5; }); },
             {}, {} };
}

// One sample at a time; the output is the detector's level after each.
Row levelDetector (int mode, const char* modeName, double bad, const char* badName)
{
    // Joins the parts into one name: "Peak" and "NaN" give LevelDetectorPeakNaN.
    return { std::string ("LevelDetector") + modeName + badName,
             [mode] { auto detector = std::make_shared<LevelDetector>();
                      detector->mode = mode;
                      detector->prepare ({ rate, 512, 1 });
                      return inPlace<LevelDetector> (detector, [] (LevelDetector& d, Buffer& x)
                      {
                          for (int i = 0; i < x.getNumSamples(); ++i)
                              x.setSample (0, i, d.process (x.getSample (0, i)));
                      }); },
             [bad] { return poisoned (filled (1, 2, [] (int, int) { return 0.5; }), { { 0, 1, bad } }); },
             1, [] (int) { return filled (1, 64, [] (int, int i) { return 0.25 * std::sin (0.1 * i); }); },
             {}, {} };
}

Row peakFilter (double bad, const char* badName)
{
    // The left channel is hit in mid-block, at 17, so finite samples follow it at once. The right
    // is hit at 255, the last of 256, so the finite block starts directly from the state that
    // sample left.
    return { std::string ("MultiModeFilterPeak") + badName,
             [] { auto filter = std::make_shared<MultiModeFilter> (MultiModeFilter::peak);
                  filter->prepare ({ rate, 512, 2 });
                  // The 0 for the right channel here and in setGain makes it take the left's
                  // value, so both channels run the same bell.
                  filter->setFrequency (1000.0f, 0.0f);
                  filter->setGain (2.0, 0.0);
                  return inPlace<MultiModeFilter> (filter, [] (MultiModeFilter& f, Buffer& x) { f.process (juce::dsp::AudioBlock<double> (x)); }); },
             [bad] { return poisoned (noise (2, 256, 7), { { 0, 17, bad }, { 1, 255, bad } }); },
             1, [] (int) { return noise (2, 256, 8); },
             {}, {} };
}

// Per detector sample; the output is the gain change after each.
Row compressorStage()
{
    return { "CompressorStage",
             [] { auto stage = std::make_shared<CompressorStage>();
                  stage->thresholdDb = -20.0;
                  // At ratio 4 a quarter of the overshoot remains and three quarters are taken
                  // off: a level of -10 dB is 10 dB over the threshold, and 10 * 0.75 = 7.5.
                  stage->ratio = 4.0;
                  stage->attack = 0.0;   // the level is then |x|
                  stage->release = 0.0;
                  stage->prepare ({ rate, 512, 1 });
                  return inPlace<CompressorStage> (stage, [] (CompressorStage& s, Buffer& x)
                  {
                      for (int i = 0; i < x.getNumSamples(); ++i)
                      {
                          // measure has to come before the read of gainDb, which then belongs to
                          // this sample. The gain replaces the sample in the buffer, so the row's
                          // checks read decibels, not audio.
                          s.measure (x.getSample (0, i));
                          x.setSample (0, i, s.gainDb);
                      }
                  }); },
             [] { return poisoned (filled (1, 2, [] (int, int) { return 0.0; }), { { 0, 0, nan }, { 0, 1, inf } }); },
             1, [] (int) { return filled (1, 1, [] (int, int) { return fromDb (-10.0); }); },
             // Neither sample moves the gain; 10 dB over at ratio 4 then asks for -7.5 dB.
             [] (const Buffer& out) { EXPECT_EQ (out.getSample (0, 0), 0.0); EXPECT_EQ (out.getSample (0, 1), 0.0); },
             [] (const Buffer& out) { EXPECT_NEAR (out.getSample (0, 0), -7.5, 1e-5); } };
}

// Two input samples per output: the output is the first half of the block.
Row decimator()
{
    // The NaN is the last of 16 inputs, so a history that kept it would carry it into the finite
    // block.
    return { "WindowedSincFir",
             [] { auto fir = std::make_shared<WindowedSincFir>();
                  fir->design (rate, 0.43 * rate, 2, 80);
                  return Subject { [fir] (const Buffer& input)
                                   {
                                       // The Subject is built by hand because inPlace returns a
                                       // block as long as its input. Here 16 samples give 8, and
                                       // the length passed to process counts outputs, not inputs.
                                       Buffer out (1, input.getNumSamples() / 2);
                                       fir->process (input.getReadPointer (0), out.getWritePointer (0), (size_t) out.getNumSamples());
                                       return out;
                                   }, {} }; },
             [] { return poisoned (filled (1, 16, [] (int, int) { return 0.5; }), { { 0, 15, nan } }); },
             1, [] (int) { return filled (1, 16, [] (int, int) { return 0.5; }); },
             {}, {} };
}

// Up, nothing at the raised rate, down, with the block as its own detector.
Row oversampling (int type)
{
    const auto sines = [] (int samples)
    {
        // Channel 0 is 60 Hz at amplitude 0.8, channel 1 is 90 Hz at 0.5, starting one radian in.
        // Each block starts again at index 0, so the phase jumps between blocks; this row checks
        // finiteness alone, which that doesn't disturb.
        return filled (2, samples, [] (int c, int i) { return (0.8 - 0.3 * c) * std::sin (2.0 * pi * (60.0 + 30.0 * c) * i / rate + c); });
    };

    return { "OversamplingType" + std::to_string (type),
             [type] { auto manager = std::make_shared<OversamplingManager>();
                      manager->type = type;
                      manager->enabled = true;
                      manager->prepare ({ rate, 512, 2 });
                      return inPlace<OversamplingManager> (manager, [] (OversamplingManager& m, Buffer& x)
                      {
                          // Both blocks are views of x and own no samples, so what
                          // processSamplesDown writes to block is what the row returns.
                          const juce::dsp::AudioBlock<double> block (x);
                          const juce::dsp::AudioBlock<const double> detector (x);
                          m.processSamplesUp (block, detector);
                          m.processSamplesDown (block);
                      }); },
             [sines] { return poisoned (sines (64), { { 0, 63, nan }, { 1, 10, inf } }); },
             3, [sines] (int) { return sines (16); },
             {}, {} };
}

// Three samples of delay: the non-finite samples come out as silence, in their places.
Row delayLine()
{
    return { "SmoothedDelayLine",
             [] { auto line = std::make_shared<SmoothedDelayLine> (500);
                  line->setDelay (3.0, -1);
                  line->prepare ({ rate, 512, 1 });
                  return inPlace<SmoothedDelayLine> (line, [] (SmoothedDelayLine& l, Buffer& x) { l.processBlock (juce::dsp::AudioBlock<double> (x)); }); },
             [] { return poisoned (filled (1, 8, [] (int, int) { return 0.0; }), { { 0, 1, nan }, { 0, 2, inf }, { 0, 3, 0.5 } }); },
             1, [] (int) { return filled (1, 8, [] (int, int i) { return 0.1 * i; }); },
             [] (const Buffer& out)
             {
                 // With three samples of delay, the NaN at 1 and the infinity at 2 fall due at 4
                 // and 5 and must read 0, while the 0.5 at 3 arrives at 6. That shows the line
                 // keeps its timing across the bad samples. A NaN would fail the comparison, as it
                 // equals nothing.
                 for (int i = 0; i < 8; ++i)
                     EXPECT_EQ (out.getSample (0, i), i == 6 ? 0.5 : 0.0) << i;
             },
             {} };
}

// Channels 0 and 1 are the main signal, 2 and 3 the key; the output is the main signal.
// A 1 kHz bell keyed 10 dB over at ratio 4: it rises by its full 3 dB.
Row dynamicBand()
{
    const auto sines = [] (int block, double keyAmplitude)
    {
        return filled (4, 512, [=] (int c, int i)
        {
            // Counting from block * 512 keeps the sine continuous from one block to the next. The
            // finite blocks' key peaks at sqrt (2) times -4 dB, an RMS of -4 dB, which is 10 dB
            // above the threshold of -14. The main signal peaks at 0.1, so an output magnitude
            // above 0.1 shows that the bell still lifts it after the bad block.
            return (c < 2 ? 0.1 : keyAmplitude) * std::sin (2.0 * pi * 1000.0 * (block * 512 + i) / rate);
        });
    };

    return { "DynamicEqBand",
             [] { auto band = std::make_shared<Z71>();
                  band->prepare ({ rate, 512, 2 });
                  const std::pair<int, float> settings[] { { Z71::mainFrequency, 1000.0f }, { Z71::mainQuality, 1.0f },
                                                           { Z71::staticGain, 0.0f }, { Z71::direction, 0.0f }, { Z71::threshold, -14.0f },
                                                           { Z71::attack, 2000.0f }, { Z71::release, 2000.0f }, { Z71::ratio, 4.0f },
                                                           { Z71::knee, 0.0f }, { Z71::detectorLowPassFrequency, 20000.0f },
                                                           { Z71::detectorHighPassFrequency, 20.0f } };
                  for (const auto& [index, value] : settings)
                      band->setParameter (index, value);

                  return Subject { [band] (const Buffer& input)
                                   {
                                       // Splits the four channels into two stereo buffers.
                                       // Channels 2 and 3 become key 0 and 1, so the bad block
                                       // reaches both channels of the main signal and both of the
                                       // key.
                                       Buffer main (2, input.getNumSamples()), key (2, input.getNumSamples());
                                       for (int ch = 0; ch < 2; ++ch)
                                       {
                                           main.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());
                                           key.copyFrom (ch, 0, input, ch + 2, 0, input.getNumSamples());
                                       }
                                       band->process (main, key);
                                       return main;
                                   },
                                   [band]
                                   {
                                       // Looks at the gain state itself, beside the audio that the
                                       // test has already found finite.
                                       EXPECT_TRUE (std::isfinite (band->getStageGainDb (0)) && std::isfinite (band->getStageGainDb (1)));
                                       EXPECT_TRUE (std::isfinite (band->getGainReductionHold().getHeldValue()));
                                   } }; },
             [sines] { return poisoned (sines (0, 1.0), { { 0, 10, nan }, { 1, 20, inf }, { 2, 30, nan }, { 3, 40, -inf } }); },
             44, [sines] (int block) { return sines (block, std::sqrt (2.0) * fromDb (-4.0)); },   // half a second
             {},
             [] (const Buffer& out) { EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.1); } };
}

// A row runs only if it is listed here. GoogleTest calls this while registering the tests, before
// any of them starts.
std::vector<Row> rows()
{
    return { textureBand(),
             levelDetector (LevelDetector::peakMode, "Peak", nan, "NaN"), levelDetector (LevelDetector::peakMode, "Peak", inf, "Infinity"),
             levelDetector (LevelDetector::rmsMode, "Rms", nan, "NaN"), levelDetector (LevelDetector::rmsMode, "Rms", inf, "Infinity"),
             peakFilter (nan, "NaN"), peakFilter (inf, "Infinity"),
             compressorStage(),
             decimator(),
             oversampling (0), oversampling (1), oversampling (2),
             delayLine(),
             dynamicBand() };
}

class NonFiniteInput : public ::testing::TestWithParam<Row> {};
} // namespace

TEST_P (NonFiniteInput, DoesNotLatch)
{
    const auto& row = GetParam();
    auto subject = row.make();

    const auto bad = row.poisonedBlock();
    // Guards the row itself: a block without a non-finite sample would let the test pass without
    // testing anything.
    ASSERT_FALSE (allFinite (bad));
    const auto first = subject.run (bad);
    // An empty std::function converts to false; calling one would throw.
    if (row.checkPoisonedOutput)
        row.checkPoisonedOutput (first);

    // Declared outside the loop so that the last finite block's output is still there for
    // checkLastOutput. That check needs cleanBlocks to be at least 1, or it would get an empty
    // buffer.
    Buffer out;
    for (int b = 0; b < row.cleanBlocks; ++b)
    {
        const auto input = row.cleanBlock (b);
        ASSERT_TRUE (allFinite (input));
        out = subject.run (input);
        // Checked after each block, so the first finite block already has to be finite: an object
        // gets no time to recover. A failure ends the test here, before the row's closing checks.
        ASSERT_TRUE (allFinite (out)) << "finite block " << b;
    }

    if (row.checkLastOutput)
        row.checkLastOutput (out);
    if (subject.checkState)
        subject.checkState();
}

INSTANTIATE_TEST_SUITE_P (DspObjects, NonFiniteInput, ::testing::ValuesIn (rows()),
                          [] (const ::testing::TestParamInfo<Row>& rowInfo) { return rowInfo.param.name; });
