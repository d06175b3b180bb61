#include <gtest/gtest.h>

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
juce::MemoryBlock stateOf (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Lays out four magic bytes, a little-endian 32-bit count, the UTF-8 text and a closing zero.
// countAdjust changes only the stated count, not the text: for a text of n bytes, -n states zero
// and 5000 claims more than is there. magic must hold at least four bytes.
juce::MemoryBlock blockWithXml (const juce::String& xmlText, int countAdjust = 0, const char* magic = "VC2!")
{
    juce::MemoryBlock block;
    const auto utf8 = xmlText.toRawUTF8();
    const auto n = (juce::uint32) std::strlen (utf8);
    block.append (magic, 4);
    const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) ((int) n + countAdjust));
    block.append (&count, 4);
    block.append (utf8, n);
    block.append ("\0", 1);
    return block;
}

float valueOf (PluginProcessor& p, const juce::String& id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}

// value is in the parameter's own units, such as a ratio of 5, while the notifying setter takes 0
// to 1, hence the conversion. The id must name an existing parameter, as the pointer is used
// unchecked.
void setValue (PluginProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getValueTreeState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

TEST (StateBlock, LayoutIsMagicCountOneLineXmlAndZero)
{
    PluginProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);

    // The count covers the text but not its closing zero, so a text of 100 bytes gives a block of
    // 8 + 100 + 1 = 109.
    const auto n = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_EQ (block.getSize(), 8 + n + 1);
    EXPECT_EQ (bytes[8 + n], '\0');

    const juce::String xml (juce::CharPointer_UTF8 (bytes + 8), n);
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VRLX"));
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));
    // The count is in bytes, so it is compared with the UTF-8 length and not with the number of
    // characters.
    EXPECT_EQ ((size_t) xml.getNumBytesAsUTF8(), n);
}

TEST (StateBlock, RoundTripsParametersAndSettings)
{
    PluginProcessor a;
    setValue (a, ratioId, 5.0f);
    setValue (a, inId, -6.5f);
    setValue (a, mixId, 30.0f);
    a.setExtraProperty (2, widthSettingId, extraNodeType);

    PluginProcessor b;
    const auto block = stateOf (a);
    b.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (valueOf (b, ratioId), 5.0f);
    EXPECT_FLOAT_EQ (valueOf (b, inId), -6.5f);
    EXPECT_FLOAT_EQ (b.getMirroredValue (ratioId), 5.0f);   // the listener saw the load
    EXPECT_FLOAT_EQ (b.getMirroredValue (mixId), 30.0f);
    // Read back from XML, a setting written as the int 2 is the text "2".
    const auto width = b.getExtraProperty (widthSettingId, extraNodeType);
    EXPECT_TRUE (width.isString());
    EXPECT_EQ (width.toString(), juce::String ("2"));
    EXPECT_EQ (stateOf (b), block);
}

