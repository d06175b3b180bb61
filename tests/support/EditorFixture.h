#pragma once

#include "GuiTestSupport.h"
#include "PresetTestFiles.h"
#include "ScopedDocumentsRoot.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/PluginEditor.h"

#include <gtest/gtest.h>

// Replaces the displays' user area the editor sizes itself by.
class ScopedDisplayArea
{
public:
    explicit ScopedDisplayArea (juce::Rectangle<int> area)
    {
        PluginEditor::displayArea = [area] { return area; };
    }

    ~ScopedDisplayArea() { PluginEditor::displayArea = previous; }

private:
    std::function<juce::Rectangle<int>()> previous = PluginEditor::displayArea;
};

// A processor in its own documents folder and an editor opened on it, deleted
// the way a host deletes it.
class EditorFixture : public ::testing::Test
{
protected:
    ~EditorFixture() override { closeEditor(); }

    PluginEditor& openEditor()
    {
        closeEditor();
        editor.reset (new PluginEditor (*processor));
        return *editor;
    }

    void closeEditor()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor = nullptr;
    }

    // The labels option as the Default preset file holds it (empty: no entry).
    void writeLabelsOption (const juce::String& value)
    {
        presettest::Settings settings;
        if (value.isNotEmpty())
            settings.push_back ({ valueLabelsSettingId, value });
        presettest::writePreset (documents.presets(), "Default", presettest::stateBlock (settings));
    }

    ScopedDocumentsRoot documents;
    ScopedDisplayArea displays { { 0, 0, 1920, 1040 } };
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
    std::unique_ptr<PluginEditor> editor;
};
