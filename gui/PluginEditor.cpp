/*
 * Lays out the editor window and runs its options menu, About window and stored settings. Layout,
 * painting and the resize corner share contentArea, the largest centred rectangle of the design's
 * proportions, so children and background stay aligned in a window of another shape. The About
 * window is opened and closed through openRequested; the about timer compares it with openShown,
 * switches the views and also carries out a refresh left pending on the preset bar. The settings
 * timer keeps the value labels current and deletes closed warning dialogs.
 */
#include "gui/PluginEditor.h"

#include "core/DocumentsFolder.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/PresetStore.h"
#include "gui/DocumentOpener.h"
#include "gui/UserDialogs.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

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
    // The default look-and-feel is shared by the whole process, so other editors open at the same
    // time get this typeface too.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
    getLookAndFeel().setDefaultSansSerifTypeface (typeface);

    buildUserGuidePaths();
    setupSizeLimits();
    setupMenuButton();

    aboutWindow.setVisible (true);
    addChildComponent (aboutWindow);
    aboutWindow.setVisible (false);

    startTimer (settingsTimer, settingsIntervalMs);
    startTimer (aboutTimer, aboutIntervalMs);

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

    // Warning dialogs are windows of their own, not children, so they would stay open after the
    // editor. An entry whose dialog is already gone is null, and deleting null does nothing.
    for (auto& dialog : warningDialogs)
        delete dialog.getComponent();

    removeMouseListener (this);
    menuButton.removeListener (this);
    menuButton.setLookAndFeel (nullptr);
}

//==============================================================================
void PluginEditor::restoreSize()
{
    // Read before setDesignHeight overwrites it, since it is the fallback height when no positive
    // width is stored. Text that is not a number reads as 0 and takes that path too.
    const auto previousDesignHeight = processor.getDesignHeight();
    const auto storedWidth = processor.getExtraProperty (widthSettingId, extraNodeType).toString().getDoubleValue();
    processor.setDesignHeight (552.0);

    double width = designWidth, height = previousDesignHeight;

    if (storedWidth > 0.0)
    {
        // An infinite or huge width is clamped by the constrainer; it only has to fit an int first.
        constexpr double largest = 0x3fffffff;
        width = juce::jmin (storedWidth, largest);
        // The stored height is not consulted: the height follows from the width, so twice the
        // design width gives 1104.
        height = juce::jmin (width / designWidth * 552.0, largest);
    }

    setBoundsConstrained (getBounds().withSize ((int) width, (int) height));
    repaint();
}

// The order matters: the first restoreSize sets the design height that the aspect ratio and the
// limits read. The one pixel step changes the size, and the second restoreSize then applies the
// wanted size again with the ratio and limits in force.
void PluginEditor::setupSizeLimits()
{
    restoreSize();
    getConstrainer()->setFixedAspectRatio (juce::jmax (0.0, designWidth / processor.getDesignHeight()));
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
    // The window may take nine tenths of the area in each direction: 1920 by 1080 allows 1728 by
    // 972.
    const auto maxWidth = area.isEmpty() ? unlimited : (int) ((float) area.getWidth() * 0.9f);
    const auto maxHeight = area.isEmpty() ? unlimited : (int) ((float) area.getHeight() * 0.9f);

    setResizeLimits (designWidth, (int) processor.getDesignHeight(), maxWidth, maxHeight);
}

void PluginEditor::setupMenuButton()
{
    menuButton.setClickingTogglesState (true);
    menuButton.setLookAndFeel (&menuButtonLook);
    menuButton.addListener (this);
    addAndMakeVisible (menuButton);
}

