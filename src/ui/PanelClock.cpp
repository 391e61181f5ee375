/*
 * Drives several refresh callbacks from one timer: add stores each rate as a divisor of ticks,
 * start runs the timer at the clock rate, and each tick calls every client whose divisor divides
 * the running count.
 */
#include "ui/PanelClock.h"

#include <algorithm>

namespace tavelorn::ui
{
PanelClock::PanelClock(int clockHz)
    : hz(std::max(1, clockHz))
{
}

PanelClock::~PanelClock()
{
    stopTimer();
}

void PanelClock::add(int rateHz, std::function<void()> refresh)
{
    jassert(rateHz > 0 && hz % rateHz == 0);
    // With a 30 Hz clock, add(10, f) stores everyTicks 3, so f runs on ticks 3, 6, 9 and so on.
    clients.push_back({std::max(1, hz / std::max(1, rateHz)), std::move(refresh)});
}

void PanelClock::start()
{
    startTimerHz(hz);
}

void PanelClock::tick()
{
    ++ticks;
    for (const auto& client : clients)
        if (ticks % client.everyTicks == 0)
            client.refresh();
    // Every rate divides the clock's: the pattern repeats each second.
    if (ticks >= hz)
        ticks = 0;
}

void PanelClock::timerCallback()
{
    tick();
}

} // namespace tavelorn::ui
