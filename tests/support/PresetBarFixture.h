#pragma once

#include "GuiTestSupport.h"
#include "ProcessorHarness.h"
#include "PresetTestFiles.h"
#include "core/Identifiers.h"
#include "gui/PresetManagerGui.h"
#include "gui/UserDialogs.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Dialogs that show nothing: they record every message box and chooser request and
// let the test answer the chooser.
struct RecordingDialogs : UserDialogs
{
    struct Box { juce::MessageBoxIconType icon; juce::String title, message; int buttons; };

    RecordingDialogs() : previous (UserDialogs::install (this)) {}
    ~RecordingDialogs() override { UserDialogs::install (previous); }

    void showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)> onResult) override
    {
        boxes.push_back ({ options.getIconType(), options.getTitle(), options.getMessage(), options.getNumButtons() });
        buttonTexts.clear();
        for (int i = 0; i < options.getNumButtons(); ++i)
            buttonTexts.add (options.getButtonText (i));
        onBoxResult = std::move (onResult);
    }

    // Answers the last box as the user would: for two buttons the first gives 1, the second 0.
    void answerBox (int result)
    {
        auto callback = std::exchange (onBoxResult, nullptr);
        ASSERT_TRUE (callback != nullptr);
        callback (result);
    }

    std::unique_ptr<juce::FileChooser> launchFileChooser (const ChooserRequest& r, std::function<void (const juce::File&)> chosen) override
    {
        request = r;
        onChosen = std::move (chosen);
        return std::make_unique<juce::FileChooser> (r.title, r.startLocation, r.pattern, false);
    }

    juce::DialogWindow* launchDialog (juce::DialogWindow::LaunchOptions&) override { return nullptr; }

    // Answers the open chooser as the user would.
    void choose (const juce::File& file)
    {
        auto callback = std::exchange (onChosen, nullptr);
        ASSERT_TRUE (callback != nullptr);
        callback (file);
    }

    std::vector<Box> boxes;
    juce::StringArray buttonTexts;        // of the last box
    std::function<void (int)> onBoxResult;
    std::optional<ChooserRequest> request;
    std::function<void (const juce::File&)> onChosen;
    UserDialogs* previous;
};

// Counts the state replacements and what Bypass looked like at each.
struct StateWatch : juce::ValueTree::Listener
{
    explicit StateWatch (PluginProcessor& p) : processor (p) { processor.getValueTreeState().state.addListener (this); }
    ~StateWatch() override { processor.getValueTreeState().state.removeListener (this); }

    void valueTreeRedirected (juce::ValueTree&) override
    {
        ++replaced;
        bypassAtReplace = processor.getMirroredValue (bypassId);
    }

    PluginProcessor& processor;
    int replaced = 0;
    float bypassAtReplace = -1.0f;
};

// A processor with preset files "A" (ratio 3) and "b" (ratio 5) beside its "Default"
// (ratio 2), and a preset bar at its panel size.
class PresetBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writePreset ("b", 5.0);
        writePreset ("A", 3.0);
    }

    void TearDown() override
    {
        bar.reset();
        pump();
    }

    juce::File folder() const { return harness.documents.presets(); }
    PluginProcessor& processor() { return *harness; }

    juce::File writePreset (const juce::String& name, double ratio, const presettest::Settings& settings = { { presetIndexSettingId, "9" } })
    {
        return presettest::writePreset (folder(), name, presettest::stateBlock (settings, ratio));
    }

    void makeBar (int width = 510, int height = 38)
    {
        bar = std::make_unique<PresetManagerGui> (processor());
        bar->setSize (width, height);
        // The watch-start timer is driven by hand, so a slow run never starts the processor's timer early.
        bar->stopTimer (PresetManagerGui::watchStartTimer);
    }

    static void pump() { gui_test::pumpMessages(); }

    // What drawing the popup list does: from now on a selection loads.
    void openGate()
    {
        juce::Image image (juce::Image::ARGB, 50, 20, true);
        juce::Graphics g (image);
        bar->comboBoxLook.drawPopupMenuItem (g, { 50, 20 }, false, true, false, false, false, "x", {}, nullptr, nullptr);
    }

    // A choice from the popup list: the box selects with its default asynchronous notification.
    void choose (int itemId)
    {
        bar->comboBox.setSelectedId (itemId);
        pump();
    }

    // One change notification of the box, without the ones the bar's own updates cause.
    void select (int itemId)
    {
        bar->comboBox.setSelectedId (itemId, juce::dontSendNotification);
        bar->comboBoxChanged (&bar->comboBox);
    }

    float ratio() { return processor().getValueTreeState().getRawParameterValue (ratioId)->load(); }
    juce::var setting (const juce::String& id) { return processor().getExtraProperty (id, extraNodeType); }
    bool marked() { return (bool) setting (redDotSettingId); }

    void mark()
    {
        processor().setExtraProperty (1, redDotSettingId, extraNodeType);
        processor().setPresetChangePending (true);
    }

    bool dotShown()
    {
        const auto image = bar->createComponentSnapshot (bar->getLocalBounds());
        return image.getPixelAt (2, 2) == juce::Colour (0xffff0000);
    }

    juce::Component::SafePointer<PresetManagerGui> safeBar() { return bar.get(); }

    RecordingDialogs dialogs;
    ProcessorHarness harness;
    std::unique_ptr<PresetManagerGui> bar;
};
