/*
 * Draws the artwork in memory, writes each image to a folder as a PNG and, when a second path is
 * given, composes three sheets for checking by eye. The entries from the draw functions are
 * gathered into one vector, which the preview code searches by file name, so the sheets show the
 * same pixels that were written. The contact and detail sheets are both built around panelPreview.
 * The typeface has to load before any drawing starts, and the first failure ends the run with a
 * non-zero exit code.
 */
#include "Art.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace art
{
namespace
{
    // The pointer refers into the vector, so it holds only while the vector is not changed. The
    // first match wins, and an unknown name gives null.
    const Entry* find (const std::vector<Entry>& all, const juce::String& name)
    {
        for (const auto& e : all)
            if (e.fileName == name)
                return &e;
        return nullptr;
    }

    // Frames are stacked top to bottom, so frame 2 of a strip with frames 50 high starts at y =
    // 100. The entry's frame count must be at least 1 because it divides the height. The result
    // refers to the strip's pixels rather than copying them.
    juce::Image frame (const Entry& e, int index)
    {
        const auto h = e.image.getHeight() / e.frames;
        return e.image.getClippedImage ({ 0, index * h, e.image.getWidth(), h });
    }

    void put (juce::Graphics& g, const std::vector<Entry>& all, const char* name, int index, juce::Rectangle<float> at)
    {
        // A name with no entry draws nothing and reports nothing, so a renamed image simply
        // vanishes from the preview.
        if (const auto* e = find (all, name))
            g.drawImage (frame (*e, index), at, juce::RectanglePlacement::stretchToFit);
    }
}

// The panel as the editor lays it out, with the controls at assorted values.
juce::Image panelPreview (const std::vector<Entry>& all)
{
    auto image = newImage (570, 1104, true);
    juce::Graphics g (image);
    put (g, all, "_Orvl_background.png", 0, { 0, 0, 570, 1104 });

    const juce::Rectangle<float> meter (geom::meterX, geom::meterY, geom::meterW, geom::meterH);
    put (g, all, "Orvl_VU_MTR_on.png", 0, meter);
    // The meter is drawn at its layout size, so moving a rectangle by the meter's corner is enough
    // and no scaling is needed.
    auto inMeter = [&] (juce::Rectangle<float> r) { return r.translated (meter.getX(), meter.getY()); };
    // Arc and black needle both use frame 98, so the lit arc ends under that needle. The black
    // needle comes after the red one and covers it where they cross.
    put (g, all, "Orvl_LED_CRV.png", 98, inMeter (geom::arcArea));
    put (g, all, "Orvl_VU_red.png", 70, inMeter (geom::needleArea));
    put (g, all, "Orvl_VU_blk.png", 98, inMeter (geom::needleArea));
    put (g, all, "Orvl_LED_IO.png", 24, inMeter (geom::leftBar));
    put (g, all, "Orvl_LED_IO.png", 17, inMeter (geom::rightBar));
    g.setColour (juce::Colours::black);
    g.setFont (font (meter.getHeight() * 0.08f).withHorizontalScale (0.8f));
    g.drawText ("-9.4", inMeter ({ 67, 191, 55, 20 }), juce::Justification::centred);
    g.drawText ("-14.2", inMeter ({ 361, 191, 55, 20 }), juce::Justification::centred);
    g.setColour (juce::Colours::white);
    g.drawText ("-3.8", inMeter ({ 30, 25, 44, 22 }), juce::Justification::centred);
    g.drawText ("-8.1", inMeter ({ 411, 25, 44, 22 }), juce::Justification::centred);

    // Fixed sample: frame 5 lights five LEDs, while the number below is plain text and is not
    // worked out from the frame.
    put (g, all, "Orvl_LED_GR.png", 5, { 26, 76, 500, 57 });
    g.setFont (font (57 * 0.6f).withHorizontalScale (0.8f));
    // The last LED's rim ends 416 into the strip, so a text box starting at 420 clears it.
    g.drawText ("8.6", juce::Rectangle<float> (26 + 420, 76, 80, 57), juce::Justification::centred);

    const std::pair<geom::Point, int> knobs[] = { { geom::attackKnob, 0 }, { geom::releaseKnob, 120 }, { geom::inputKnob, 60 },
                                                  { geom::outputKnob, 35 }, { geom::mixKnob, 90 } };
    // Each point is the top left corner of the knob's 124 x 124 square, not its centre.
    for (const auto& [p, f] : knobs)
        put (g, all, "Orvl_KNB.png", f, { p.x, p.y, 124, 124 });
    put (g, all, "Orvl_SLD1.png", 2, { geom::ratioScale.x, geom::ratioScale.y, 423, 87 });
    put (g, all, "Orvl_SLD2.png", 6, { geom::hpfScale.x, geom::hpfScale.y, 423, 87 });

    put (g, all, "ICON_01_bypass.png", 1, { 2, 1058, 49, 42 });
    put (g, all, "ICON_02_phase.png", 0, { 51, 1060, 45, 38 });
    put (g, all, "ICON_03_sidechain.png", 1, { 99, 1060, 48, 38 });
    put (g, all, "ICON_04_sub.png", 0, { 150, 1060, 65, 38 });
    put (g, all, "ICON_04_os.png", 1, { 218, 1060, 45, 38 });
    put (g, all, "ICON_05_os_type.png", 1, { 266, 1060, 56, 38 });
    put (g, all, "ICON_04_hammer.png", 0, { 325, 1060, 45, 38 });
    put (g, all, "ICON_12_state_switch.png", 0, { 373, 1060, 77, 38 });
    put (g, all, "ICON_12_state_copy.png", 0, { 452, 1060, 53, 38 });
    put (g, all, "S_button.png", 0, { 502, 1060, 73, 38 });

    put (g, all, "ICON_06_save.png", 0, { 4, 6, 46, 38 });
    put (g, all, "ICON_07_arrow_LEFT.png", 0, { 52, 6, 22, 38 });
    g.setColour (juce::Colours::lightgrey);
    g.fillRect (juce::Rectangle<float> (79, 11, 360, 28));
    put (g, all, "ICON_09_arrow_RIGHT.png", 1, { 448, 6, 22, 38 });
    put (g, all, "ICON_10_save_as.png", 0, { 468, 6, 46, 38 });
    put (g, all, "ICON_19_menu.png", 0, { 520, 6, 46, 38 });
    return image;
}

// Parts of the preview at twice their size, for a close look at edges and type.
juce::Image detailSheet (const std::vector<Entry>& all)
{
    const auto preview = panelPreview (all);
    // These are areas of the 570 x 1104 panel. Their heights add up to 844, which makes the sheet
    // 1688 high; the first is only 500 wide and leaves 140 pixels of its row unfilled.
    const juce::Rectangle<int> parts[] = { { 36, 136, 500, 272 }, { 0, 446, 570, 96 }, { 0, 560, 570, 280 },
                                           { 0, 1048, 570, 56 }, { 0, 0, 570, 140 } };
    int height = 0;
    for (const auto& p : parts)
        height += p.getHeight() * 2;
    auto sheet = newImage (1140, height, true);
    juce::Graphics g (sheet);
    int y = 0;
    for (const auto& p : parts)
    {
        g.drawImage (preview, 0, y, p.getWidth() * 2, p.getHeight() * 2, p.getX(), p.getY(), p.getWidth(), p.getHeight());
        y += p.getHeight() * 2;
    }
    return sheet;
}

// Puts the preview on the left and sample frames of the other images in wrapped rows on the right.
// Positions are worked out in a first pass because the sheet's height must be known before it can
// be created.
juce::Image contactSheet (const std::vector<Entry>& all)
{
    const auto preview = panelPreview (all);
    constexpr int left = 590, right = 1500, gap = 10, label = 18;

    // Lay the frames out first to know the height.
    struct Placed { juce::Image image; juce::Rectangle<int> at; juce::String caption; };
    std::vector<Placed> placed;
    int x = left, y = gap, rowHeight = 0;
    for (const auto& e : all)
    {
        // The background already fills the preview on the left.
        if (e.fileName == "_Orvl_background.png")
            continue;
        std::vector<int> picks;
        // Up to four frames are all shown; longer strips give four evenly spaced ones including
        // both ends. With 35 frames the picks are 0, 11, 23 and 34.
        for (int k = 0; k < juce::jmin (e.frames, 4); ++k)
            picks.push_back (e.frames <= 4 ? k : (int) std::lround ((double) k * (e.frames - 1) / 3.0));
        for (const auto k : picks)
        {
            auto img = frame (e, k);
            if (img.getWidth() > 256)
                img = img.rescaled (img.getWidth() / 2, img.getHeight() / 2, juce::Graphics::highResamplingQuality);
            // Wraps before placing, so the row height still describes the finished row. The label
            // height is added because each caption sits above its image.
            if (x + img.getWidth() > right)
            {
                x = left;
                y += rowHeight + label + gap;
                rowHeight = 0;
            }
            placed.push_back ({ img, { x, y + label, img.getWidth(), img.getHeight() },
                                e.fileName.upToLastOccurrenceOf (".", false, false) + " " + juce::String (k) });
            // An image 26 wide still moves x on by 100, which gives its caption more room.
            x += juce::jmax (img.getWidth(), 90) + gap;
            rowHeight = juce::jmax (rowHeight, img.getHeight());
        }
    }
    // The last row has not been added to y yet, so its height is counted here. The preview sets
    // the minimum.
    const auto height = juce::jmax (preview.getHeight() + 2 * gap, y + rowHeight + label + gap);

    auto sheet = newImage (right + gap, height, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff5a5d62));   // mid grey shows both light and dark edges
    g.drawImageAt (preview, gap, gap);
    g.setFont (font (12.0f));
    for (const auto& p : placed)
    {
        g.setColour (juce::Colours::white);
        g.drawText (p.caption, p.at.getX(), p.at.getY() - label, 200, label, juce::Justification::centredLeft);
        g.drawImageAt (p.image, p.at.getX(), p.at.getY());
    }
    return sheet;
}
} // namespace art

static bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream continues at the end of an existing file, so an old PNG must go first or
    // the new data would follow it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

int main (int argc, char** argv)
{
    // Must outlive the images and fonts used below, so it comes first in main.
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc < 2)
    {
        std::cerr << "usage: OrvelleArtgen <image folder> [contact sheet .png]\n";
        return 2;
    }
    if (! art::loadTypeface (juce::File (ORVELLE_FONT_FILE)))
    {
        std::cerr << "cannot load " << ORVELLE_FONT_FILE << "\n";
        return 1;
    }

    std::vector<art::Entry> all;
    // The list fixes the order of entries. If two shared a file name, the later would overwrite
    // the earlier on disk while find would still return the earlier.
    for (auto* draw : { &art::drawControls, &art::drawMeters, &art::drawPanel })
        for (auto& e : draw())
            all.push_back (std::move (e));

    // A relative argument is taken from the working directory; an absolute path is used as it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    for (const auto& e : all)
        if (! writePng (e.image, folder.getChildFile (e.fileName)))
        {
            std::cerr << "cannot write " << e.fileName << "\n";
            return 1;
        }

    if (argc > 2)
    {
        const auto sheet = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
        // For sheets/all.png this gives sheets/all-panel.png and sheets/all-detail.png.
        const auto sibling = [&] (const char* suffix)
        { return sheet.getSiblingFile (sheet.getFileNameWithoutExtension() + suffix + ".png"); };
        if (! writePng (art::contactSheet (all), sheet) || ! writePng (art::panelPreview (all), sibling ("-panel"))
            || ! writePng (art::detailSheet (all), sibling ("-detail")))
        {
            std::cerr << "cannot write the contact sheet\n";
            return 1;
        }
    }
    return 0;
}
