#include "ChainOrder.h"

#include "ModuleTable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tavelorn::state
{
namespace
{
constexpr int bitsPerSlot = 3;
constexpr int slotMask = 7;

int moduleForId(const std::string& token, const std::array<bool, module::count>& seen)
{
    for (int m = 0; m < module::count; ++m)
        if (!seen[static_cast<size_t>(m)] && token == chainModuleId(m))
            return m;
    return -1;
}

std::string trimmed(const std::string& token)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto first = token.begin();
    auto last = token.end();
    while (first != last && isSpace(*first))
        ++first;
    while (last != first && isSpace(*(last - 1)))
        --last;
    return {first, last};
}
} // namespace

const char* chainModuleId(int moduleNumber)
{
    if (moduleNumber < 0 || moduleNumber >= module::count)
        return "";
    return modules::module(moduleNumber).key;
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
    // The ids are plain ASCII, so the stored text is split as bytes: a damaged session may
    // hold any bytes here, and they must simply match nothing.
    const std::string raw(text.toRawUTF8());
    std::vector<std::string> tokens;
    std::string::size_type start = 0;
    while (start <= raw.size())
    {
        const auto comma = std::min(raw.find(',', start), raw.size());
        tokens.push_back(trimmed(raw.substr(start, comma - start)));
        start = comma + 1;
    }

    std::array<bool, module::count> seen{};
    juce::Array<int> rest; // everything after "sub", in the order read
    for (const auto& token : tokens)
    {
        const int m = moduleForId(token, seen);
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
