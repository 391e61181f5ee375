#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace tavelorn::ui
{
/** One timer for the editor's panels, each refreshed at its own rate, a whole fraction of the
    clock's, on the clock's ticks. With a timer each, the panels woke the message thread apart
    from one another and the window painted each one's changes on their own (41 paints a
    second while playing); on one clock the window paints once per tick. Message thread
    only. */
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
