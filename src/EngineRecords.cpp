#include "EngineRecords.h"

#include "ModuleTable.h"
#include "Parameters.h"

namespace tavelorn::engines
{
namespace
{
namespace m = state::module;
} // namespace

RawValues readRawValues(const juce::AudioProcessorValueTreeState& parameters)
{
    const auto value = [&parameters](const juce::ParameterID& id)
    {
        const auto* raw = parameters.getRawParameterValue(id.getParamID());
        return raw != nullptr ? raw->load() : 0.0f;
    };
    RawValues v;
    for (const auto& module : modules::table())
        v.enabled[static_cast<size_t>(module.id)] = value(*module.enabled);
    v.subAmount = value(params::subAmount);
    v.subOctave = value(params::subOctave);
    v.subPhase = value(params::subPhase);
    v.harmAmount = value(params::harmAmount);
    v.harmMode = value(params::harmMode);
    v.harmAttackMs = value(params::harmAttackMs);
    v.harmSustain = value(params::harmSustain);
    v.satType = value(params::satType);
    v.satAmount = value(params::satAmount);
    v.satRangeLoHz = value(params::satRangeLoHz);
    v.satRangeHiHz = value(params::satRangeHiHz);
    v.presenceAmount = value(params::presenceAmount);
    v.compAmount = value(params::compAmount);
    v.compMode = value(params::compMode);
    v.wideAmount = value(params::wideAmount);
    v.wideRate = value(params::wideRate);
    v.wideDepth = value(params::wideDepth);
    v.wideMode = value(params::wideMode);
    v.wideLowHz = value(params::wideLowHz);
    v.wideHighHz = value(params::wideHighHz);
    return v;
}

Switches switchesFrom(const RawValues& values, bool bypassed)
{
    Switches switches{};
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
    r.comp.mode = v.compMode > 0.5f ? sub::CompEngine::levelMode : sub::CompEngine::fillMode;

    r.wide.enabled = on[m::wide];
    r.wide.amount = v.wideAmount;
    r.wide.rate = v.wideRate;
    r.wide.depth = v.wideDepth;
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
