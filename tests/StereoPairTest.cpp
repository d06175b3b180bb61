/*
 * Compares code that handles two channels at once with the same work done on each channel alone. A
 * table holds the cases, each a name and a function that fills two result lists, and one
 * parameterised test runs every entry on the same pair of prepared channels. The lists are built
 * in matching order, so one loop can compare them index by index. Kernels with memory are fed
 * block after block without a reset, which makes a slip in carried state show in later results.
 * The entries that call the SSE2 types directly exist just where SSE2 is defined.
 */
#include "dsp/API5500.h"
#include "dsp/CompressorStage.h"
#include "dsp/CrestFactorEstimator.h"
#include "dsp/DecibelMath.h"
#include "dsp/FollowerStep.h"
#include "dsp/SmoothedIirFilter.h"
#include "dsp/StereoPair.h"
#include "support/Signals.h"
#include "support/TextureBandSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

// Every pair kernel must give, lane by lane, the bits of its scalar step run on each
// channel alone. The two channels differ, and carry the cases a lane could mix up:
// non-finite samples, signed zeros, rising and falling stretches.
namespace
{
using Channel = std::vector<double>;

// To add a kernel, add an entry to pairCases(). Its function gets two empty lists and must leave
// both with the same number of values, at least one, in the same order.
struct PairCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Fills the pair's results (both lanes, as doubles) and the two mono runs' results.
    std::function<void (const Channel& first, const Channel& second, Channel& pair, Channel& mono)> run;
};

// Returns 600 samples: six blocks of 100 for the stage and estimator cases, or five of filterBlock
// with 95 left over. Another seed gives another channel.
Channel channelOf (juce::int64 seed, double amplitude)
{
    const auto buffer = noise (1, 600, seed, amplitude);
    Channel samples (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    // Loud then quiet stretches, so both coefficients are taken.
    for (size_t i = 200; i < 400; ++i)
        samples[i] *= 0.01;
    return samples;
}

// Needs offset + 13 to lie inside the channel. The gaps leave ordinary samples between the bad
// ones, so the step after each bad sample is tested too.
void withBadSamples (Channel& samples, size_t offset)
{
    samples[offset] = std::numeric_limits<double>::quiet_NaN();
    samples[offset + 7] = std::numeric_limits<double>::infinity();
    samples[offset + 11] = -std::numeric_limits<double>::infinity();
    samples[offset + 13] = -0.0;
}

// Comparing bits tells 0.0 from -0.0, which == calls equal, and counts a NaN as equal to an
// identical NaN, which == does not.
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }

#if defined (__SSE2__)
// For operations without memory: each sample pair goes through pairOp once and each lane's sample
// through monoOp. Results are interleaved, so an even index belongs to the first channel and an
// odd one to the second. The second channel must be at least as long as the first.
template <typename PairOp, typename MonoOp>
void perSample (const Channel& first, const Channel& second, Channel& pair, Channel& mono, PairOp pairOp, MonoOp monoOp)
{
    for (size_t i = 0; i < first.size(); ++i)
    {
        double lanes[2];
        StereoPair::storeTwo (lanes, pairOp (StereoPair::load (first.data(), second.data(), i)));
        pair.insert (pair.end(), { lanes[0], lanes[1] });
        mono.insert (mono.end(), { monoOp (first[i]), monoOp (second[i]) });
    }
}

void followerCase (const Channel& first, const Channel& second, Channel& pair, Channel& mono, bool squares)
{
    // Each lane has its own coefficients, so lanes swapped or one value used for both would change
    // the result.
    const double attack[2] { 0.3, 0.6 }, release[2] { 0.99, 0.995 };
    auto pairLevel = StereoPair::zero();
    double monoLevel[2] {};
    for (size_t i = 0; i < first.size(); ++i)
    {
        // The level feeds back into itself, so one NaN would stay in it for the rest of the run
        // and hide later differences. The mono side replaces non-finite samples with zero in the
        // same way.
        const auto x = StereoPair::finiteOrZero (StereoPair::load (first.data(), second.data(), i));
        pairLevel = FollowerStep::nextPair (pairLevel, FollowerStep::rectifyPair (x, squares),
                                            StereoPair::make (attack[0], attack[1]), StereoPair::make (release[0], release[1]));
        double lanes[2];
        StereoPair::storeTwo (lanes, pairLevel);
        // The level is recorded after each sample and not just at the end, so a failure names the
        // first step at which the two sides part.
        pair.insert (pair.end(), { lanes[0], lanes[1] });

        const double* inputs[2] { first.data(), second.data() };
        for (int ch = 0; ch < 2; ++ch)
        {
            const double in = inputs[ch][i];
            // The scalar step takes the same coefficients and the same squares flag, with a level
            // of its own for each channel.
            monoLevel[ch] = FollowerStep::next (monoLevel[ch], FollowerStep::rectify (std::isfinite (in) ? in : 0.0, squares),
                                                attack[ch], release[ch]);
            mono.push_back (monoLevel[ch]);
        }
    }
}
#endif

