/*
 * Builds the plugin's parameter layout. createLayout adds the output gain, the bypass switch and
 * the profile settings, then each module's switch, amount and settings, through small helpers over
 * JUCE's float and choice parameters and SwitchParameter. Float parameters are given as FloatSpec
 * rows of range, step, skew, default and unit. Output gain has its own text form, which rounds to
 * a 0.01 dB grid.
 */
#include "Parameters.h"

#include "SwitchParameter.h"
#include "sub/SubConstants.h"

#include <cmath>
#include <memory>

namespace tavelorn::params
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The fields are filled in order, so {subAmount, "Sub Amount", 0, 150, 1, 1, 80, "%"} means 0 to
// 150 in steps of 1, linear, defaulting to 80 %. id is a reference, so it must name an ID object
// that outlives the spec.
struct FloatSpec
{
    const juce::ParameterID& id;
    const char* name = "";
    float min = 0.0f;
    float max = 1.0f;
    float interval = 0.0f;
    float skew = 1.0f;
    float defaultValue = 0.0f;
    const char* label = "";
};

void addFloat(Layout& layout, const FloatSpec& spec)
{
    // The final false keeps the skew one-sided. A skew below 1, such as 0.3 on the 500 to 20000 Hz
    // band top, gives more of the control's travel to the low end of the range.
    const juce::NormalisableRange<float> range{spec.min, spec.max, spec.interval, spec.skew, false};
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        spec.id, spec.name, range, spec.defaultValue,
        juce::AudioParameterFloatAttributes().withLabel(spec.label)));
}

void addBool(Layout& layout, const juce::ParameterID& id, const char* name)
{
    // Every module switch and the bypass start off.
    layout.add(std::make_unique<SwitchParameter>(id, name, false));
}

void addChoice(Layout& layout, const juce::ParameterID& id, const char* name,
               const juce::StringArray& items, int defaultIndex)
{
    layout.add(std::make_unique<juce::AudioParameterChoice>(id, name, items, defaultIndex));
}

void addOutputGain(Layout& layout)
{
    // -24 to +12 dB in 0.01 dB steps, defaulting to 0 dB; the host's text comes from
    // outputGainText.
    const juce::NormalisableRange<float> range{-24.0f, 12.0f, 0.01f};
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        outputGain, "Output", range, 0.0f,
        juce::AudioParameterFloatAttributes().withLabel("dB").withStringFromValueFunction(
            [](float value, int) { return outputGainText(value); })));
}
} // namespace

float snapToDbGrid(float db)
{
    // Rounds to the nearest hundredth: -3.456 gives -345.6, which rounds to -346, giving -3.46.
    return std::round(db * 100.0f) / 100.0f;
}

juce::String outputGainText(float db)
{
    // Adding 0 turns a negative zero into a positive one, so -0.004 dB reads "0.00".
    return juce::String(snapToDbGrid(db) + 0.0f, 2);
}

Layout createLayout()
{
    Layout layout;
    addOutputGain(layout);
    addBool(layout, bypass, "Bypass");
    addFloat(layout, {profileLowHz, "Profile Low", 20, 120, 1, 1, 30, "Hz"});
    addFloat(layout, {profileRolloff, "Profile Rolloff", 6, 36, 1, 1, 12, "dB/oct"});
    addFloat(layout, {profileSubUpperHz, "Sub Band Top", 55, 150, 1, 1, 90, "Hz"});

    addBool(layout, subEnabled, "Sub");
    addFloat(layout, {subAmount, "Sub Amount", 0, 150, 1, 1, 80, "%"});
    // recordsFrom reads choices by index, so the item order here decides the engine setting: for
    // instance, "Auto" is index 0 and the default.
    addChoice(layout, subOctave, "Sub Octave", {"Auto", "0", "-1"}, 0);
    addFloat(layout, {subPhase, "Sub Phase", 0, 360, 1, 1, 0, "deg"});
    addFloat(layout, {subAttackMs, "Sub Attack (unused)", 1, 200, 1, 0.5f, 10, "ms"});
    addFloat(layout, {subReleaseMs, "Sub Release (unused)", 10, 500, 1, 0.5f, 80, "ms"});

    addBool(layout, harmEnabled, "Harmonics");
    addFloat(layout, {harmAmount, "Harmonics Amount", 0, 150, 1, 1, 60, "%"});
    addChoice(layout, harmMode, "Harmonics Mode", {"Natural", "Normal"}, 0);
    // Range 0.5 to 200 ms in 0.1 ms steps, with skew 0.4 favouring short attacks; the default is
    // the engine constant k::sub::voiceGainUpMs.
    addFloat(layout, {harmAttackMs, "Harmonics Attack", 0.5f, 200, 0.1f, 0.4f,
                      k::sub::voiceGainUpMs, "ms"});
    addFloat(layout, {harmSustain, "Harmonics Sustain", 0, 100, 1, 1, 50, "%"});

    addBool(layout, satEnabled, "Saturator");
    addChoice(layout, satType, "Saturator Type", {"Classic", "Tube", "Tape", "Transistor", "Fuzz"},
              0);
    addFloat(layout, {satAmount, "Saturator Amount", 0, 150, 1, 1, 50, "%"});
    addFloat(layout, {satRangeLoHz, "Saturator Band Lo", 40, 500, 1, 0.5f, 90, "Hz"});
    addFloat(layout, {satRangeHiHz, "Saturator Band Hi", 500, 20000, 1, 0.3f, 20000, "Hz"});

    addBool(layout, presenceEnabled, "Presence EQ");
    addFloat(layout, {presenceAmount, "Presence EQ Amount", 0, 150, 1, 1, 100, "%"});

    addBool(layout, compEnabled, "Auto Comp");
    addFloat(layout, {compAmount, "Auto Comp Amount", 0, 150, 1, 1, 100, "%"});
    // Index 1, "Level", is the one recordsFrom maps to levelMode.
    addChoice(layout, compMode, "Auto Comp Mode", {"Fill", "Level"}, 0);

    addBool(layout, wideEnabled, "Wide");
    addFloat(layout, {wideAmount, "Wide Amount", 0, 150, 1, 1, 100, "%"});
    addFloat(layout, {wideRate, "Wide Rate", 0, 100, 1, 1, 40, "%"});
    addFloat(layout, {wideDepth, "Wide Depth", 0, 100, 1, 1, 50, "%"});
    // Default index 1 selects "Ensemble".
    addChoice(layout, wideMode, "Wide Mode", {"Chorus", "Ensemble", "Dimension"}, 1);
    addFloat(layout, {wideLowHz, "Wide Low", 55, 400, 1, 0.4f, 150, "Hz"});
    addFloat(layout, {wideHighHz, "Wide High", 1000, 20000, 1, 0.3f, 20000, "Hz"});
    return layout;
}

} // namespace tavelorn::params
