/*
 * Reads the per-note table, giving 0 outside 0 ... 127 and splitting each value into its positive
 * side and its negated negative side.
 */
#include "sub/HarmCorrection.h"

#include <algorithm>

namespace tavelorn::sub
{
float HarmCorrection::signedAt(int note) const
{
    if (note < 0 || note >= noteCount)
        return 0.0f;
    return values[static_cast<size_t>(note)];
}

float HarmCorrection::boostAt(int note) const
{
    return std::max(0.0f, signedAt(note));
}

float HarmCorrection::cutAt(int note) const
{
    return std::max(0.0f, -signedAt(note));
}

} // namespace tavelorn::sub
