/*
 * Tests ShowingCheck, which answers whether a component is showing at a given millisecond time.
 * The component's and window's own visibility takes effect at once. The window peer's isMinimised
 * is asked at most once per recheck interval, and the answer is kept in between. CountingPeer
 * counts those asks, and WindowWithPanel puts such a peer on the desktop with a child panel to
 * check. The times are plain uint32 counters, so the second test drives them across their wrap.
 */
#include "ui/ShowingCheck.h"
#include "ui/UiConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using tavelorn::ui::ShowingCheck;
constexpr juce::uint32 recheckMs = tavelorn::k::ui::minimisedRecheckMs;
// One monitor refresh, in whole milliseconds.
constexpr juce::uint32 tickMs = 1000 / tavelorn::k::ui::monitorRefreshHz;

/** A window of its own that counts how often it is asked whether it is minimised: the
    display server's answer is the round trip the check saves, and a display without a window
    manager cannot minimise a window at all. */
class CountingPeer : public juce::ComponentPeer
{
public:
    CountingPeer(juce::Component& c, int flags)
        : juce::ComponentPeer(c, flags)
    {
    }

    bool minimised = false;
    // Mutable because isMinimised is const but must still count each call.
    mutable int asks = 0;

    bool isMinimised() const override
    {
        ++asks;
        return minimised;
    }
    void setMinimised(bool m) override { minimised = m; }

    // The overrides below do nothing, apart from keeping the bounds so that getBounds and contains
    // stay consistent.
    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p; }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> p, bool) const override { return bounds.contains(p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint(const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

struct Window : juce::Component
{
    // The desktop gets a CountingPeer instead of a native window, so the test controls and counts
    // the minimised state.
    juce::ComponentPeer* createNewPeer(int windowStyle, void*) override
    {
        return new CountingPeer(*this, windowStyle);
    }
};

struct WindowWithPanel
{
    WindowWithPanel()
    {
        window.setSize(200, 100);
        panel.setBounds(0, 0, 100, 100);
        window.addAndMakeVisible(panel);
    }
    // Removes the peer before the window it refers to is destroyed.
    ~WindowWithPanel() { window.removeFromDesktop(); }

    // Puts the window on the desktop, shows it and zeroes asks, so only the check's own queries
    // are counted.
    CountingPeer& open()
    {
        window.addToDesktop(0);
        window.setVisible(true);
        auto& peer = dynamic_cast<CountingPeer&>(*window.getPeer());
        peer.asks = 0;
        return peer;
    }

    Window window;
    juce::Component panel;
};

// A tab switch or a hidden window shows on the next tick, the window's minimised state within
// the recheck time, and the window is asked no more often than that.
TEST(ShowingCheck, FollowsVisibilityAtOnceAndAsksTheWindowOnlyEveryRecheck)
{
    WindowWithPanel w;
    ShowingCheck check;
    juce::uint32 now = 1000;
    EXPECT_FALSE(check.isShowing(w.panel, now)) << "no window yet";

    auto& peer = w.open();
    EXPECT_TRUE(check.isShowing(w.panel, now));
    // Every refresh tick inside the first recheck interval is answered from the cached state.
    for (juce::uint32 t = now + tickMs; t < now + recheckMs; t += tickMs)
        EXPECT_TRUE(check.isShowing(w.panel, t));
    EXPECT_EQ(peer.asks, 1) << "ticks at the refresh rate within the recheck time";

    peer.minimised = true;
    // One millisecond short of the interval, the cached "not minimised" still holds.
    EXPECT_TRUE(check.isShowing(w.panel, now + recheckMs - 1)) << "the last answer holds";
    now += recheckMs;
    EXPECT_FALSE(check.isShowing(w.panel, now)) << "minimised, seen within the recheck time";
    EXPECT_EQ(peer.asks, 2);

    peer.minimised = false;
    now += recheckMs;
    // A hidden panel reads false at once, with no new ask.
    w.panel.setVisible(false);
    EXPECT_FALSE(check.isShowing(w.panel, now)) << "a hidden panel, at once";
    w.panel.setVisible(true);
    // Showing the panel again makes the check ask the window afresh even within the interval: the
    // third ask.
    EXPECT_TRUE(check.isShowing(w.panel, now)) << "shown again, the window asked afresh";
    w.window.setVisible(false);
    EXPECT_FALSE(check.isShowing(w.panel, now + 1)) << "a hidden window, at once";
    EXPECT_EQ(peer.asks, 3);

    w.window.removeFromDesktop();
    EXPECT_FALSE(check.isShowing(w.panel, now + 2)) << "the window closed";
}

TEST(ShowingCheck, AsksAgainAfterTheRecheckTimeAcrossTheCountersWrap)
{
    WindowWithPanel w;
    auto& peer = w.open();
    ShowingCheck check;
    // Starts half an interval before the counter's maximum. nearWrap + recheckMs wraps round to
    // recheckMs / 2 - 1, yet its unsigned difference from nearWrap is still exactly recheckMs.
    const juce::uint32 nearWrap = 0xffffffffu - recheckMs / 2;
    EXPECT_TRUE(check.isShowing(w.panel, nearWrap));
    // Past the wrap, one tick later still reads as within the interval, so no new ask is made.
    EXPECT_TRUE(check.isShowing(w.panel, nearWrap + tickMs)); // past the wrap
    EXPECT_EQ(peer.asks, 1);
    EXPECT_TRUE(check.isShowing(w.panel, nearWrap + recheckMs));
    EXPECT_EQ(peer.asks, 2);
}

} // namespace
