/*
 * Maps the two tabs to and from their display positions, stored keys and older integer indices.
 * resolveStoredTab tries the stored key first, then the legacy index, and finally falls back to
 * Monitor, so any stored pair yields a tab.
 */
#include "ui/Tab.h"

#include <algorithm>

namespace tavelorn::ui
{
int displayIndex(Tab tab)
{
    const auto it = std::find(tabOrder.begin(), tabOrder.end(), tab);
    // A tab missing from tabOrder maps to position 0.
    return it == tabOrder.end() ? 0 : static_cast<int>(it - tabOrder.begin());
}

std::optional<Tab> tabFromDisplayIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(tabOrder.size()))
        return std::nullopt;
    return tabOrder[static_cast<size_t>(index)];
}

juce::String tabKey(Tab tab)
{
    // Only Setup has its own key; every other tab gets "monitor".
    return tab == Tab::Setup ? "shape" : "monitor";
}

juce::String tabDisplayName(Tab tab)
{
    return tab == Tab::Setup ? "SETUP" : "MONITOR";
}

int legacyIndex(Tab tab)
{
    return tab == Tab::Setup ? 1 : 0;
}

std::optional<Tab> tabFromKey(juce::StringRef key)
{
    for (const auto tab : tabOrder)
        if (tabKey(tab) == key)
            return tab;
    // Keys of the layout before the two tabs were merged.
    if (juce::String(key) == "sub")
        return Tab::Setup;
    if (juce::String(key) == "presence")
        return Tab::Monitor;
    return std::nullopt;
}

std::optional<Tab> tabFromLegacyIndex(int index)
{
    // Indices 0 and 2 both map to Monitor and 1 to Setup. Since legacyIndex only returns 0 or 1,
    // writing an index and reading it back returns the same tab.
    switch (index)
    {
    case 0:
    case 2: // the third tab of the older layout now lives on the Monitor tab
        return Tab::Monitor;
    case 1:
        return Tab::Setup;
    default:
        return std::nullopt;
    }
}

Tab resolveStoredTab(juce::StringRef key, int legacy)
{
    if (const auto fromKey = tabFromKey(key))
        return *fromKey;
    if (const auto fromIndex = tabFromLegacyIndex(legacy))
        return *fromIndex;
    return Tab::Monitor;
}

} // namespace tavelorn::ui