//==============================================================================
juce::Rectangle<int> PluginEditor::contentArea() const
{
    const auto width = getWidth(), height = getHeight();
    const auto widthForHeight = juce::roundToInt ((double) height * designWidth / processor.getDesignHeight());
    const auto heightForWidth = juce::roundToInt ((double) width * processor.getDesignHeight() / designWidth);

    // If the height has room for the full width, margins remain above and below; otherwise they
    // are at the sides. With a design height of 552, a window of the design width and 1104 high
    // gets 552 of content with 276 above and below it. jmin keeps rounding from making the content
    // taller than the window.
    const auto size = widthForHeight >= width ? juce::Rectangle<int> (width, juce::jmin (height, heightForWidth))
                                              : juce::Rectangle<int> (widthForHeight, height);
    return size.withPosition ((width - size.getWidth()) / 2, (height - size.getHeight()) / 2);
}

// Maps design coordinates to window pixels. Each value is cut to a whole pixel before the
// content's origin is added: at double size, the menu button's 260, 3, 23, 19 becomes 520, 6, 46,
// 38, with the origin added to the first two.
juce::Rectangle<int> PluginEditor::scaled (float x, float y, float w, float h) const
{
    const auto content = contentArea();
    const auto width = (float) content.getWidth(), height = (float) content.getHeight();
    const auto horizontal = [width] (float v) { return (int) ((double) (v * width) / designWidth); };
    const auto vertical = [height, this] (float v) { return (int) ((double) (v * height) / processor.getDesignHeight()); };

    return juce::Rectangle<int> (horizontal (x), vertical (y), horizontal (w), vertical (h)) + content.getPosition();
}

void PluginEditor::resized()
{
    panel.setBounds (contentArea());
    aboutWindow.setBounds (scaled (5.0f, 126.0f, 275.0f, 300.0f));
    menuButton.setBounds (scaled (260.0f, 3.0f, 23.0f, 19.0f));
    menuButtonLook.setDrawArea ((float) menuButton.getWidth(), (float) menuButton.getHeight(), 0, 0, 0, 0);
    // Called by hand because a resize that leaves the corner's own bounds alone sends no callback
    // for it. A null corner is ignored there.
    childBoundsChanged (resizableCorner.get());
}

void PluginEditor::childBoundsChanged (juce::Component* child)
{
    // The framework puts its corner at the window's corner after every resize.
    if (child == nullptr || child != resizableCorner.get())
        return;

    const auto content = contentArea();
    const auto corner = child->getBounds().withPosition (content.getRight() - child->getWidth(),
                                                         content.getBottom() - child->getHeight());
    // Moving the corner calls this method again; the comparison ends that after one round.
    if (child->getBounds() != corner)
        child->setBounds (corner);
}

void PluginEditor::placeAboutWindow (juce::Component& window)
{
    window.setBounds (scaled (5.0f, 126.0f, 275.0f, 300.0f));
}

void PluginEditor::placeMenuButton (juce::Component& button, LAFs::ButtonLAF& look, float imageWidth,
                                    float imageHeight, float centreX, float centreY)
{
    button.setBounds (scaled (260.0f, 3.0f, 23.0f, 19.0f));
    const auto scale = 0.5f * (float) contentArea().getWidth() / (float) designWidth;
    look.setDrawArea ((float) button.getWidth(), (float) button.getHeight(), imageWidth * scale,
                      imageHeight * scale, centreX * scale, centreY * scale);
}

void PluginEditor::paint (juce::Graphics& g)
{
    const auto content = contentArea();
    {
        // The saved state gives back the full clip once the margin is filled; without it the
        // content, cut out here, could not be painted below.
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (content);
        g.fillAll (juce::Colour (marginColour));
    }
    g.reduceClipRegion (content);

    const auto& background = panel.backgroundImage;
    // The background keeps its own proportions at the content's width: at 300 wide, a 600 by 1200
    // image is drawn 600 high, and the clip cuts off what reaches past the content.
    const auto targetHeight = background.isValid() ? content.getWidth() * background.getHeight() / background.getWidth()
                                                   : content.getHeight();
    const auto target = content.withHeight (targetHeight).toFloat();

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
    const auto value = readLabelsOption();
    // Option 1 hides the labels; 2 shows them, and so does 0, because 0 - 1 is not zero. Shift
    // shows them while it is held, as the settings timer calls this again and again.
    const bool wanted = (int) ((float) value - 1.0f) != 0 || juce::ModifierKeys::currentModifiers.isShiftDown();

    const std::array<LAFs::SliderLAF*, 5> looks { &panel.mixLook, &panel.attackLook, &panel.releaseLook,
                                                  &panel.inputLook, &panel.outputLook };

    // The mix look speaks for all five.
    if (wanted != looks.front()->valueLabelOn)
        for (auto* look : looks)
            look->setValueLabelOn (wanted);
}

