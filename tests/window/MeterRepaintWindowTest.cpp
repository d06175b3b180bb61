#include "GuiTestSupport.h"
#include "PaintCounter.h"
#include "RecordingGraphics.h"
#include "WindowPaints.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/CustomMeter.h"
#include "gui/IOMeter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

// The meters in windows of their own, polled by hand: what the window system is
// asked to paint at each poll, and whether the screen then shows a full paint.
namespace
{
using window_paints::pumpFor;
using window_paints::pumpUntil;

// What a meter window does with one poll: paints it caused, given time to land.
template <typename Meter>
int paintsAfter (Meter& meter, std::function<void()> poll)
{
    const int before = meter.paints();
    poll();
    // Several of the window system's repaint ticks.
    pumpFor (60);
    return meter.paints() - before;
}

//==============================================================================
using Levels = std::array<float, 6>;   // the six getters: averages, peaks, reductions
constexpr Levels idle { -63.0f, -60.0f, -63.0f, -60.0f, 0.0f, 0.0f };   // what a stopped host reads

struct IOMeterWindow
{
    IOMeterWindow()
    {
        useEmbeddedTypeface();
        meter.setBounds (0, 0, 482, 256);
        meter.stopTimer (IOMeter::pollTimer);    // polled by hand
        window_paints::showInWindow (meter);
        pumpUntil ([this] { return meter.paints() > 0; }, 2000);
        window_paints::pumpUntilQuiet ([this] { return meter.paints(); });
    }

    ~IOMeterWindow() { meter.removeFromDesktop(); }

    // The holds end only when a test says so.
    void stopHoldTimers()
    {
        for (int id = IOMeter::inputAverageTimer; id <= IOMeter::gainReductionTimerB; ++id)
            meter.stopTimer (id);
    }

    void pollNow()
    {
        meter.timerCallback (IOMeter::pollTimer);
        stopHoldTimers();
    }

    int poll() { return paintsAfter (meter, [this] { pollNow(); }); }

    // Polls until the needles' smoothing has come to rest, then lets the window catch up.
    void settle()
    {
        for (int i = 0; i < 80; ++i)
            pollNow();
        window_paints::pumpUntilQuiet ([this] { return meter.paints(); });
    }