TEST (StateBlock, DamagedBlocksChangeNothing)
{
    PluginProcessor source;
    setValue (source, ratioId, 6.0f);
    const auto good = stateOf (source);
    // The text is cut out by the block's own count, so the altered blocks below start from exactly
    // what was saved.
    const auto goodXml = juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (good.getData()) + 8),
                                       (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (good.getData()) + 4));

    struct Case { const char* what; juce::MemoryBlock block; };
    std::vector<Case> cases;
    cases.push_back ({ "empty", {} });
    cases.push_back ({ "eight bytes", juce::MemoryBlock (good.getData(), 8) });
    cases.push_back ({ "wrong magic", blockWithXml (goodXml, 0, "VC3!") });
    // Subtracting the full byte length makes the stated count 0 although the text still follows.
    cases.push_back ({ "count of zero", blockWithXml (goodXml, -goodXml.getNumBytesAsUTF8()) });
    // The header still states the full length here, while the data ends about halfway.
    cases.push_back ({ "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) });
    cases.push_back ({ "broken xml", blockWithXml (goodXml.replace ("<PARAM", "<PARAM <<")) });
    cases.push_back ({ "another root", blockWithXml (goodXml.replace ("VRLX", "OTHER")) });
    cases.push_back ({ "not xml", blockWithXml ("hello") });
    {
        // A count larger than the data reads what there is, which here is cut XML.
        auto cut = blockWithXml (goodXml.substring (0, goodXml.length() / 2), 5000);
        cases.push_back ({ "count larger than the data", cut });
    }

    for (auto& c : cases)
    {
        PluginProcessor p;
        // Comparing whole blocks from the same instance also catches a changed setting. The source
        // ratio of 6 differs from the fresh 2, so a damaged block that was loaded after all would
        // show up in the ratio check as well.
        const auto before = stateOf (p);
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (stateOf (p), before) << c.what;
        EXPECT_FLOAT_EQ (valueOf (p, ratioId), 2.0f) << c.what;
    }

    PluginProcessor p;
    // The size claims 100 bytes, so a check of the size alone would not stop a read through the
    // null pointer.
    p.setStateInformation (nullptr, 100);
    EXPECT_FLOAT_EQ (valueOf (p, ratioId), 2.0f);
}

TEST (StateBlock, NonFiniteParameterValuesKeepTheCurrentValue)
{
    PluginProcessor source;
    setValue (source, inId, 3.0f);
    setValue (source, ratioId, 4.0f);
    const auto good = stateOf (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
    ASSERT_NE (xml, nullptr);

    for (auto* child : xml->getChildIterator())
    {
        if (child->getStringAttribute ("id") == inId)     child->setAttribute ("value", "nan");
        if (child->getStringAttribute ("id") == outId)    child->setAttribute ("value", "inf");
        if (child->getStringAttribute ("id") == mixId)    child->setAttribute ("value", "1e999");
    }

    juce::MemoryBlock bad;
    juce::AudioProcessor::copyXmlToBinary (*xml, bad);

    PluginProcessor p;
    setValue (p, outId, -2.0f);
    p.setStateInformation (bad.getData(), (int) bad.getSize());

    EXPECT_FLOAT_EQ (valueOf (p, ratioId), 4.0f);   // the valid part is taken
    EXPECT_FLOAT_EQ (valueOf (p, inId), 0.0f);      // the damaged ones keep what they had
    EXPECT_FLOAT_EQ (valueOf (p, outId), -2.0f);
    EXPECT_FLOAT_EQ (valueOf (p, mixId), 0.0f);
    for (auto* param : p.getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
    EXPECT_TRUE (std::isfinite (p.getMirroredValue (inId)) && std::isfinite (p.getMirroredValue (outId)));
}

TEST (StateBlock, RootDifferingOnlyInCaseIsAccepted)
{
    PluginProcessor source;
    // The ratio of 0 differs from the fresh 2, so a rejected block could not pass the final check.
    setValue (source, ratioId, 0.0f);
    const auto good = stateOf (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
    xml->setTagName ("vrlx");
    juce::MemoryBlock lower;
    juce::AudioProcessor::copyXmlToBinary (*xml, lower);

    PluginProcessor p;
    p.setStateInformation (lower.getData(), (int) lower.getSize());
    EXPECT_FLOAT_EQ (valueOf (p, ratioId), 0.0f);
}

TEST (Settings, ExtraPropertiesMatchIgnoringCaseAndAreWrittenOnce)
{
    PluginProcessor p;
    // A missing setting reads as this text and not as an empty value. The same holds below once a
    // node for another id exists.
    EXPECT_EQ (p.getExtraProperty (widthSettingId, extraNodeType).toString(), juce::String ("Invalid Tree!!"));

    p.setExtraProperty ("dark", themeSettingId, extraNodeType);
    EXPECT_EQ (p.getExtraProperty (widthSettingId, extraNodeType).toString(), juce::String ("Invalid Tree!!"));
    // The text does not begin with a number, so a caller that reads a missing setting as an int
    // gets 0.
    EXPECT_EQ ((int) p.getExtraProperty (widthSettingId, extraNodeType), 0);

    p.setExtraProperty (400, widthSettingId, extraNodeType);
    // The upper-case id must find the node written just before and replace 400 with 500; a second
    // node would make the count below 2.
    p.setExtraProperty (500, widthSettingId.toUpperCase(), extraNodeType);
    EXPECT_EQ ((int) p.getExtraProperty (widthSettingId.toUpperCase(), extraNodeType), 500);

    int widthNodes = 0;
    for (const auto& child : p.getValueTreeState().state)
        if (child.hasType (extraNodeType) && child["id"].toString().equalsIgnoreCase (widthSettingId))
            ++widthNodes;
    EXPECT_EQ (widthNodes, 1);

    // Settings nodes travel in the block as EXTRA elements: id first, then value.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto* extra = xml->getChildByName ("EXTRA");
    ASSERT_NE (extra, nullptr);
    // Attributes are checked by position because their order is part of the saved form.
    EXPECT_EQ (extra->getAttributeName (0), juce::String ("id"));
    EXPECT_EQ (extra->getAttributeName (1), juce::String ("value"));
}

TEST (Settings, ControlFlags)
{
    PluginProcessor p;
    EXPECT_TRUE (p.getControlFlag ("anything else"));
    EXPECT_TRUE (p.getControlFlag (mixId));

    p.setControlFlag (mixId.toUpperCase(), 0);
    EXPECT_FALSE (p.getControlFlag (mixId));
    EXPECT_FALSE (p.getControlFlag (mixId));

    p.setControlFlag (inId, 0);
    p.setControlFlag (outId, 0);
    p.setControlFlag (sidechainHpfId, 0);
    EXPECT_FALSE (p.getControlFlag (inId));
    EXPECT_FALSE (p.getControlFlag (outId));
    EXPECT_FALSE (p.getControlFlag (sidechainHpfId));

    p.setControlFlag ("unknown", 0);
    EXPECT_TRUE (p.getControlFlag ("unknown"));
}

TEST (Processor, BusLayouts)
{
    PluginProcessor p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();

    const auto layout = [] (auto in, auto sc, auto out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.inputBuses.add (sc);
        l.outputBuses.add (out);
        return l;
    };

    struct Case { const char* what; juce::AudioProcessor::BusesLayout l; bool ok; };
    const Case cases[] = {
        { "stereo/stereo/stereo", layout (stereo, stereo, stereo), true },
        { "mono/stereo/mono",     layout (mono, stereo, mono),     true },
        { "stereo/mono/stereo",   layout (stereo, mono, stereo),   true },
        { "mono/mono/mono",       layout (mono, mono, mono),       true },
        { "stereo in, mono out",  layout (stereo, stereo, mono),   false },
        { "disabled sidechain",   layout (stereo, off, stereo),    true },
        { "mono, no sidechain",   layout (mono, off, mono),        true },
        { "no sidechain, mono out", layout (stereo, off, mono),    false },
        { "disabled main",        layout (off, off, stereo),       false },
        { "5.1 out",              layout (juce::AudioChannelSet::create5point1(), stereo, juce::AudioChannelSet::create5point1()), false },
        { "quad sidechain",       layout (stereo, juce::AudioChannelSet::quadraphonic(), stereo), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (c.l), c.ok) << c.what;

    EXPECT_EQ (p.getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (p.getBus (true, 1)->getName(), juce::String ("sidechain"));
    EXPECT_EQ (p.getBus (false, 0)->getName(), juce::String ("Output"));

    // The sidechain waits for a host to route a key; the main buses are on from the start.
    struct Bus { bool input; int index; bool enabledByDefault; };
    for (const auto& b : { Bus { true, 0, true }, Bus { true, 1, false }, Bus { false, 0, true } })
    {
        const auto* bus = p.getBus (b.input, b.index);
        EXPECT_EQ (bus->isEnabledByDefault(), b.enabledByDefault) << bus->getName();
        EXPECT_EQ (bus->isEnabled(), b.enabledByDefault) << bus->getName();
        EXPECT_EQ (bus->getLastEnabledLayout(), stereo) << bus->getName();
    }
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);

    // Enabled by a host, it offers its stereo layout and takes mono too.
    EXPECT_TRUE (p.enableAllBuses());
    EXPECT_EQ (p.getChannelLayoutOfBus (true, 1), stereo);
    EXPECT_TRUE (p.getBus (true, 1)->setCurrentLayout (mono));
    EXPECT_EQ (p.getTotalNumInputChannels(), 3);
    EXPECT_TRUE (p.getBus (true, 1)->enable (false));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);

    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getProcessingPrecision(), juce::AudioProcessor::doublePrecision);
}
