#include "ChainOrder.h"

namespace tavelorn::state
{
namespace
{
constexpr int bitsPerSlot = 3;
constexpr int slotMask = 7;

int moduleForId(const juce::String& token, const std::array<bool, module::count>& seen)
{
    for (int m = 0; m < module::count; ++m)
        if (!seen[static_cast<size_t>(m)] && token == chainModuleId(m))
            return m;
    return -1;
}
} // namespace

const char* chainModuleId(int moduleNumber)
{
    switch (moduleNumber)
    {
    case module::eq:
        return "eq";
    case module::sub:
        return "sub";
    case module::harm:
        return "harm";
    case module::wide:
        return "wide";
    case module::comp:
        return "comp";
    case module::sat:
        return "sat";
    default:
        return "";
    }
}

int packChainOrder(const ChainOrder& order)
{
    int packed = 0;
    for (size_t i = 0; i < order.size(); ++i)
        packed |= (order[i] & slotMask) << (bitsPerSlot * static_cast<int>(i));
    return packed;
}

ChainOrder unpackChainOrder(int packed)
{
    ChainOrder order{};
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (packed >> (bitsPerSlot * static_cast<int>(i))) & slotMask;
    return order;
}

juce::String chainOrderToString(const ChainOrder& order)
{
    juce::StringArray ids;
    for (const int m : order)
        ids.add(chainModuleId(m));
    return ids.joinIntoString(",");
}

ChainOrder parseChainOrder(const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens(text, ",", "");

    std::array<bool, module::count> seen{};
    juce::Array<int> rest; // everything after "sub", in the order read
    for (const auto& raw : tokens)
    {
        const int m = moduleForId(raw.trim(), seen);
        if (m < 0)
            continue;
        seen[static_cast<size_t>(m)] = true;
        if (m != module::sub)
            rest.add(m);
    }

    // Put each missing module back where it sits in the default order, as far as
    // the modules already placed allow.
    for (int i = 1; i < module::count; ++i)
    {
        const int m = defaultChainOrder[static_cast<size_t>(i)];
        if (!seen[static_cast<size_t>(m)])
            rest.insert(juce::jmin(i - 1, rest.size()), m);
    }

    ChainOrder order{module::sub};
    for (int i = 0; i < module::count - 1; ++i)
        order[static_cast<size_t>(i + 1)] = rest[i];
    return order;
}

} // namespace tavelorn::state
