/*
 * Checks the plugin's parameter layout as a host sees it. The processor's parameter list is
 * compared, index by index, with the table below for id, name, label, range, default and kind. The
 * id constants are compared with the same table in the same order. The text and raw-value helpers
 * are checked with worked values. The switch tests send fractional and out-of-range values through
 * setValueNotifyingHost and a save/restore round trip to show that a switch holds only exactly 0
 * or 1. Each test builds its own processor, so no state passes between tests.
 */
#include "Parameters.h"
#include "PluginProcessor.h"
#include "SwitchParameter.h"

#include <gtest/gtest.h>

namespace
{
// One expected host parameter. Numeric fields left unset keep skew 1 and zero elsewhere, so bool
// rows give only their id, name and kind before the range.
struct Row
{
    const char* id;
    const char* name;
    // Picks the concrete class the layout test casts to: SwitchParameter for "bool",
    // AudioParameterChoice for "choice", otherwise AudioParameterFloat.
    const char* kind; // "float", "bool" or "choice"
    // min, max, interval and skew are compared field by field with the NormalisableRange;
    // defaultValue is in plain units and is compared after converting the normalised default back.
    float min = 0, max = 0, interval = 0, skew = 1, defaultValue = 0;
    const char* label = "";
    // Compared with the parameter's own choice list joined the same way, so item order matters:
    // for "Auto|0|-1", item 2 displays "-1".
    const char* choices = ""; // choice items joined by "|"
};

// What a host lists, in host index order.
const Row layoutTable[] = {
    {"global.outputGain", "Output", "float", -24, 12, 0.01f, 1, 0, "dB"},
    {"global.bypass", "Bypass", "bool", 0, 1, 1, 1, 0},
    {"monitor.profileLowHz", "Profile Low", "float", 20, 120, 1, 1, 30, "Hz"},
    {"monitor.profileRolloff", "Profile Rolloff", "float", 6, 36, 1, 1, 12, "dB/oct"},
    {"monitor.profileSubUpperHz", "Sub Band Top", "float", 55, 150, 1, 1, 90, "Hz"},
    {"sub.enabled", "Sub", "bool", 0, 1, 1, 1, 0},
    {"sub.amount", "Sub Amount", "float", 0, 150, 1, 1, 80, "%"},
    {"sub.octave", "Sub Octave", "choice", 0, 2, 1, 1, 0, "", "Auto|0|-1"},
    {"sub.phase", "Sub Phase", "float", 0, 360, 1, 1, 0, "deg"},
    {"sub.attackMs", "Sub Attack (unused)", "float", 1, 200, 1, 0.5f, 10, "ms"},
    {"sub.releaseMs", "Sub Release (unused)", "float", 10, 500, 1, 0.5f, 80, "ms"},
    {"harm.enabled", "Harmonics", "bool", 0, 1, 1, 1, 0},
    {"harm.amount", "Harmonics Amount", "float", 0, 150, 1, 1, 60, "%"},
    {"harm.mode", "Harmonics Mode", "choice", 0, 1, 1, 1, 0, "", "Natural|Normal"},
    {"harm.attackMs", "Harmonics Attack", "float", 0.5f, 200, 0.1f, 0.4f, 2.0f, "ms"},
    {"harm.sustain", "Harmonics Sustain", "float", 0, 100, 1, 1, 50, "%"},
    {"sat.enabled", "Saturator", "bool", 0, 1, 1, 1, 0},
    {"sat.type", "Saturator Type", "choice", 0, 4, 1, 1, 0, "",
     "Classic|Tube|Tape|Transistor|Fuzz"},
    {"sat.amount", "Saturator Amount", "float", 0, 150, 1, 1, 50, "%"},
    {"sat.rangeLoHz", "Saturator Band Lo", "float", 40, 500, 1, 0.5f, 90, "Hz"},
    {"sat.rangeHiHz", "Saturator Band Hi", "float", 500, 20000, 1, 0.3f, 20000, "Hz"},
    {"presence.enabled", "Presence EQ", "bool", 0, 1, 1, 1, 0},
    {"presence.amount", "Presence EQ Amount", "float", 0, 150, 1, 1, 100, "%"},
    {"comp.enabled", "Auto Comp", "bool", 0, 1, 1, 1, 0},
    {"comp.amount", "Auto Comp Amount", "float", 0, 150, 1, 1, 100, "%"},
    {"comp.mode", "Auto Comp Mode", "choice", 0, 1, 1, 1, 0, "", "Fill|Level"},
    {"wide.enabled", "Wide", "bool", 0, 1, 1, 1, 0},
    {"wide.amount", "Wide Amount", "float", 0, 150, 1, 1, 100, "%"},
    {"wide.rate", "Wide Rate", "float", 0, 100, 1, 1, 40, "%"},
    {"wide.depth", "Wide Depth", "float", 0, 100, 1, 1, 50, "%"},
    {"wide.mode", "Wide Mode", "choice", 0, 2, 1, 1, 1, "", "Chorus|Ensemble|Dimension"},
    {"wide.lowHz", "Wide Low", "float", 55, 400, 1, 0.4f, 150, "Hz"},
    {"wide.highHz", "Wide High", "float", 1000, 20000, 1, 0.3f, 20000, "Hz"},
};

// The table's index is the host index, so moving a parameter in the layout or in the table fails
// here; the constants test also relies on this order.
TEST(ParameterLayout, HostSeesTheThirtyThreeParametersInOrder)
{
    TavelornAudioProcessor processor;
    const auto& list = processor.getParameters();
    // ASSERT rather than EXPECT, so that a wrong count stops before layoutTable is read past its
    // 33 rows.
    ASSERT_EQ(list.size(), 33);

    for (int index = 0; index < list.size(); ++index)
    {
        const Row& row = layoutTable[index];
        // Tags every failure inside this iteration with the row's id.
        SCOPED_TRACE(row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(list[index]);
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->getParameterID(), row.id);
        // A 100-character limit, so the longest names are not truncated before the comparison.
        EXPECT_EQ(ranged->getName(100), row.name);
        EXPECT_EQ(ranged->getLabel(), row.label);
        // Every parameter carries version hint 1.
        EXPECT_EQ(ranged->getVersionHint(), 1);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, row.min);
        EXPECT_FLOAT_EQ(range.end, row.max);
        EXPECT_FLOAT_EQ(range.interval, row.interval);
        EXPECT_FLOAT_EQ(range.skew, row.skew);
        EXPECT_FALSE(range.symmetricSkew);
        // The default is checked in plain units: for "wide.mode" the stored normalised default
        // must convert back to 1, which is Ensemble.
        EXPECT_FLOAT_EQ(ranged->convertFrom0to1(ranged->getDefaultValue()), row.defaultValue);

        const juce::String kind = row.kind;
        // A bool must be the custom SwitchParameter, whose snapping the switch tests below rely
        // on.
        if (kind == "bool")
            EXPECT_NE(dynamic_cast<tavelorn::params::SwitchParameter*>(ranged), nullptr);
        else if (kind == "choice")
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*>(ranged);
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->choices.joinIntoString("|"), row.choices);
        }
        else
            EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(ranged), nullptr);
    }
}