// Relies on a control's component name being its parameter ID; -1 tells the host that no parameter
// belongs to the component.
int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    if (auto* parameter = processor.getValueTreeState().getParameter (component.getName()))
        return parameter->getParameterIndex();

    return -1;
}

// Only withdraws the request; the window goes away at the next about timer tick. A click on the
// link button itself leaves it open.
void PluginEditor::mouseDown (const juce::MouseEvent&)
{
    if (aboutWindow.openRequested != 0 && ! aboutWindow.linkButton.isMouseOver (false))
        aboutWindow.openRequested = 0;
}

int PluginEditor::readLabelsOption()
{
    auto option = processor.readDefaultPresetValue (valueLabelsSettingId, extraNodeType);

    // Without an entry in the Default preset (or without presets) the state's own
    // setting decides, so the option still switches.
    if (option.toString() == "InvalidTree")
        option = processor.getExtraProperty (valueLabelsSettingId, extraNodeType);

    return (int) option;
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
        deleteClosedWarnings();
    }
    else if (timerID == aboutTimer)
    {
        // openShown is the state the views are in now. A request made and withdrawn between two
        // ticks leaves both equal, and nothing is switched.
        if (aboutWindow.openRequested != aboutWindow.openShown)
        {
            setAboutVisible (aboutWindow.openRequested != 0);
            aboutWindow.openShown = aboutWindow.openRequested;
            repaint();
        }

        applyDeferredRefresh();
    }
}

// Clearing the pending flag makes one request cost one pass, however often the timer fires. The
// present window size overwrites the one in the state, so an editor opened later asks for the size
// now on screen.
void PluginEditor::applyDeferredRefresh()
{
    auto& bar = panel.presetBar;
    if (bar.editorRefreshPending == 0)
        return;

    panel.refreshTimeKnobTexts();
    bar.editorRefreshPending = 0;

    processor.setExtraProperty (getWidth(), widthSettingId, extraNodeType);
    processor.setExtraProperty (getHeight(), heightSettingId, extraNodeType);
    bar.clearUnsavedMark();

    // The loaded preset's theme button: 1 is off, 2 (or no setting) on.
    auto button = (int) processor.getExtraProperty (themeSettingId, extraNodeType) - 1;
    if (button == -1)
        button = 1;

    panel.themeButton.setToggleState (button != 0, juce::dontSendNotification);
    panel.applyTheme();
}

//==============================================================================
void PluginEditor::buttonClicked (juce::Button* button)
{
    if (button != &menuButton)
        return;

    rebuildOptionsMenu();

    // The menu may answer after the editor is gone (a dismissed menu reports 0 later).
    optionsMenu.showMenuAsync (juce::PopupMenu::Options(),
                               [editor = juce::Component::SafePointer<PluginEditor> (this)] (int id)
                               {
                                   if (editor != nullptr)
                                       editor->handleMenuResult (id);
                               });
}

void PluginEditor::rebuildOptionsMenu()
{
    optionsMenu.clear();
    optionsMenu.addItem (aboutItem, "About");

    // A guide's id is firstGuideItem plus its index in userGuidePaths, so these numbers must stay
    // in step with guideLanguages: 6 is index 3, DE in print, and 13 is index 10, where 10 % 7 = 3
    // gives DE in dark.
    juce::PopupMenu printMode, darkMode, guides;
    printMode.addItem (4, "English");
    printMode.addItem (6, "German");
    printMode.addItem (8, "Japanese");
    darkMode.addItem (11, "English");
    darkMode.addItem (13, "German");
    darkMode.addItem (15, "Japanese");
    guides.addSubMenu ("Print Mode", printMode, true);
    guides.addSubMenu ("Dark Mode", darkMode, true);
    optionsMenu.addSubMenu ("User Guide", guides, true);

    const bool labelsShown = (int) ((float) readLabelsOption() - 1.0f) != 0;
    optionsMenu.addItem (labelsItem, labelsShown ? "Show Labels: ON" : "Show Labels: OFF", true, true);

    optionsMenu.addItem (defaultSizeItem, "Set Default Size");
}

