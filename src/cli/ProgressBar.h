#pragma once

#include <ostream>

namespace tavelorn::cli
{
/** A one-line progress bar redrawn in place on a terminal; does nothing when disabled. */
class ProgressBar
{
public:
    ProgressBar(std::ostream& stream, bool enabled);
    ~ProgressBar();

    /** Redraws when the shown percentage changes; fraction runs from 0 to 1. */
    void update(double fraction);
    /** Clears the line; called by the destructor too. */
    void finish();

private:
    std::ostream& stream;
    bool enabled = false;
    int shownPercent = -1;
};

} // namespace tavelorn::cli
