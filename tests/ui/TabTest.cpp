/*
 * Checks how each tab maps to and from its stored key, display name, legacy index and display
 * index, and how a saved key and index resolve to one tab. The tables pin down the accepted keys
 * and indices, and the ones that resolve to no tab. Each case is checked in both directions, so a
 * tab's key and index always lead back to it.
 */
#include "ui/Tab.h"

#include <gtest/gtest.h>

namespace
{
using tavelorn::ui::Tab;
using OptTab = std::optional<Tab>;

TEST(Tab, NamesKeysAndIndicesOfEachTab)
{
    struct Case
    {
        Tab tab;
        const char* key;
        const char* displayName;
        int legacy;
        int display;
    };
    // Monitor's key matches its name, but Setup's key is "shape", so no lookup can rely on
    // lowercasing the display name.
    const Case cases[] = {
        {Tab::Monitor, "monitor", "MONITOR", 0, 0},
        {Tab::Setup, "shape", "SETUP", 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(tavelorn::ui::tabKey(c.tab), c.key);
        EXPECT_EQ(tavelorn::ui::tabDisplayName(c.tab), c.displayName);
        EXPECT_EQ(tavelorn::ui::legacyIndex(c.tab), c.legacy);
        EXPECT_EQ(tavelorn::ui::displayIndex(c.tab), c.display);
        EXPECT_EQ(tavelorn::ui::tabFromDisplayIndex(c.display), OptTab(c.tab));
        EXPECT_EQ(tavelorn::ui::tabFromKey(tavelorn::ui::tabKey(c.tab)), OptTab(c.tab));
    }
    // Only display indices 0 and 1 are valid; both neighbours must give no tab.
    EXPECT_EQ(tavelorn::ui::tabFromDisplayIndex(-1), std::nullopt);
    EXPECT_EQ(tavelorn::ui::tabFromDisplayIndex(2), std::nullopt);
}

TEST(Tab, KeysOfOlderLayoutsAreRecognisedCaseSensitively)
{
    // Matching is exact: "sub" and "presence" are accepted as extra keys, but case changes,
    // "setup" and a leading space are not.
    const std::pair<const char*, OptTab> cases[] = {
        {"monitor", Tab::Monitor},  {"shape", Tab::Setup},     {"sub", Tab::Setup},
        {"presence", Tab::Monitor}, {"Monitor", std::nullopt}, {"SHAPE", std::nullopt},
        {"setup", std::nullopt},    {"", std::nullopt},        {" sub", std::nullopt},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(tavelorn::ui::tabFromKey(key), expected) << '"' << key << '"';
}

TEST(Tab, LegacyIndices)
{
    // Legacy index 2 also gives Monitor, so three legacy slots fold onto two tabs.
    const std::pair<int, OptTab> cases[] = {
        {0, Tab::Monitor}, {1, Tab::Setup},    {2, Tab::Monitor},
        {3, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(tavelorn::ui::tabFromLegacyIndex(index), expected) << index;
}

TEST(Tab, StoredTabPrefersTheKeyThenTheIndexThenMonitor)
{
    struct Case
    {
        const char* key;
        int legacy;
        Tab expected;
    };
    // A known key wins even over a conflicting index ("presence", 1 gives Monitor). An unknown or
    // empty key falls to the legacy index ("bogus", 1 gives Setup). An invalid index such as 7 or
    // -1 then gives Monitor.
    const Case cases[] = {
        {"sub", -1, Tab::Setup},    {"presence", 1, Tab::Monitor}, {"shape", 0, Tab::Setup},
        {"bogus", 2, Tab::Monitor}, {"bogus", 1, Tab::Setup},      {"bogus", -1, Tab::Monitor},
        {"", 1, Tab::Setup},        {"", -1, Tab::Monitor},        {"", 7, Tab::Monitor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavelorn::ui::resolveStoredTab(c.key, c.legacy), c.expected)
            << '"' << c.key << "\" " << c.legacy;
}

} // namespace
