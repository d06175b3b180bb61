/*
 * Paints a combo box and the rows of its popup in one shared grey. setTheme stores the colours and
 * the drawing methods read them at the next paint, so a theme change needs a repaint from the
 * caller. Opening the box goes through the options builder, which sizes the popup, then through
 * the row drawing, which also records in popupOpened that the list has been seen.
 */
#include "gui/ComboBoxLAF.h"

ComboBoxLAF::ComboBoxLAF() = default;

void ComboBoxLAF::setTheme (bool theme1)
{
    boxColour = theme1 ? lightGrey : midGrey;
    highlightTextColour = theme1 ? juce::Colour (0xffffffff) : lightGrey;
}

void ComboBoxLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (boxColour);
}

void ComboBoxLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                     bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour*)
{
    // The row's frame is painted from 0,0 but its content inside area, so the two line up as long
    // as area itself starts at 0,0.
    const auto row = area.withZeroOrigin();
    g.setColour (boxColour);
    g.fillRect (row);
    g.setColour (juce::Colours::black);
    g.drawRect (row, 1);

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Centres a one-pixel line: a 21-pixel row gives up its top 10 pixels, then the next one
        // is filled, leaving 10 below.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
    }
    else
    {
        // Keeps the highlight one pixel inside the black outline drawn above.
        auto r = area.reduced (1);

        if (isHighlighted && isActive)
        {
            g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
            g.fillRect (r);
            g.setColour (highlightTextColour);
        }
        else
        {
            g.setColour (juce::Colours::black.withAlpha (isActive ? 1.0f : 0.5f));
        }

        // The side margin is a twentieth of the width, at most 5: 3 pixels for a 60-pixel row.
        r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

        auto font = getPopupMenuFont();
        if (font.getHeight() > (float) r.getHeight())
            font.setHeight ((float) r.getHeight());
        g.setFont (font);

        // This strip is cut off even with no icon or tick, so the names of ticked and unticked
        // rows start at the same x.
        const auto iconArea = r.removeFromLeft (juce::jlimit (0, r.getWidth(), r.getHeight() - 5)).toFloat();

        if (icon != nullptr)
        {
            icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
            r.removeFromLeft (juce::roundToInt ((float) r.getHeight() * 0.5f));
        }
        else if (isTicked)
        {
            const auto tick = getTickShape (1.0f);
            g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
        }

        if (hasSubMenu)
        {
            // Sized from the unshrunk menu font, and cut from the right before the text is drawn,
            // so the name cannot run under the arrow.
            const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
            const auto x = (float) r.removeFromRight ((int) arrowH).getX();
            const auto middle = (float) r.getCentreY();

            juce::Path path;
            path.startNewSubPath (x, middle - arrowH * 0.5f);
            path.lineTo (x + arrowH * 0.6f, middle);
            path.lineTo (x, middle + arrowH * 0.5f);
            g.strokePath (path, juce::PathStrokeType (2.0f));
        }

        r.removeFromRight (3);
        g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

        if (shortcutKeyText.isNotEmpty())
        {
            auto shortcutFont = font;
            shortcutFont.setHeight (font.getHeight() * 0.75f);
            shortcutFont.setHorizontalScale (0.95f);
            g.setFont (shortcutFont);
            g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
        }
    }

    popupOpened = 1;
}

void ComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                int, int, int, int, juce::ComboBox& box)
{
    const float cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;

    g.setColour (boxColour);
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), cornerSize);

    // The shown name is black whatever the owner chose.
    box.setColour (juce::ComboBox::textColourId, juce::Colours::black);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The half-pixel inset puts the one-pixel stroke on pixel centres, and the clamp keeps the
    // size from going negative in an empty box.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), cornerSize, 1.0f);

    const int middle = height / 2;
    juce::Path arrow;
    // A 14-pixel chevron measured from the right edge: at 100 by 30 it runs from 78,13 through
    // 85,18 to 92,13.
    arrow.startNewSubPath ((float) (width - 22), (float) (middle - 2));
    arrow.lineTo ((float) (width - 15), (float) (middle + 3));
    arrow.lineTo ((float) (width - 8), (float) (middle - 2));

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

juce::PopupMenu::Options ComboBoxLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Read before the colour change: a changed colour makes the box replace its label,
    // which frees the one passed in.
    const int itemHeight = label.getHeight();
    box.setColour (juce::ComboBox::backgroundColourId, boxColour);

    // More than nine columns would make the popup wider than any screen.
    const int columns = juce::jmin (9, box.getNumItems() / 15 + 1);

    // One column is added per 15 items: 14 items ask for 1 column, 40 for 3, and 120 or more for
    // 9.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMinimumNumColumns (columns)
        .withMaximumNumColumns (9)
        .withStandardItemHeight (itemHeight)
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
}
