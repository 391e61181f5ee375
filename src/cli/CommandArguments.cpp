/*
 * Splits a command's arguments into positionals and named options, and answers lookups on what was
 * gathered. Each option keeps every value given, in order, so value returns the last one and
 * values returns all of them.
 */
#include "cli/CommandArguments.h"

namespace tavelorn::cli
{
juce::String CommandArguments::value(const juce::String& name) const
{
    const auto found = options.find(name);
    // A repeated option such as "--block 256 --block 512" reads back here as "512".
    return found == options.end() ? juce::String() : found->second.strings.getLast();
}

juce::StringArray CommandArguments::values(const juce::String& name) const
{
    const auto found = options.find(name);
    return found == options.end() ? juce::StringArray() : found->second;
}

CommandArguments parseArguments(const juce::StringArray& args,
                                const juce::StringArray& knownOptions)
{
    CommandArguments parsed;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Anything without two leading dashes, including "-h" or "-", counts as positional.
        if (!arg.startsWith("--"))
        {
            parsed.positional.add(arg);
            continue;
        }
        // Only the part before the first '=' is the name: "--set=gain=3" gives the name "--set"
        // and the value "gain=3".
        const bool inlineValue = arg.containsChar('=');
        const auto name = inlineValue ? arg.upToFirstOccurrenceOf("=", false, false) : arg;
        if (!knownOptions.contains(name))
        {
            parsed.error = "unknown option " + name;
            return parsed;
        }
        // A spaced option takes the next argument as its value, even if that argument itself
        // starts with "--".
        if (!inlineValue && i + 1 >= args.size())
        {
            parsed.error = name + " needs a value";
            return parsed;
        }
        parsed.options[name].add(inlineValue ? arg.fromFirstOccurrenceOf("=", false, false)
                                             : args[++i]);
    }
    return parsed;
}

} // namespace tavelorn::cli
