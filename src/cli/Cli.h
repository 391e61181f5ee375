#pragma once

#include "cli/CommandContext.h"

#include <juce_core/juce_core.h>

namespace tavelorn::cli
{
/** The whole command line after the program name: picks the command and runs it. Returns
    the exit status. Main thread, with the framework initialised. */
int runCommand(const juce::StringArray& args, const CommandContext& context);

} // namespace tavelorn::cli
