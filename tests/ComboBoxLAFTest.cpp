/*
 * Checks ComboBoxLAF largely by drawing into images and reading pixels back. drawRow renders one
 * popup row and countPixels counts a colour in it, so outline, fill and text can be told apart by
 * colour and number. Other tests ask for the popup options, where item count and component sizes
 * decide the layout, or draw the closed box to check theme colours, corner shape and the arrow.
 * The look also writes colours into the box it is given, so some checks read the box after a call.
 */
#include <gtest/gtest.h>

#include "gui/ComboBoxLAF.h"

#include <cmath>

namespace
{
juce::Image drawRow (ComboBoxLAF& look, int width, int height, bool active, bool highlighted, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    look.drawPopupMenuItem (g, { width, height }, false, active, highlighted, false, false, text, {}, nullptr, nullptr);
    return image;
}

// Pixels of the colour, each channel within the tolerance.
int countPixels (const juce::Image& image, juce::Colour colour, int tolerance = 0)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            n += near (p.getRed(), colour.getRed()) && near (p.getGreen(), colour.getGreen())
                 && near (p.getBlue(), colour.getBlue()) && near (p.getAlpha(), colour.getAlpha()) ? 1 : 0;
        }
    return n;
}

// A popup font large enough that glyph stems cover whole pixels.
struct LargeTextLook : ComboBoxLAF
{
    juce::Font getPopupMenuFont() override { return juce::Font (90.0f, juce::Font::bold); }
};
} // namespace

TEST (ComboBoxLAF, PopupColumnsGrowWithTheListAndStopAtNine)
{
    ComboBoxLAF look;
    juce::ComboBox box;
    juce::Label label;
    box.setSize (200, 25);
    label.setSize (180, 21);

    struct Case { int items, columns; };
    // The counts fit items / 15 + 1 capped at nine: 14 gives 1, 15 and 29 give 2, 120 gives 9, and
    // 135 would give 10.
    for (const auto& c : { Case { 14, 1 }, Case { 15, 2 }, Case { 29, 2 }, Case { 120, 9 }, Case { 135, 9 } })
    {
        box.clear();
        for (int i = 1; i <= c.items; ++i)
            box.addItem ("p" + juce::String (i), i);
        box.setSelectedId (3, juce::dontSendNotification);

        const auto options = look.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getMinimumNumColumns(), c.columns) << c.items;
        EXPECT_EQ (options.getMaximumNumColumns(), 9);
        EXPECT_EQ (options.getTargetComponent(), &box);
        // The selected item must be visible but is not preselected, so the initial id stays 0.
        // Width comes from the box, row height from the label.
        EXPECT_EQ (options.getItemThatMustBeVisible(), 3);
        EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
        EXPECT_EQ (options.getMinimumWidth(), 200);
        EXPECT_EQ (options.getStandardItemHeight(), 21);
        EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
    }
}

TEST (ComboBoxLAF, ThemesColourTheBoxPopupAndRows)
{
    struct Case { bool theme1; juce::uint32 box, highlightText; };
    for (const auto& c : { Case { false, 0xff797979, 0xffc9c9c9 }, Case { true, 0xffc9c9c9, 0xffffffff } })
    {
        LargeTextLook look;
        // The other theme is set first, so the second call must really switch and cannot pass on
        // defaults.
        look.setTheme (! c.theme1);
        look.setTheme (c.theme1);
        const juce::Colour boxColour (c.box);
        EXPECT_EQ (look.boxColour, boxColour);
        EXPECT_EQ (look.highlightTextColour, juce::Colour (c.highlightText));

        juce::ComboBox box;
        box.setSize (120, 25);
        juce::Image boxImage (juce::Image::ARGB, 120, 25, true);
        {
            juce::Graphics g (boxImage);
            look.drawComboBox (g, 120, 25, false, 0, 0, 0, 0, box);
        }
        // This point is clear of the arrow, which for width 120 lies roughly between x = 98 and x
        // = 112.
        EXPECT_EQ (boxImage.getPixelAt (40, 12), boxColour);
        EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colours::black);

        juce::Label label;
        // Called for its side effect: it writes the theme's box colour into the box as its
        // background.
        look.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), boxColour);

        juce::Image background (juce::Image::ARGB, 30, 30, true);
        {
            juce::Graphics g (background);
            look.drawPopupMenuBackground (g, 30, 30);
        }
        EXPECT_EQ (countPixels (background, boxColour), 900);

        // A plain row: the box colour inside a black outline, black text.
        const auto plain = drawRow (look, 300, 110, true, false, "II");
        EXPECT_EQ (plain.getPixelAt (0, 50), juce::Colours::black);
        EXPECT_EQ (plain.getPixelAt (299, 109), juce::Colours::black);
        EXPECT_EQ (plain.getPixelAt (290, 50), boxColour);
        // The outline alone has 2 * (300 + 110) - 4 = 816 black pixels, so passing 920 needs more
        // than 100 from the text.
        EXPECT_GT (countPixels (plain, juce::Colours::black), 2 * (300 + 110) + 100);

        // The highlighted row shows its text in the theme's highlight colour.
        const auto highlighted = drawRow (look, 300, 110, true, true, "II");
        EXPECT_EQ (highlighted.getPixelAt (290, 50), look.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        EXPECT_GT (countPixels (highlighted, look.highlightTextColour), 100);
    }
}

