/*
 * Lays out a row of toggle-style text buttons and keeps exactly one of them toggled on. Every
 * click goes through setSelectedTab, which clamps the index, sets each button's toggle state
 * silently, repaints for the underline and then calls onTabSelected. The constructor selects index
 * 0 without notifying. paint draws a full-width hairline on the bottom pixel row and overdraws the
 * selected button's span of it, and resized splits the inset width evenly between the buttons.
 */
#include "ui/MainTabBar.h"

#include "ui/Tab.h"
#include "ui/Theme.h"

namespace tavelorn::ui
{
namespace
{
constexpr int barInsetX = 10;
constexpr int barInsetY = 3;
constexpr int buttonInsetX = 1;
} // namespace

MainTabBar::MainTabBar()
{
    // Labels pair a 1-based number with the tab's display name; an index with no tab falls back to
    // the Monitor name.
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
    {
        auto& button = buttons[static_cast<size_t>(i)];
        button.setButtonText(juce::String(i + 1) + "  " +
                             tabDisplayName(tabFromDisplayIndex(i).value_or(Tab::Monitor)));
        // The same background on and off, so selection shows only through the text colour and the
        // rule painted under the button.
        button.setColour(juce::TextButton::buttonColourId, theme::surfaceField);
        button.setColour(juce::TextButton::buttonOnColourId, theme::surfaceField);
        button.setColour(juce::TextButton::textColourOffId, theme::textMuted);
        button.setColour(juce::TextButton::textColourOnId, theme::textParam);
        button.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        // Clicks always notify, even on the tab that is already selected.
        button.onClick = [this, i] { setSelectedTab(i, juce::sendNotification); };
        addAndMakeVisible(button);
    }
    // Silent, so construction never fires onTabSelected.
    setSelectedTab(0, juce::dontSendNotification);
}

void MainTabBar::setSelectedTab(int index, juce::NotificationType notification)
{
    // Out-of-range indices clamp, e.g. 5 becomes 1 and -3 becomes 0.
    selectedIndex = juce::jlimit(0, static_cast<int>(buttons.size()) - 1, index);
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
        buttons[static_cast<size_t>(i)].setToggleState(i == selectedIndex,
                                                       juce::dontSendNotification);
    repaint();
    if (notification != juce::dontSendNotification && onTabSelected)
        onTabSelected(selectedIndex);
}

void MainTabBar::paint(juce::Graphics& g)
{
    g.fillAll(theme::surfaceField);
    // The bottom pixel row; the selected button's stretch of it is redrawn in a lighter colour.
    const float rule = static_cast<float>(getHeight() - 1);
    g.setColour(theme::hairline);
    g.fillRect(0.0f, rule, static_cast<float>(getWidth()), 1.0f);
    if (selectedIndex >= 0 && selectedIndex < static_cast<int>(buttons.size()))
    {
        const auto& selected = buttons[static_cast<size_t>(selectedIndex)];
        g.setColour(theme::textScale);
        g.fillRect(static_cast<float>(selected.getX()), rule,
                   static_cast<float>(selected.getWidth()), 1.0f);
    }
}

void MainTabBar::resized()
{
    auto area = getLocalBounds().reduced(barInsetX, barInsetY);
    // Integer division: any remainder pixels, e.g. 1 of a 301-wide area, stay unused on the right.
    const int buttonWidth = area.getWidth() / static_cast<int>(buttons.size());
    for (auto& button : buttons)
        button.setBounds(area.removeFromLeft(buttonWidth).reduced(buttonInsetX, 0));
}

} // namespace tavelorn::ui
