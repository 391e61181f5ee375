#pragma once

#include "cli/CommandContext.h"

#include <juce_core/juce_core.h>

namespace tavelorn::cli
{
/** "render IN.wav OUT.wav [--state FILE] [--set ID=VALUE ...] [--block N]": runs the file
    through the processor at its own rate and channel count as a host would and writes a
    32-bit float WAV of the same length. Main thread, with the framework initialised. */
int runRender(const juce::StringArray& args, const CommandContext& context);

} // namespace tavelorn::cli
