/*
 * Checks the about window's text, layout, link and logo, and how the editor opens and closes it.
 * Opening takes two steps: the menu result records the request and takes a blurred picture of the
 * editor, and the next about-timer tick swaps the visible components. The tests call the timer
 * callbacks by hand, so each step can be looked at on its own. Painting is checked through
 * recorded draw calls where position matters, and through pixels where the final picture matters.
 */
#include "EditorFixture.h"
#include "EditorSeams.h"
#include "RecordingGraphics.h"

#include <regex>

namespace
{
    // Sum of the absolute differences between horizontal neighbours: lower when smoother.
    double roughness (const juce::Image& image)
    {
        // A row with brightness 0, 1, 0 adds 2, while the same row blurred to 0.25, 0.5, 0.25 adds
        // 0.5. The sum grows with the image area, so it is meaningful only between images of the
        // same size.
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 1; x < image.getWidth(); ++x)
                sum += std::abs (image.getPixelAt (x, y).getBrightness() - image.getPixelAt (x - 1, y).getBrightness());
        return sum;
    }

    // What the editor's own paint draws, without its children.
    juce::Image paintOf (juce::Component& component)
    {
        // The last argument clears the pixels to transparent. Without it, places the paint leaves
        // alone would hold arbitrary data and break a pixel comparison.
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paint (g);
        return image;
    }
}

class AboutWindowTest : public EditorFixture
{
protected:
    // A processor as the VST3 wrapper makes it (else the format reads "Undefined").
    void makeProcessor (juce::AudioProcessor::WrapperType type)
    {
        // The open editor belongs to the processor about to be replaced, so it has to go first.
        closeEditor();
        // JUCE reads this type in the AudioProcessor constructor, so it must be set before the
        // processor is made.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        processor = std::make_unique<PluginProcessor>();
        // The setting outlasts this call, so it is put back to keep later processors from
        // inheriting it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    // Opens it as the menu's "About" does, then lets the about timer switch.
    void openAbout (PluginEditor& e)
    {
        e.handleMenuResult (PluginEditor::aboutItem);
        // After the menu result alone the window is still hidden; this tick makes it visible.
        e.timerCallback (PluginEditor::aboutTimer);
    }

    // Lists the addresses the link asked to open. GoogleTest builds a new fixture for each test,
    // so no test sees another's entries.
    RecordingOpener opener;
};

//==============================================================================
TEST_F (AboutWindowTest, StartsClosedWithTheBuildsDateAndTheLogo)
{
    // Built without an editor, so the size below is the window's own and not the result of a
    // layout.
    VersionWindowGui window (*processor);

    EXPECT_EQ (window.getWidth(), 500);
    EXPECT_EQ (window.getHeight(), 250);
    EXPECT_EQ (window.openRequested, 0);
    EXPECT_EQ (window.openShown, -1);
    EXPECT_EQ (window.referenceHeight, 250);
    EXPECT_EQ (window.versionText, "1.0.3");
    EXPECT_EQ (window.processor, processor.get());
    EXPECT_EQ (window.logo.getBounds(), juce::Rectangle<int> (0, 0, 512, 512));

    // The date the build configured, as "Mmm dd yyyy", and its year.
    EXPECT_EQ (window.buildDate, ORVELLE_BUILD_DATE);
    // regex_match has to cover the whole string, and the day needs two digits: "Jan 05 2024"
    // passes, "Jan 5 2024" does not.
    EXPECT_TRUE (std::regex_match (window.buildDate.toStdString(),
                                   std::regex ("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-3][0-9] [0-9]{4}")))
        << window.buildDate;
    EXPECT_EQ (window.buildYear, window.buildDate.getLastCharacters (4));

    // The link: a placeholder under a domain reserved for examples.
    EXPECT_EQ (window.linkButton.getURL().toString (false), "https://www.example.com/orvelle");
    EXPECT_EQ (window.linkButton.getTooltip(), "https://www.example.com/orvelle");
    EXPECT_EQ (window.linkButton.getButtonText(), "www.example.com");
    EXPECT_EQ (window.linkButton.getParentComponent(), &window);
}

TEST_F (AboutWindowTest, TextNamesProductDateMakerAndFormat)
{
    struct Case { juce::AudioProcessor::WrapperType type; const char* format; };

    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_VST3, "VST3" },
                           Case { juce::AudioProcessor::wrapperType_Undefined, "Undefined" } })
    {
        SCOPED_TRACE (c.format);
        makeProcessor (c.type);
        auto& e = openEditor();
        e.handleMenuResult (PluginEditor::aboutItem);

        // The year is cut from the same build date, so the expected text holds whenever the tests
        // are built.
        const juce::String date (ORVELLE_BUILD_DATE);
        EXPECT_EQ (e.aboutWindow.aboutText(),
                   "Orvelle v1.0.3\n\nBuild date: " + date + "\n\n" + date.getLastCharacters (4) + " Varnholt\n\n"
                       + c.format + " plug-in for Linux");
    }
}

