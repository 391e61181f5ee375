/*
 * Turns "ID=VALUE" text from the command line into a parameter change. parseParameterSetting
 * splits and validates the text. applyParameterSetting looks up the ID in the value tree state,
 * checks the value against the parameter's plain range and sets it as a host would. describeRange
 * produces the range text shared by the out-of-range error and the parameter listing.
 */
#include "cli/ParameterSetting.h"

namespace tavelorn::cli
{
namespace
{
bool isNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    // strtod must consume the whole trimmed text: "3" and "-1.5e2" pass, while "3dB" or "abc" stop
    // early and fail.
    std::strtod(start, &end);
    return end != start && *end == '\0';
}

juce::String plainNumber(float value)
{
    // The value is formatted to six decimals, then trailing zeros and a trailing dot are removed:
    // 150 prints as "150" and 0.25 as "0.25".
    return juce::String(value, 6).trimCharactersAtEnd("0").trimCharactersAtEnd(".");
}
} // namespace

bool parseParameterSetting(const juce::String& text, ParameterSetting& setting, juce::String& error)
{
    const int equals = text.indexOfChar('=');
    // A missing '=' or one at position 0, which leaves no ID, is rejected.
    if (equals <= 0)
    {
        error = "expected ID=VALUE, got \"" + text + "\"";
        return false;
    }
    const auto valueText = text.substring(equals + 1).trim();
    if (!isNumber(valueText))
    {
        error = "the value of " + text.substring(0, equals).trim() + " is not a number: \"" +
                valueText + "\"";
        return false;
    }
    setting.id = text.substring(0, equals).trim();
    setting.value = valueText.getFloatValue();
    // Any non-finite result is refused, so only finite values reach applyParameterSetting.
    if (!std::isfinite(setting.value))
    {
        error = "the value of " + setting.id + " is not a finite number";
        return false;
    }
    return true;
}

juce::String describeRange(const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    auto text = plainNumber(range.start) + " to " + plainNumber(range.end);
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&parameter))
        text << " (" << choice->choices.joinIntoString(", ") << ")";
    else if (parameter.isBoolean())
        text << " (off, on)";
    return text;
}

bool applyParameterSetting(juce::AudioProcessorValueTreeState& parameters,
                           const ParameterSetting& setting, juce::String& error)
{
    auto* parameter = parameters.getParameter(setting.id);
    if (parameter == nullptr)
    {
        error = "unknown parameter ID \"" + setting.id + "\" (tavelorn-cli params lists them)";
        return false;
    }
    const auto& range = parameter->getNormalisableRange();
    // The plain value is checked before normalising, so an out-of-range value is reported instead
    // of being clamped by convertTo0to1.
    if (setting.value < range.start || setting.value > range.end)
    {
        error = "value " + plainNumber(setting.value) + " out of range for " + setting.id + ": " +
                describeRange(*parameter);
        return false;
    }
    // The value is normalised through the parameter's own range, then set through the same
    // notifying path a host change takes.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(setting.value));
    return true;
}

} // namespace tavelorn::cli