// Lists the params constants in host order; after the sizes are asserted equal, the constants are
// checked pairwise against the table.
TEST(ParameterLayout, ConstantsNameTheLayoutIds)
{
    namespace p = tavelorn::params;
    const juce::ParameterID* constants[] = {
        &p::outputGain,        &p::bypass,          &p::profileLowHz,   &p::profileRolloff,
        &p::profileSubUpperHz, &p::subEnabled,      &p::subAmount,      &p::subOctave,
        &p::subPhase,          &p::subAttackMs,     &p::subReleaseMs,   &p::harmEnabled,
        &p::harmAmount,        &p::harmMode,        &p::harmAttackMs,   &p::harmSustain,
        &p::satEnabled,        &p::satType,         &p::satAmount,      &p::satRangeLoHz,
        &p::satRangeHiHz,      &p::presenceEnabled, &p::presenceAmount, &p::compEnabled,
        &p::compAmount,        &p::compMode,        &p::wideEnabled,    &p::wideAmount,
        &p::wideRate,          &p::wideDepth,       &p::wideMode,       &p::wideLowHz,
        &p::wideHighHz};
    ASSERT_EQ(std::size(constants), std::size(layoutTable));
    for (size_t i = 0; i < std::size(constants); ++i)
    {
        EXPECT_EQ(constants[i]->getParamID(), layoutTable[i].id);
        EXPECT_EQ(constants[i]->getVersionHint(), 1);
    }
}

// Converts a plain value to normalised form and asks getText for it, the path a host takes to show
// a value.
TEST(ParameterText, ValuesShowAsAHostDisplaysThem)
{
    TavelornAudioProcessor processor;
    const auto text = [&](const juce::ParameterID& id, float plain)
    {
        auto* parameter = processor.parameters.getParameter(id.getParamID());
        return parameter->getText(parameter->convertTo0to1(plain), 100);
    };
    namespace p = tavelorn::params;
    // Output gain shows two decimals, harmonics attack one, amounts none; choices show item text,
    // so sub octave 2 reads "-1", wide mode 1 "Ensemble" and bypass 1 "On".
    EXPECT_EQ(text(p::outputGain, -3.5f), "-3.50");
    EXPECT_EQ(text(p::outputGain, 0.0f), "0.00");
    EXPECT_EQ(text(p::outputGain, 12.0f), "12.00");
    EXPECT_EQ(text(p::harmAttackMs, 2.0f), "2.0");
    EXPECT_EQ(text(p::subAmount, 80.0f), "80");
    EXPECT_EQ(text(p::subOctave, 2.0f), "-1");
    EXPECT_EQ(text(p::wideMode, 1.0f), "Ensemble");
    EXPECT_EQ(text(p::bypass, 1.0f), "On");
}

