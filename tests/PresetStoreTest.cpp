/*
 * Checks the functions that find, order, renumber, rename, read and write preset files, using real
 * files under a temporary documents root. The list functions take an array of files and return
 * one, so they can be chained: find, put the default first, sort, renumber, sync the names.
 * Position in that array is what the stored index means, which is why ordering has to come before
 * renumbering. Files that cannot be parsed travel through the whole chain untouched, and a failed
 * write leaves the old target in place. ScopedDocumentsRoot comes first in the tests that touch
 * the disk, because it decides where the preset folder lies.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "ScopedDocumentsRoot.h"
#include "PresetTestFiles.h"
#include "core/DocumentsFolder.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/PresetStore.h"
#include "core/StateBlock.h"

using namespace presettest;

namespace
{
// Builds paths only, so the ordering test needs no files on disk.
juce::Array<juce::File> listOf (const juce::File& folder, const juce::StringArray& names)
{
    juce::Array<juce::File> list;
    for (const auto& name : names)
        list.add (presetFile (folder, name));
    return list;
}

juce::Array<juce::File> ordered (juce::Array<juce::File> list)
{
    // The order of the two calls matters: the sort leaves the first entry where it is, so the
    // default has to be moved there beforehand.
    return sortPresetsByName (moveDefaultPresetFirst (std::move (list)));
}
} // namespace

TEST (DocumentsFolder, OverrideAndUnresolvableRoots)
{
    ScopedDocumentsRoot documents;
    EXPECT_EQ (getDocumentsFolder(), documents.folder());

    // Resolved first: dots and links that lead to the file-system root count as the root.
    const auto linkToRoot = documents.folder().getChildFile ("to-root");
    // A link to "/" has a harmless-looking path, so comparing the text of the path with "/" would
    // not recognise it as the root.
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (linkToRoot, true));
    const auto throughLink = linkToRoot.getFullPathName();
    const auto throughLinkUp = documents.folder().getChildFile ("to-root/tmp/..").getFullPathName();

    // Both functions answer these with an empty path. A preset folder is thus never derived from
    // the working directory or placed directly under the file-system root.
    const juce::StringArray unresolvableRoots { "relative/documents", "/", "/.", "/tmp/..", "//", "/tmp/../.",
                                                throughLink, throughLinkUp };
    for (const auto& unresolvable : unresolvableRoots)
    {
        documents.setVariable (unresolvable.toRawUTF8());
        EXPECT_EQ (getDocumentsFolder().getFullPathName(), juce::String()) << unresolvable;
        EXPECT_EQ (getPresetFolder().getFullPathName(), juce::String()) << unresolvable;
    }

    // A root that resolves elsewhere is taken as resolved, whether or not it exists yet.
    const auto inside = documents.folder().getChildFile ("inside");
    // The folder "missing" does not exist, yet the ".." after it still cancels it, so the path
    // ends at "inside".
    documents.setVariable ((documents.folder().getFullPathName() + "/./missing/../inside").toRawUTF8());
    EXPECT_EQ (getDocumentsFolder().getFullPathName(), inside.getFullPathName());
    // Asking for the folder must not create it.
    EXPECT_FALSE (inside.exists());
    // The link is followed: "to-root" stands for "/", so "to-root/tmp" comes out as "/tmp".
    documents.setVariable ((documents.folder().getFullPathName() + "/to-root/tmp").toRawUTF8());
    EXPECT_EQ (getDocumentsFolder().getFullPathName(), juce::String ("/tmp"));

    // An empty override counts as none: the platform's folder applies.
    documents.setVariable ("");
    EXPECT_EQ (getDocumentsFolder(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

TEST (PresetStore, FolderLiesUnderTheRootAndIsNotCreated)
{
    ScopedDocumentsRoot documents;
    EXPECT_EQ (getPresetFolder(), documents.presets());
    EXPECT_FALSE (documents.presets().exists());
    EXPECT_TRUE (findPresetFiles (getPresetFolder(), {}).isEmpty());
    // An empty File is what getPresetFolder returns when there is no usable root, so the search
    // has to accept it and find nothing.
    EXPECT_TRUE (findPresetFiles (juce::File(), {}).isEmpty());
}

TEST (PresetStore, OrderPutsDefaultFirstAndSortsTheRest)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    struct Case { juce::StringArray given, expected; };
    // For "b", "Default", "A", the default moves to the front and leaves "b", "A", which sort to
    // "A", "b". Letter case is ignored in sorting, so "alpha" precedes "Beta". If both "default"
    // and "Default" are present, the exact spelling goes first and the other sorts as an ordinary
    // name. With two entries only one is left behind the fixed first, so there is nothing to sort.
    const Case cases[] = {
        { { "b", "Default", "A" },           { "Default", "A", "b" } },
        { { "b", "default", "A" },           { "default", "A", "b" } },
        { { "Zeta", "Default", "alpha", "Beta" }, { "Default", "alpha", "Beta", "Zeta" } },
        { { "z", "c", "A", "b" },            { "z", "A", "b", "c" } },      // no Default: first entry kept
        { { "b", "default", "Default" },     { "Default", "b", "default" } },
        { { "b", "a" },                      { "b", "a" } },               // two entries never reordered
        { { "only" },                        { "only" } },
        { {},                                {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fileNames (ordered (listOf (folder, c.given))), c.expected) << c.given.joinIntoString (",");
}

// A file is deleted only if it has both the leading dot and the preset extension; the hidden text
// file lacks the extension and stays. The deletion is a side effect of the search.
TEST (PresetStore, DotFilesAreDeletedAndNeverListed)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    const auto block = stateBlock ({});

    const auto leftover = writePreset (folder, ".Default_temp12ab", block);
    const auto bare = writePreset (folder, "", block);   // ".OrvellePreset"
    const auto kept = writePreset (folder, "a", block);
    const auto other = folder.getChildFile (".notes.txt");
    other.replaceWithText ("keep");

    EXPECT_EQ (findPresetFiles (folder, {}), juce::Array<juce::File> { kept });
    EXPECT_FALSE (leftover.exists());
    EXPECT_FALSE (bare.exists());
    EXPECT_TRUE (other.exists());
}

TEST (PresetStore, RenumberingWritesTheIndexOnlyWhereThereIsOne)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    // The old value 7 matches no position in the list below, so each new number must come from the
    // renumbering.
    const Settings withIndex { { presetIndexSettingId, "7" } };

    // One file holds an indented, multi-line tree: every rewrite makes it a single line.
    juce::MemoryBlock multiLine;
    {
        const auto text = stateXml (withIndex).toString();
        // Makes sure the input really differs from the single-line form; otherwise the byte
        // comparison at the end would hold without a rewrite.
        ASSERT_TRUE (text.containsChar ('\n'));
        // Builds by hand the layout that copyXmlToBinary writes: four marker bytes, the text
        // length in little-endian order, the UTF-8 text and a closing zero byte. The JUCE call
        // itself would write the tree on a single line.
        const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
        multiLine.append ("VC2!", 4);
        multiLine.append (&count, 4);
        multiLine.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        multiLine.append ("\0", 1);
    }

    const juce::Array<juce::File> list {
        writePreset (folder, "p0", stateBlock (withIndex)),
        writePreset (folder, "p1", stateBlock ({ { presetNameSettingId, "p1" } })),
        writePreset (folder, "p2", stateBlock ({ { presetIndexSettingId.toUpperCase(), "0" } })),
        writePreset (folder, "p3", multiLine),
    };

    // The same files come back in the same order, so the result can go straight into the next
    // step.
    EXPECT_EQ (renumberPresets (list), list);

    EXPECT_EQ (settingIn (list[0], presetIndexSettingId), juce::String ("0.0"));
    // A file without an index is not given one, but it still uses up position 1, so the next file
    // gets 2.
    EXPECT_EQ (settingIn (list[1], presetIndexSettingId), std::nullopt);
    // The key is matched in any letter case, and the spelling found in the file is kept.
    EXPECT_EQ (settingIn (list[2], presetIndexSettingId.toUpperCase()), juce::String ("2.0"));
    EXPECT_EQ (settingIn (list[3], presetIndexSettingId), juce::String ("3.0"));

    juce::MemoryBlock canonical;
    juce::AudioProcessor::copyXmlToBinary (*parse (contentOf (list[3])), canonical);
    EXPECT_EQ (contentOf (list[3]), canonical);
    // Equal to a block built from scratch, so nothing of the indented layout survives the rewrite.
    EXPECT_EQ (contentOf (list[3]), stateBlock ({ { presetIndexSettingId, "3.0" } }));
}

TEST (PresetStore, NameSyncFollowsTheFileName)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();

    // Names a shell or XML would care about round-trip through the file name.
    const juce::String names[] = {
        "My Preset",
        "Tom & \"Jerry\"",
        "1 < 2 > 'quoted' &amp;",
        juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e $HOME `ls`; \xe2\x99\xaa"),
        "a.b",
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // The first file has no name entry and must gain one, unlike the index, which is only
        // updated where it exists. The second holds an outdated name that must be replaced.
        const juce::Array<juce::File> list {
            writePreset (folder, name, stateBlock ({})),                                   // no name entry
            writePreset (folder, name + " 2", stateBlock ({ { presetNameSettingId, "old" } })),
        };

        syncPresetNamesWithFiles (list);
        EXPECT_EQ (getPresetName (list[0]), name);
        EXPECT_EQ (settingIn (list[0], presetNameSettingId), name);
        EXPECT_EQ (settingIn (list[1], presetNameSettingId), name + " 2");

        // Renamed by the user: the next sync takes the new name.
        const auto renamed = presetFile (folder, "renamed " + name);
        // The entry in the list still points to the old path after the move, so the sync below is
        // given the new file instead.
        ASSERT_TRUE (list[1].moveFileTo (renamed));
        syncPresetNamesWithFiles ({ renamed });
        EXPECT_EQ (settingIn (renamed, presetNameSettingId), "renamed " + name);

        // Each name starts with an empty folder, so files from the previous round cannot affect
        // it.
        folder.deleteRecursively();
    }
}

TEST (PresetStore, PresetNameDropsTheExtension)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_EQ (getPresetName (presetFile (folder, "Default")), juce::String ("Default"));
    EXPECT_EQ (getPresetName (presetFile (folder, "")), juce::String());
    // A name without the extension that is shorter than it gives an empty string, not the name
    // itself.
    EXPECT_EQ (getPresetName (folder.getChildFile ("short")), juce::String());
}

TEST (PresetStore, DamagedFilesAreListedButNeverRewritten)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    const auto damaged = damagedFiles();

    juce::Array<juce::File> files;
    for (const auto& d : damaged)
    {
        // Confirms that every sample is really unreadable; one that parsed could rightly be
        // rewritten and would fail the byte comparison for the wrong reason.
        ASSERT_EQ (parse (d.data), nullptr) << d.what;
        files.add (writePreset (folder, d.what, d.data));
    }
    const auto good = writePreset (folder, "good", stateBlock ({}));

    auto list = findPresetFiles (folder, {});
    EXPECT_EQ (list.size(), (int) damaged.size() + 1);
    // Runs the whole chain as one expression, so a step that dropped an unreadable file would show
    // in the final list.
    list = syncPresetNamesWithFiles (renumberPresets (ordered (list)));

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        EXPECT_TRUE (list.contains (files[(int) i])) << damaged[i].what;
        EXPECT_TRUE (files[(int) i].existsAsFile()) << damaged[i].what;
        EXPECT_EQ (contentOf (files[(int) i]), damaged[i].data) << damaged[i].what;
    }
    // The one sound file did get its name, which shows that the sync ran on this list and skipped
    // only the damaged files.
    EXPECT_EQ (settingIn (good, presetNameSettingId), juce::String ("good"));
}

TEST (PresetStore, LoadPresetDataChecksTheIndex)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    const auto a = stateBlock ({}, 1.0), b = stateBlock ({}, 5.0);
    const juce::Array<juce::File> list { writePreset (folder, "a", a), writePreset (folder, "b", b), presetFile (folder, "gone") };

    EXPECT_EQ (loadPresetData (list, 0), a);
    EXPECT_EQ (loadPresetData (list, 1), b);
    // Index -1 is what box id 0, nothing selected, works out to; 2 is a valid position whose file
    // does not exist, and 3 is one past the end. All give an empty block.
    for (const int index : { -1, 2, 3 })
        EXPECT_TRUE (loadPresetData (list, index).isEmpty()) << index;
}

TEST (PresetStore, EnsureDefaultWritesTheStateOnlyWhenMissing)
{
    ScopedDocumentsRoot documents;
    PluginProcessor processor;
    const auto folder = documents.presets();
    // Removed so that the checks below can tell whether a call creates the folder.
    folder.deleteRecursively();

    // A "default" in any letter case counts: nothing is written.
    const auto lower = presetFile (folder, "default");
    // The file is not on the disk, so the decision rests on the names in the list alone.
    EXPECT_EQ (ensureDefaultPreset (processor, { lower }), juce::Array<juce::File> { lower });
    EXPECT_FALSE (folder.exists());

    const auto list = ensureDefaultPreset (processor, {});
    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ (list[0], presetFile (folder, "Default"));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The new default is exactly the state the processor reports, byte for byte.
    EXPECT_EQ (contentOf (list[0]), state);

    // No documents root: nothing is created anywhere.
    processor.setPresetFolder (juce::File());
    // The folder written above has to go first, or its presence would hide whether the next call
    // creates one.
    folder.deleteRecursively();
    EXPECT_TRUE (ensureDefaultPreset (processor, {}).isEmpty());
    EXPECT_FALSE (folder.exists());
}

TEST (PresetStore, FailedWriteLeavesTheTargetAndNoLeftover)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    const auto xml = stateXml ({});

    // A directory in the file's place cannot be replaced; one in a missing folder
    // cannot be written at all.
    const auto blocked = presetFile (folder, "blocked");
    // Creating the inner file also creates its parent, so the preset's path becomes a directory
    // that is not empty and cannot be replaced by a file.
    ASSERT_TRUE (blocked.getChildFile ("inside").create().wasOk());
    EXPECT_FALSE (writePresetXml (blocked, xml));
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
    // Counts files only: the blocking directory is not included, so zero means that the temporary
    // of the failed write was removed.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);

    // Writing does not create the folder, so a caller has to make sure it exists beforehand.
    EXPECT_FALSE (writePresetXml (presetFile (folder.getChildFile ("missing"), "x"), xml));
    EXPECT_FALSE (folder.getChildFile ("missing").exists());

    const auto written = presetFile (folder, "written");
    // The same tree writes fine to a free path, so the failures above come from their targets and
    // not from the data.
    EXPECT_TRUE (writePresetXml (written, xml));
    EXPECT_EQ (contentOf (written), stateBlock ({}));
}

TEST (PresetStore, LeftoverTemporariesGoOnceOlderThanAMinute)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    const auto preset = writePreset (folder, "a", stateBlock ({}));
    // All ages are measured from this one moment, so the cases do not drift apart while the files
    // are being written.
    const auto now = juce::Time::getCurrentTime();

    struct Case { const char* what; juce::File file; bool removed; };
    std::vector<Case> cases;

    // Leaves a partly written temporary of the named preset, last written that long ago.
    const auto leave = [&] (const char* what, const juce::File& file, int ageSeconds, bool removed)
    {
        ASSERT_TRUE (file.replaceWithText ("partly written")) << what;
        ASSERT_TRUE (file.setLastModificationTime (now - juce::RelativeTime::seconds (ageSeconds))) << what;
        cases.push_back ({ what, file, removed });
    };
    const auto temporaryOf = [&folder] (const juce::String& name)
    {
        // Picks a numbered name when the plain one is taken. The second call for "a" therefore
        // gives a different file, provided the first has already been written.
        return presetTemporaryFor (presetFile (folder, name)).getNonexistentSibling (false);
    };

    leave ("left two minutes ago",        temporaryOf ("a"), 120, true);
    leave ("a numbered one, an hour old", temporaryOf ("a"), 3600, true);
    leave ("half a minute old",           temporaryOf ("b"), 30, false);
    leave ("being written now",           temporaryOf ("c"), 0, false);
    // A negative age puts the time ten minutes ahead. That is not older than a minute, so the file
    // stays.
    leave ("dated in the future",         temporaryOf ("d"), -600, false);
    // Old enough to go, but its name does not belong to a preset's temporary, so age alone is not
    // sufficient.
    leave ("not a preset's",              folder.getChildFile (".notes.writing"), 3600, false);
    // The preset and six leftovers. A failed ASSERT inside the lambda ends only the lambda, so
    // this count is what stops the test when a file could not be written.
    ASSERT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 7);

    EXPECT_EQ (findPresetFiles (folder, {}), juce::Array<juce::File> { preset });
    for (const auto& c : cases)
        EXPECT_EQ (c.file.exists(), ! c.removed) << c.what;
    EXPECT_EQ (contentOf (preset), stateBlock ({}));
}

TEST (PresetStore, StateBlocksAreWrittenAsTheyAreOrNotAtAll)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    folder.createDirectory();

    const auto block = stateBlock ({ { presetNameSettingId, "Kept" } });
    const auto target = presetFile (folder, "Kept");
    ASSERT_TRUE (writePresetData (target, block));
    EXPECT_EQ (contentOf (target), block);

    // An empty block never replaces a preset, and nothing is left behind.
    EXPECT_FALSE (writePresetData (target, {}));
    EXPECT_EQ (contentOf (target), block);
    // The count includes hidden files and directories, so a leftover temporary would raise it
    // above 1.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

//==============================================================================
// Every reader of preset files goes through the size check before it reads.
TEST (PresetStore, AFileLargerThanAStateBlockIsRefusedFromItsSize)
{
    ScopedDocumentsRoot documents;
    const auto folder = getPresetFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // The limit itself is still read and one byte more is not. The last size, 2 to the power of
    // 32, has only zeros in its lower 32 bits, so a size cut to 32 bits would look like an empty
    // file and pass.
    struct Case { juce::int64 size; bool read; };
    for (const auto c : { Case { 0, true }, Case { 100, true }, Case { (juce::int64) maximumStateBlockSize, true },
                          Case { (juce::int64) maximumStateBlockSize + 1, false }, Case { (juce::int64) 1 << 32, false } })
    {
        const auto file = folder.getChildFile ("Sized" + presetExtension);
        // The file has to exist before truncate can set its size; the added bytes read as zeros.
        ASSERT_TRUE (file.replaceWithText ({}));
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) c.size), 0);

        // Starts with content so that the size check below proves two things: a successful read
        // replaces the buffer, and a refused one empties it.
        juce::MemoryBlock data ("left over", 9);
        EXPECT_EQ (loadPresetFile (file, data), c.read) << c.size;
        EXPECT_EQ ((juce::int64) data.getSize(), c.read ? c.size : 0) << c.size;
        // Loading through a list must give the same result as loading the file directly, including
        // the empty block for a refused size.
        EXPECT_EQ (loadPresetData ({ file }, 0).getSize(), data.getSize()) << c.size;
        EXPECT_EQ (readPresetXml (file), nullptr) << c.size;   // zeros never parse
        EXPECT_EQ (file.getSize(), c.size);
    }

    juce::MemoryBlock data;
    EXPECT_FALSE (loadPresetFile (folder.getChildFile ("Missing" + presetExtension), data));
    // A directory is refused just like a missing file.
    EXPECT_FALSE (loadPresetFile (folder, data));
}
