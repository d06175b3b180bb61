/*
 * Runs the preset bar by tying three things together: the files in the presets folder, the box's
 * items and the preset name, index and unsaved mark held in the processor's state. An item's id is
 * its file's position in the last listing plus one, so id 0 means nothing is selected. Previous,
 * next and the box all lead to comboBoxChanged, which finds the file again in a fresh listing and
 * loads it when the user asked for it. Both ways of saving first put the name into the state and
 * clear the mark, then write the file, and undo those changes if writing fails. The box notifies
 * later, through the message loop, so the bar remembers which selections it made itself.
 */
#include "gui/PresetManagerGui.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/PresetStore.h"
#include "gui/Fonts.h"
#include "gui/UserDialogs.h"

#include <utility>

namespace
{
// Both the refill of the box and the lookup after a choice list the folder through here. They must
// share one order, because the stored preset index is a position in this list.
juce::Array<juce::File> listPresets (const juce::File& folder)
{
    return sortPresetsByName (moveDefaultPresetFirst (findPresetFiles (folder, {})));
}

// The processor's timer that watches the state for changes to mark.
// It looks every second, and after a load first after half a second.
constexpr int presetChangeIntervalMs = 1000;
constexpr int presetChangeAfterLoadMs = 500;
} // namespace

//==============================================================================
PresetManagerGui::PresetManagerGui (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      labelFont (makeFont (18.0f, juce::Font::plain)),
      presetsFolder (getPresetFolder())
{
    for (auto [button, look] : { std::pair { &saveButton, &saveButtonLook }, { &saveAsButton, &saveAsButtonLook },
                                 { &previousButton, &previousButtonLook }, { &nextButton, &nextButtonLook } })
    {
        // The interval goes into each look before its button is attached to it.
        look->momentaryIntervalMs = buttonReleaseMs;
        setupButton (*button, *look);
    }

    comboBox.onChange = [this] { updateItemActions(); };
    // The box must have its own look before the colours are set below: getLookAndFeel() then
    // returns comboBoxLook, and the colours do not leak into a look shared with other components.
    comboBox.setLookAndFeel (&comboBoxLook);
    comboBox.addListener (this);
    comboBox.getLookAndFeel().setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff008000));
    comboBox.getLookAndFeel().setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff000000));
    comboBox.setTextWhenNothingSelected ("\t  Default");
    comboBox.setJustificationType (juce::Justification::left);
    addAndMakeVisible (comboBox);

    // Runs once the box has its look and listener. The notifications it causes are asynchronous,
    // so comboBoxChanged is not entered from inside the constructor.
    refreshPresetList();

    startTimer (redDotTimer, redDotIntervalMs);
    startTimer (watchStartTimer, watchStartDelayMs);
}

PresetManagerGui::~PresetManagerGui()
{
    // comboBoxLook is declared after comboBox and is therefore destroyed first, so the box has to
    // let go of it here. The buttons need no such step, as their looks are declared before them
    // and outlive them.
    comboBox.setLookAndFeel (nullptr);
    comboBox.removeListener (this);
    for (auto* button : { &saveButton, &saveAsButton, &previousButton, &nextButton })
        button->removeListener (this);

    // No editor, no unsaved-changes mark.
    processor.stopTimer (PluginProcessor::presetChangeTimerId);
}

void PresetManagerGui::setupButton (juce::Button& button, LAFs::ButtonLAF& look)
{
    button.setLookAndFeel (&look);
    addAndMakeVisible (button);
    button.addListener (this);
}

