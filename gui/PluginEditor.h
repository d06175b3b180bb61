#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "gui/ButtonLAF.h"
#include "gui/TransitionComponent.h"
#include "gui/VersionWindowGui.h"
#include "gui/VRLXGUI.h"

#include <array>
#include <functional>
#include <vector>

class PluginProcessor;

// The plug-in's window: a frame of fixed aspect around the main panel, with the
// options-menu button and the About window. Children are placed on a 285 x 552
// design scaled to the content area: the largest rectangle of that aspect inside the
// window, centred. Hosts may impose any size, so whatever is left around it is a
// plain dark margin.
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
    // Keeps the framework's resize corner at the content's corner, out of the margin.
    void childBoundsChanged (juce::Component*) override;

    // The largest rectangle of the design aspect inside the window, centred; the whole
    // window when it has that aspect (to the pixel).
    juce::Rectangle<int> contentArea() const;
    static constexpr juce::uint32 marginColour = 0xff141414;

    int getControlParameterIndex (juce::Component&) override;

    // The menu button rebuilds the options menu and shows it.
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}

    // The settings timer applies the labels option and deletes closed warnings; the
    // About timer switches the About window and runs the refresh the preset bar asks
    // for after a load.
    void timerCallback (int timerID) override;

    //==============================================================================
    // The options menu. Ids: About 1, user guides 3 to 16 (the menu offers English,
    // German and Japanese), "Set Default Size" 19, global theme 21 to 23 (offered by
    // no item), "Show Labels" 24.
    enum MenuId
    {
        aboutItem = 1,
        firstGuideItem = 3,
        lastGuideItem = 16,
        defaultSizeItem = 19,
        firstThemeItem = 21,
        lastThemeItem = 23,
        labelsItem = 24
    };

    // Fills optionsMenu with the current items without showing it.
    void rebuildOptionsMenu();
    // The menu's result; 0 (dismissed) and unknown ids do nothing.
    void handleMenuResult (int id);

    void buildUserGuidePaths();
    // The guide a menu id stands for; an empty juce::File when there is no documents root.
    juce::File userGuideFile (int id) const;
    void openUserGuide (const juce::File& guide);
    // The warning is not modal: the editor goes on working while it is open.
    void showMissingFileWarning();
    // Deletes the warnings closed since (Escape or their close button hides them).
    void deleteClosedWarnings();
    // Writes the size into the Default preset the store picks; nothing when it is
    // missing or unreadable.
    void editDefaultPreset (float width, float height);
    void showAboutWindow();

    // The labels option as the Default preset holds it, else as the state does.
    int readLabelsOption();
    void toggleLabelsOption();
    void setGlobalThemeOption (int option);

    // After a preset load or overwrite: the time knobs' texts, the stored size, the
    // unsaved mark and the theme. Runs at a timer tick, so painting changes nothing.
    void applyDeferredRefresh();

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
    static constexpr int settingsIntervalMs = 100;
    static constexpr int aboutIntervalMs = 30;

    //==============================================================================
    PluginProcessor& processor;
    TransitionComponent transition;
    VRLXGUI panel;
    juce::PopupMenu optionsMenu;
    LAFs::ButtonLAF menuButtonLook { LAFs::ButtonLAF::menuImage, LAFs::ButtonLAF::Blink::never,
                                     LAFs::ButtonLAF::Release::momentary };
    juce::ToggleButton menuButton;
    juce::Image aboutBackdrop;
    juce::Colour backdropTint { 0xff232323 };
    VersionWindowGui aboutWindow;
    std::array<juce::String, 14> userGuidePaths;

private:
    // Warnings still on screen; closed with the editor, so none outlives the plug-in's code.
    std::vector<juce::Component::SafePointer<juce::Component>> warningDialogs;

    // x and w scale with the content's width, y and h with its height; the origin is the content's.
    juce::Rectangle<int> scaled (float x, float y, float w, float h) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
