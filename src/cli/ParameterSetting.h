#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavelorn::cli
{
/** One "ID=VALUE" from the command line: a parameter ID of the layout and a plain value. */
struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;
};

/** Splits "ID=VALUE". False with error set when it is not of that form or VALUE is not a
    number. Any thread. */
bool parseParameterSetting(const juce::String& text, ParameterSetting& setting,
                           juce::String& error);

/** Message thread: sets the parameter to the plain value as a host would (normalised, with
    the host notified). False with error set for an unknown ID or a value outside the
    parameter's range, which the error names. */
bool applyParameterSetting(juce::AudioProcessorValueTreeState& parameters,
                           const ParameterSetting& setting, juce::String& error);

/** The plain range of a parameter as the error messages and the listing show it, for
    example "0 to 150" or "0 to 2 (Auto, 0, -1)". */
juce::String describeRange(const juce::RangedAudioParameter& parameter);

} // namespace tavelorn::cli