    PluginProcessor processor;
    Levels values = idle;
    PaintCounter<IOMeter> meter { processor,
                                  [this] { return values[0]; }, [this] { return values[1]; },
                                  [this] { return values[2]; }, [this] { return values[3]; },
                                  [this] { return values[4]; }, [this] { return values[5]; } };
};

// The meter is 482 x 256, its design: these are its pixels.

struct IOMeterChange
{
    const char* element;
    Levels from, to;
    std::function<void (IOMeterWindow&)> alsoChange;   // besides the getters, if anything
    bool releaseHolds;                                 // let the held readouts fall
};

const IOMeterChange ioMeterChanges[] = {
    // -17 dB plus the meter's 3 dB: frame 61.0 of the red needle; -17.2: 60.2.
    { "red needle frame", { -63.0f, -60.0f, -17.0f, -60.0f, 0.0f, 0.0f }, { -63.0f, -60.0f, -17.2f, -60.0f, 0.0f, 0.0f },
      {}, false },
    // The input gain lifts the LED arc alone: frame 61.0 to 61.8.
    { "LED arc frame", { -17.0f, -60.0f, -63.0f, -60.0f, 0.0f, 0.0f }, { -17.0f, -60.0f, -63.0f, -60.0f, 0.0f, 0.0f },
      [] (IOMeterWindow& w) { w.processor.parameterChanged (inId, 0.2f); }, false },
    // A lower peak while the readout holds: the bar drops from frame 19 to 17.
    { "LED bar frame", { -63.0f, -10.0f, -63.0f, -60.0f, 0.0f, 0.0f }, { -63.0f, -12.0f, -63.0f, -60.0f, 0.0f, 0.0f },
      {}, false },
    // A new maximum moves the held readout; the bar stays on frame 19.
    { "held readout text", { -63.0f, -10.0f, -63.0f, -60.0f, 0.0f, 0.0f }, { -63.0f, -9.9f, -63.0f, -60.0f, 0.0f, 0.0f },
      {}, false },
    // -3.06 shows "-3.1" in black, -3.04 "-3.0" in red; the needle stays on frame 118.
    { "readout -3.06 to -3.04", { -63.0f, -60.0f, -6.06f, -60.0f, 0.0f, 0.0f }, { -63.0f, -60.0f, -6.04f, -60.0f, 0.0f, 0.0f },
      {}, false },
    // Released, the hold glides from -3.04 to -3.06 and changes text and colour once.
    { "readout -3.04 to -3.06", { -63.0f, -60.0f, -6.04f, -60.0f, 0.0f, 0.0f }, { -63.0f, -60.0f, -6.06f, -60.0f, 0.0f, 0.0f },
      {}, true },
    // The held peak readout keeps "-2.9"; the polled peak below -3 turns it white.
    { "peak readout colour", { -63.0f, -2.9f, -63.0f, -60.0f, 0.0f, 0.0f }, { -63.0f, -3.1f, -63.0f, -60.0f, 0.0f, 0.0f },
      {}, false },
    { "bypass face", idle, idle, [] (IOMeterWindow& w) { w.processor.parameterChanged (bypassId, 1.0f); }, false },
    { "mode toggle", idle, idle, [] (IOMeterWindow& w) { w.meter.mode = 1; }, false },
};

//==============================================================================
struct BarWindow
{
    BarWindow()
    {
        useEmbeddedTypeface();
        meter.setBounds (0, 0, 500, 57);
        meter.stopTimer (meters::CustomMeter::pollTimer);
        window_paints::showInWindow (meter, { 60, 400 });   // clear of a meter window
        pumpUntil ([this] { return meter.paints() > 0; }, 2000);
        window_paints::pumpUntilQuiet ([this] { return meter.paints(); });
    }

    ~BarWindow() { meter.removeFromDesktop(); }

    void pollNow()
    {
        meter.timerCallback (meters::CustomMeter::pollTimer);
        meter.stopTimer (meters::CustomMeter::holdTimer);
    }

    int poll() { return paintsAfter (meter, [this] { pollNow(); }); }

    float value = 0.0f;
    bool bypassed = false;
    PaintCounter<meters::CustomMeter> meter { [this] { return value; }, 0.9f, [this] { return bypassed; } };
};

struct BarChange
{
    const char* element;
    float from, to;
    bool bypassTo;
};

const BarChange barChanges[] = {
    // Held at 10.0, the bar drops from frame 5 to frame 3.
    { "LED frame", 10.0f, 5.0f, false },
    // A new maximum on the same frame (3): the text alone changes.
    { "readout text", 5.0f, 5.1f, false },
    { "bypass", 5.0f, 5.0f, true },
};
} // namespace

// What the polls after a change paint: once, and the whole meter (a part repainted alone
// differs from a full paint), after which the screen shows a full paint.
template <typename Window>
void expectOneWholePaint (Window& w, int polls)
{
    const int from = w.meter.paints();
    int paints = 0;
    for (int i = 0; i < polls; ++i)
        paints += w.poll();

    EXPECT_EQ (paints, 1);
    const auto painted = w.meter.paintedSince (from);
    EXPECT_TRUE (painted.contains (w.meter.getLocalBounds())) << painted.toString();
    EXPECT_EQ (window_paints::pixelsUnlikeAFullPaint (w.meter), 0);
}