TEST_F (AboutWindowTest, TheSystemNameIsCutToSevenCharacters)
{
    // The count includes the space: "Mac OSX" is exactly seven characters. "Linux" has five and
    // stays whole.
    const struct { const char* system; const char* shown; } rows[] = {
        { "Windows 11 Pro", "Windows" },
        { "Mac OSX 14.5", "Mac OSX" },
        { "Windows", "Windows" },
        { "Linux", "Linux" },
    };

    auto& e = openEditor();
    e.handleMenuResult (PluginEditor::aboutItem);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.system);
        // The name changes while the window is already open, so this also shows that the text is
        // put together on each call and not kept from opening.
        processor->setOperatingSystemName (row.system);
        EXPECT_TRUE (e.aboutWindow.aboutText().endsWith ("\n\nUndefined plug-in for " + juce::String (row.shown)))
            << e.aboutWindow.aboutText();
    }
}

TEST_F (AboutWindowTest, GeometryFollowsTheWindowSize)
{
    struct Case
    {
        int editorWidth;
        juce::Rectangle<int> window;
        float text, corner;
        juce::Rectangle<float> logo;
        juce::Rectangle<int> textBox, link;
    };

    // The second row doubles the first. In the first, the logo is 82.5 wide in a 275 window, so
    // its x is (275 - 82.5) / 2 = 96.25, and the text box runs from 90 to 90 + 210 = 300, the
    // window's bottom. The link's y goes from 275 to 549, not 550, because its bounds are whole
    // pixels.
    const std::vector<Case> cases {
        { 285, { 5, 126, 275, 300 }, 18.0f, 5.5f, { 96.25f, 18.75f, 82.5f, 82.5f }, { 0, 90, 275, 210 }, { 55, 275, 165, 21 } },
        { 570, { 10, 252, 550, 600 }, 36.0f, 11.0f, { 192.5f, 37.5f, 165.0f, 165.0f }, { 0, 180, 550, 420 }, { 110, 549, 330, 42 } },
    };

    useEmbeddedTypeface();
    ScopedDisplayArea area ({ 0, 0, 2560, 1600 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.editorWidth);
        // The width must be stored before the editor opens, since the editor takes its size from
        // this setting.
        processor->setExtraProperty (c.editorWidth, widthSettingId, extraNodeType);
        auto& e = openEditor();
        auto& window = e.aboutWindow;

        // Everything below is derived from these bounds, so a mismatch ends the test here instead
        // of causing a string of follow-up failures.
        ASSERT_EQ (window.getBounds(), c.window);
        EXPECT_FLOAT_EQ (window.textHeight(), c.text);
        EXPECT_FLOAT_EQ (window.cornerSize(), c.corner);
        EXPECT_EQ (window.logoArea(), c.logo);
        EXPECT_EQ (window.textArea(), c.textBox);
        EXPECT_EQ (window.linkButton.getBounds(), c.link);

        // The paint uses them: the logo in its square, white text of that height in the box.
        const auto recorded = recordPaint (window);
        ASSERT_EQ (recorded->images.size(), 1u);
        EXPECT_EQ (recorded->images[0].area, c.logo);
        // With no glyphs the loop below would pass without checking anything.
        ASSERT_FALSE (recorded->glyphs.empty());
        for (const auto& glyph : recorded->glyphs)
        {
            EXPECT_FLOAT_EQ (glyph.font.getHeight(), c.text);
            EXPECT_EQ (glyph.colour, juce::Colours::white);
            EXPECT_TRUE (c.textBox.toFloat().contains (glyph.position)) << glyph.position.toString();
        }
    }
}

TEST_F (AboutWindowTest, WithoutTheLogoEverythingElseIsDrawn)
{
    useEmbeddedTypeface();
    auto& e = openEditor();
    e.aboutWindow.logo = {};

    const auto recorded = recordPaint (e.aboutWindow);
    EXPECT_TRUE (recorded->images.empty());
    EXPECT_FALSE (recorded->glyphs.empty());
}