void PluginEditor::handleMenuResult (int id)
{
    if (id == aboutItem)
    {
        processor.refreshInfoStrings();
        showAboutWindow();
    }
    else if (id >= firstGuideItem && id <= lastGuideItem)
    {
        openUserGuide (userGuideFile (id));
    }
    else if (id == defaultSizeItem)
    {
        editDefaultPreset ((float) getWidth(), (float) getHeight());
        panel.storeWindowSize();
    }
    else if (id >= firstThemeItem && id <= lastThemeItem)
    {
        // The ids map in order to options 2, 1 and 3; the range from firstThemeItem to
        // lastThemeItem must not exceed these three entries.
        static constexpr int options[] { 2, 1, 3 };
        setGlobalThemeOption (options[id - firstThemeItem]);
    }
    else if (id == labelsItem)
    {
        toggleLabelsOption();
    }
}

void PluginEditor::toggleLabelsOption()
{
    auto shown = (int) ((float) readLabelsOption() - 1.0f);
    if (shown == -1)
        shown = 1;

    // Any value but 1 (labels off) becomes 1; 1 becomes 2.
    const int option = shown == 0 ? 2 : 1;

    // The preset files and the state are both written, because readLabelsOption asks the Default
    // preset first and the state only when that has no entry. applySettings then updates the
    // labels without waiting for the timer.
    processor.writeSettingToPresetFiles (option, valueLabelsSettingId, extraNodeType, 1);
    processor.setExtraProperty (option, valueLabelsSettingId, extraNodeType);
    processor.requestPanelRefresh();
    applySettings();
}

void PluginEditor::setGlobalThemeOption (int option)
{
    processor.setExtraProperty (option, globalThemeSettingId, extraNodeType);
    processor.writeSettingToPresetFiles (option, globalThemeSettingId, extraNodeType, 0);
    panel.applyTheme();
    processor.requestPanelRefresh();
}

//==============================================================================
namespace
{
    // Language codes in id order: print ids 3 to 9, dark ids 10 to 16.
    constexpr const char* guideLanguages[] { "ZH", "EN", "FR", "DE", "IT", "JA", "ES" };
    constexpr int numGuideLanguages = (int) std::size (guideLanguages);
}

void PluginEditor::buildUserGuidePaths()
{
    for (int index = 0; index < (int) userGuidePaths.size(); ++index)
    {
        // No documents root, no path: a guide is never looked for at the file-system root.
        const auto root = getDocumentsFolder();
        if (root == juce::File())
        {
            userGuidePaths[(size_t) index] = {};
            continue;
        }

        // Index 8 gives 8 % 7 = 1, EN, and being past the first seven it ends in _D.pdf.
        const auto ending = index < numGuideLanguages ? ".pdf" : "_D.pdf";
        const auto name = juce::String ("Varnholt/Orvelle/User Guides/Orvelle User Guide-")
                        + guideLanguages[index % numGuideLanguages] + ending;
        userGuidePaths[(size_t) index] = root.getChildFile (name).getFullPathName();
    }
}

