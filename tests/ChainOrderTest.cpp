#include "ChainOrder.h"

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
    EXPECT_STREQ(chainModuleId(6), "");
    EXPECT_STREQ(chainModuleId(-1), "");
}

} // namespace
