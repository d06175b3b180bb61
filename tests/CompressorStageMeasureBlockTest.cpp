/*
 * Feeds the same samples to identically set CompressorStage objects by two routes and requires
 * gain and detector state to match exactly, with no tolerance. One test sets the block call
 * against the per-sample call, the other the pair call against two separate block calls. Both also
 * require a gain other than 0 dB, since stages that never left unity would agree trivially.
 */
#include <gtest/gtest.h>

#include "dsp/CompressorStage.h"

#include <cmath>
#include <limits>
#include <vector>

// A block measured at once leaves the detector and the gain exactly where measuring its
// samples one by one does, bad samples included.
TEST (CompressorStageMeasureBlock, EqualsMeasuringEachSample)
{
    struct Setting { int mode; double threshold, ratio, knee; };
    for (const auto& setting : { Setting { 0, -20.0, 4.0, 0.0 }, Setting { 0, -12.0, 2.0, 6.0 }, Setting { 1, 0.0, 3.0, 4.0 } })
    {
        CompressorStage single, block;
        for (auto* s : { &single, &block })
        {
            s->mode = setting.mode;
            s->thresholdDb = setting.threshold;
            s->ratio = setting.ratio;
            s->kneeDb = setting.knee;
            s->attack = 5.0;
            s->release = 80.0;
            s->prepare ({ 48000.0, 512, 1 });
        }

        std::vector<double> samples (700);
        // The drop at sample 300 falls inside the first block, so a loud and a quiet stretch are
        // measured before the blocks change over.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (i < 300 ? 0.8 : 0.02) * std::sin (0.031 * (double) i);
        // Each 350-sample block gets one bad sample: 123 in the first, 456 in the second.
        samples[123] = std::numeric_limits<double>::quiet_NaN();
        samples[456] = std::numeric_limits<double>::infinity();

        bool curveEngaged = false;
        // Nothing is prepared again between the halves, so the second one also depends on the
        // detector state the first left behind.
        for (size_t start : { (size_t) 0, (size_t) 350 })
        {
            for (size_t i = start; i < start + 350; ++i)
                single.measure (samples[i]);
            block.measureBlock (samples.data() + start, 350);

            EXPECT_EQ (block.gainDb, single.gainDb) << setting.mode << " " << start;
            EXPECT_EQ (block.detector.state, single.detector.state);
            curveEngaged = curveEngaged || single.gainDb != 0.0f;
        }
        EXPECT_TRUE (curveEngaged) << setting.mode;
    }
}

// Two stages measured as a pair end exactly where each measured alone does.
TEST (CompressorStageMeasureBlock, PairEqualsEachAlone)
{
    CompressorStage alone[2], paired[2];
    for (auto* s : { &alone[0], &alone[1], &paired[0], &paired[1] })
    {
        s->thresholdDb = -18.0;
        s->ratio = 3.0;
        s->kneeDb = 2.0;
        s->prepare ({ 44100.0, 256, 1 });
    }

    std::vector<double> left (512), right (512);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.7 * std::sin (0.02 * (double) i);
        right[i] = (i < 200 ? 0.9 : 0.01) * std::cos (0.05 * (double) i);
    }
    // Only the right channel is bad, so a NaN that crossed over within the pair would show as a
    // mismatch on the left.
    right[77] = std::numeric_limits<double>::quiet_NaN();

    alone[0].measureBlock (left.data(), left.size());
    alone[1].measureBlock (right.data(), right.size());
    CompressorStage::measureBlockPair (paired[0], paired[1], left.data(), right.data(), left.size());

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (paired[ch].gainDb, alone[ch].gainDb);
        EXPECT_EQ (paired[ch].detector.state, alone[ch].detector.state);
    }
    EXPECT_LT (alone[0].gainDb, 0.0f);
}
