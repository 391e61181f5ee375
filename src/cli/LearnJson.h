#pragma once

#include "learn/CorrectionTable.h"
#include "learn/LearnAnalysis.h"

#include <juce_core/juce_core.h>

namespace tavelorn::cli
{
/** Any thread: the learn result and its correction table as one JSON object: the result's
    fields under their own names, one object per note of the map (its statistics plus the
    table's phon and harmCorrection), and the table's reference and spreads. Non-finite
    numbers are written as null. */
juce::var learnResultJson(const learn::LearnResult& result, const learn::CorrectionTable& table);

} // namespace tavelorn::cli
