/*
 * Tests the module-order helpers. Text parsing must give a normalised six-slot order, and packing
 * must round-trip through three bits per slot. Module ids must map to their keys, with empty keys
 * out of range. Each row of the module table must match its id, key, label and two real processor
 * parameters.
 */
#include "ChainOrder.h"
#include "ModuleTable.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace tavelorn::state;

TEST(ChainOrder, ParsesLenientlyToANormalisedOrder)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // The cases show the rule: sub stays first, and each recognised name keeps its default slot.
    // The named modules then fill those slots in the order given. Example: comp and sat occupy
    // default slots 5 and 3, so "comp,sat" puts comp in slot 3 and sat in slot 5. Spaces are
    // trimmed. Unknown names, upper case, sub and repeated names leave the default.
    const Case cases[] = {
        {"", "sub,eq,harm,sat,wide,comp"},
        {"comp,sat", "sub,eq,harm,comp,wide,sat"},
        {"comp,eq", "sub,comp,harm,sat,wide,eq"},
        {"sat,comp,wide,harm,eq", "sub,sat,comp,wide,harm,eq"},
        {"wide , sat", "sub,eq,harm,wide,sat,comp"},
        {"sat,sub,bogus,sat", "sub,eq,harm,sat,wide,comp"},
        {"SAT,comp", "sub,eq,harm,sat,wide,comp"},
        {"eq,harm,sat,wide,comp,sub", "sub,eq,harm,sat,wide,comp"},
        {"comp,wide,sat,harm,eq", "sub,comp,wide,sat,harm,eq"},
        {",,,", "sub,eq,harm,sat,wide,comp"},
        {"sub,eq,harm,sat,wide,comp", "sub,eq,harm,sat,wide,comp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chainOrderToString(parseChainOrder(c.text)), c.expected) << "'" << c.text << "'";
}

TEST(ChainOrder, PacksThreeBitsPerSlot)
{
    // With the ids checked below (eq 0, sub 1, harm 2, wide 3, comp 4, sat 5), the default order
    // sub, eq, harm, sat, wide, comp packs slot i into bits 3i ... 3i + 2.
    EXPECT_EQ(packChainOrder(defaultChainOrder),
              1 | (0 << 3) | (2 << 6) | (5 << 9) | (3 << 12) | (4 << 15));
    for (const char* text : {"", "comp,sat", "sat,comp,wide,harm,eq"})
    {
        const auto order = parseChainOrder(text);
        EXPECT_EQ(unpackChainOrder(packChainOrder(order)), order);
    }
}

TEST(ChainOrder, ModuleIds)
{
    const char* expected[] = {"eq", "sub", "harm", "wide", "comp", "sat"};
    for (int m = 0; m < 6; ++m)
        EXPECT_STREQ(chainModuleId(m), expected[m]);
    // Indices outside 0 ... 5 give an empty key, not a failure.
    EXPECT_STREQ(chainModuleId(6), "");
    EXPECT_STREQ(chainModuleId(-1), "");
}

// Every module's row: its own number, the key the chain order stores, and two parameters
// of the layout, the first a switch.
TEST(ModuleTable, EachRowIsItsModule)
{
    TavelornAudioProcessor processor;
    const auto& rows = tavelorn::modules::table();
    for (int m = 0; m < tavelorn::state::module::count; ++m)
    {
        const auto& row = rows[static_cast<size_t>(m)];
        EXPECT_EQ(row.id, m);
        EXPECT_STREQ(row.key, chainModuleId(m));
        EXPECT_EQ(juce::String(row.label), juce::String(row.key).toUpperCase()) << row.key;
        // The enabled parameter must exist in the processor's tree and be a switch.
        auto* enabled = processor.parameters.getParameter(row.enabled->getParamID());
        ASSERT_NE(enabled, nullptr) << row.key;
        EXPECT_TRUE(enabled->isBoolean()) << row.key;
        EXPECT_NE(processor.parameters.getParameter(row.amount->getParamID()), nullptr) << row.key;
        EXPECT_EQ(&tavelorn::modules::module(m), &row);
    }
    // Out-of-range module numbers fall back to the first row.
    EXPECT_EQ(&tavelorn::modules::module(-1), &rows.front());
    EXPECT_EQ(&tavelorn::modules::module(6), &rows.front());
}

} // namespace