// Attack and release are the settings that differ between stages; the rest is common. The fields
// are assigned before updateParameters, which closes the set-up.
void prepareStage (CompressorStage& stage, double attack, double release)
{
    stage.prepare ({ 48000.0, 512, 1 });
    stage.thresholdDb = -20.0;
    stage.ratio = 4.0;
    stage.kneeDb = 6.0;
    stage.attack = attack;
    stage.release = release;
    stage.updateParameters();
}

void compressorStageCase (const Channel& first, const Channel& second, Channel& pair, Channel& mono)
{
    // Four separate stages, because each keeps a detector state: two for the pair call and two set
    // up alike for the mono calls. The channels have different times, so a mixed-up lane shows.
    CompressorStage pairFirst, pairSecond, monoFirst, monoSecond;
    prepareStage (pairFirst, 1.0, 50.0);
    prepareStage (pairSecond, 3.0, 120.0);
    prepareStage (monoFirst, 1.0, 50.0);
    prepareStage (monoSecond, 3.0, 120.0);

    // Reads 100 samples at each start, so the channel length has to be a multiple of 100. The
    // stages are not reset between blocks.
    for (size_t start = 0; start < first.size(); start += 100)
    {
        CompressorStage::measureBlockPair (pairFirst, pairSecond, first.data() + start, second.data() + start, 100);
        monoFirst.measureBlock (first.data() + start, 100);
        monoSecond.measureBlock (second.data() + start, 100);
        // The detector state is compared along with the gain: a small difference in state might
        // not reach the gain until a later block. Six blocks of four values make 24 results.
        pair.insert (pair.end(), { pairFirst.gainDb, pairSecond.gainDb, pairFirst.detector.state, pairSecond.detector.state });
        mono.insert (mono.end(), { monoFirst.gainDb, monoSecond.gainDb, monoFirst.detector.state, monoSecond.detector.state });
    }
}

void crestFactorCase (const Channel& first, const Channel& second, Channel& pair, Channel& mono)
{
    CrestFactorEstimator pairFirst, pairSecond, monoFirst, monoSecond;
    // All four estimators start from the same preparation, so the input is the one thing that
    // differs between channels.
    for (auto* estimator : { &pairFirst, &pairSecond, &monoFirst, &monoSecond })
        estimator->prepare (48000.0);

    for (size_t start = 0; start < first.size(); start += 100)
    {
        // The pair call returns one validity flag per channel, and each must agree with what the
        // mono call returns for that channel.
        const auto [firstValid, secondValid] = CrestFactorEstimator::processPair (pairFirst, pairSecond,
                                                                                  first.data() + start, second.data() + start, 100);
        const bool monoFirstValid = monoFirst.process (first.data() + start, 100);
        const bool monoSecondValid = monoSecond.process (second.data() + start, 100);
        // The flags become 0.0 or 1.0 so that they fit in the list of doubles. With the three
        // running means for each channel this is eight values a block, 48 in all.
        pair.insert (pair.end(), { (double) firstValid, (double) secondValid, pairFirst.meanAttackTerm, pairSecond.meanAttackTerm,
                                   pairFirst.meanReleaseTerm, pairSecond.meanReleaseTerm, pairFirst.meanSquare, pairSecond.meanSquare });
        mono.insert (mono.end(), { (double) monoFirstValid, (double) monoSecondValid, monoFirst.meanAttackTerm, monoSecond.meanAttackTerm,
                                   monoFirst.meanReleaseTerm, monoSecond.meanReleaseTerm, monoFirst.meanSquare, monoSecond.meanSquare });
    }
}

// A recurrence carries a non-finite sample on for ever: the filters take the finite ones
// (signed zeros kept) and odd block lengths, so the one-sample tail runs too.
Channel finiteOnly (const Channel& samples)
{
    Channel finite (samples);
    for (auto& x : finite)
        x = std::isfinite (x) ? x : 0.0;
    return finite;
}

