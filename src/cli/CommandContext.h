#pragma once

#include <ostream>

namespace tavelorn::cli
{
/** Where a command reports to, and whether its error stream may draw a progress bar. */
struct CommandContext
{
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
};

/** Exit statuses of every command. */
enum ExitStatus
{
    exitOk = 0,
    exitFailure = 1, // a file could not be read or written, or holds what the tool cannot use
    exitUsage = 2    // the command line itself is wrong: arguments, IDs, values
};

} // namespace tavelorn::cli
