/*
 * Reports a component as showing only if it and each parent are visible and it has a peer, checked
 * on every call; the peer's minimised state is cached and asked again only for a new peer or after
 * the recheck interval.
 */
#include "ui/ShowingCheck.h"

#include "ui/UiConstants.h"

namespace tavelorn::ui
{
namespace
{
bool visibleUpToItsWindow(const juce::Component& component)
{
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}
} // namespace

bool ShowingCheck::isShowing(const juce::Component& component)
{
    return isShowing(component, juce::Time::getMillisecondCounter());
}

bool ShowingCheck::isShowing(const juce::Component& component, juce::uint32 nowMs)
{
    if (!visibleUpToItsWindow(component))
        return false;
    auto* const peer = component.getPeer();
    if (peer == nullptr)
        return false;

    // The millisecond counter wraps after about 49 days; unsigned subtraction spans the wrap.
    const bool due = peer != askedPeer || nowMs - askedAtMs >= k::ui::minimisedRecheckMs;
    if (due)
    {
        minimised = peer->isMinimised();
        askedPeer = peer;
        askedAtMs = nowMs;
    }
    // Between rechecks the cached state stands, so a restored window can read as hidden until the
    // interval passes.
    return !minimised;
}

} // namespace tavelorn::ui