//==============================================================================
void PresetManagerGui::resized()
{
    const auto width = (float) getWidth(), height = (float) getHeight();

    // x and width are in units of the 510-wide panel, which layoutButton halves to the 255-wide
    // design. At a bar width of 255 the save button covers 0 to 23, and save-as starts at 464 / 2
    // = 232 and is 23 wide, ending at the right edge.
    layoutButton (0.0f, 46.0f, saveButton, saveButtonLook);
    layoutButton (46.0f, 22.0f, previousButton, previousButtonLook);

    const int boxWidth = (int) (width * 180.0f / designWidth);
    const int boxHeight = (int) (height * 19.0f / designHeight);
    // Centred from truncated integers: at a width of 255 the box is 180 wide and starts at 127 -
    // 90 = 37.
    comboBox.setBounds ((int) (width * 0.5f) - boxWidth / 2, (int) (height * 0.5f) - boxHeight / 2, boxWidth, boxHeight);

    layoutButton (panelWidth - 66.0f, 22.0f, nextButton, nextButtonLook);
    layoutButton (panelWidth - 46.0f, 46.0f, saveAsButton, saveAsButtonLook);
}

void PresetManagerGui::layoutButton (float x, float width, juce::Button& button, LAFs::ButtonLAF& look)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    button.setBounds ((int) (x * 0.5f * w / designWidth), (int) (h * 0.0f / designHeight),
                      (int) (width * 0.5f * w / designWidth), (int) (h * 19.0f / designHeight));
    // Has to follow setBounds, since it passes on the size the button has just been given.
    look.setDrawArea ((float) button.getWidth(), (float) button.getHeight());
}

void PresetManagerGui::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffff0000));

    // The mark is read from the processor's state at each paint and not cached, so a change made
    // elsewhere shows at the next repaint.
    const bool marked = (bool) processor.getExtraProperty (redDotSettingId, extraNodeType);
    const float size = (float) getWidth() / 50.0f;
    if (marked)
        g.fillEllipse (0.0f, 0.0f, size, size);

    // The drawn state is recorded as known only if this paint covered the whole dot. A partial
    // paint may leave old pixels beside new ones, so it stores -1, which equals neither 0 nor 1
    // and makes the next timer tick repaint. A paint that misses the dot leaves the record alone.
    const auto dot = juce::Rectangle<float> (size, size).getSmallestIntegerContainer();
    if (g.getClipBounds().contains (dot))
        drawnUnsavedMark = marked ? 1 : 0;
    else if (g.clipRegionIntersects (dot))
        drawnUnsavedMark = -1;
}

void PresetManagerGui::timerCallback (int timerID)
{
    if (timerID == redDotTimer)
    {
        const int marked = (bool) processor.getExtraProperty (redDotSettingId, extraNodeType) ? 1 : 0;
        if (marked != drawnUnsavedMark)
            repaint (0, 0, saveAsButton.getWidth() / 4, saveAsButton.getHeight() / 3);
    }
    else if (timerID == watchStartTimer)
    {
        // Stopping itself is what makes this timer one-shot.
        stopTimer (watchStartTimer);
        processor.startTimer (PluginProcessor::presetChangeTimerId, presetChangeIntervalMs);
    }
}

//==============================================================================
void PresetManagerGui::clearUnsavedMark()
{
    processor.clearUnsavedMark();
}

void PresetManagerGui::refreshPresetList()
{
    repaint();

    // Read before the box is cleared, because clearing a box that showed something causes a change
    // notification even if it ends up empty.
    const bool hadSelectionOrText = comboBox.getSelectedId() != 0 || comboBox.getText().isNotEmpty();

    auto list = listPresets (processor.getPresetFolder());
    // Renumbering and name syncing work on the files, and the list they return is the one used
    // from here on, for the items as well as for presetFiles.
    list = renumberPresets (list);
    list = syncPresetNamesWithFiles (list);

    comboBox.clear();
    addPresetItems (list);
    // Must be the same list the items were built from: comboBoxChanged and the overwrite turn an
    // item id back into a file through it.
    presetFiles = list;

    // The stored index counts from 0 and item ids from 1, so index 4 selects id 5. An index
    // outside the list, such as one left from a longer folder, clears the selection.
    const int index = (int) processor.getExtraProperty (presetIndexSettingId, extraNodeType);
    const bool listed = juce::isPositiveAndBelow (index, list.size());

    comboBox.setText (listed ? getPresetName (list.getReference (index)) : juce::String(), juce::sendNotificationAsync);
    // The extra lookup covers a listed file with an empty name, for which addPresetItems made no
    // item.
    comboBox.setSelectedId (listed && comboBox.indexOfItemId (index + 1) >= 0 ? index + 1 : 0, juce::sendNotificationAsync);

    // The selection is noted only if a notification may follow. With the box empty before and
    // after there is none, and the note would wait for a change that does not come.
    if (hadSelectionOrText || comboBox.getSelectedId() != 0 || comboBox.getText().isNotEmpty())
        shownSelectionId = comboBox.getSelectedId();
}