// An odd length leaves one sample over for code that works in twos. Of 600 samples, five blocks
// take 505, which still include the second channel's bad positions up to 463.
constexpr size_t filterBlock = 101;

// Brings a filter to the state the settled calls expect: its coefficients are set and it has then
// run long enough for their smoothing to end.
void settledFilters (SmoothedIirFilter& filter, const std::array<double, 6>& coefficients)
{
    filter.prepare ({ 48000.0, 512, 1 });
    filter.setCoefficients (coefficients);
    Channel silence (4096, 0.0);
    // Eight runs of 4096 samples are 32768, about 0.68 s at 48 kHz.
    for (int i = 0; i < 8; ++i)
        filter.process (silence.data(), silence.data(), silence.size());
}

// Distinct, stable second-order responses, so each lane has its own coefficients.
const std::array<double, 6> iirCoefficients[] { { 0.2, 0.4, 0.2, 1.0, -0.6, 0.25 }, { 0.9, -1.5, 0.7, 1.0, -1.4, 0.6 },
                                                { 1.1, 0.3, -0.2, 1.0, 0.5, 0.3 }, { 0.5, 0.1, 0.4, 1.0, -0.9, 0.5 } };

// count filters per channel in turn: one pair through processSettledPair, more through the chain.
void smoothedIirCase (const Channel& first, const Channel& second, Channel& pair, Channel& mono, size_t count)
{
    // Room for four filters per channel, so count may be at most 4; just the first count of them
    // are prepared.
    SmoothedIirFilter filters[4][2], monoFilters[4][2];
    for (size_t f = 0; f < count; ++f)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // The offset of two gives the lanes of one stage different responses: stage 0 takes
            // sets 0 and 2, stage 1 takes 1 and 3, stage 2 takes 2 and 0. The mono twins use the
            // same index.
            settledFilters (filters[f][ch], iirCoefficients[(f + 2 * ch) % 4]);
            settledFilters (monoFilters[f][ch], iirCoefficients[(f + 2 * ch) % 4]);
        }

    // These copies are filtered in place, so one stage's output is the next stage's input. The 95
    // samples after the last full block stay as they were on both sides.
    Channel pairFirst = finiteOnly (first), pairSecond = finiteOnly (second);
    Channel monoFirst = pairFirst, monoSecond = pairSecond;
    for (size_t start = 0; start + filterBlock <= pairFirst.size(); start += filterBlock)
    {
        if (count == 1)
        {
            // The returned flag goes into the results: the mono side records 1.0 for each block,
            // so a pair that refuses to run as settled fails the comparison.
            pair.push_back ((double) SmoothedIirFilter::processSettledPair (filters[0][0], filters[0][1], pairFirst.data() + start,
                                                                           pairSecond.data() + start, filterBlock));
        }
        else
        {
            SmoothedIirFilter* left[] { &filters[0][0], &filters[1][0], &filters[2][0], &filters[3][0] };
            SmoothedIirFilter* right[] { &filters[0][1], &filters[1][1], &filters[2][1], &filters[3][1] };
            // The arrays have four pointers, and count tells the chain how many to run. No flag is
            // taken from this call, so the 1.0 below just keeps the two lists level.
            SmoothedIirFilter::processSettledPairs (left, right, count, pairFirst.data() + start, pairSecond.data() + start, filterBlock);
            pair.push_back (1.0);
        }
        mono.push_back (1.0);

        // Each filter runs over the whole block before the next one starts, which is the plain
        // order the chain has to reproduce.
        for (size_t f = 0; f < count; ++f)
        {
            monoFilters[f][0].process (monoFirst.data() + start, monoFirst.data() + start, filterBlock);
            monoFilters[f][1].process (monoSecond.data() + start, monoSecond.data() + start, filterBlock);
        }
    }
    // The five block flags come first, then 600 samples of each channel. In a failure message,
    // index 5 is the first channel's first sample and index 605 the second channel's.
    pair.insert (pair.end(), pairFirst.begin(), pairFirst.end());
    pair.insert (pair.end(), pairSecond.begin(), pairSecond.end());
    mono.insert (mono.end(), monoFirst.begin(), monoFirst.end());
    mono.insert (mono.end(), monoSecond.begin(), monoSecond.end());
}

