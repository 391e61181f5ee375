/*
 * Draws a one-line text progress bar on a stream, redrawn in place after a carriage return. update
 * redraws only when the whole percent changes. finish, which the destructor also calls, blanks the
 * line once.
 */
#include "cli/ProgressBar.h"

#include "cli/CliConstants.h"

#include <algorithm>
#include <string>

namespace tavelorn::cli
{
ProgressBar::ProgressBar(std::ostream& outputStream, bool isEnabled)
    : stream(outputStream)
    , enabled(isEnabled)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update(double fraction)
{
    if (!enabled)
        return;
    // The fraction is clamped and truncated: 0.257 shows as 25 %, with 10 of the 40 cells filled.
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
    if (percent == shownPercent)
        return;
    shownPercent = percent;
    const int width = k::cli::progressBarWidthChars;
    const int filled = percent * width / 100;
    stream << "\r[" << std::string(static_cast<size_t>(filled), '#')
           << std::string(static_cast<size_t>(width - filled), ' ') << "] " << percent << " %"
           << std::flush;
}

void ProgressBar::finish()
{
    if (!enabled || shownPercent < 0)
        return;
    // Blanks the bar's width plus eight characters for the brackets and the percent text, then
    // returns to the start of the line; setting shownPercent to -1 stops a second call from
    // clearing again.
    stream << "\r" << std::string(static_cast<size_t>(k::cli::progressBarWidthChars + 8), ' ')
           << "\r" << std::flush;
    shownPercent = -1;
}

} // namespace tavelorn::cli