// Rounds to the hundredth with halves away from zero, and a result of zero reads "0.00", never
// "-0.00": -0.004 and -0.0 both give "0.00", while -0.005 gives "-0.01".
TEST(OutputGainText, SnapsToTheHundredthWithoutNegativeZero)
{
    struct Case
    {
        float db;
        const char* expected;
    };
    const Case cases[] = {
        {0.0f, "0.00"},     {-0.0f, "0.00"},    {-0.004f, "0.00"}, {0.004f, "0.00"},
        {-0.0049f, "0.00"}, {-0.005f, "-0.01"}, {0.005f, "0.01"},  {-3.5f, "-3.50"},
        {-24.0f, "-24.00"}, {12.0f, "12.00"},   {1.234f, "1.23"},  {-1.236f, "-1.24"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavelorn::params::outputGainText(c.db), c.expected) << "db " << c.db;
}

// Rounds to the 0.01 dB grid with halves away from zero: 2.499 snaps to 2.5 and ±0.005 to ±0.01.
TEST(SnapToDbGrid, RoundsHalvesAwayFromZero)
{
    EXPECT_FLOAT_EQ(tavelorn::params::snapToDbGrid(-0.005f), -0.01f);
    EXPECT_FLOAT_EQ(tavelorn::params::snapToDbGrid(0.005f), 0.01f);
    EXPECT_FLOAT_EQ(tavelorn::params::snapToDbGrid(-6.0f), -6.0f);
    EXPECT_FLOAT_EQ(tavelorn::params::snapToDbGrid(2.499f), 2.5f);
}

// isOn needs a value strictly above 0.5, and choiceIndex truncates, so 1.99 is item 1 and 2.0 is
// item 2.
TEST(RawValueRules, BoolsAndChoicesReadAsConsumersDo)
{
    EXPECT_FALSE(tavelorn::params::isOn(0.5f));
    EXPECT_TRUE(tavelorn::params::isOn(0.51f));
    EXPECT_EQ(tavelorn::params::choiceIndex(1.99f), 1);
    EXPECT_EQ(tavelorn::params::choiceIndex(2.0f), 2);
}

// Each case gets a fresh processor and sends the same value to all seven switches.
TEST(SwitchParameter, HoldsExactlyOffOrOnWhateverAHostSends)
{
    struct Case
    {
        float sent;
        float held;
        const char* text;
    };
    // 0.5 and above are held as 1 and below as 0; the out-of-range -0.2 and 1.7 land on Off and
    // On.
    const Case cases[] = {{0.0f, 0.0f, "Off"},  {0.3f, 0.0f, "Off"},  {0.4999f, 0.0f, "Off"},
                          {0.5f, 1.0f, "On"},   {0.689f, 1.0f, "On"}, {1.0f, 1.0f, "On"},
                          {-0.2f, 0.0f, "Off"}, {1.7f, 1.0f, "On"}};
    const juce::ParameterID* switches[] = {
        &tavelorn::params::bypass,          &tavelorn::params::subEnabled,
        &tavelorn::params::harmEnabled,     &tavelorn::params::satEnabled,
        &tavelorn::params::presenceEnabled, &tavelorn::params::compEnabled,
        &tavelorn::params::wideEnabled};
    for (const auto& c : cases)
    {
        TavelornAudioProcessor processor;
        for (const auto* id : switches)
        {
            auto* parameter = processor.parameters.getParameter(id->getParamID());
            parameter->setValueNotifyingHost(c.sent);
            EXPECT_EQ(parameter->getValue(), c.held) << id->getParamID() << " " << c.sent;
            // The raw value that processing reads is also snapped, not the fraction the host sent.
            EXPECT_EQ(*processor.parameters.getRawParameterValue(id->getParamID()), c.held);
            EXPECT_EQ(parameter->getCurrentValueAsText(), c.text);
        }

        // What the host reads after restoring the saved session is what it read before.
        juce::MemoryBlock state;
        // State is saved after the sets and loaded into a second processor, which must read back
        // the snapped values.
        processor.getStateInformation(state);
        TavelornAudioProcessor restored;
        restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        for (const auto* id : switches)
            EXPECT_EQ(restored.parameters.getParameter(id->getParamID())->getValue(), c.held)
                << id->getParamID() << " " << c.sent;
    }
}

TEST(SwitchParameter, ReadsTheTextsAHostTypes)
{
    // A standalone switch with id "test.switch", version hint 1 and default off.
    tavelorn::params::SwitchParameter parameter({"test.switch", 1}, "Switch", false);
    EXPECT_EQ(parameter.getDefaultValue(), 0.0f);
    EXPECT_TRUE(parameter.isBoolean());
    EXPECT_EQ(parameter.getNumSteps(), 2);
    // Text parsing ignores case and surrounding spaces; "yes", "TRUE" and "1" read as on, and
    // empty text reads as off.
    for (const char* on : {"On", "yes", "TRUE", "1", " on "})
        EXPECT_EQ(parameter.getValueForText(on), 1.0f) << on;
    for (const char* off : {"Off", "no", "false", "0", ""})
        EXPECT_EQ(parameter.getValueForText(off), 0.0f) << off;
}

} // namespace
