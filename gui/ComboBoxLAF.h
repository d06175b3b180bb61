#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Look of the preset box and of its popup list: a flat grey box and rows that follow
// the editor's theme, black text, an outline around every row, and a popup that
// spreads long lists over up to nine columns. Message thread only.
class ComboBoxLAF : public juce::LookAndFeel_V4
{
public:
    ComboBoxLAF();

    // Theme 1: light grey box, white highlighted text; theme 0: mid grey box, light grey text.
    void setTheme (bool theme1);

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Colour lightGrey { 0xffc9c9c9 };
    juce::Colour midGrey { 0xff797979 };
    juce::Colour boxColour { lightGrey };
    juce::Colour highlightTextColour { 0xffffffff };

    // Becomes 1 once a popup row has been drawn, that is once the user has opened the
    // list; the preset bar loads presets only from then on. Never cleared here.
    int popupOpened = 0;
};
