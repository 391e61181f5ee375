/*
 * Implements the on/off host parameter. setValue passes every incoming value through snap, so the
 * atomic only ever holds 0 or 1, and getValue, getText and isOn agree with what a restored session
 * reads back. Text parsing accepts on/off words and falls back to an integer reading.
 */
#include "SwitchParameter.h"

namespace tavelorn::params
{
SwitchParameter::SwitchParameter(const juce::ParameterID& id, const juce::String& displayName,
                                 bool defaultOn)
    : juce::RangedAudioParameter(id, displayName)
    , defaultValue(defaultOn ? 1.0f : 0.0f)
    , value(defaultValue)
{
}

float SwitchParameter::getValue() const
{
    return value.load(std::memory_order_relaxed);
}

void SwitchParameter::setValue(float newValue)
{
    // A host value of 0.689 is stored as 1 and 0.3 as 0, so a later getValue returns exactly what
    // the session saves.
    value.store(snap(newValue), std::memory_order_relaxed);
}

float SwitchParameter::getDefaultValue() const
{
    return defaultValue;
}

int SwitchParameter::getNumSteps() const
{
    return 2;
}

bool SwitchParameter::isDiscrete() const
{
    return true;
}

bool SwitchParameter::isBoolean() const
{
    return true;
}

juce::String SwitchParameter::getText(float normalisedValue, int) const
{
    return snap(normalisedValue) > 0.0f ? "On" : "Off";
}

float SwitchParameter::getValueForText(const juce::String& text) const
{
    const auto lower = text.trim().toLowerCase();
    if (lower == "on" || lower == "yes" || lower == "true")
        return 1.0f;
    if (lower == "off" || lower == "no" || lower == "false")
        return 0.0f;
    // Any other text is read as an integer: "2" turns the switch on, while "abc" or "0.9" reads as
    // 0 and turns it off.
    return lower.getIntValue() != 0 ? 1.0f : 0.0f;
}

} // namespace tavelorn::params
