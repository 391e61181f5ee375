#include "cli/Cli.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // The processor's services start message-thread timers, which need the framework; no
    // message loop runs, so they never fire.
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    const tavelorn::cli::CommandContext context{std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
    return tavelorn::cli::runCommand(args, context);
}
