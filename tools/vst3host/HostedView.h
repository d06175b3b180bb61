#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in's editor opened the way a Linux DAW opens it: an edit controller of
// its own on the hosted instance's component, the controller's view attached to a
// window of the host, and the host's run loop serving the plug-in's events. Sizes
// go to the view's onSize without checkSizeConstraint first, as hosts that fit the
// view to their own toolbar do. Message thread only.
class HostedView
{
public:
    // bundle: the loaded VST3 bundle; component: the instance's IComponent
    // (juce::AudioPluginInstance::getPlatformSpecificData of a VST3 instance).
    HostedView (const juce::File& bundle, void* component);
    ~HostedView();

    // The error that stopped the view from opening, or empty once it is open.
    juce::String openingError() const;

    // Sets the host window and the view to that size through onSize alone.
    bool setSize (int width, int height);
    // What the view reports as its size.
    juce::Rectangle<int> viewSize() const;

    // Serves the host's and the plug-in's events for a while.
    void settle (int milliseconds);

    // The host window's pixels as the screen shows them (the plug-in's window
    // inside included).
    juce::Image capture() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