//==============================================================================
TEST (MeterRepaintWindow, ConstantReadingsPaintOnTheFirstPollOnly)
{
    {
        IOMeterWindow w;
        EXPECT_GE (w.poll(), 1) << "first poll";
        for (int i = 1; i <= 20; ++i)
            EXPECT_EQ (w.poll(), 0) << "IOMeter, poll " << i;
        EXPECT_EQ (window_paints::pixelsUnlikeAFullPaint (w.meter), 0);
    }
    {
        BarWindow w;
        w.value = 4.0f;
        EXPECT_GE (w.poll(), 1) << "first poll";
        for (int i = 1; i <= 20; ++i)
            EXPECT_EQ (w.poll(), 0) << "bar, poll " << i;
        EXPECT_EQ (window_paints::pixelsUnlikeAFullPaint (w.meter), 0);
    }
}

TEST (MeterRepaintWindow, EachChangeOfTheIOMeterPaintsItOnce)
{
    for (const auto& change : ioMeterChanges)
    {
        SCOPED_TRACE (change.element);
        IOMeterWindow w;
        w.values = change.from;
        w.settle();
        EXPECT_EQ (w.poll(), 0) << "at rest before the change";

        w.values = change.to;
        if (change.alsoChange)
            change.alsoChange (w);
        if (change.releaseHolds)
            for (int id = IOMeter::inputAverageTimer; id <= IOMeter::gainReductionTimerB; ++id)
                w.meter.timerCallback (id);

        // The change, and the polls after it (a released hold needs 11 to arrive).
        expectOneWholePaint (w, change.releaseHolds ? 13 : 6);
    }
}

TEST (MeterRepaintWindow, EachChangeOfTheReductionBarPaintsItOnce)
{
    for (const auto& change : barChanges)
    {
        SCOPED_TRACE (change.element);
        BarWindow w;
        w.value = change.from;
        w.poll();
        EXPECT_EQ (w.poll(), 0) << "at rest before the change";

        w.value = change.to;
        w.bypassed = change.bypassTo;
        expectOneWholePaint (w, 6);
    }
}

TEST (MeterRepaintWindow, FallingHoldsPaintUntilTheyRest)
{
    struct Fall
    {
        const char* meter;
        std::function<juce::String()> shown;   // the falling readout's text
        std::function<void()> release;
        std::function<int()> paintedPoll;
    };

    IOMeterWindow io;
    io.values = { -63.0f, -5.0f, -63.0f, -60.0f, 0.0f, 0.0f };
    io.poll();
    io.values[1] = -25.0f;
    io.poll();    // the bar drops; the readout holds -5.0

    BarWindow bar;
    bar.value = 6.0f;
    bar.poll();
    bar.value = 0.0f;
    bar.poll();   // the bar goes dark; the readout holds 6.0

    const Fall falls[] = {
        { "IOMeter", [&] { return juce::String (io.meter.inputPeakHold.getCurrentValue(), 1); },
          [&] { io.meter.timerCallback (IOMeter::inputPeakTimer); }, [&] { return io.poll(); } },
        { "bar", [&] { return juce::String (bar.meter.hold.getCurrentValue(), 1); },
          [&] { bar.meter.timerCallback (meters::CustomMeter::holdTimer); }, [&] { return bar.poll(); } },
    };

    for (const auto& fall : falls)
    {
        SCOPED_TRACE (fall.meter);
        fall.release();

        int fallingPolls = 0, restingPolls = 0;
        for (int i = 0; i < 20; ++i)
        {
            const auto before = fall.shown();
            const int paints = fall.paintedPoll();
            const bool moved = fall.shown() != before;
            EXPECT_EQ (paints, moved ? 1 : 0) << "poll " << i << ": " << before << " to " << fall.shown();
            ++(moved ? fallingPolls : restingPolls);
        }

        // Both glide for several polls, then rest on the polled value.
        EXPECT_GE (fallingPolls, 5);
        EXPECT_GE (restingPolls, 5);
    }

    EXPECT_EQ (io.meter.inputPeakHold.getCurrentValue(), -25.0f);
    EXPECT_EQ (window_paints::pixelsUnlikeAFullPaint (io.meter), 0);
    EXPECT_EQ (window_paints::pixelsUnlikeAFullPaint (bar.meter), 0);
}
