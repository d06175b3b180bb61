/*
 * Feeds sound and damaged state blocks to the parser and judges them by whether an XML element or
 * null comes back. The damage is aimed at one layer at a time: the count and size around the text,
 * the nesting depth, the markup, and last the file a block is read from. The blocks come from the
 * builders in stateblocktext, so a change of layout there moves these cases with it.
 */
#include <gtest/gtest.h>

#include "ScopedDocumentsRoot.h"
#include "StateBlockTexts.h"
#include "core/StateBlock.h"

using namespace stateblocktext;

namespace
{
bool isSound (const juce::MemoryBlock& block)
{
    return parseStateBlock (block) != nullptr;
}

bool isSoundText (const juce::String& xml)
{
    // The declaration is prepended here, so a table text starts right after it, and the empty text
    // becomes a block holding the declaration alone.
    return isSound (blockAround (declaration + xml));
}
} // namespace

TEST (StateBlockChecks, CountAndSizeLimits)
{
    const auto text = ratioState();
    const auto n = byteCount (text);

    struct Case { const char* what; juce::MemoryBlock block; bool sound; };
    // The count covers the text's n bytes. n + 1 still lies inside the block thanks to the
    // trailing zero byte, n + 2 runs one past its end, and the size limit includes the 8-byte
    // header and the zero byte. The magic case changes the fourth byte from '!' to '?'.
    const Case cases[] = {
        { "the text's own count",             blockAround (text), true },
        { "a count that takes the zero byte", blockAround (text, n + 1), true },
        { "a count beyond the zero byte",     blockAround (text, n + 2), false },
        { "a huge count",                     blockAround (text, 0xffffffffu), false },
        { "a count of zero",                  blockAround (text, 0u), false },
        { "no zero byte",                     blockAround (text, n, false), true },
        { "exactly the largest size",         paddedBlock (maximumBlockBytes), true },
        { "one byte more",                    paddedBlock (maximumBlockBytes + 1), false },
        { "the header alone",                 juce::MemoryBlock (blockAround (text).getData(), 8), false },
        { "another magic",                    [&] { auto b = blockAround (text); static_cast<char*> (b.getData())[3] = '?'; return b; }(), false },
        { "empty",                            {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSound (c.block), c.sound) << c.what;

    // A null pointer must be refused even with a size that could hold a block.
    EXPECT_EQ (parseStateBlock (nullptr, 100), nullptr);

    const auto xml = parseStateBlock (blockAround (text));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VRLX"));
    EXPECT_EQ (xml->getChildByName ("PARAM")->getDoubleAttribute ("value"), 6.0);
}

TEST (StateBlockChecks, NestingLimitCountsTheRootAndEmptyElements)
{
    // The root is level 1, so nestedState (3) holds the root and two nested a elements.
    EXPECT_TRUE (isSound (blockAround (nestedState (maximumStateNesting))));
    EXPECT_FALSE (isSound (blockAround (nestedState (maximumStateNesting + 1))));

    // An empty element one level below the deepest allowed is one too many.
    const auto withEmptyLeaf = nestedState (maximumStateNesting - 1).replace ("</a>", "<b/></a>", false);
    // replace edits each closing a, so the innermost a gains a b one level below it. Here that b
    // lands exactly on maximumStateNesting; the same edit at full depth goes one past.
    EXPECT_TRUE (isSound (blockAround (withEmptyLeaf)));
    const auto tooDeep = nestedState (maximumStateNesting).replace ("</a>", "<b/></a>", false);
    EXPECT_FALSE (isSound (blockAround (tooDeep)));

    // Siblings do not add up: only depth counts.
    juce::String wide = "<VRLX>";
    // These sit side by side on level 2. A scan that did not close a self-ended element would
    // count 2001 levels.
    for (int i = 0; i < 2000; ++i)
        wide << "<PARAM id=\"p" << i << "\" value=\"1\"/>";
    EXPECT_TRUE (isSoundText (wide + "</VRLX>"));
}

// What the parser accepts in a hand-edited file stays readable; markup the parser
// would take wrongly, or that the flat scan cannot follow, makes the block damaged.
TEST (StateBlockChecks, MarkupTable)
{
    struct Case { const char* what; juce::String xml; bool sound; };
    // Quotes, comments and character data hide angle brackets from the nesting count, and checking
    // ends with the root, so open elements after it do not matter. A reference is refused when its
    // name is unknown, when a '<' comes before its semicolon, or when the semicolon lies past the
    // closing quote.
    const Case cases[] = {
        { "comments and instructions",  "<!-- a --><VRLX><!-- <b><b> --><?x <c>?><PARAM id='a' value='1'/></VRLX>", true },
        { "character data",             "<VRLX><![CDATA[<a><a><a>]]></VRLX>", true },
        { "markup inside quotes",       "<VRLX><EXTRA id=\"<a><a>\" value='/>\"'/></VRLX>", true },
        { "references",                 "<VRLX><EXTRA id=\"&amp;&QUOT;&#10;&#x41;\" value='&apos;'/>x &lt; &#65;</VRLX>", true },
        { "a gap before the name",      "< VRLX ><PARAM id=\"a\" value=\"1\" /></VRLX >", true },
        { "an empty root",              "<VRLX/>", true },
        { "text after the root",        "<VRLX/><a><a>", true },
        { "the root cut in its tag",    "<VRLX", false },
        { "the root cut after a value", "<VRLX id=\"a\"", false },
        { "a value cut",                "<VRLX id=\"a", false },
        { "the root left open",         "<VRLX><PARAM/>", false },
        { "a child left open",          "<VRLX><a></VRLX>", false },
        { "an end tag cut",             "<VRLX><a></a", false },
        { "an unquoted value",          "<VRLX id=a><PARAM id=\"b\" value=\"1\"/></VRLX>", false },
        { "an attribute without value", "<VRLX id><PARAM/></VRLX>", false },
        { "a comment cut",              "<VRLX><!-- </VRLX>", false },
        { "character data cut",         "<VRLX><![CDATA[ </VRLX>", false },
        { "a document type",            "<!DOCTYPE VRLX [<!ENTITY e \"<a><a>\">]><VRLX>&e;</VRLX>", false },
        { "an unknown reference",       "<VRLX>&e;</VRLX>", false },
        { "one in a value",             "<VRLX id=\"&e;\"/>", false },
        { "a reference hiding markup",  "<VRLX>&<a><a><a>;</VRLX>", false },
        { "a reference across a quote", "<VRLX id=\"&x\" value=';\"><a><a>'/>", false },
        { "a long character number",    "<VRLX>&#1234567890123;</VRLX>", false },
        { "a declaration in content",   "<VRLX><!x></VRLX>", false },
        { "no element",                 "hello", false },
        { "nothing",                    "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSoundText (c.xml), c.sound) << c.what;
}

TEST (StateBlockChecks, FilesAreCheckedBeforeTheyAreRead)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.folder();

    const auto write = [&folder] (const char* name, const juce::MemoryBlock& data)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    };

    EXPECT_NE (readStateBlockFile (write ("sound", blockAround (ratioState()))), nullptr);
    EXPECT_NE (readStateBlockFile (write ("largest", paddedBlock (maximumBlockBytes))), nullptr);
    EXPECT_EQ (readStateBlockFile (write ("too large", paddedBlock (maximumBlockBytes + 1))), nullptr);
    // This case needs maximumStateNesting to stay below 40; a limit of 40 or more would make the
    // block sound.
    EXPECT_EQ (readStateBlockFile (write ("deep", blockAround (nestedState (40)))), nullptr);
    EXPECT_EQ (readStateBlockFile (folder.getChildFile ("missing")), nullptr);
    // A folder is an existing path without a block to read, and must give null like a missing
    // file.
    EXPECT_EQ (readStateBlockFile (folder), nullptr);
}