void PresetManagerGui::addPresetItems (const juce::Array<juce::File>& files)
{
    // A file without a name is skipped but still uses up its id, so ids keep matching positions:
    // if the second of three names is empty, the ids are 1 and 3.
    for (int i = 0; i < files.size(); ++i)
        if (const auto name = getPresetName (files.getReference (i)); name.isNotEmpty())
            comboBox.addItem (name, i + 1);
}

//==============================================================================
void PresetManagerGui::comboBoxChanged (juce::ComboBox*)
{
    // The entry the user chose is the file listed for its item; a listing since then
    // (another instance's save, a renamed file) may have moved it to another index.
    const int selected = comboBox.getSelectedId();
    // The note is used up by the first call. After a refresh selects id 5, the notification finds
    // 5 and counts as the bar's own; if the user then picks 7, it is compared with -1 and counts
    // as a choice.
    const bool chosenByUser = selected != std::exchange (shownSelectionId, -1);

    const auto list = listPresets (processor.getPresetFolder());
    // With nothing selected this reads index -1, for which juce::Array returns an empty File.
    // That, or a file that has since gone from the folder, gives index -1 below, and nothing is
    // loaded or stored.
    const auto chosen = presetFiles[selected - 1];
    const int index = chosen == juce::File() ? -1 : list.indexOf (chosen);

    if (index >= 0)
    {
        juce::MemoryBlock data;
        if (loadPresetFile (chosen, data))
        {
            // Stored even when the preset is not loaded, since the file may have moved in the
            // list. The third item stays presetFiles[2], but if a new file now sorts before it,
            // the index stored is 3.
            processor.setExtraProperty (index, presetIndexSettingId, extraNodeType);

            if (comboBoxLook.popupOpened != 0 && chosenByUser)
                loadPreset (data);

            // The box shows the name in the state, which after a damaged file is still
            // the previous one: selecting it must not load that preset over the state.
            if (const auto name = readPresetName(); ! name.equalsIgnoreCase ("false"))
            {
                const auto textBefore = comboBox.getText();
                comboBox.setText (name, juce::sendNotificationAsync);
                // Noted only if setText changed something, because otherwise it sends no
                // notification. A note left behind would make the user's next choice of that entry
                // look like the bar's own and skip the load.
                if (comboBox.getSelectedId() != selected || comboBox.getText() != textBefore)
                    shownSelectionId = comboBox.getSelectedId();
            }
        }
    }

    repaint();
}

void PresetManagerGui::loadPreset (const juce::MemoryBlock& data)
{
    processor.loadPresetState (data);

    // The watch is stopped while the mark is cleared, then restarted with the shorter first
    // interval. Clearing comes after the load so that a mark set while loading does not stay.
    processor.stopTimer (PluginProcessor::presetChangeTimerId);
    clearUnsavedMark();
    processor.startTimer (PluginProcessor::presetChangeTimerId, presetChangeAfterLoadMs);
    editorRefreshPending = 1;
}

void PresetManagerGui::updateItemActions()
{
    const int selected = comboBox.getSelectedId();

    // A ComboBox sends no change when its current entry is chosen again, so that item gets an
    // action calling comboBoxChanged directly. The others have theirs removed, as choosing them
    // already causes a notification and an action would load them twice.
    for (juce::PopupMenu::MenuItemIterator it (*comboBox.getRootMenu(), false); it.next();)
    {
        auto& item = it.getItem();

        if (item.itemID == selected)
            item.action = [safe = juce::Component::SafePointer<PresetManagerGui> (this)]
            {
                if (safe != nullptr)
                    safe->comboBoxChanged (&safe->comboBox);
            };
        else
            item.action = nullptr;
    }
}

