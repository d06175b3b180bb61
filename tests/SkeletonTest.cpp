/*
 * Checks the name reported by a processor that was only constructed.
 */
#include <gtest/gtest.h>
#include "core/PluginProcessor.h"

TEST (Skeleton, ProcessorHasItsName)
{
    PluginProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Orvelle"));
}
