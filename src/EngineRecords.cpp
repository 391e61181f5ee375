/*
 * Turns the parameter tree's current values into the six engines' records in three steps.
 * readRawValues reads each module's switch (through the module table) and every field listed by
 * rawFields into a RawValues, switchesFrom reduces the switch values to on/off flags, and
 * recordsFrom fills each engine's Params from the values and those flags. The calls must run in
 * that order, since each step takes the previous one's result. The field list is a function-local
 * static, built once on its first call.
 */
#include "EngineRecords.h"

#include "ModuleTable.h"
#include "Parameters.h"

namespace tavelorn::engines
{
namespace
{
namespace m = state::module;
} // namespace

// Each entry pairs a parameter ID with a pointer to the RawValues member that receives it, so
// readRawValues can fill all twenty fields in one loop without naming any of them.
const std::array<RawField, rawFieldCount>& rawFields()
{
    static const std::array<RawField, rawFieldCount> fields{{
        {&params::subAmount, &RawValues::subAmount},
        {&params::subOctave, &RawValues::subOctave},
        {&params::subPhase, &RawValues::subPhase},
        {&params::harmAmount, &RawValues::harmAmount},
        {&params::harmMode, &RawValues::harmMode},
        {&params::harmAttackMs, &RawValues::harmAttackMs},
        {&params::harmSustain, &RawValues::harmSustain},
        {&params::satType, &RawValues::satType},
        {&params::satAmount, &RawValues::satAmount},
        {&params::satRangeLoHz, &RawValues::satRangeLoHz},
        {&params::satRangeHiHz, &RawValues::satRangeHiHz},
        {&params::presenceAmount, &RawValues::presenceAmount},
        {&params::compAmount, &RawValues::compAmount},
        {&params::compMode, &RawValues::compMode},
        {&params::wideAmount, &RawValues::wideAmount},
        {&params::wideRate, &RawValues::wideRate},
        {&params::wideDepth, &RawValues::wideDepth},
        {&params::wideMode, &RawValues::wideMode},
        {&params::wideLowHz, &RawValues::wideLowHz},
        {&params::wideHighHz, &RawValues::wideHighHz},
    }};
    return fields;
}

RawValues readRawValues(const juce::AudioProcessorValueTreeState& parameters)
{
    // A parameter missing from the tree reads as 0.0f instead of failing; a present one is read
    // with an atomic load.
    const auto value = [&parameters](const juce::ParameterID& id)
    {
        const auto* raw = parameters.getRawParameterValue(id.getParamID());
        return raw != nullptr ? raw->load() : 0.0f;
    };
    RawValues v;
    // Switch values land at the module's id, which the table sets equal to the row's index, so
    // enabled[i] belongs to module number i.
    for (const auto& module : modules::table())
        v.enabled[static_cast<size_t>(module.id)] = value(*module.enabled);
    // Writes through the pointer to member, so the entry {&params::subAmount,
    // &RawValues::subAmount} stores that parameter's value in v.subAmount.
    for (const auto& field : rawFields())
        v.*field.value = value(*field.id);
    return v;
}

Switches switchesFrom(const RawValues& values, bool bypassed)
{
    Switches switches{};
    // While bypassed, every flag stays false and the switch values are never read.
    if (bypassed)
        return switches;
    for (size_t i = 0; i < switches.size(); ++i)
        switches[i] = params::isOn(values.enabled[i]);
    return switches;
}

Records recordsFrom(const RawValues& v, const Switches& on)
{
    Records r;
    r.sub.enabled = on[m::sub];
    r.sub.amount = v.subAmount;
    // The choice index is clamped to 0..2 before the cast, so a value outside the three Sub Octave
    // items still yields a valid OctaveMode.
    r.sub.octaveMode =
        static_cast<sub::OctaveMode>(juce::jlimit(0, 2, params::choiceIndex(v.subOctave)));
    r.sub.phaseDegrees = v.subPhase;

    r.harm.enabled = on[m::harm];
    r.harm.amount = v.harmAmount;
    r.harm.natural = v.harmMode < 0.5f; // item 0, "Natural"
    r.harm.attackMs = v.harmAttackMs;
    r.harm.sustain = v.harmSustain;

    r.presence.enabled = on[m::eq];
    r.presence.amount = v.presenceAmount;

    r.comp.enabled = on[m::comp];
    r.comp.amount = v.compAmount;
    // Comp Mode's items are {"Fill", "Level"}, so the raw index 1 is above 0.5 and selects
    // levelMode, while 0 selects fillMode.
    r.comp.mode = v.compMode > 0.5f ? sub::CompEngine::levelMode : sub::CompEngine::fillMode;

    r.wide.enabled = on[m::wide];
    r.wide.amount = v.wideAmount;
    r.wide.rate = v.wideRate;
    r.wide.depth = v.wideDepth;
    // Unlike the octave, the mode and saturator type indices are passed on unclamped.
    r.wide.mode = params::choiceIndex(v.wideMode);
    r.wide.lowHz = v.wideLowHz;
    r.wide.highHz = v.wideHighHz;

    r.sat.enabled = on[m::sat];
    r.sat.type = params::choiceIndex(v.satType);
    r.sat.amount = v.satAmount;
    r.sat.rangeLoHz = v.satRangeLoHz;
    r.sat.rangeHiHz = v.satRangeHiHz;
    return r;
}

} // namespace tavelorn::engines
