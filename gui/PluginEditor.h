#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "gui/ButtonLAF.h"
#include "gui/TransitionComponent.h"
#include "gui/VersionWindowGui.h"
#include "gui/VRLXGUI.h"

#include <array>
#include <functional>

class PluginProcessor;

// The plug-in's window: a frame of fixed aspect around the main panel, with the
// options-menu button and the About window. Children are placed on a 285 x 552
// design scaled to the current size.
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::MultiTimer
{
public:
    explicit PluginEditor (PluginProcessor&);
    ~PluginEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    int getControlParameterIndex (juce::Component&) override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}

    // Timer 0 (100 ms) applies the labels option, timer 7 (30 ms) switches the
    // About window.
    void timerCallback (int timerID) override;

    void restoreSize();
    void setupSizeLimits();
    void applyResizeLimits();
    void setupMenuButton();
    void applySettings();
    void setAboutVisible (bool open);
    void setPanelVisible (bool visible);
    void storeVersion();
    void refreshTheme();
    void placeAboutWindow (juce::Component&);
    void placeMenuButton (juce::Component&, LAFs::ButtonLAF&, float imageWidth, float imageHeight,
                          float centreX, float centreY);

    // The union of the displays' user areas; an empty area sets no display-derived
    // maximum. Replaceable so that sizes can be tested without real displays.
    static std::function<juce::Rectangle<int>()> displayArea;
    static juce::Rectangle<int> desktopDisplayArea();

    static constexpr int designWidth = 285;
    static constexpr int settingsTimer = 0;
    static constexpr int aboutTimer = 7;

    //==============================================================================
    PluginProcessor& processor;
    TransitionComponent transition;
    VRLXGUI panel;
    juce::PopupMenu optionsMenu;
    LAFs::ButtonLAF menuButtonLook { 9, false, true };
    juce::ToggleButton menuButton;
    juce::Image aboutBackdrop;
    juce::Colour backdropTint { 0xff232323 };
    VersionWindowGui aboutWindow;
    std::array<juce::String, 14> userGuidePaths;

private:
    // x and w scale with the width, y and h with the height.
    juce::Rectangle<int> scaled (float x, float y, float w, float h) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
