/*
 * Fills and paints the About panel and opens its link. The constructor prepares the link and the
 * logo, while the geometry methods work from the current width and height, so layout and painting
 * follow a resize. paint() draws the backdrop, then the logo, then the text from aboutText(), so
 * the text lies over the logo where their areas meet.
 */
#include "gui/VersionWindowGui.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/DocumentOpener.h"
#include "gui/Fonts.h"

#include "BinaryData.h"

// The build's date as "Mmm dd yyyy", set by the build (reproducible under SOURCE_DATE_EPOCH).
#ifndef ORVELLE_BUILD_DATE
 #error "ORVELLE_BUILD_DATE is defined by the build"
#endif

juce::URL VersionWindowGui::siteAddress()
{
    // A placeholder under a domain reserved for examples, until the maker's site is chosen.
    return juce::URL ("https://www.example.com/orvelle");
}

// buildYear is cut from buildDate, so buildDate has to stay declared before it in the class:
// members are initialised in declaration order.
VersionWindowGui::VersionWindowGui (PluginProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      buildDate (ORVELLE_BUILD_DATE),
      buildYear (buildDate.getLastCharacters (4)),
      processor (&owner)
{
    setSize (500, 250);

    const auto site = siteAddress();
    linkButton.setURL (site);
    linkButton.setTooltip (site.toString (false));
    linkButton.setButtonText (site.getDomain());

    logo = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);

    addAndMakeVisible (linkButton);
}

VersionWindowGui::~VersionWindowGui() = default;

void VersionWindowGui::LinkButton::clicked()
{
    DocumentOpener::current().openAddress (getURL());
}

//==============================================================================
void VersionWindowGui::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto linkWidth = (int) (w * 0.6f), linkHeight = (int) (h * 0.07f);

    // At 500 x 250 the link is 300 x 17 with its corner at (100, 229).
    linkButton.setBounds ((int) (w * 0.5f) - linkWidth / 2, (int) (h * 0.95f) - linkHeight / 2,
                          linkWidth, linkHeight);
}

juce::String VersionWindowGui::aboutText() const
{
    return productName + " v" + versionText
         + "\n\nBuild date: " + buildDate
         + "\n\n" + buildYear + " Varnholt\n\n"
         + processor->getWrapperTypeName() + " plug-in for " + processor->getOperatingSystemName().substring (0, 7);
}

float VersionWindowGui::textHeight() const
{
    // 15 at the reference height of 250, so 30 at a height of 500.
    return 15.0f * (float) getHeight() / (float) referenceHeight;
}

float VersionWindowGui::cornerSize() const
{
    return (float) getWidth() * 0.02f;
}

juce::Rectangle<float> VersionWindowGui::logoArea() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto side = w * 0.3f;
    return { w * 0.5f - side * 0.5f, h * 0.2f - side * 0.5f, side, side };
}

juce::Rectangle<int> VersionWindowGui::textArea() const
{
    const auto height = juce::jmin (getHeight(), (int) ((float) getHeight() * 0.7f));
    return { 0, getHeight() - height, getWidth(), height };
}

void VersionWindowGui::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize());
    // Images are drawn with the current opacity, so the backdrop's 0.8 must not carry over to the
    // logo.
    g.setOpacity (1.0f);

    g.setFont (makeFont (textHeight()));
    g.setColour (juce::Colours::white);

    if (logo.isValid())
        g.drawImage (logo, logoArea(), juce::RectanglePlacement::stretchToFit);

    // The text has seven lines counting the blank ones, within the limit of ten; a minimum scale
    // of 1.0 keeps it from being squeezed sideways.
    g.drawFittedText (aboutText(), textArea(), juce::Justification::centred, 10, 1.0f);
}
