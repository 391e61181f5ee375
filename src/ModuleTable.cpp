/*
 * Builds the six-row module table once, on the first call, by placing each row at its own module
 * number so that a row's id always equals its index. module() looks up one row, with a guard on
 * the number.
 */
#include "ModuleTable.h"

#include "Parameters.h"

namespace tavelorn::modules
{
const Table& table()
{
    namespace m = state::module;
    static const Table rows = []
    {
        Table t{};
        t[m::eq] = {m::eq, "eq", "EQ", &params::presenceEnabled, &params::presenceAmount};
        t[m::sub] = {m::sub, "sub", "SUB", &params::subEnabled, &params::subAmount};
        t[m::harm] = {m::harm, "harm", "HARM", &params::harmEnabled, &params::harmAmount};
        t[m::wide] = {m::wide, "wide", "WIDE", &params::wideEnabled, &params::wideAmount};
        t[m::comp] = {m::comp, "comp", "COMP", &params::compEnabled, &params::compAmount};
        t[m::sat] = {m::sat, "sat", "SAT", &params::satEnabled, &params::satAmount};
        return t;
    }();
    return rows;
}

const Module& module(int id)
{
    const auto& rows = table();
    // Any number outside 0..count-1, such as -1 or count itself, returns the row at index 0
    // instead of reading past the array.
    return rows[id >= 0 && id < static_cast<int>(rows.size()) ? static_cast<size_t>(id) : 0];
}

} // namespace tavelorn::modules
