#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Hands a user guide, or the maker's web address, to the system's viewer. On Linux
// the viewer is started with an argument vector ("xdg-open" and the path), never a
// shell command line: the framework's own launchers there put the path into a
// shell command, where a folder named "$(...)" would run a command. A document is
// opened, never executed. Tests put a recorder in place of the opener in use.
// Message thread only.
class DocumentOpener
{
public:
    // The viewer is started by name from the search path; tests may name another program.
    explicit DocumentOpener (juce::String viewerProgram = "xdg-open");
    virtual ~DocumentOpener() = default;

    // False when no viewer could be started, or the target is not an existing file
    // or an http(s) address.
    virtual bool openDocument (const juce::File& document);
    virtual bool openAddress (const juce::URL& address);

    // The opener in use: the system's unless a replacement is installed.
    static DocumentOpener& current();

    // Installs a replacement (null puts the system's back) and returns the one it
    // replaced. The caller keeps ownership and uninstalls it before destroying it.
    static DocumentOpener* install (DocumentOpener* replacement);

private:
    bool startViewer (const juce::String& target);

    juce::String viewer;

    // Viewers still running; finished ones are reaped at the next start.
    std::vector<std::unique_ptr<juce::ChildProcess>> viewers;
};