juce::String PresetManagerGui::readPresetName()
{
    return processor.readPresetName();
}

//==============================================================================
void PresetManagerGui::buttonClicked (juce::Button* button)
{
    const int selected = comboBox.getSelectedId();

    if (button == &saveButton)
    {
        overwriteSelectedPreset();
    }
    else if (button == &saveAsButton)
    {
        repaint();
        saveCurrentPresetAs();
    }
    else if (button == &previousButton)
    {
        // Stops at id 1 and does not wrap round. With nothing selected the id is 0 and the button
        // does nothing.
        if (selected > 1)
        {
            comboBoxLook.popupOpened = 1;
            comboBox.setSelectedId (selected - 1, juce::sendNotificationAsync);
            comboBoxChanged (&comboBox);
        }
    }
    else if (button == &nextButton)
    {
        // With nothing selected the id is 0, so next goes to the first entry if the list has one.
        if (selected < comboBox.getNumItems())
        {
            // comboBoxChanged loads nothing while popupOpened is 0. A step by button opens no
            // list, so the flag is set by hand.
            comboBoxLook.popupOpened = 1;
            comboBox.setSelectedId (selected + 1, juce::sendNotificationAsync);
            comboBoxChanged (&comboBox);
        }
    }
}

void PresetManagerGui::writePresetName (const juce::String& name)
{
    processor.writePresetName (name);
}

// Has to be called before the name is written or the mark cleared, otherwise there is nothing left
// to put back.
PresetManagerGui::UnsavedState PresetManagerGui::captureUnsavedState()
{
    return { processor.readPresetName(),
             (bool) processor.getExtraProperty (redDotSettingId, extraNodeType),
             processor.isPresetChangePending() };
}

void PresetManagerGui::restoreUnsavedState (const UnsavedState& before)
{
    // A state that had no name setting keeps the one the save added.
    if (! before.name.equalsIgnoreCase ("false") && before.name != "Empty")
        writePresetName (before.name);

    // A mark that was not set needs no action, because the save has already cleared it.
    if (before.marked)
        processor.setExtraProperty (1, redDotSettingId, extraNodeType);

    processor.setPresetChangePending (before.pending);
}

void PresetManagerGui::overwriteSelectedPreset()
{
    // With nothing selected there is no file to write: that is a failed save.
    const auto target = presetFiles[comboBox.getSelectedId() - 1];
    // The target comes from the listing the box was filled from, so it is the file the user sees
    // selected even if the folder has changed since.
    if (target == juce::File())
    {
        showSaveWarning();
        return;
    }

    // The order matters: remember the old values, change the name and mark, then take the state,
    // so that the data written carries the name of the preset it is saved as.
    const auto before = captureUnsavedState();
    writePresetName (comboBox.getItemText (comboBox.getSelectedItemIndex()));
    clearUnsavedMark();
    repaint();

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    if (! writePresetData (target, state))
    {
        restoreUnsavedState (before);
        showSaveWarning();
        return;
    }

    editorRefreshPending = 1;
}

void PresetManagerGui::saveCurrentPresetAs()
{
    const UserDialogs::ChooserRequest request {
        TRANS ("Save Current Preset"),
        getLastFile(),
        "*" + presetExtension,
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting
    };

    // Destroys an earlier chooser before the new one is launched, so at most one exists. The new
    // one is kept in a member because it has to live on after this method returns; its callback
    // checks the SafePointer, as the bar may be gone by then.
    fileChooser.reset();
    fileChooser = UserDialogs::current().launchFileChooser (request, [safe = juce::Component::SafePointer<PresetManagerGui> (this)] (const juce::File& chosen)
    {
        if (safe != nullptr)
            safe->savePresetToFile (chosen);
    });
}

juce::File PresetManagerGui::getLastFile() const
{
    // A missing or relative path falls through to the presets folder, as juce::File expects an
    // absolute one.
    if (settings != nullptr)
        if (const auto path = settings->getValue ("lastStateFile", {}); juce::File::isAbsolutePath (path))
            return juce::File (path);

    return presetsFolder;
}