// A high-pass then a cut bell: the stereo pass (one band, or both through processPair)
// against each band on one channel alone.
void api5500Case (const Channel& first, const Channel& second, Channel& pair, Channel& mono, bool bothBands)
{
    // Stereo and mono bands get the same settings through this one function; the channel count is
    // all that differs.
    const auto configureBoth = [] (API5500<double>& highPass, API5500<double>& bell, int channels)
    {
        configureTextureBand (highPass, 48000.0, channels, API5500<double>::highPass, 80.0, 0.7, 1.0);
        configureTextureBand (bell, 48000.0, channels, API5500<double>::bell, 1200.0, 1.41, -4.0);
    };
    API5500<double> stereoHighPass ("HP"), stereoBell ("B");
    configureBoth (stereoHighPass, stereoBell, 2);
    // One band object per channel, since a filter's memory may not be shared between the two mono
    // runs.
    API5500<double> monoHighPass[2] { API5500<double> ("HP"), API5500<double> ("HP") }, monoBell[2] { API5500<double> ("B"), API5500<double> ("B") };
    for (int ch = 0; ch < 2; ++ch)
        configureBoth (monoHighPass[ch], monoBell[ch], 1);

    const Channel inputs[2] { finiteOnly (first), finiteOnly (second) };
    for (size_t start = 0; start + filterBlock <= inputs[0].size(); start += filterBlock)
    {
        // The buffers are new for each block while the bands live on, so the filters' memory
        // crosses the block borders.
        juce::AudioBuffer<double> stereo (2, (int) filterBlock);
        for (int ch = 0; ch < 2; ++ch)
            stereo.copyFrom (ch, 0, inputs[ch].data() + start, (int) filterBlock);
        juce::dsp::AudioBlock<double> block (stereo);
        // With one band, the bell stays out on both sides: the mono branch below follows the same
        // flag.
        if (bothBands)
            API5500<double>::processPair (stereoHighPass, stereoBell, block);
        else
            stereoHighPass.processBlock (block);

        for (int ch = 0; ch < 2; ++ch)
        {
            juce::AudioBuffer<double> single (1, (int) filterBlock);
            single.copyFrom (0, 0, inputs[ch].data() + start, (int) filterBlock);
            // Filters the single buffer in place, so the bell after it gets the high-pass output,
            // as the second band of the pair does.
            monoHighPass[ch].processBlock (juce::dsp::AudioBlock<double> (single));
            if (bothBands)
                monoBell[ch].processBlock (juce::dsp::AudioBlock<double> (single));
            // Adds a whole block of one channel at a time, 101 values, and not sample by sample in
            // turn. Both lists do this, which is what the comparison needs.
            pair.insert (pair.end(), stereo.getReadPointer (ch), stereo.getReadPointer (ch) + filterBlock);
            mono.insert (mono.end(), single.getReadPointer (0), single.getReadPointer (0) + filterBlock);
        }
    }
}

