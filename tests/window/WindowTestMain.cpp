#include "ScratchDocuments.h"
#include "EditorSeams.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    useScratchDocumentsUnlessSet ("orvelle-window-test-documents");

    juce::ScopedJuceInitialiser_GUI juce;
    // No test starts a viewer or a browser: the ones that check openings install their own recorder.
    RecordingOpener noViewer;
    gui_test::installQuietXErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
