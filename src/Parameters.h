#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavelorn::params
{
// Stable parameter IDs: hosts store automation and sessions under these, so they
// never change. Every other piece of code refers to a parameter through them.
inline const juce::ParameterID outputGain{"global.outputGain", 1};
inline const juce::ParameterID bypass{"global.bypass", 1};
inline const juce::ParameterID profileLowHz{"monitor.profileLowHz", 1};
inline const juce::ParameterID profileRolloff{"monitor.profileRolloff", 1};
inline const juce::ParameterID profileSubUpperHz{"monitor.profileSubUpperHz", 1};
inline const juce::ParameterID subEnabled{"sub.enabled", 1};
inline const juce::ParameterID subAmount{"sub.amount", 1};
inline const juce::ParameterID subOctave{"sub.octave", 1};
inline const juce::ParameterID subPhase{"sub.phase", 1};
inline const juce::ParameterID subAttackMs{"sub.attackMs", 1};
inline const juce::ParameterID subReleaseMs{"sub.releaseMs", 1};
inline const juce::ParameterID harmEnabled{"harm.enabled", 1};
inline const juce::ParameterID harmAmount{"harm.amount", 1};
inline const juce::ParameterID harmMode{"harm.mode", 1};
inline const juce::ParameterID harmAttackMs{"harm.attackMs", 1};
inline const juce::ParameterID harmSustain{"harm.sustain", 1};
inline const juce::ParameterID satEnabled{"sat.enabled", 1};
inline const juce::ParameterID satType{"sat.type", 1};
inline const juce::ParameterID satAmount{"sat.amount", 1};
inline const juce::ParameterID satRangeLoHz{"sat.rangeLoHz", 1};
inline const juce::ParameterID satRangeHiHz{"sat.rangeHiHz", 1};
inline const juce::ParameterID presenceEnabled{"presence.enabled", 1};
inline const juce::ParameterID presenceAmount{"presence.amount", 1};
inline const juce::ParameterID compEnabled{"comp.enabled", 1};
inline const juce::ParameterID compAmount{"comp.amount", 1};
inline const juce::ParameterID compMode{"comp.mode", 1};
inline const juce::ParameterID wideEnabled{"wide.enabled", 1};
inline const juce::ParameterID wideAmount{"wide.amount", 1};
inline const juce::ParameterID wideRate{"wide.rate", 1};
inline const juce::ParameterID wideDepth{"wide.depth", 1};
inline const juce::ParameterID wideMode{"wide.mode", 1};
inline const juce::ParameterID wideLowHz{"wide.lowHz", 1};
inline const juce::ParameterID wideHighHz{"wide.highHz", 1};

/** The 33 host parameters, in host index order. Message thread, once per processor. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

/** Rounds a level to the 0.01 dB grid the output control shows, halves away from zero.
    Computed in float so that -0.005 dB lands on -0.01 as displayed. Any thread. */
float snapToDbGrid(float db);

/** The output gain's display text: two decimals, never a negative zero. Any thread. */
juce::String outputGainText(float db);

/** The rules every consumer applies to raw values. */
inline bool isOn(float raw)
{
    return raw > 0.5f;
}
inline int choiceIndex(float raw)
{
    return static_cast<int>(raw);
}

} // namespace tavelorn::params