void PresetManagerGui::setLastFile (const juce::File& chosen)
{
    if (settings != nullptr)
        settings->setValue ("lastStateFile", chosen.getFullPathName());
}

// Accepts an extension with or without its dot: "abc" and ".abc" both give "*.abc".
juce::String PresetManagerGui::getFilePatterns (const juce::String& extension)
{
    if (extension.isEmpty())
        return {};

    return extension.startsWithChar ('.') ? "*" + extension : "*." + extension;
}

void PresetManagerGui::savePresetToFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    // Remembered before the name is checked, so the next chooser starts from this choice even if
    // the save is refused or fails.
    setLastFile (chosen);

    // A name beginning with a dot would be deleted by the next listing.
    const auto chosenName = chosen.getFileName();
    if (chosenName.startsWithChar ('.'))
    {
        showSaveWarning();
        return;
    }

    // Follows the file system's own rule on case. Where case is ignored, an extension typed in
    // other letters counts as present and is not appended a second time.
    const bool hasExtension = juce::File::areFileNamesCaseSensitive() ? chosenName.endsWith (presetExtension)
                                                                      : chosenName.endsWithIgnoreCase (presetExtension);
    const auto file = hasExtension ? chosen : chosen.getSiblingFile (chosenName + presetExtension);

    // The chooser only asked about the name as typed; the extended name may exist.
    if (! hasExtension && file.existsAsFile())
    {
        UserDialogs::current().showMessageBox (juce::MessageBoxOptions()
                                                   .withIconType (juce::MessageBoxIconType::WarningIcon)
                                                   .withTitle (TRANS ("File already exists"))
                                                   .withMessage (TRANS ("There's already a file called: FLNM")
                                                                     .replace ("FLNM", file.getFullPathName())
                                                                 + "\n\n" + TRANS ("Are you sure you want to overwrite it?"))
                                                   .withButton (TRANS ("Overwrite"))
                                                   .withButton (TRANS ("Cancel")),
                                               [safe = juce::Component::SafePointer<PresetManagerGui> (this), file] (int result)
                                               {
                                                   // Writing waits for the answer: result 1 overwrites,
                                                   // and any other leaves the file as it is. The file
                                                   // is captured by value because this method has
                                                   // returned by then.
                                                   if (safe != nullptr && result == 1)
                                                       safe->writePresetAs (file);
                                               });
        return;
    }

    writePresetAs (file);
}

void PresetManagerGui::writePresetAs (const juce::File& file)
{
    // Same order as in overwriteSelectedPreset: remember, rename and unmark, take the state,
    // write, and restore if that fails.
    const auto before = captureUnsavedState();
    writePresetName (getPresetName (file));
    clearUnsavedMark();

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    if (! writePresetData (file, state))
    {
        restoreUnsavedState (before);
        showSaveWarning();
        return;
    }

    // The new file can shift the others, so the folder is listed again before its index is looked
    // up.
    refreshPresetList();

    const int index = presetFiles.indexOf (file);
    if (index < 0)
        return;   // saved outside the presets folder

    juce::MemoryBlock data;
    // Read back from disk because the listing may have rewritten the index and name inside the
    // file, so the bytes in state can be out of date.
    loadPresetFile (file, data);

    processor.setStateInformation (data.getData(), (int) data.getSize());
    // Set after the state is restored, so that the position just found is the one that stands.
    processor.setExtraProperty (index, presetIndexSettingId, extraNodeType);
    processor.requestPanelRefresh();
    comboBox.setSelectedId (index + 1, juce::sendNotificationAsync);
    // Cleared once more, after the restore and the index change, so that neither leaves the new
    // preset marked as unsaved.
    clearUnsavedMark();
}

// Passes no callback: the callers return straight after it and do not depend on the answer.
void PresetManagerGui::showSaveWarning()
{
    UserDialogs::current().showMessageBox (juce::MessageBoxOptions()
                                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                                               .withTitle (TRANS ("Error whilst saving"))
                                               .withMessage (TRANS ("Couldn't write to the specified file!"))
                                               .withButton (TRANS ("OK")),
                                           nullptr);
}
