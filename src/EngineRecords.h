#pragma once

#include "ChainOrder.h"
#include "sat/SatEngine.h"
#include "sub/CompEngine.h"
#include "sub/HarmEngine.h"
#include "sub/PresenceEqEngine.h"
#include "sub/SubEngine.h"
#include "wide/WideEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The one place where the parameters' raw values become the engines' records: the processor
// builds each block's records with it, and the setup panel its plots, so both read a switch,
// a choice or an amount by the same rule.
namespace tavelorn::engines
{
/** The raw (plain) values of the parameters the engines take, each read once. */
struct RawValues
{
    std::array<float, state::module::count> enabled{}; // each module's switch, by number
    float subAmount = 0.0f;
    float subOctave = 0.0f;
    float subPhase = 0.0f;
    float harmAmount = 0.0f;
    float harmMode = 0.0f;
    float harmAttackMs = 0.0f;
    float harmSustain = 0.0f;
    float satType = 0.0f;
    float satAmount = 0.0f;
    float satRangeLoHz = 0.0f;
    float satRangeHiHz = 0.0f;
    float presenceAmount = 0.0f;
    float compAmount = 0.0f;
    float compMode = 0.0f;
    float wideAmount = 0.0f;
    float wideRate = 0.0f;
    float wideDepth = 0.0f;
    float wideMode = 0.0f;
    float wideLowHz = 0.0f;
    float wideHighHz = 0.0f;
};

/** An engine parameter beside the field of RawValues that holds its value. */
struct RawField
{
    const juce::ParameterID* id = nullptr;
    float RawValues::*value = nullptr;
};
inline constexpr int rawFieldCount = 20;
/** Every field of RawValues but the switches, with its parameter: the one list both ways of
    reading the values go through. */
const std::array<RawField, rawFieldCount>& rawFields();

/** Whether each module is on, by module number: its switch, and nothing while bypassed. */
using Switches = std::array<bool, state::module::count>;

/** The records of the six engines. The harmonics' partial levels come from the analysis, not
    from parameters, and are left at their defaults. */
struct Records
{
    sub::SubEngine::Params sub;
    sub::HarmEngine::Params harm;
    sub::PresenceEqEngine::Params presence;
    sub::CompEngine::Params comp;
    wide::WideEngine::Params wide;
    sat::SatEngine::Params sat;
};

/** Any thread but the audio thread (it looks each parameter up by its ID): the values now. */
RawValues readRawValues(const juce::AudioProcessorValueTreeState& parameters);

/** Any thread: the switches of the values. */
Switches switchesFrom(const RawValues& values, bool bypassed);

/** Any thread: the engines' records of the values, each enabled as its switch says. */
Records recordsFrom(const RawValues& values, const Switches& switches);

} // namespace tavelorn::engines
