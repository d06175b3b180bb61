#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/ButtonLAF.h"
#include "gui/ComboBoxLAF.h"

class PluginProcessor;

// The preset bar of the main panel: save, previous, the preset box, next and
// save-as, with a red dot in the corner while the state has unsaved changes. It
// lists the presets folder, loads the chosen preset into the processor, steps
// through the list and saves. Message thread only.
class PresetManagerGui : public juce::AudioProcessorEditor,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::MultiTimer
{
public:
    explicit PresetManagerGui (PluginProcessor&);
    ~PresetManagerGui() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    // The red-dot timer repaints the unsaved-change mark when it is not as last drawn;
    // the one-shot start timer begins the processor's watch for preset changes once
    // the bar has settled.
    void timerCallback (int timerID) override;

    static constexpr int redDotTimer = 0;
    static constexpr int watchStartTimer = 2;
    static constexpr int redDotIntervalMs = 500;
    static constexpr int watchStartDelayMs = 2000;
    static constexpr int buttonReleaseMs = 100;

    //==============================================================================
    // Lists the folder (rewriting every preset's index and name) and refills the box,
    // selecting the stored preset index.
    void refreshPresetList();
    void clearUnsavedMark();
    // The preset name in the processor's state: the name, "Empty" or "false".
    juce::String readPresetName();
    // The box's onChange: gives the selected item the action that reloads it, so
    // choosing the selected entry again from the list loads it once more.
    void updateItemActions();

    // Saving.
    void writePresetName (const juce::String& name);
    void saveCurrentPresetAs();
    juce::File getLastFile() const;
    void setLastFile (const juce::File& chosen);
    static juce::String getFilePatterns (const juce::String& extension);
    // The chooser's result: an empty file when the user cancelled. A name typed without
    // the extension that names an existing preset is overwritten only once confirmed.
    void savePresetToFile (const juce::File& chosen);
    // Writes the state as that preset file and selects it when it is listed.
    void writePresetAs (const juce::File& file);

    //==============================================================================
    juce::OptionalScopedPointer<juce::PropertySet> settings;   // nothing attaches one
    juce::ComboBox comboBox;
    // Set after a load and an overwrite; the editor re-applies its settings once and clears it.
    int editorRefreshPending = 0;

    using Look = LAFs::ButtonLAF;
    Look saveButtonLook { Look::saveImage, Look::Blink::never, Look::Release::momentary };
    Look saveAsButtonLook { Look::saveAsImage, Look::Blink::afterClick, Look::Release::momentary };
    Look previousButtonLook { Look::previousImage, Look::Blink::afterClick, Look::Release::momentary };
    Look nextButtonLook { Look::nextImage, Look::Blink::afterClick, Look::Release::momentary };

    PluginProcessor& processor;

    juce::ToggleButton saveButton, saveAsButton, previousButton, nextButton;

    // Built as designed but never shown.
    juce::Label presetLabel { {}, "PRESET" };
    juce::Font labelFont;

    ComboBoxLAF comboBoxLook;
    juce::File presetsFolder;
    juce::Array<juce::File> presetFiles;
    std::unique_ptr<juce::FileChooser> fileChooser;

    float designWidth = 255.0f, designHeight = 19.0f;
    float panelWidth = 510.0f, panelHeight = 38.0f;

private:
    void setupButton (juce::Button&, LAFs::ButtonLAF&);
    // The mark as the last paint over its whole corner drew it: 1 shown, 0 not, -1 unknown.
    int drawnUnsavedMark = -1;
    void layoutButton (float x, float width, juce::Button&, LAFs::ButtonLAF&);
    void addPresetItems (const juce::Array<juce::File>& files);

    void overwriteSelectedPreset();
    void loadPreset (const juce::MemoryBlock& data);
    void showSaveWarning();

    // The selection the bar itself made to show the stored preset (a refresh, the name
    // read back after a load), or -1. The change notification it causes records the
    // index but never loads: only the user's choices load.
    int shownSelectionId = -1;

    // What a save changes before it writes, so a failed write can put it back.
    struct UnsavedState { juce::String name; bool marked; bool pending; };
    UnsavedState captureUnsavedState();
    void restoreUnsavedState (const UnsavedState&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerGui)
};
