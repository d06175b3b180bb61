#include "gui/DocumentOpener.h"

#include <algorithm>
#include <utility>

namespace
{
DocumentOpener* installedOpener = nullptr;
}

DocumentOpener::DocumentOpener (juce::String viewerProgram)
    : viewer (std::move (viewerProgram))
{
}

bool DocumentOpener::openDocument (const juce::File& document)
{
    if (! document.existsAsFile())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    return startViewer (document.getFullPathName());
   #else
    // Windows and macOS hand the file to the shell's file association directly.
    return document.startAsProcess();
   #endif
}

bool DocumentOpener::openAddress (const juce::URL& address)
{
    // Web pages only: any other scheme could name a local program or file.
    const auto scheme = address.getScheme();
    if (scheme != "https" && scheme != "http")
        return false;

   #if JUCE_LINUX || JUCE_BSD
    return startViewer (address.toString (true));
   #else
    return address.launchInDefaultBrowser();
   #endif
}

bool DocumentOpener::startViewer (const juce::String& target)
{
    // A target that begins with '-' would be read as an option.
    if (target.isEmpty() || target.startsWithChar ('-'))
        return false;

    // Waiting on a finished viewer releases its process entry.
    viewers.erase (std::remove_if (viewers.begin(), viewers.end(),
                                   [] (const auto& running) { return ! running->isRunning(); }),
                   viewers.end());

    auto process = std::make_unique<juce::ChildProcess>();
    if (! process->start (juce::StringArray { viewer, target }, 0))
        return false;

    viewers.push_back (std::move (process));
    return true;
}

DocumentOpener& DocumentOpener::current()
{
    static DocumentOpener systemOpener;
    return installedOpener != nullptr ? *installedOpener : systemOpener;
}

DocumentOpener* DocumentOpener::install (DocumentOpener* replacement)
{
    return std::exchange (installedOpener, replacement);
}
