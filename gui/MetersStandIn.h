/*
 * Holds a processor reference and six getters without calling them, next to two look objects and a
 * theme number. It defines the same class name as gui/IOMeter.h, so a translation unit can include
 * just one of the two.
 */
#pragma once
// Temporary stand-in until the meters land; removed before the end.
#include <juce_gui_basics/juce_gui_basics.h>
#include "gui/ButtonLAF.h"
#include "gui/SliderLAF.h"
class PluginProcessor;
class IOMeter : public juce::Component
{
public:
    using Getter = std::function<float()>;
    // The processor is kept by reference and must outlive the component.
    IOMeter (PluginProcessor& p, Getter a, Getter b, Getter c, Getter d, Getter e, Getter f)
        : processor (p), getInputAverage (std::move (a)), getInputPeak (std::move (b)), getOutputAverage (std::move (c)),
          getOutputPeak (std::move (d)), getGainReductionA (std::move (e)), getGainReductionB (std::move (f)) {}
    void loadFilmStrips() {}
    LAFs::SliderLAF modeSliderLook { 10, true };
    LAFs::ButtonLAF modeToggleLook { 24, false, false };
    PluginProcessor& processor;
    Getter getInputAverage, getInputPeak, getOutputAverage, getOutputPeak, getGainReductionA, getGainReductionB;
    int theme = 1;
};
