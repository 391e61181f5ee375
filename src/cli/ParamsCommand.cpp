/*
 * Lists the processor's host parameters. A processor is constructed only to read its parameter
 * list, and each ranged parameter becomes one tab-separated line of index, ID, name, range,
 * default and label.
 */
#include "cli/ParamsCommand.h"

#include "PluginProcessor.h"
#include "cli/ParameterSetting.h"

namespace tavelorn::cli
{
namespace
{
juce::String plainDefault(const juce::RangedAudioParameter& parameter)
{
    // The default is stored normalised, so it is mapped back to the plain range: 0.5 on a linear 0
    // to 150 range lists as 75.
    const float value = parameter.convertFrom0to1(parameter.getDefaultValue());
    auto text = juce::String(value, 6).trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    if (dynamic_cast<const juce::AudioParameterChoice*>(&parameter) != nullptr ||
        parameter.isBoolean())
        text << " (" << parameter.getText(parameter.getDefaultValue(), 100) << ")";
    return text;
}
} // namespace

juce::String describeParameter(const juce::RangedAudioParameter& parameter, int index)
{
    return juce::String(index) + "\t" + parameter.getParameterID() + "\t" + parameter.getName(100) +
           "\t" + describeRange(parameter) + "\t" + plainDefault(parameter) + "\t" +
           parameter.getLabel();
}

int runParams(const juce::StringArray& args, const CommandContext& context)
{
    if (!args.isEmpty())
    {
        context.err << "params: takes no arguments\nusage: tavelorn-cli params\n";
        return exitUsage;
    }
    TavelornAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameters[i]))
            context.out << describeParameter(*ranged, i) << "\n";
    return exitOk;
}

} // namespace tavelorn::cli
