#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginProcessor;

// The About window. The editor shows it while openRequested is not 0 and records
// the state it applied last in openShown.
class VersionWindowGui : public juce::Component
{
public:
    explicit VersionWindowGui (PluginProcessor& processor);
    ~VersionWindowGui() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::HyperlinkButton linkButton;
    int openRequested = 0;
    int openShown = -1;

private:
    PluginProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};
