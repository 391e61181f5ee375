#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace tavelorn::ui
{
/** One timer for the editor's panels, each refreshed at its own rate, a whole fraction of the
    clock's, on the clock's ticks. A timer per panel woke the message thread (and the timer
    thread) at each of their unaligned ticks: 85 times a second for the four panels, where
    the clock wakes them 30 times. Message thread only. */
class PanelClock : private juce::Timer
{
public:
    explicit PanelClock(int clockHz);
    ~PanelClock() override;

    /** Calls refresh rateHz times a second: on every tick whose count is a multiple of the
        clock's rate over rateHz (which must divide it). */
    void add(int rateHz, std::function<void()> refresh);
    void start();
    /** One tick as the timer runs it. */
    void tick();

private:
    void timerCallback() override;

    struct Client
    {
        int everyTicks = 1;
        std::function<void()> refresh;
    };

    const int hz;
    std::vector<Client> clients;
    int ticks = 0;
};

} // namespace tavelorn::ui
