/*
 * Pins the parameter layer: the identifiers and tables, the conversions between value and text,
 * and the parameter list a PluginProcessor exposes. The table-driven tests call the conversion
 * functions directly, one row at a time. The ParameterSet tests construct a whole processor and go
 * through JUCE's parameter interface, so ids, order, default texts and typed input are checked as
 * a host meets them.
 */
#include <gtest/gtest.h>

#include "core/Identifiers.h"
#include "core/ParameterTexts.h"
#include "core/PluginProcessor.h"

#include <cmath>

TEST (Identifiers, TablesAndNamesAreAsStored)
{
    EXPECT_EQ (presetExtensionLength, 14);
    EXPECT_EQ (subId, juce::String ("vh_orvelle_sub_btn"));
    EXPECT_EQ (hammerId, juce::String ("vh_orvelle_hammer_btn"));
    // Index 3 names the same ratio step in the labels and in both tables, so a row added or moved
    // in one of them has to be matched in the others.
    EXPECT_EQ (ratioLabels[3], juce::String ("7"));
    EXPECT_FLOAT_EQ (ratioTableA[3], 6.85408f);
    EXPECT_FLOAT_EQ (ratioTableB[3], 6.472132f);
    EXPECT_EQ (hpfFrequenciesA[0], 0.0f);
    EXPECT_EQ (hpfFrequenciesB[0], 0.0f);
    // The two gains are reciprocals: 0.63095737 * 1.5848932 is 1 within float precision. Changing
    // one alone breaks that pairing.
    EXPECT_FLOAT_EQ (softClipGain, 0.63095737f);
    EXPECT_FLOAT_EQ (sineFoldGain, 1.5848932f);
}

TEST (ParameterTexts, ValueToTextTable)
{
    using Fn = juce::String (*) (float, int);
    struct Case { Fn fn; float value; const char* text; };
    // Ratio and HPF values are table indices, not ratios or hertz: 2.0 gives "4:1", and a fraction
    // is cut off, so 3.9 reads entry 3, "7:1". The switch text turns ON strictly above 0.5. The
    // "%D" suffix is literal text that has to come out unchanged.
    const Case cases[] = {
        { wholeNumberText, 0.0f, "0" },        { wholeNumberText, 2.0f, "2" },
        { oneDecimalText, -12.5f, "-12.5" },   { oneDecimalText, 0.0f, "0.0" },
        { ratioText, 0.0f, "1.5:1" },          { ratioText, 1.0f, "2.5:1" },      { ratioText, 2.0f, "4:1" },
        { ratioText, 3.0f, "7:1" },            { ratioText, 4.0f, "10:1" },       { ratioText, 5.0f, "20:1" },
        { ratioText, 6.0f, "40:1" },           { ratioText, 3.9f, "7:1" },
        { decibelText, 6.0f, "6.00 dB" },      { decibelText, -12.5f, "-12.50 dB" },
        { decibelText, 1.2349f, "1.23 dB" },   { decibelText, 0.0f, "0.00 dB" },
        { percentSuffixText, 50.0f, "50.0 %D" }, { percentSuffixText, 0.0f, "0.0 %D" },
        { hpfIndexToText, 0.0f, "OFF" },       { hpfIndexToText, 1.0f, "10 Hz" },  { hpfIndexToText, 9.0f, "350 Hz" },
        { onOffText, 0.5f, "OFF" },            { onOffText, 0.51f, "ON" },         { onOffText, 1.0f, "ON" },
        // Out-of-table values are clamped, never read past a table.
        { ratioText, 99.0f, "40:1" },          { ratioText, -1.0f, "1.5:1" },      { hpfIndexToText, 40.0f, "350 Hz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.fn (c.value, 64), juce::String (c.text)) << "value " << c.value;
}

TEST (ParameterTexts, TextToValueTable)
{
    struct Case { const char* text; float plain; float hpf; };
    // Both parsers get the same text. "25 Hz" is 25 as a plain number but index 2 for the HPF,
    // "12" lands on index 1 (10 Hz), and 1000 stops at the last index, 9. Text without a usable
    // number gives 0, as does 1e40, which is beyond the range of a float.
    const Case cases[] = {
        { "OFF", 0.0f, 0.0f },     { "25 Hz", 25.0f, 2.0f },  { "1000", 1000.0f, 9.0f },
        { "12", 12.0f, 1.0f },     { "4", 4.0f, 0.0f },       { "-3.5", -3.5f, 0.0f },
        { "", 0.0f, 0.0f },        { "abc", 0.0f, 0.0f },     { "nan", 0.0f, 0.0f },
        { "1e40", 0.0f, 0.0f },    { "-1e40", 0.0f, 0.0f },   { "inf", 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const float plain = textToFloatValue (c.text);
        const float hpf = hpfTextToIndex (c.text);
        EXPECT_TRUE (std::isfinite (plain) && std::isfinite (hpf)) << c.text;
        EXPECT_FLOAT_EQ (plain, c.plain) << c.text;
        EXPECT_FLOAT_EQ (hpf, c.hpf) << c.text;
    }
}

TEST (ParameterSet, FifteenParametersInOrderWithDefaultTexts)
{
    PluginProcessor processor;
    const auto& params = processor.getParameters();

    struct Expected { const char* id; const char* name; const char* text; };
    // Row order is part of the check, because each row is compared with the parameter at the same
    // index. The texts belong to the default values: "4:1" is ratio index 2. The last two ids are
    // spelled with a different prefix from the rest, and the comparison is exact.
    const Expected expected[] = {
        { "vh_orvela_infodump_btn", "InfoDump", "0" },     { "vh_orvela_bypass_btn", "Bypass", "Off" },
        { "vh_orvela_phaseflip_btn", "Phase Flip", "0" },  { "vh_orvela_os_btn", "OS SW", "0" },
        { "vh_orvela_ostype_sldr", "OS Type", "0" },       { "vh_orvela_sc_btn", "SC SW", "0" },
        { "vh_orvela_attack_sldr", "Attack", "0.0" },      { "vh_orvela_release_sldr", "Release", "0.0" },
        { "vh_orvela_ratio_sldr", "Ratio", "4:1" },        { "vh_orvela_in_sldr", "IN", "0.00 dB" },
        { "vh_orvela_out_sldr", "Out", "0.00 dB" },        { "vh_orvela_mix_sldr", "Mix", "0.0 %D" },
        { "vh_orvela_schpf_freq_sldr", "Sc/HPF", "OFF" },  { "vh_orvelle_sub_btn", "Sub SW", "OFF" },
        { "vh_orvelle_hammer_btn", "Hammer SW", "OFF" },
    };

    // These stop the test on a wrong count, before the loop indexes either list with a fixed 15.
    ASSERT_EQ (params.size(), 15);
    ASSERT_EQ (processor.getParameterIds().size(), 15);
    for (int i = 0; i < 15; ++i)
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, juce::String (expected[i].id));
        EXPECT_EQ (processor.getParameterIds()[i], juce::String (expected[i].id));
        EXPECT_EQ (p->getName (64), juce::String (expected[i].name));
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (expected[i].text));
    }

    EXPECT_EQ (processor.getBypassParameter(), params[1]);
    EXPECT_EQ (processor.getProgramName (0), juce::String ("Default"));

    // Attack and Release are skewed symmetrically: 0 sits in the middle.
    auto* attack = processor.getValueTreeState().getParameter (attackId);
    // getDefaultValue is normalised to 0..1, so a default of 0 in the middle of the range reads as
    // 0.5.
    EXPECT_NEAR (attack->getDefaultValue(), 0.5f, 1.0e-6f);
}

