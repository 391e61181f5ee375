#pragma once

#include "ChainOrder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The six chain modules in one table: what the chain order stores, what the status bar's
// switch reads and which parameters switch each on and set its amount. Everything that lists
// the modules (the processor's switches, the setup panel, the status bar) reads this table; a
// display order is an array of module numbers.
namespace tavelorn::modules
{
struct Module
{
    int id = 0;             // the chain order's module number, this module's index in the table
    const char* key = "";   // as the stored chain order spells it: "sub", "eq", ...
    const char* label = ""; // the status bar's switch: "SUB", "EQ", ...
    const juce::ParameterID* enabled = nullptr;
    const juce::ParameterID* amount = nullptr;
};

using Table = std::array<Module, state::module::count>;

/** Any thread: the table, indexed by module number. */
const Table& table();

/** Any thread: one module's row; a number outside the table reads the first row. */
const Module& module(int id);

} // namespace tavelorn::modules