// An id out of range or an empty path yields an empty File, which openUserGuide answers with the
// warning. The absolute path check comes first because juce::File expects a full path.
juce::File PluginEditor::userGuideFile (int id) const
{
    if (id < firstGuideItem || id > lastGuideItem)
        return {};

    const auto& path = userGuidePaths[(size_t) (id - firstGuideItem)];
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void PluginEditor::openUserGuide (const juce::File& guide)
{
    if (guide == juce::File() || ! guide.existsAsFile())
    {
        showMissingFileWarning();
        return;
    }

    DocumentOpener::current().openDocument (guide);
}

void PluginEditor::showMissingFileWarning()
{
    auto label = std::make_unique<juce::Label>();
    label->setText ("File does not exist!", juce::dontSendNotification);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (0xfff5f5f5));
    label->setSize (300, 200);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "WARNING";
    options.dialogBackgroundColour = juce::Colour (0xff555555);
    options.content.setOwned (label.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;

    if (auto* dialog = UserDialogs::current().launchDialog (options))
        warningDialogs.emplace_back (dialog);

    deleteClosedWarnings();
}

void PluginEditor::deleteClosedWarnings()
{
    // A closed warning is only hidden; the editor owns it.
    for (auto& dialog : warningDialogs)
        if (dialog != nullptr && ! dialog->isVisible())
            delete dialog.getComponent();

    // Deleting a dialog turns its entry null, so this one pass drops those deleted above and those
    // destroyed elsewhere.
    warningDialogs.erase (std::remove (warningDialogs.begin(), warningDialogs.end(), nullptr), warningDialogs.end());
}

void PluginEditor::editDefaultPreset (float width, float height)
{
    // Only the Default the store itself picks: a case variant such as "default" beside
    // it is never given its data.
    const auto list = moveDefaultPresetFirst (findPresetFiles (processor.getPresetFolder(), {}));
    // Without a Default preset the first entry is some other preset, which must not be changed.
    if (list.isEmpty() || ! isDefaultPresetFile (list.getFirst()))
        return;

    const auto file = list.getFirst();
    auto xml = readPresetXml (file);
    if (xml == nullptr)
        return;

    if (xml->getTagName().equalsIgnoreCase (stateType))
    {
        // A setting is recognised by the value of its first attribute, whatever that attribute is
        // called, so the id has to come first in the element.
        const auto isSetting = [] (const juce::XmlElement& e, const juce::String& id)
        {
            return e.getTagName().equalsIgnoreCase (extraNodeType)
                && e.getNumAttributes() > 0 && e.getAttributeValue (0) == id;
        };

        bool hasWidth = false, hasHeight = false;
        for (auto* child : xml->getChildIterator())
        {
            if (isSetting (*child, widthSettingId))
            {
                child->setAttribute ("value", juce::String ((double) width, 1));
                hasWidth = true;
            }
            else if (isSetting (*child, heightSettingId))
            {
                child->setAttribute ("value", juce::String ((double) height, 1));
                hasHeight = true;
            }
        }

        // The current size on first use too.
        for (const auto& [present, id, value] : { std::make_tuple (hasWidth, widthSettingId, width),
                                                  std::make_tuple (hasHeight, heightSettingId, height) })
        {
            if (present)
                continue;

            // id is set before value so that isSetting finds this entry next time; the reverse
            // order would add another one at each call. New elements wait until the loop is over,
            // so it does not walk a changing list.
            auto* entry = xml->createNewChildElement (extraNodeType);
            entry->setAttribute ("id", id);
            entry->setAttribute ("value", juce::String ((double) value, 1));
        }
    }

    // Written through the store's temporary file, so a failed write leaves the old file.
    writePresetXml (file, *xml);
}

//==============================================================================
void PluginEditor::showAboutWindow()
{
    // Taken before openRequested is set, because paint would otherwise draw the previous backdrop
    // and the tint into it. The panel is still visible and so is part of the picture.
    const auto snapshot = createComponentSnapshot (contentArea(), true, 1.0f);
    aboutWindow.openRequested = 1;

    // The blur reads one image and writes the other; the copy gives both the same size and format,
    // which applyToImage requires.
    aboutBackdrop = snapshot.createCopy();
    juce::ImageConvolutionKernel kernel (7);
    kernel.createGaussianBlur (3.0f);
    kernel.applyToImage (aboutBackdrop, snapshot, snapshot.getBounds());
}
