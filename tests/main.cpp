#include "ScratchDocuments.h"
#include "EditorSeams.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    useScratchDocumentsUnlessSet ("orvelle-test-documents");

    juce::ScopedJuceInitialiser_GUI juce;
    // No test starts a viewer or a browser: the ones that check openings install their own recorder.
    RecordingOpener noViewer;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
