#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The order of the six chain modules, as the audio thread runs it, as the state
// stores it ("sub,eq,harm,sat,wide,comp") and packed into one atomic int.
namespace tavelorn::state
{
using ChainOrder = std::array<int, 6>;

namespace module
{
inline constexpr int eq = 0;
inline constexpr int sub = 1;
inline constexpr int harm = 2;
inline constexpr int wide = 3;
inline constexpr int comp = 4;
inline constexpr int sat = 5;
inline constexpr int count = 6;
} // namespace module

inline constexpr ChainOrder defaultChainOrder{module::sub, module::eq,   module::harm,
                                              module::sat, module::wide, module::comp};

/** The id text of a module number ("eq", "sub", ...); "" for any other number. */
const char* chainModuleId(int module);

/** Three bits per slot, slot 0 in the lowest bits. */
int packChainOrder(const ChainOrder& order);
ChainOrder unpackChainOrder(int packed);

/** The six ids joined by "," with no spaces. */
juce::String chainOrderToString(const ChainOrder& order);

/** Reads a stored order leniently: unknown ids and repeats are ignored, missing modules
    return to their default neighbourhood and "sub" always comes first. */
ChainOrder parseChainOrder(const juce::String& text);

} // namespace tavelorn::state
