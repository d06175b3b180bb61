/*
 * Checks the images and the typeface compiled into the binary against a hand-written table of
 * names, pixel sizes, frame counts and opacity. One parameterised suite runs over the table: it
 * decodes each row through the image cache, cuts it into frames stacked from top to bottom and
 * compares neighbouring frames pixel by pixel. The two plain tests then match the table against
 * the embedded resource list and load the typeface. A new resource therefore needs a row here
 * before the tests pass again.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
struct ImageResource
{
    // Serves both as the key for the lookup by name and as the test instance's name, so it has to
    // be unique in the table.
    const char* name;
    const char* data;
    int size;
    // The height is that of the whole strip, not of one frame: Orvl_KNB_png is 15004 high with 121
    // frames, so each frame is 124 high.
    int width, height, frames;
    bool opaque;
};

// One identifier yields the name, the data symbol and, with Size pasted on, the size symbol, so a
// row cannot mix two resources. For example, logo_png gives BinaryData::logo_png and
// BinaryData::logo_pngSize.
#define ORVELLE_IMAGE(id, w, h, n, opaque) ImageResource { #id, BinaryData::id, BinaryData::id##Size, w, h, n, opaque }

// Names, pixel sizes and frame counts the editor's looks and meters cut by.
const ImageResource catalogue[] = {
    ORVELLE_IMAGE (ICON_01_bypass_png, 49, 84, 2, false),
    ORVELLE_IMAGE (ICON_02_phase_png, 45, 76, 2, false),
    ORVELLE_IMAGE (ICON_04_os_png, 45, 76, 2, false),
    ORVELLE_IMAGE (ICON_03_sidechain_png, 48, 76, 2, false),
    ORVELLE_IMAGE (ICON_12_state_switch_png, 80, 76, 2, false),
    ORVELLE_IMAGE (ICON_12_state_copy_png, 56, 152, 4, false),
    ORVELLE_IMAGE (ICON_19_menu_png, 46, 76, 2, false),
    ORVELLE_IMAGE (ICON_06_save_png, 46, 76, 2, false),
    ORVELLE_IMAGE (ICON_10_save_as_png, 46, 76, 2, false),
    ORVELLE_IMAGE (ICON_07_arrow_LEFT_png, 22, 76, 2, false),
    ORVELLE_IMAGE (ICON_09_arrow_RIGHT_png, 22, 76, 2, false),
    ORVELLE_IMAGE (S_button_png, 50, 48, 2, false),
    ORVELLE_IMAGE (ICON_04_sub_png, 65, 76, 2, false),
    ORVELLE_IMAGE (BTN_theme_png, 50, 100, 2, false),
    ORVELLE_IMAGE (ICON_04_hammer_png, 45, 76, 2, false),
    ORVELLE_IMAGE (Orvl_KNB_png, 124, 15004, 121, false),
    ORVELLE_IMAGE (Orvl_SLD1_png, 423, 609, 7, false),
    ORVELLE_IMAGE (Orvl_SLD2_png, 423, 870, 10, false),
    ORVELLE_IMAGE (ICON_05_os_type_png, 56, 114, 3, false),
    ORVELLE_IMAGE (Orvl_VU_MTR_on_png, 494, 271, 1, false),
    ORVELLE_IMAGE (Orvl_VU_MTR_off_png, 494, 271, 1, false),
    ORVELLE_IMAGE (Orvl_VU_blk_png, 329, 23520, 140, false),
    ORVELLE_IMAGE (Orvl_VU_red_png, 329, 23520, 140, false),
    ORVELLE_IMAGE (Orvl_LED_CRV_png, 298, 11480, 140, false),
    ORVELLE_IMAGE (Orvl_LED_IO_png, 26, 6300, 35, false),
    ORVELLE_IMAGE (Orvl_LED_GR_png, 500, 627, 11, false),
    ORVELLE_IMAGE (_Orvl_background_png, 570, 1104, 1, true),
    ORVELLE_IMAGE (logo_png, 512, 512, 1, false),
};

#undef ORVELLE_IMAGE

struct AlphaStats
{
    // The two counts overlap: a pixel with alpha 128 adds to both, alpha 0 only to the first and
    // alpha 255 only to the second.
    int transparent = 0, visible = 0;
};

AlphaStats alphaOf (const juce::Image& image)
{
    AlphaStats s;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = data.getPixelColour (x, y).getAlpha();
            s.transparent += a < 255 ? 1 : 0;
            s.visible += a > 0 ? 1 : 0;
        }
    return s;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Both images are walked over the size of the first, so the second must be at least as large.
    // The frames passed in come from one strip and have equal sizes.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

class EmbeddedImage : public ::testing::TestWithParam<ImageResource> {};
} // namespace

TEST_P (EmbeddedImage, DecodesAtItsSizeAndCutsIntoItsFrames)
{
    const auto& r = GetParam();
    const auto image = juce::ImageCache::getFromMemory (r.data, r.size);
    ASSERT_TRUE (image.isValid()) << r.name;
    EXPECT_EQ (image.getWidth(), r.width) << r.name;
    EXPECT_EQ (image.getHeight(), r.height) << r.name;
    // A remainder would mean that the integer division below drops rows and shifts the later cuts.
    EXPECT_EQ (image.getHeight() % r.frames, 0) << r.name;

    const auto stats = alphaOf (image);
    if (r.opaque)
    {
        EXPECT_EQ (stats.transparent, 0) << r.name;
    }
    else
    {
        EXPECT_GT (stats.transparent, 0) << r.name;
    }

    // Every frame shows something, and no two neighbouring frames are alike, so an
    // index change is always visible.
    const auto h = image.getHeight() / r.frames;
    juce::Image previous;
    for (int k = 0; k < r.frames; ++k)
    {
        const auto frame = image.getClippedImage ({ 0, k * h, image.getWidth(), h });
        EXPECT_GT (alphaOf (frame).visible, 0) << r.name << " frame " << k;
        // Frame 0 has no predecessor, and a single-frame image is never compared. The last frame
        // is not compared with the first.
        if (k > 0)
        {
            EXPECT_FALSE (samePixels (previous, frame)) << r.name << " frames " << k - 1 << " and " << k;
        }
        previous = frame;
    }
}

TEST_P (EmbeddedImage, IsDecodedOnceAndShared)
{
    const auto& r = GetParam();
    const auto first = juce::ImageCache::getFromMemory (r.data, r.size);
    const auto second = juce::ImageCache::getFromMemory (r.data, r.size);
    ASSERT_TRUE (first.isValid());
    EXPECT_TRUE (first == second) << r.name;   // same shared pixel data, not a copy
}

// The test framework accepts only letters, digits and underscores in instance names, which the
// resource identifiers satisfy.
INSTANTIATE_TEST_SUITE_P (Catalogue, EmbeddedImage, ::testing::ValuesIn (catalogue),
                          [] (const ::testing::TestParamInfo<ImageResource>& entry) { return std::string (entry.param.name); });

TEST (EmbeddedResources, HoldTheCatalogueAndTheTypefaceOnly)
{
    // The extra one is the typeface. This count catches an embedded resource that has no row,
    // which the loop below would not notice.
    EXPECT_EQ (BinaryData::namedResourceListSize, (int) std::size (catalogue) + 1);
    for (const auto& r : catalogue)
    {
        int size = 0;
        // Compares addresses, not contents: the lookup has to return the very array the row points
        // to.
        EXPECT_EQ (BinaryData::getNamedResource (r.name, size), r.data) << r.name;
        EXPECT_EQ (size, r.size) << r.name;
    }
}

TEST (EmbeddedResources, TypefaceLoadsAndDrawsText)
{
    const auto face = juce::Typeface::createSystemTypefaceFor (BinaryData::Roboto_Medium_ttf,
                                                               (size_t) BinaryData::Roboto_Medium_ttfSize);
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), juce::String ("Roboto"));
    EXPECT_EQ (face->getStyle(), juce::String ("Medium"));

    juce::Font font (face);
    font.setHeight (20.0f);
    const auto wide = font.getStringWidthFloat ("MMMM"), narrow = font.getStringWidthFloat ("iiii");
    EXPECT_GT (narrow, 0.0f);
    // In a fixed-width face both strings would be equally wide, so this also rules out such a
    // fallback.
    EXPECT_GT (wide, 2.0f * narrow);   // a proportional face with real metrics

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "A", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    EXPECT_GT (outline.getBounds().getHeight(), 10.0f);   // the cap of a 20-pixel font
}
