#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tavelorn::ui
{
/** The two tab buttons under the status bar, numbered "1  MONITOR" and "2  SETUP", with a
    light rule under the selected one. Message thread only. */
class MainTabBar : public juce::Component
{
public:
    MainTabBar();

    /** Selects the button at the display index (clamped to the two tabs) and, unless told not
        to notify, reports it through onTabSelected, even when it was already selected. */
    void setSelectedTab(int index, juce::NotificationType notification);
    int getSelectedIndex() const { return selectedIndex; }
    juce::TextButton& getButton(int index) { return buttons[static_cast<size_t>(index)]; }

    void paint(juce::Graphics&) override;
    void resized() override;

    /** Called with the selected display index after a click; may be empty. */
    std::function<void(int)> onTabSelected;

private:
    std::array<juce::TextButton, 2> buttons;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainTabBar)
};

} // namespace tavelorn::ui
