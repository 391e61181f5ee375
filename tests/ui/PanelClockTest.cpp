#include "ui/PanelClock.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using tavelorn::ui::PanelClock;

// Over a second of ticks each client runs at its own rate, evenly spaced, and the second after
// repeats the first.
TEST(PanelClock, EachClientRunsAtItsOwnRateOnTheClocksTicks)
{
    PanelClock clock(30);
    const std::array<int, 4> rates{30, 15, 10, 1};
    std::array<std::vector<int>, 4> ticksRun;
    int tick = 0;
    for (size_t c = 0; c < rates.size(); ++c)
        clock.add(rates[c], [&, c] { ticksRun[c].push_back(tick); });
    for (tick = 1; tick <= 60; ++tick)
        clock.tick();
    for (size_t c = 0; c < rates.size(); ++c)
    {
        SCOPED_TRACE(rates[c]);
        ASSERT_EQ(ticksRun[c].size(), static_cast<size_t>(2 * rates[c]));
        const int every = 30 / rates[c];
        for (size_t k = 0; k < ticksRun[c].size(); ++k)
            EXPECT_EQ(ticksRun[c][k], every * static_cast<int>(k + 1));
    }
}

} // namespace
