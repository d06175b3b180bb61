#include "gui/VersionWindowGui.h"

VersionWindowGui::VersionWindowGui (PluginProcessor& owner)
    : processor (&owner)
{
    addAndMakeVisible (linkButton);
}

VersionWindowGui::~VersionWindowGui() = default;

void VersionWindowGui::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2b2b2b));
}

void VersionWindowGui::resized()
{
    linkButton.setBounds (getLocalBounds().removeFromBottom (getHeight() / 6));
}
