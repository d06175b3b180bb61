#include <gtest/gtest.h>

#include "ScopedDocumentsRoot.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/PresetStore.h"
#include "core/StateBlock.h"
#include "realtime/AllocationCounter.h"

#include <unistd.h>

namespace
{
// A sound state block, then zeros up to the size asked for: sparse, so it takes no disk.
void writeSparsePreset (const juce::File& file, juce::int64 size)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement (stateType), block);
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
    ASSERT_EQ (file.getSize(), size);
}

juce::MemoryBlock headOf (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MemoryBlock head;
    in.readIntoMemoryBlock (head, 256);
    return head;
}
} // namespace

// Every new instance reads the "Default" preset. One of gigabytes is refused from its size:
// nothing of it is read into memory, and it stays on disk exactly as it was.
TEST (PresetFileSize, ASparseFourGibibyteDefaultCostsNoMemoryAndIsLeftAsItIs)
{
    ScopedDocumentsRoot documents;
    const auto folder = getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("Default" + presetExtension);
    const juce::int64 fourGibibytes = (juce::int64) 4 << 30;
    writeSparsePreset (file, fourGibibytes);
    const auto modified = file.getLastModificationTime();
    const auto head = headOf (file);

    AllocationCounter counter;
    auto processor = std::make_unique<PluginProcessor>();
    const auto setting = processor->readDefaultPresetValue (presetNameSettingId, extraNodeType);
    counter.stop();

    RecordProperty ("largestAllocation", (int) counter.largestAllocation());
    EXPECT_LT (counter.largestAllocation(), maximumStateBlockSize) << "bytes in one allocation";
    EXPECT_EQ (setting.toString(), "InvalidTree");
    // Not started from: the built-in defaults stay, and the slots hold nothing of the file.
    EXPECT_TRUE (processor->getStateSlot (0).isEmpty());
    EXPECT_EQ (processor->getPresetList().size(), 1);

    EXPECT_EQ (file.getSize(), fourGibibytes);
    EXPECT_EQ (file.getLastModificationTime(), modified);
    EXPECT_EQ (headOf (file), head);
}
