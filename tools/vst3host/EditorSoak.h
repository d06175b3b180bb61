#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Keeps the plug-in's editor open in a window for a while, as a user leaves it
// open with the transport stopped, so the host process's CPU time can be measured
// from outside (the caller subtracts a short run to remove start-up and shut-down).
// With noise, stereo noise in bursts streams through the plug-in in real time on a
// thread of its own, so the meters move. Message thread only.
class EditorSoak
{
public:
    struct Options
    {
        double seconds = 20.0;
        int width = 285, height = 552;
        bool noise = false;
    };

    // Parses "--soak-editor SECONDS [--size WxH] [--noise]" from args[index] on;
    // false when they do not parse. index ends on the last argument taken.
    static bool parse (const juce::StringArray& args, int& index, Options& options);

    // Opens the editor at the size, runs the message loop for the time, closes it.
    // Prints what it did and the process's CPU seconds (user + system) since it started;
    // 0 on success.
    static int run (const juce::File& bundle, const Options& options);
};
