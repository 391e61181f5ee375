/*
 * Tests the two-button main tab bar: its numbered labels, its selection and when that selection is
 * reported through onTabSelected, and where the buttons and the rule under the selected tab are
 * drawn. Selection goes through setSelectedTab or a button's onClick, and both keep exactly one
 * button toggled on.
 */
#include "ui/MainTabBar.h"
#include "support/ImageChecks.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tavelorn::test::near;
using tavelorn::ui::MainTabBar;
namespace theme = tavelorn::ui::theme;

TEST(MainTabBar, ButtonsAreNumberedInDisplayOrder)
{
    MainTabBar bar;
    EXPECT_EQ(bar.getButton(0).getButtonText(), "1  MONITOR");
    EXPECT_EQ(bar.getButton(1).getButtonText(), "2  SETUP");
    EXPECT_EQ(bar.getSelectedIndex(), 0);
    EXPECT_TRUE(bar.getButton(0).getToggleState());
    EXPECT_FALSE(bar.getButton(1).getToggleState());
}

TEST(MainTabBar, SelectionClampsAndNotifiesOnlyWhenAsked)
{
    MainTabBar bar;
    std::vector<int> reported;
    bar.onTabSelected = [&](int index) { reported.push_back(index); };

    struct Case
    {
        int request;
        juce::NotificationType notification;
        int selected;
        std::vector<int> reportedAfter;
    };
    // An index is clamped to the two tabs, so 5 selects 1 and -3 selects 0. Choosing the tab that
    // is already selected still reports when notification is asked for; dontSendNotification never
    // reports.
    const Case cases[] = {
        {1, juce::dontSendNotification, 1, {}},
        {0, juce::sendNotification, 0, {0}},
        {0, juce::sendNotification, 0, {0, 0}}, // the selected tab again still reports
        {5, juce::sendNotificationSync, 1, {0, 0, 1}},
        {-3, juce::dontSendNotification, 0, {0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        bar.setSelectedTab(c.request, c.notification);
        SCOPED_TRACE(c.request);
        EXPECT_EQ(bar.getSelectedIndex(), c.selected);
        EXPECT_EQ(bar.getButton(c.selected).getToggleState(), true);
        EXPECT_EQ(bar.getButton(1 - c.selected).getToggleState(), false);
        EXPECT_EQ(reported, c.reportedAfter);
    }

    // A click selects and reports its own index.
    bar.getButton(1).onClick();
    EXPECT_EQ(bar.getSelectedIndex(), 1);
    EXPECT_EQ(reported.back(), 1);
}

TEST(MainTabBar, LayoutAndRuleUnderTheSelectedTab)
{
    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    MainTabBar bar;
    // The look and feel must be set before the snapshot so the rule and colours come from it; it
    // is detached again before it goes out of scope.
    bar.setLookAndFeel(&lookAndFeel);
    bar.setBounds(0, 0, 420, 36);
    // 400 wide after the inset: two slices of 200, each 1 in from its sides.
    EXPECT_EQ(bar.getButton(0).getBounds(), juce::Rectangle<int>(11, 3, 198, 30));
    EXPECT_EQ(bar.getButton(1).getBounds(), juce::Rectangle<int>(211, 3, 198, 30));

    bar.setSelectedTab(1, juce::dontSendNotification);
    const auto image = bar.createComponentSnapshot(bar.getLocalBounds());
    tavelorn::test::saveSnapshot(image, "tab-bar.png");
    bar.setLookAndFeel(nullptr);

    // Row 35 is the bar's last row. It carries the text-scale colour under the selected second tab
    // and the hairline everywhere else, including outside the buttons.
    const int rule = 35;
    EXPECT_TRUE(near(image.getPixelAt(300, rule), theme::textScale));
    EXPECT_TRUE(near(image.getPixelAt(100, rule), theme::hairline));
    EXPECT_TRUE(near(image.getPixelAt(5, rule), theme::hairline));
    EXPECT_TRUE(near(image.getPixelAt(5, 10), theme::surfaceField));
    // Both bodies are the field colour; only the unselected one has the hairline edge.
    EXPECT_TRUE(near(image.getPixelAt(215, 18), theme::surfaceField));
    EXPECT_TRUE(near(image.getPixelAt(15, 18), theme::surfaceField));
    // A tolerance of 8 allows for anti-aliasing on the unselected button's edge.
    EXPECT_TRUE(near(image.getPixelAt(11, 18), theme::hairline, 8));
    EXPECT_TRUE(near(image.getPixelAt(211, 18), theme::surfaceField));
}

} // namespace