TEST (ParameterSet, TypedTextNeverSetsANonFiniteValue)
{
    PluginProcessor processor;
    for (auto* p : processor.getParameters())
        for (const char* text : { "nan", "", "abc", "1e40", "-inf" })
        {
            // The parsed value is also set and read back, so a NaN that appears only in the range
            // conversion is caught as well.
            const float normalised = p->getValueForText (text);
            EXPECT_TRUE (std::isfinite (normalised)) << p->getName (32) << " " << text;
            p->setValueNotifyingHost (normalised);
            EXPECT_TRUE (std::isfinite (p->getValue())) << p->getName (32) << " " << text;
        }

    EXPECT_TRUE (std::isfinite (processor.getMirroredValue (inId)));
    EXPECT_TRUE (std::isfinite (processor.getMirroredValue (mixId)));
}

TEST (ParameterSet, GainReductionOnlyUnderTheAaxWrapper)
{
    // JUCE reads this setting while an AudioProcessor is being constructed, so it has to come
    // before the processor it is meant for. It is put back before the second one, which would
    // otherwise count as AAX too and have 16 parameters.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    PluginProcessor aax;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    PluginProcessor plain;

    EXPECT_EQ (aax.getWrapperTypeName(), juce::String ("AAX"));
    ASSERT_EQ (aax.getParameters().size(), 16);
    // The meter comes last, at index 15, so the indices 0 to 14 are the same under every wrapper.
    EXPECT_EQ (aax.getParameterIds()[15], gainReductionId);

    auto* gr = aax.getParameters()[15];
    EXPECT_EQ (gr->getName (16), juce::String ("GR"));
    EXPECT_EQ (gr->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    EXPECT_FALSE (gr->isAutomatable());

    EXPECT_EQ (plain.getParameters().size(), 15);
    EXPECT_FALSE (plain.getParameterIds().contains (gainReductionId));
    EXPECT_NE (aax.getBypassParameter(), nullptr);
    EXPECT_NE (plain.getBypassParameter(), nullptr);
}
