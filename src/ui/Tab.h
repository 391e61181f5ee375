#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// The editor's two tabs, their stored keys and the older index form still found in saved
// states. All functions are pure and may be called from any thread.
namespace tavelorn::ui
{
enum class Tab
{
    Monitor = 0,
    Setup = 1
};

/** The order of the tab buttons, left to right. */
inline constexpr std::array<Tab, 2> tabOrder{Tab::Monitor, Tab::Setup};

/** Position of the tab in tabOrder; 0 if it is not there. */
int displayIndex(Tab tab);
/** Entry index of tabOrder; nothing for any other index. */
std::optional<Tab> tabFromDisplayIndex(int index);

/** The key stored in the state: "monitor" or "shape". */
juce::String tabKey(Tab tab);
/** The button caption: "MONITOR" or "SETUP". */
juce::String tabDisplayName(Tab tab);
/** The index older states stored: 0 or 1. */
int legacyIndex(Tab tab);

/** The tab whose key equals the text exactly; the older keys "sub" (Setup) and "presence"
    (Monitor) still open their tab; anything else gives nothing. */
std::optional<Tab> tabFromKey(juce::StringRef key);
/** 0 and 2 give Monitor, 1 gives Setup; anything else gives nothing. */
std::optional<Tab> tabFromLegacyIndex(int index);
/** The stored key if it names a tab, else the legacy index if it does, else Monitor. */
Tab resolveStoredTab(juce::StringRef key, int legacy);

} // namespace tavelorn::ui
