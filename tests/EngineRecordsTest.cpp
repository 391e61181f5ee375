/*
 * Moves many parameters away from their defaults and builds the engine records twice. One path is
 * the setup panel's, through readRawValues, recordsFrom and switchesFrom; the other is the
 * processor's, through gatherChainInputs and readModuleSwitches. The test checks field by field
 * that both give the same values. It also checks that switchesFrom with its flag set turns every
 * switch off.
 */
#include "EngineRecords.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
namespace p = tavelorn::params;
using tavelorn::test::setPlain;

// The setup panel reads the parameters through readRawValues, the processor through its
// cached pointers: with every switch, choice and amount away from its default, both give the
// engines the same records, and bypass turns every engine off.
TEST(EngineRecords, PanelAndProcessorBuildTheSameRecords)
{
    TavelornAudioProcessor processor;
    const std::pair<const juce::ParameterID*, float> settings[] = {
        {&p::subEnabled, 1.0f},      {&p::subAmount, 120.0f},     {&p::subOctave, 2.0f},
        {&p::subPhase, 90.0f},       {&p::harmEnabled, 1.0f},     {&p::harmAmount, 30.0f},
        {&p::harmMode, 1.0f},        {&p::harmAttackMs, 12.0f},   {&p::harmSustain, 70.0f},
        {&p::satEnabled, 1.0f},      {&p::satType, 3.0f},         {&p::satAmount, 140.0f},
        {&p::satRangeLoHz, 120.0f},  {&p::satRangeHiHz, 9000.0f}, {&p::presenceEnabled, 1.0f},
        {&p::presenceAmount, 60.0f}, {&p::compEnabled, 1.0f},     {&p::compAmount, 40.0f},
        {&p::compMode, 1.0f},        {&p::wideEnabled, 1.0f},     {&p::wideAmount, 110.0f},
        {&p::wideRate, 70.0f},       {&p::wideDepth, 20.0f},      {&p::wideMode, 2.0f},
        {&p::wideLowHz, 200.0f},     {&p::wideHighHz, 12000.0f},
    };
    for (const auto& [id, value] : settings)
        setPlain(processor, *id, value);

    const auto values = tavelorn::engines::readRawValues(processor.parameters);
    // Both paths receive false as their switch flag, so the comparison covers the same case on
    // each side.
    const auto panel =
        tavelorn::engines::recordsFrom(values, tavelorn::engines::switchesFrom(values, false));
    const auto engine = processor.gatherChainInputs(processor.readModuleSwitches(false));

    EXPECT_TRUE(panel.sub.enabled && engine.sub.enabled);
    EXPECT_EQ(panel.sub.amount, engine.sub.amount);
    EXPECT_EQ(panel.sub.octaveMode, engine.sub.octaveMode);
    // The octave choice of 2 reaches the record as mode 2.
    EXPECT_EQ(static_cast<int>(panel.sub.octaveMode), 2);
    EXPECT_EQ(panel.sub.phaseDegrees, engine.sub.phaseDegrees);
    EXPECT_EQ(panel.harm.amount, engine.harm.amount);
    // A harm mode choice of 1 gives natural == false on both paths.
    EXPECT_FALSE(panel.harm.natural || engine.harm.natural);
    EXPECT_EQ(panel.harm.attackMs, engine.harm.attackMs);
    EXPECT_EQ(panel.harm.sustain, engine.harm.sustain);
    EXPECT_EQ(panel.sat.type, 3);
    EXPECT_EQ(engine.sat.type, 3);
    EXPECT_EQ(panel.sat.amount, engine.sat.amount);
    EXPECT_EQ(panel.sat.rangeLoHz, engine.sat.rangeLoHz);
    EXPECT_EQ(panel.sat.rangeHiHz, engine.sat.rangeHiHz);
    EXPECT_EQ(panel.presence.amount, engine.presence.amount);
    // A comp mode choice of 1 maps to levelMode on both paths.
    EXPECT_EQ(panel.comp.mode, tavelorn::sub::CompEngine::levelMode);
    EXPECT_EQ(engine.comp.mode, tavelorn::sub::CompEngine::levelMode);
    EXPECT_EQ(panel.comp.amount, engine.comp.amount);
    EXPECT_EQ(panel.wide.mode, 2);
    EXPECT_EQ(engine.wide.mode, 2);
    EXPECT_EQ(panel.wide.amount, engine.wide.amount);
    EXPECT_EQ(panel.wide.rate, engine.wide.rate);
    EXPECT_EQ(panel.wide.depth, engine.wide.depth);
    EXPECT_EQ(panel.wide.lowHz, engine.wide.lowHz);
    // The display-only high corner must still reach both records unchanged.
    EXPECT_EQ(panel.wide.highHz, engine.wide.highHz);
    for (const bool on :
         {panel.harm.enabled, panel.sat.enabled, panel.presence.enabled, panel.comp.enabled,
          panel.wide.enabled, engine.harm.enabled, engine.sat.enabled, engine.presence.enabled,
          engine.comp.enabled, engine.wide.enabled})
        EXPECT_TRUE(on);

    // With the flag set to true, every switch reads false, even though every module's enabled
    // parameter was set to 1 above.
    for (const bool on : tavelorn::engines::switchesFrom(values, true))
        EXPECT_FALSE(on);
}

} // namespace