// Built at the first call and kept for the rest of the program, so the reference stays valid and
// an index means the same case for the test, its name and the range.
const std::vector<PairCase>& pairCases()
{
    static const std::vector<PairCase> cases {
       #if defined (__SSE2__)
        { "finiteOrZero", [] (auto& a, auto& b, auto& pair, auto& mono)
          { perSample (a, b, pair, mono, StereoPair::finiteOrZero, [] (double x) { return std::isfinite (x) ? x : 0.0; }); } },
        { "magnitude", [] (auto& a, auto& b, auto& pair, auto& mono)
          { perSample (a, b, pair, mono, StereoPair::magnitude, [] (double x) { return std::abs (x); }); } },
        { "select", [] (auto& a, auto& b, auto& pair, auto& mono)
          { perSample (a, b, pair, mono, [] (StereoPair::Pair x) { return StereoPair::select (StereoPair::greater (x, StereoPair::zero()), x, StereoPair::broadcast (-1.0)); },
                       [] (double x) { return x > 0.0 ? x : -1.0; }); } },
        { "store", [] (auto& a, auto& b, auto& pair, auto& mono)
          {
              Channel outFirst (a.size()), outSecond (b.size());
              // Splits each pair into two arrays again, so the expected result is simply the
              // input, non-finite samples and signed zeros included.
              for (size_t i = 0; i < a.size(); ++i)
                  StereoPair::store (StereoPair::load (a.data(), b.data(), i), outFirst.data(), outSecond.data(), i);
              pair = outFirst;
              pair.insert (pair.end(), outSecond.begin(), outSecond.end());
              mono = a;
              mono.insert (mono.end(), b.begin(), b.end());
          } },
        { "levelToDb", [] (auto& a, auto& b, auto& pair, auto& mono)
          {
              // Its range: levels from 0 up to below 1e30.
              Channel firstLevels, secondLevels;
              // The first channel sweeps the magnitudes: i % 40 gives factors from 1e-30 to 1e9 in
              // steps of ten. Non-finite samples become 0 there and 1e29 in the second channel,
              // which puts both ends of the range to the test.
              for (size_t i = 0; i < a.size(); ++i)
              {
                  firstLevels.push_back (std::isfinite (a[i]) ? std::abs (a[i]) * std::pow (10.0, (double) (i % 40) - 30.0) : 0.0);
                  secondLevels.push_back (std::isfinite (b[i]) ? std::abs (b[i]) : 1.0e29);
              }
              perSample (firstLevels, secondLevels, pair, mono, DecibelMath::levelToDbPair, DecibelMath::levelToDbStep);
          } },
        { "exp10", [] (auto& a, auto& b, auto& pair, auto& mono)
          {
              // Its range: |x| up to 30.
              Channel firstExponents, secondExponents;
              // Non-finite samples become -30 in one lane and 30 in the other, the two ends of the
              // range. The rest spread between them: 0.5 in the first channel gives 15, and 0.2 in
              // the second gives -1.
              for (size_t i = 0; i < a.size(); ++i)
              {
                  firstExponents.push_back (std::isfinite (a[i]) ? a[i] * 30.0 : -30.0);
                  secondExponents.push_back (std::isfinite (b[i]) ? b[i] * 5.0 - 2.0 : 30.0);
              }
              perSample (firstExponents, secondExponents, pair, mono, DecibelMath::exp10Pair, DecibelMath::exp10Step);
          } },
        { "followerPeak", [] (auto& a, auto& b, auto& pair, auto& mono) { followerCase (a, b, pair, mono, false); } },
        { "followerMeanSquare", [] (auto& a, auto& b, auto& pair, auto& mono) { followerCase (a, b, pair, mono, true); } },
       #endif
        { "compressorStageMeasureBlock", compressorStageCase },
        { "crestFactorEstimator", crestFactorCase },
        { "smoothedIirSettledPair", [] (auto& a, auto& b, auto& pair, auto& mono) { smoothedIirCase (a, b, pair, mono, 1); } },
        { "smoothedIirSettledChain", [] (auto& a, auto& b, auto& pair, auto& mono) { smoothedIirCase (a, b, pair, mono, 3); } },
        { "api5500StereoBand", [] (auto& a, auto& b, auto& pair, auto& mono) { api5500Case (a, b, pair, mono, false); } },
        { "api5500BandPair", [] (auto& a, auto& b, auto& pair, auto& mono) { api5500Case (a, b, pair, mono, true); } },
    };
    return cases;
}

// The parameter is an index into pairCases(), not the case itself.
class StereoPairKernel : public ::testing::TestWithParam<size_t> {};
} // namespace

TEST_P (StereoPairKernel, PairGivesTheBitsOfTwoMonoRuns)
{
    const auto& kernel = pairCases()[GetParam()];
    // Seeds and amplitudes differ, so the channels are unlike in both shape and level.
    auto first = channelOf (11, 0.8);
    auto second = channelOf (23, 0.3);
    // Offsets 40 and 450 keep the bad samples apart: while one lane has a NaN or an infinity, the
    // other has an ordinary sample that must come through unchanged.
    withBadSamples (first, 40);
    withBadSamples (second, 450);

    Channel pair, mono;
    kernel.run (first, second, pair, mono);

    // Two empty lists would pass the loop below without comparing anything, and lists of unequal
    // length would be read past the end of the shorter one.
    ASSERT_FALSE (pair.empty()) << kernel.name;
    ASSERT_EQ (pair.size(), mono.size()) << kernel.name;
    // Any NaN matches any other, whatever its sign and payload bits, since these can depend on the
    // order of operands. Everything else must match bit for bit.
    for (size_t i = 0; i < pair.size(); ++i)
        ASSERT_TRUE (sameBits (pair[i], mono[i]) || (std::isnan (pair[i]) && std::isnan (mono[i])))
            << kernel.name << " at " << i << ": pair " << pair[i] << ", mono " << mono[i];
}

// The range runs from 0 up to but not including the table's size, so a new entry is picked up by
// itself and a build without SSE2 gets a shorter list.
INSTANTIATE_TEST_SUITE_P (EveryPairKernel, StereoPairKernel, ::testing::Range (size_t { 0 }, pairCases().size()),
                          [] (const auto& info) { return std::string (pairCases()[info.param].name); });