TEST (ComboBoxLAF, InactiveRowIsHalfBlackOnTheBoxColourAndNeverHighlighted)
{
    LargeTextLook look;
    // Highlighting is requested along with inactive, and inactive must win.
    const auto row = drawRow (look, 300, 110, false, true, "II");

    EXPECT_EQ (row.getPixelAt (290, 50), look.boxColour);
    EXPECT_EQ (countPixels (row, look.findColour (juce::PopupMenu::highlightedBackgroundColourId)), 0);
    // Black at alpha 128 of 255 roughly halves each channel, 121 becoming about 60; the tolerance
    // of 1 below absorbs rounding in the blend.
    const auto halfBlack = look.boxColour.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 128));
    EXPECT_GT (countPixels (row, halfBlack, 1), 100);
    EXPECT_EQ (countPixels (row, juce::Colours::black), 2 * (300 + 110) - 4);   // the outline alone
}

TEST (ComboBoxLAF, DrawingARowMarksThePopupOpened)
{
    ComboBoxLAF look;
    EXPECT_EQ (look.popupOpened, 0);
    drawRow (look, 100, 20, true, false, "A");
    EXPECT_EQ (look.popupOpened, 1);

    ComboBoxLAF separatorLook;
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    // A separator counts as a row too, so it must set the flag as well.
    separatorLook.drawPopupMenuItem (g, { 100, 20 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    EXPECT_EQ (separatorLook.popupOpened, 1);
}

TEST (ComboBoxLAF, CornersAreSquareOnlyInsideAChoiceProperty)
{
    ComboBoxLAF look;
    const auto cornerOf = [&look] (juce::ComboBox& box)
    {
        juce::Image image (juce::Image::ARGB, 100, 25, true);
        juce::Graphics g (image);
        look.drawComboBox (g, 100, 25, false, 0, 0, 0, 0, box);
        return image.getPixelAt (0, 0);
    };

    juce::ComboBox freeBox;
    EXPECT_LT (cornerOf (freeBox).getAlpha(), 64);   // rounded: the corner pixel stays nearly clear

    juce::ChoicePropertyComponent property (juce::Value(), "choice", { "a", "b" }, { 1, 2 });
    juce::ComboBox* inner = nullptr;
    // The property component creates its own box, which is found here among its children.
    for (auto* child : property.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            inner = box;
    ASSERT_NE (inner, nullptr);
    EXPECT_EQ (cornerOf (*inner).getAlpha(), 255);
}

TEST (ComboBoxLAF, ArrowCornersSitAtTenFifteenTenForHeight25)
{
    ComboBoxLAF look;
    juce::ComboBox box;
    // A red arrow on a black box with a clear outline makes the arrow the sole source of red, so
    // the red channel measures stroke coverage.
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    look.boxColour = juce::Colours::black;

    const int width = 100, height = 25;
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        look.drawComboBox (g, width, height, false, 0, 0, 0, 0, box);
    }

    // The stroke's centre in each column follows the two legs of the arrow.
    for (int x = width - 21; x < width - 9; ++x)
    {
        // Where the legs meet, a column holds parts of both, so its centre follows neither line.
        if (x == width - 16 || x == width - 15)
            continue;   // the joint

        double weight = 0.0, sum = 0.0;
        for (int y = 0; y < height; ++y)
        {
            const double red = image.getPixelAt (x, y).getRed();
            weight += red;
            // Weighting pixel centres by red gives the stroke's middle even where antialiasing
            // spreads it over several rows.
            sum += red * (y + 0.5);
        }

        const double cx = x + 0.5;
        // The left leg runs from (78, 10) down to (85, 15), the right leg back up to (92, 10).
        // Column 80 has its centre at 80.5, so 10 + 2.5 * 5 / 7 is about 11.79.
        const double legY = cx < width - 15 ? 10.0 + (cx - (width - 22)) * 5.0 / 7.0
                                            : 15.0 - (cx - (width - 15)) * 5.0 / 7.0;
        ASSERT_GT (weight, 0.0) << x;
        EXPECT_NEAR (sum / weight, legY, 0.2) << x;
    }

    // Alpha 0.9 while enabled, 0.2 when not.
    const auto peakRed = [&]
    {
        juce::Image im (juce::Image::ARGB, width, height, true);
        juce::Graphics g (im);
        look.drawComboBox (g, width, height, false, 0, 0, 0, 0, box);
        int best = 0;
        // In column 81 the leg's centre is at 12.5, the middle of row 12, so that pixel shows the
        // arrow's alpha with the least dilution.
        for (int y = 0; y < height; ++y)
            best = juce::jmax (best, (int) im.getPixelAt (width - 19, y).getRed());
        return best;
    };
    // Over black, red is alpha times 255: 229.5 enabled and 51 disabled. The lambda redraws on
    // each call, so it sees the changed state.
    EXPECT_NEAR (peakRed(), 0.9 * 255, 3);
    box.setEnabled (false);
    EXPECT_NEAR (peakRed(), 0.2 * 255, 3);
}
