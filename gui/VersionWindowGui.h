#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The About window: logo, product and version, build date, maker and plug-in
// format, and a link to the maker's web site. A child of the editor, hidden until
// the options menu opens it; the editor shows it while openRequested is not 0 and
// records the state it applied last in openShown. Message thread only.
class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    explicit VersionWindowGui (PluginProcessor&);
    ~VersionWindowGui() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The text under the logo: four paragraphs with blank lines between.
    juce::String aboutText() const;
    // Geometry of the painting at the current size.
    float textHeight() const;
    float cornerSize() const;
    juce::Rectangle<float> logoArea() const;
    juce::Rectangle<int> textArea() const;

    // The framework's hyperlink button, except that the address goes through the
    // document opener (no shell, and a recorder in tests).
    struct LinkButton : juce::HyperlinkButton
    {
        void clicked() override;
    };

    // The maker's web site.
    static juce::URL siteAddress();

    //==============================================================================
    LinkButton linkButton;
    juce::String versionText { "1.0.3" };
    juce::String buildDate;
    juce::String buildYear;
    int openRequested = 0;
    int openShown = -1;
    int referenceHeight = 250;
    PluginProcessor* processor;
    juce::Image logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};
