/*
 * Dispatches the command line: the first argument names the command and the remaining arguments go
 * to its runner. Help words print the usage to standard output and return success. An empty line
 * or an unknown command prints the same usage to standard error and returns the usage status.
 */
#include "cli/Cli.h"

#include "cli/AnalyzeCommand.h"
#include "cli/ParamsCommand.h"
#include "cli/RenderCommand.h"
#include "cli/TrackCommand.h"

namespace tavelorn::cli
{
namespace
{
const char* const usageText =
    "usage: tavelorn-cli COMMAND ...\n"
    "  render IN.wav OUT.wav [--state FILE] [--set ID=VALUE ...] [--block N]\n"
    "      run a mono or stereo WAV through the processor, write 32-bit float WAV\n"
    "  analyze IN.wav [--json FILE] [--tlmeas FILE]\n"
    "      learn analysis of the recording: per-note map and learn result as JSON\n"
    "  track IN.wav [--csv FILE]\n"
    "      the pitch tracker's estimates, one CSV row per analysis\n"
    "  params\n"
    "      the host parameters: index, ID, name, range, default, label\n";
} // namespace

int runCommand(const juce::StringArray& args, const CommandContext& context)
{
    if (args.isEmpty())
    {
        context.err << usageText;
        return exitUsage;
    }
    const auto& command = args[0];
    // The arguments are copied without the command name, so each runner parses only its own
    // arguments.
    juce::StringArray rest(args);
    rest.remove(0);
    if (command == "render")
        return runRender(rest, context);
    if (command == "analyze")
        return runAnalyze(rest, context);
    if (command == "track")
        return runTrack(rest, context);
    if (command == "params")
        return runParams(rest, context);
    // This is the only path that writes usage to standard output rather than standard error.
    if (command == "help" || command == "--help" || command == "-h")
    {
        context.out << usageText;
        return exitOk;
    }
    context.err << "unknown command \"" << command << "\"\n" << usageText;
    return exitUsage;
}

} // namespace tavelorn::cli
