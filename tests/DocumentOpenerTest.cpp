/*
 * Checks that documents and web addresses reach an external viewer unchanged, and that unsuitable
 * targets are refused. A small shell script stands in for the viewer and records its first
 * argument in a file, which the tests poll because the script runs as a separate process. One test
 * goes through the editor's menu with a temporarily installed opener; the others call an opener
 * directly.
 */
#include "EditorFixture.h"
#include "EditorSeams.h"

namespace
{
    // A viewer that writes the one argument it was given beside itself, then exits.
    juce::File writeViewer (const juce::File& folder)
    {
        auto viewer = folder.getChildFile ("viewer.sh");
        // The argument goes to a .part file that is then renamed, so .received never appears half
        // written. printf '%s' adds no newline and leaves the argument's own characters alone.
        // Line endings are forced to "\n", since a carriage return would become part of the
        // interpreter's name.
        viewer.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.received\"\n",
                              false, false, "\n");
        viewer.setExecutePermission (true);
        return viewer;
    }

    // Waits for the viewer to finish (the process runs on its own); empty if it never does.
    juce::String argumentReceived (const juce::File& viewer)
    {
        const auto received = viewer.getSiblingFile (viewer.getFileName() + ".received");
        // Gives up after 1000 waits of 10 ms, about ten seconds.
        for (int attempt = 0; attempt < 1000 && ! received.existsAsFile(); ++attempt)
            juce::Thread::sleep (10);
        return received.loadFileAsString();
    }

    // Installs an opener of the system's kind, with another viewer program.
    struct InstalledOpener
    {
        explicit InstalledOpener (const juce::File& viewer) : opener (viewer.getFullPathName()) {}
        ~InstalledOpener() { DocumentOpener::install (previous); }

        // Must be declared before previous, whose initialiser passes this object's address to
        // install. The destructor body puts the old opener back before this member is destroyed,
        // so the installed pointer does not dangle.
        DocumentOpener opener;
        DocumentOpener* previous = DocumentOpener::install (&opener);
    };
}

TEST_F (EditorFixture, GuideUnderAShellSubstitutionFolderReachesTheViewerVerbatim)
{
    const auto root = documents.folder().getChildFile ("$(touch marker)");
    documents.setVariable (root.getFullPathName().toRawUTF8());
    auto& e = openEditor();

    const auto guide = e.userGuideFile (4);
    ASSERT_TRUE (guide.getFullPathName().startsWith (root.getFullPathName()));
    ASSERT_TRUE (guide.create());

    const auto marker = juce::File::getCurrentWorkingDirectory().getChildFile ("marker");
    // A marker left by an earlier run would make the final check fail.
    marker.deleteFile();

    const auto viewer = writeViewer (documents.folder());
    InstalledOpener installed (viewer);
    e.handleMenuResult (4);
    EXPECT_EQ (argumentReceived (viewer), guide.getFullPathName());

    // One argument, the path exactly; a shell would have run the folder's name.
    EXPECT_EQ (argumentReceived (viewer), guide.getFullPathName());
    EXPECT_FALSE (marker.exists());
    EXPECT_FALSE (documents.folder().getChildFile ("marker").exists());
}

TEST (DocumentOpener, StartsNothingForWhatIsNotAFile)
{
    ScopedDocumentsRoot documents;
    const auto viewer = writeViewer (documents.folder());
    DocumentOpener opener (viewer.getFullPathName());

    const auto folder = documents.folder().getChildFile ("Guide.pdf");
    folder.createDirectory();

    // In turn: a path that does not exist, a directory named like a PDF, and an empty File.
    for (const auto& target : { documents.folder().getChildFile ("missing.pdf"), folder, juce::File() })
    {
        SCOPED_TRACE (target.getFullPathName());
        EXPECT_FALSE (opener.openDocument (target));
    }

    for (const auto* address : { "not a web address", "file:///etc/passwd", "" })
        EXPECT_FALSE (opener.openAddress (juce::URL (address))) << address;
    EXPECT_FALSE (viewer.getSiblingFile ("viewer.sh.received").exists());
}

TEST (DocumentOpener, HandsAnAddressToTheViewer)
{
    ScopedDocumentsRoot documents;
    const auto viewer = writeViewer (documents.folder());
    DocumentOpener opener (viewer.getFullPathName());

    ASSERT_TRUE (opener.openAddress (juce::URL ("https://www.example.com/orvelle?page=about")));
    EXPECT_EQ (argumentReceived (viewer), "https://www.example.com/orvelle?page=about");
}
