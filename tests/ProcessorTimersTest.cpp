#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"

#include <algorithm>

TEST (ProcessorTimers, GainReductionMeterValueTable)
{
    struct Case { float db, value; };
    for (const auto& c : { Case { -3.0f, 0.0f }, Case { 0.0f, 0.0f }, Case { 10.0f, 0.58351f },
                           Case { 35.0f, 1.0f }, Case { 80.0f, 1.0f } })
        EXPECT_NEAR (PluginProcessor::gainReductionMeterValue (c.db), c.value, 1.0e-5f) << c.db;

    EXPECT_EQ (PluginProcessor::gainReductionMeterValue (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (ProcessorTimers, MeterTimersStartWithPreparationAndTheGainReductionTimerOnlyUnderAax)
{
    {
        ProcessorHarness plain;
        EXPECT_TRUE (plain->isTimerRunning (PluginProcessor::peakMeterTimerId));
        EXPECT_TRUE (plain->isTimerRunning (PluginProcessor::levelHistoryTimerId));
        EXPECT_FALSE (plain->isTimerRunning (PluginProcessor::gainReductionTimerId));
        EXPECT_FALSE (plain->isTimerRunning (PluginProcessor::presetChangeTimerId));
    }

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    ProcessorHarness aax;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_TRUE (aax->isTimerRunning (PluginProcessor::gainReductionTimerId));
}

TEST (ProcessorTimers, GainReductionTimerHandsTheHostTheReductionUnderAax)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    ProcessorHarness aax;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto* gainReduction = aax->getValueTreeState().getParameter (gainReductionId);
    ASSERT_NE (gainReduction, nullptr);

    // A loud sine at "40:1" for half a second: well into the reduction.
    aax.set (ratioId, 6.0f);
    for (int b = 0; b < 44; ++b)
    {
        auto block = aax.makeBuffer (512);
        aax.fillMain (block, 1000.0, 0.9);
        aax.process (block);
    }
    const auto reductionDb = (float) aax->getSubProcessor().getCombinedReductionDb();
    const float expected = PluginProcessor::gainReductionMeterValue (reductionDb);
    ASSERT_GT (reductionDb, 6.0f);
    ASSERT_GT (expected, 0.3f);

    // Neither the audio nor another timer's tick moves "GR": only its own timer does.
    aax->timerCallback (PluginProcessor::peakMeterTimerId);
    aax->timerCallback (PluginProcessor::presetChangeTimerId);
    EXPECT_EQ (gainReduction->getValue(), 0.0f);

    // The parameter keeps the value on its 0.001 grid.
    aax->timerCallback (PluginProcessor::gainReductionTimerId);
    EXPECT_NEAR (gainReduction->getValue(), expected, 0.0005f) << reductionDb << " dB";
}

TEST (ProcessorTimers, ChangesMarkThePresetOnlyWhileThePresetChangeTimerRuns)
{
    ProcessorHarness h;
    h.set (ratioId, 4.0f);
    h->timerCallback (PluginProcessor::presetChangeTimerId);
    EXPECT_EQ (h->getExtraProperty (redDotSettingId, extraNodeType).toString(), juce::String ("Invalid Tree!!"));

    h->startTimer (PluginProcessor::presetChangeTimerId, 1000);
    h.set (ratioId, 5.0f);
    EXPECT_TRUE (h->isPresetChangePending());
    h->timerCallback (PluginProcessor::presetChangeTimerId);
    EXPECT_EQ ((int) h->getExtraProperty (redDotSettingId, extraNodeType), 1);
    EXPECT_FALSE (h->isPresetChangePending());
    h->stopTimer (PluginProcessor::presetChangeTimerId);
}

TEST (ProcessorTimers, MeterTimerGlidesPeaksToTheFloor)
{
    ProcessorHarness h;
    auto block = h.makeBuffer (512);
    h.fillMain (block, 1000.0, 0.5);
    h.process (block);
    h->timerCallback (PluginProcessor::peakMeterTimerId);
    const float peak = h->getPeakLevel (0);
    EXPECT_NEAR (peak, 20.0f * std::log10 (0.5f), 0.1f);

    // Silence: each tick advances 0.1 s of a 4 s glide from the peak to -60.
    for (int tick = 0; tick < 10; ++tick)
    {
        auto silent = h.makeBuffer (512);
        h.process (silent);
        h->timerCallback (PluginProcessor::peakMeterTimerId);
    }
    EXPECT_NEAR (h->getPeakLevel (0), peak + (-60.0f - peak) * 10.0f * 0.1f / 4.0f, 0.2f);

    for (int tick = 0; tick < 40; ++tick)
        h->timerCallback (PluginProcessor::peakMeterTimerId);
    EXPECT_FLOAT_EQ (h->getPeakLevel (0), -60.0f);
}

TEST (ProcessorTimers, TextureBandRedrawsRunOnTheProcessorsTimers)
{
    // The bands own no timer: the processor's redraw them at their intervals, on the message thread.
    ProcessorHarness h;
    auto& sub = h->getSubProcessor();
    EXPECT_EQ (h->getTimerInterval (PluginProcessor::textureHighPassTimerId), 60);
    EXPECT_EQ (h->getTimerInterval (PluginProcessor::textureBellTimerId), 30);

    struct Case { int timerId; API5500<double>& redrawn; API5500<double>& untouched; };
    for (const auto& c : { Case { PluginProcessor::textureHighPassTimerId, sub.textureHighPass, sub.textureBell },
                           Case { PluginProcessor::textureBellTimerId, sub.textureBell, sub.textureHighPass } })
    {
        const double before = c.redrawn.getStaticGain(), other = c.untouched.getStaticGain();
        bool moved = false;
        for (int tick = 0; tick < 10 && ! moved; ++tick)
        {
            h->timerCallback (c.timerId);
            moved = c.redrawn.getStaticGain() != before;
        }
        EXPECT_TRUE (moved) << c.timerId;
        EXPECT_EQ (c.untouched.getStaticGain(), other) << c.timerId;
    }
}

TEST (ProcessorTimers, UndoHistoryStaysBoundedUnderEndlessAutomation)
{
    ProcessorHarness h;
    auto& undo = h->getUndoManager();
    auto* ratio = h->getValueTreeState().getParameter (ratioId);
    auto* in = h->getValueTreeState().getParameter (inId);

    // Automation moves two parameters on every step; the parameter state writes them
    // into its tree (through the undo manager) whenever it is flushed. The processor's
    // timers tick now and then meanwhile.
    const auto automate = [&] (int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            ratio->setValueNotifyingHost ((float) (i % 7) / 6.0f);
            in->setValueNotifyingHost ((float) (i % 100) / 100.0f);
            h->getValueTreeState().copyState();
            if (i % 50 == 49)
                h->timerCallback (PluginProcessor::peakMeterTimerId);
        }
    };

    automate (50);
    const int oneTick = undo.getNumberOfUnitsTakenUpByStoredCommands();
    ASSERT_GT (oneTick, 0);

    automate (25000);

    // The undo manager trims old transactions beyond 30,000 units but keeps at least
    // 30 of them; the changes since the last tick come on top until the next one.
    EXPECT_LE (undo.getNumberOfUnitsTakenUpByStoredCommands(), std::max (30000, 30 * oneTick) + oneTick);
    EXPECT_LE (undo.getNumActionsInCurrentTransaction(), 2 * 50);
}
