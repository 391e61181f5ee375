#pragma once

#include "cli/CommandContext.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavelorn::cli
{
/** One parameter as a host lists it: "INDEX<TAB>ID<TAB>NAME<TAB>RANGE<TAB>DEFAULT<TAB>LABEL".
    Message thread. */
juce::String describeParameter(const juce::RangedAudioParameter& parameter, int index);

/** "params": the processor's parameters in host index order, one per line. Main thread, with
    the framework initialised. */
int runParams(const juce::StringArray& args, const CommandContext& context);

} // namespace tavelorn::cli
