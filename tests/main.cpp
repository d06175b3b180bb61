#include "EditorSeams.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // No test may touch a real documents folder.
    if (const char* root = std::getenv ("ORVELLE_DOCUMENTS_DIR"); root == nullptr || *root == '\0')
    {
        const auto fallback = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("orvelle-test-documents");
        setenv ("ORVELLE_DOCUMENTS_DIR", fallback.getFullPathName().toRawUTF8(), 1);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // No test starts a viewer or a browser: the ones that check openings install their own recorder.
    RecordingOpener noViewer;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
