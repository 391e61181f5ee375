#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace tavelorn::cli
{
/** A command's arguments: positional ones in order, and options that each take a value
    ("--name VALUE" or "--name=VALUE"; an option may repeat). */
struct CommandArguments
{
    juce::StringArray positional;
    std::map<juce::String, juce::StringArray> options;
    juce::String error; // empty when the arguments parsed

    bool ok() const { return error.isEmpty(); }
    bool has(const juce::String& name) const { return options.count(name) > 0; }
    /** The last value given for the option, empty when absent. */
    juce::String value(const juce::String& name) const;
    /** Every value given for the option, in order. */
    juce::StringArray values(const juce::String& name) const;
};

/** Any thread: splits args; an option not in knownOptions, or one without its value, sets
    error. */
CommandArguments parseArguments(const juce::StringArray& args,
                                const juce::StringArray& knownOptions);

} // namespace tavelorn::cli