TEST_F (AboutWindowTest, TheLinkGoesThroughTheOpener)
{
    auto& e = openEditor();
    // triggerClick only posts a message; the click arrives when the queue is pumped.
    e.aboutWindow.linkButton.triggerClick();
    gui_test::pumpMessages();

    ASSERT_EQ (opener.addresses.size(), 1u);
    EXPECT_EQ (opener.addresses[0].toString (false), "https://www.example.com/orvelle");
}

//==============================================================================
TEST_F (AboutWindowTest, OpensOverABlurredSnapshotAndClosesOnAClick)
{
    auto& e = openEditor();
    // Applies the closed state first, so that the snapshot shows the editor settled.
    e.timerCallback (PluginEditor::aboutTimer);
    const auto before = gui_test::snapshot (e);

    // Order: about window, panel, menu button. The lambda reads the components anew on each call.
    const auto state = [&e] { return std::vector<bool> { e.aboutWindow.isVisible(), e.panel.isVisible(), e.menuButton.isVisible() }; };
    const std::vector<bool> closed { false, true, true }, open { true, false, false };

    e.handleMenuResult (PluginEditor::aboutItem);
    EXPECT_EQ (e.aboutWindow.openRequested, 1);
    EXPECT_EQ (state(), closed);

    // The backdrop is the editor as it looked, blurred.
    ASSERT_EQ (e.aboutBackdrop.getBounds(), e.getLocalBounds());
    // Both images have the editor's size, so the two sums can be compared directly.
    EXPECT_LT (roughness (e.aboutBackdrop), 0.7 * roughness (before));
    const auto centre = e.getLocalBounds().getCentre();
    // An empty picture would be smooth as well; the matching brightness at the centre rules that
    // out.
    EXPECT_NEAR (e.aboutBackdrop.getPixelAt (centre.x, centre.y).getBrightness(),
                 before.getPixelAt (centre.x, centre.y).getBrightness(), 0.15f);

    e.timerCallback (PluginEditor::aboutTimer);
    EXPECT_EQ (state(), open);

    // Only the backdrop and the 20 % tint are painted.
    const auto recorded = recordPaint (e);
    ASSERT_EQ (recorded->images.size(), 1u);
    // Comparing juce::Image objects tells whether they share the same pixel data, so a copy would
    // fail here.
    EXPECT_TRUE (recorded->images[0].image == e.aboutBackdrop);
    EXPECT_EQ (recorded->images[0].area, e.getLocalBounds().toFloat());

    juce::Image expected (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.drawImage (e.aboutBackdrop, expected.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        // Over an opaque backdrop each channel becomes 0.8 of its value plus 0.2 x 35 = 7, so 100
        // turns into 87.
        g.setColour (juce::Colour (0xff232323).withAlpha (0.2f));
        g.fillAll();
    }
    EXPECT_TRUE (gui_test::sameImage (paintOf (e), expected));

    // A click anywhere but on the link closes it at the next tick.
    e.mouseDown (gui_test::leftClick (e, { 20.0f, 500.0f }));
    // The click only records the request; the components change at the tick, as on opening.
    EXPECT_EQ (state(), open);
    e.timerCallback (PluginEditor::aboutTimer);
    EXPECT_EQ (state(), closed);
    EXPECT_TRUE (opener.addresses.empty());
}

TEST_F (AboutWindowTest, TheBackdropKeepsTheMomentOfOpeningAndStretchesOnResize)
{
    ScopedDisplayArea area ({ 0, 0, 2560, 1600 });
    auto& e = openEditor();
    openAbout (e);
    // A plain juce::Image copy would share its pixels with the backdrop and stay equal even if
    // that were redrawn in place.
    const auto backdrop = e.aboutBackdrop.createCopy();

    // Automation moves a knob after opening: the backdrop stays as it was.
    processor->getValueTreeState().getParameter (attackId)->setValueNotifyingHost (0.95f);
    gui_test::pumpMessages();
    // Both timers run after the parameter change, so neither may take a new picture while the
    // window is open.
    e.timerCallback (PluginEditor::settingsTimer);
    e.timerCallback (PluginEditor::aboutTimer);
    EXPECT_TRUE (gui_test::sameImage (e.aboutBackdrop, backdrop));

    e.setSize (570, 1104);
    e.timerCallback (PluginEditor::aboutTimer);
    const auto recorded = recordPaint (e);
    ASSERT_EQ (recorded->images.size(), 1u);
    EXPECT_EQ (recorded->images[0].area, juce::Rectangle<float> (0.0f, 0.0f, 570.0f, 1104.0f));
    // The recorded image still has the old pixels: the resize changes the target area, not the
    // picture.
    EXPECT_TRUE (gui_test::sameImage (recorded->images[0].image, backdrop));
}
