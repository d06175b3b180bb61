#include "gui/PluginEditor.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"

#include "BinaryData.h"

#include <cmath>

std::function<juce::Rectangle<int>()> PluginEditor::displayArea = &PluginEditor::desktopDisplayArea;

juce::Rectangle<int> PluginEditor::desktopDisplayArea()
{
    return juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
}

PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      panel (p),
      aboutWindow (p)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::Roboto_Medium_ttf,
                                                                   BinaryData::Roboto_Medium_ttfSize);
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
    getLookAndFeel().setDefaultSansSerifTypeface (typeface);

    setupSizeLimits();
    setupMenuButton();

    aboutWindow.setVisible (true);
    addChildComponent (aboutWindow);
    aboutWindow.setVisible (false);

    startTimer (settingsTimer, 100);
    startTimer (aboutTimer, 30);

    storeVersion();
    addAndMakeVisible (panel);

    // Every click in the window, on any child, reaches mouseDown (it closes the About window).
    addMouseListener (this, true);

    applySettings();
}

PluginEditor::~PluginEditor()
{
    optionsMenu.clear();
    juce::PopupMenu::dismissAllActiveMenus();
    removeMouseListener (this);
    menuButton.removeListener (this);
    menuButton.setLookAndFeel (nullptr);
}

//==============================================================================
void PluginEditor::restoreSize()
{
    const auto previousDesignHeight = processor.designHeight;
    const auto storedWidth = processor.getExtraProperty (widthSettingId, extraNodeType).toString().getDoubleValue();
    processor.designHeight = 552.0;

    double width = designWidth, height = previousDesignHeight;

    if (storedWidth > 0.0)
    {
        // An infinite or huge width is clamped by the constrainer; it only has to fit an int first.
        constexpr double largest = 0x3fffffff;
        width = juce::jmin (storedWidth, largest);
        height = juce::jmin (width / designWidth * 552.0, largest);
    }

    setBoundsConstrained (getBounds().withSize ((int) width, (int) height));
    repaint();
}

void PluginEditor::setupSizeLimits()
{
    restoreSize();
    getConstrainer()->setFixedAspectRatio (juce::jmax (0.0, designWidth / processor.designHeight));
    applyResizeLimits();
    addAndMakeVisible (panel);
    setSize (getWidth() + 1, getHeight() + 1);
    restoreSize();
}

void PluginEditor::applyResizeLimits()
{
    setResizable (true, true);

    const auto area = displayArea != nullptr ? displayArea() : juce::Rectangle<int>();

    // Without a display there is no display-derived maximum.
    constexpr int unlimited = 0x3fffffff;
    const auto maxWidth = area.isEmpty() ? unlimited : (int) ((float) area.getWidth() * 0.9f);
    const auto maxHeight = area.isEmpty() ? unlimited : (int) ((float) area.getHeight() * 0.9f);

    setResizeLimits (designWidth, (int) processor.designHeight, maxWidth, maxHeight);
}

void PluginEditor::setupMenuButton()
{
    menuButton.setClickingTogglesState (true);
    menuButton.setLookAndFeel (&menuButtonLook);
    menuButton.addListener (this);
    addAndMakeVisible (menuButton);
}

//==============================================================================
juce::Rectangle<int> PluginEditor::scaled (float x, float y, float w, float h) const
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto horizontal = [width] (float v) { return (int) ((double) (v * width) / designWidth); };
    const auto vertical = [height, this] (float v) { return (int) ((double) (v * height) / processor.designHeight); };

    return { horizontal (x), vertical (y), horizontal (w), vertical (h) };
}

void PluginEditor::resized()
{
    panel.setBounds (getLocalBounds());
    aboutWindow.setBounds (scaled (5.0f, 126.0f, 275.0f, 300.0f));
    menuButton.setBounds (scaled (260.0f, 3.0f, 23.0f, 19.0f));
    menuButtonLook.setDrawArea ((float) menuButton.getWidth(), (float) menuButton.getHeight(), 0, 0, 0, 0);
}

void PluginEditor::placeAboutWindow (juce::Component& window)
{
    window.setBounds (scaled (5.0f, 126.0f, 275.0f, 300.0f));
}

void PluginEditor::placeMenuButton (juce::Component& button, LAFs::ButtonLAF& look, float imageWidth,
                                    float imageHeight, float centreX, float centreY)
{
    button.setBounds (scaled (260.0f, 3.0f, 23.0f, 19.0f));
    const auto scale = 0.5f * (float) getWidth() / (float) designWidth;
    look.setDrawArea ((float) button.getWidth(), (float) button.getHeight(), imageWidth * scale,
                      imageHeight * scale, centreX * scale, centreY * scale);
}

void PluginEditor::paint (juce::Graphics& g)
{
    const auto& background = panel.backgroundImage;
    const auto targetHeight = background.isValid() ? getWidth() * background.getHeight() / background.getWidth()
                                                   : getHeight();
    const auto target = juce::Rectangle<int> (0, 0, getWidth(), targetHeight).toFloat();

    if (aboutWindow.openRequested != 0)
    {
        if (aboutBackdrop.isValid())
            g.drawImage (aboutBackdrop, target, juce::RectanglePlacement::stretchToFit);

        g.setColour (backdropTint.withAlpha (0.2f));
        g.fillAll();
    }
    else if (background.isValid())
    {
        g.drawImage (background, target, juce::RectanglePlacement::stretchToFit);
    }
}

//==============================================================================
void PluginEditor::applySettings()
{
    auto option = processor.readDefaultPresetValue (valueLabelsSettingId, extraNodeType);

    // Without an entry in the Default preset the state's own setting decides.
    if (option.toString() == "InvalidTree")
        option = processor.getExtraProperty (valueLabelsSettingId, extraNodeType);

    const auto value = (int) option;
    const bool wanted = (int) ((float) value - 1.0f) != 0 || juce::ModifierKeys::currentModifiers.isShiftDown();

    const std::array<LAFs::SliderLAF*, 5> looks { &panel.mixLook, &panel.attackLook, &panel.releaseLook,
                                                  &panel.inputLook, &panel.outputLook };

    // The mix look speaks for all five.
    if (wanted != looks.front()->valueLabelOn)
        for (auto* look : looks)
            look->setValueLabelOn (wanted);
}

int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    if (auto* parameter = processor.getValueTreeState().getParameter (component.getName()))
        return parameter->getParameterIndex();

    return -1;
}

void PluginEditor::mouseDown (const juce::MouseEvent&)
{
    if (aboutWindow.openRequested != 0 && ! aboutWindow.linkButton.isMouseOver (false))
        aboutWindow.openRequested = 0;
}

void PluginEditor::buttonClicked (juce::Button*)
{
    // The options menu opens from here.
}

void PluginEditor::setAboutVisible (bool open)
{
    aboutWindow.setVisible (open);
    setPanelVisible (! open);
}

void PluginEditor::setPanelVisible (bool visible)
{
    menuButton.setVisible (visible);
    panel.setVisible (visible);
}

void PluginEditor::storeVersion()
{
    processor.setExtraProperty ("1.0.3", versionSettingId, extraNodeType);
}

void PluginEditor::refreshTheme()
{
    panel.applyTheme();
}

void PluginEditor::timerCallback (int timerID)
{
    if (timerID == settingsTimer)
    {
        applySettings();
    }
    else if (timerID == aboutTimer && aboutWindow.openRequested != aboutWindow.openShown)
    {
        setAboutVisible (aboutWindow.openRequested != 0);
        aboutWindow.openShown = aboutWindow.openRequested;
        repaint();
    }
}
