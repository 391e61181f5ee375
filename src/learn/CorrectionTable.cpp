/*
 * Turns a capture analysis into per-note loudness corrections. buildCorrectionTable converts each
 * observed note's three harmonic levels to phon at an assumed playback level and picks a
 * reference: the median observed loudness, or the highest note's when that mode applies. It then
 * clamps each difference to the bounds and fills unobserved notes from observed neighbours.
 * harmCorrectionFrom copies the result into a curve indexed by MIDI note.
 */
#include "learn/CorrectionTable.h"

#include "dsp/Loudness.h"
#include "dsp/Notes.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::learn
{
namespace
{
using NoteStats = monitor::NoteStats;

// Loudness of a note with all three partials moved by shiftDb.
float noteLoudness(const NoteStats& stats, float f0, float splOffset, float shiftDb)
{
    const float offset = splOffset + shiftDb;
    return dsp::phonFromSone(
        dsp::complexSone(f0, stats.h1Db + offset, stats.h2Db + offset, stats.h3Db + offset));
}

// The upper middle loudness of the observed notes; 0 when none is observed.
float medianObservedPhon(const std::vector<NoteCorrection>& notes)
{
    std::vector<float> phons;
    for (const auto& note : notes)
        if (note.observed)
            phons.push_back(note.phon);
    if (phons.empty())
        return 0.0f;
    // For an even count this is the upper of the two middle values, for example the third of four;
    // nth_element only reorders the local copy.
    const auto middle = phons.begin() + static_cast<std::ptrdiff_t>(phons.size() / 2);
    std::nth_element(phons.begin(), middle, phons.end());
    return *middle;
}

float referenceFor(const CorrectionTable& table, ReferenceMode mode, int highestNote)
{
    const float median = medianObservedPhon(table.notes);
    if (mode != ReferenceMode::HighestNote)
        return median;
    // HighestNote falls back to the median when that note lies outside the table or was not
    // observed.
    const int index = highestNote - table.midiLow;
    if (index < 0 || index >= static_cast<int>(table.notes.size()))
        return median;
    const auto& note = table.notes[static_cast<size_t>(index)];
    return note.observed ? note.phon : median;
}

// Unobserved notes take the plain average of the nearest observed note on each side, or the
// one side there is. Only observed notes are neighbours, so fills never feed each other.
void fillGaps(std::vector<NoteCorrection>& notes)
{
    const int count = static_cast<int>(notes.size());
    for (int i = 0; i < count; ++i)
    {
        auto& note = notes[static_cast<size_t>(i)];
        if (note.observed)
            continue;
        // Example: observed corrections of 2 at index 0 and 6 at index 3 give indices 1 and 2 a
        // correction of 4 each.
        int below = i - 1;
        while (below >= 0 && !notes[static_cast<size_t>(below)].observed)
            --below;
        int above = i + 1;
        while (above < count && !notes[static_cast<size_t>(above)].observed)
            ++above;
        const bool hasBelow = below >= 0;
        const bool hasAbove = above < count;
        if (!hasBelow && !hasAbove)
            continue;
        if (hasBelow && hasAbove)
            note.harmCorrection = 0.5f * (notes[static_cast<size_t>(below)].harmCorrection +
                                          notes[static_cast<size_t>(above)].harmCorrection);
        else
            note.harmCorrection =
                notes[static_cast<size_t>(hasBelow ? below : above)].harmCorrection;
        note.interpolated = true;
    }
}
} // namespace

CorrectionTable buildCorrectionTable(const LearnResult& result, ReferenceMode mode, int highestNote,
                                     CorrectionConfig config)
{
    CorrectionTable table;
    table.midiLow = result.midiLow;
    table.levelReference = result.levelReference;
    // An unusable analysis still passes midiLow and levelReference on, but the table has no notes
    // and stays invalid.
    if (!result.isUsable())
        return table;

    table.notes.resize(result.notes.size());
    for (size_t i = 0; i < result.notes.size(); ++i)
    {
        const auto& stats = result.notes[i];
        auto& note = table.notes[i];
        note.observed = stats.observed;
        if (!note.observed)
            continue;
        const float f0 = dsp::midiToFreq(static_cast<float>(table.midiLow + static_cast<int>(i)));
        note.phon = noteLoudness(stats, f0, config.assumedSpl, 0.0f);
        // The percentile loudnesses shift the median harmonic levels by each percentile's distance
        // from the median level.
        note.phonLow = noteLoudness(stats, f0, config.assumedSpl, stats.p10Db - stats.medianDb);
        note.phonHigh = noteLoudness(stats, f0, config.assumedSpl, stats.p90Db - stats.medianDb);
    }

    // Chosen only after every observed loudness is known, since the median needs them all.
    table.referencePhon = referenceFor(table, mode, highestNote);

    double sumBefore = 0.0;
    double sumAfter = 0.0;
    int counted = 0;
    for (auto& note : table.notes)
    {
        if (!note.observed)
            continue;
        // Negative bounds count as 0. Example: reference 80, loudness 74 and maxBoost 4 give +4,
        // leaving the note 2 phon below.
        note.harmCorrection =
            std::clamp(table.referencePhon - note.phon, -std::max(0.0f, config.maxCut),
                       std::max(0.0f, config.maxBoost));
        const double before = note.phon - table.referencePhon;
        const double after = before + note.harmCorrection;
        sumBefore += before * before;
        sumAfter += after * after;
        ++counted;
    }

    // Filled after the spread loop, so interpolated notes take clamped values and stay out of the
    // spread.
    fillGaps(table.notes);

    // With no observed note both spreads stay 0, yet the table is still marked valid.
    if (counted > 0)
    {
        table.phonSpreadBefore = static_cast<float>(std::sqrt(sumBefore / counted));
        table.phonSpreadAfter = static_cast<float>(std::sqrt(sumAfter / counted));
    }
    table.valid = true;
    return table;
}

sub::HarmCorrection harmCorrectionFrom(const CorrectionTable& table)
{
    sub::HarmCorrection result;
    if (!table.valid)
        return result;
    for (size_t i = 0; i < table.notes.size(); ++i)
    {
        // Index i of the table is MIDI note midiLow + i; curve entries the table does not reach
        // keep their defaults.
        const int note = table.midiLow + static_cast<int>(i);
        if (note >= 0 && note < sub::HarmCorrection::noteCount)
            result.values[static_cast<size_t>(note)] = table.notes[i].harmCorrection;
    }
    result.valid = true;
    return result;
}

} // namespace tavelorn::learn
