#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavelorn::ui
{
/** Whether a panel is on screen, for a tick that asks many times a second.

    The framework's own answer ends by asking the window system whether the window is
    minimised, which on X11 is a round trip to the display server at every call: at the panels'
    refresh rates that was a steady share of the message thread and of the server. Here the
    component's own visibility and its parents' count at once (a tab switch takes effect on
    the next tick), while the window's minimised state is asked again only every
    `minimisedRecheckMs`. */
class ShowingCheck
{
public:
    bool isShowing(const juce::Component& component);
    bool isShowing(const juce::Component& component, juce::uint32 nowMs);

private:
    const juce::ComponentPeer* askedPeer = nullptr;
    juce::uint32 askedAtMs = 0;
    bool minimised = false;
};

} // namespace tavelorn::ui
