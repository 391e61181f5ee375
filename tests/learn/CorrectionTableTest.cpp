/*
 * Checks how a learned result becomes a correction table: each observed note's loudness in phon,
 * taken from its fundamental level, is compared with a reference loudness and turned into a
 * harmonic correction in dB, clamped by the config, and gaps are filled from observed neighbours.
 * The last test maps the table onto the engines' per-MIDI-note curve.
 */
#include "learn/CorrectionTable.h"

#include "dsp/Loudness.h"
#include "dsp/Notes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using tavelorn::learn::buildCorrectionTable;
using tavelorn::learn::CorrectionConfig;
using tavelorn::learn::LearnResult;
using tavelorn::learn::ReferenceMode;
using NoteStats = tavelorn::monitor::NoteStats;

constexpr int midiLow = 12;
// Added to every dB level before it reaches complexSone, so a fundamental at -20 dB enters the
// model at 85.
constexpr float spl = 105.0f;

float loudnessOf(int midi, float h1Db)
{
    const float f0 = tavelorn::dsp::midiToFreq(static_cast<float>(midi));
    // Only the fundamental carries level; the other two levels sit at -120 dB before the offset,
    // so the result is the loudness of the fundamental alone.
    return tavelorn::dsp::phonFromSone(
        tavelorn::dsp::complexSone(f0, h1Db + spl, -120.0f + spl, -120.0f + spl));
}

// An observed note whose fundamental alone sounds at the wanted loudness (found by
// bisection; loudness rises with level).
NoteStats noteAtPhon(int midi, float phon)
{
    float lo = -100.0f;
    float hi = 0.0f;
    // Sixty halvings of the 100 dB range narrow it far below float resolution, so the midpoint is
    // the level whose loudness meets phon.
    for (int i = 0; i < 60; ++i)
    {
        const float mid = 0.5f * (lo + hi);
        (loudnessOf(midi, mid) < phon ? lo : hi) = mid;
    }
    NoteStats stats;
    stats.observed = true;
    stats.h1Db = 0.5f * (lo + hi);
    // p10 sits 6 dB below the median and p90 3 dB above it.
    stats.medianDb = -20.0f;
    stats.p10Db = -26.0f;
    stats.p90Db = -17.0f;
    return stats;
}

// A usable result with the given observed loudnesses (unset notes unobserved).
LearnResult resultWith(const std::vector<std::pair<int, float>>& phonByMidi)
{
    LearnResult result;
    result.seconds = 10.0;
    result.levelReference = 0.2f;
    result.notes.resize(37);
    for (const auto& [midi, phon] : phonByMidi)
        result.notes[static_cast<size_t>(midi - midiLow)] = noteAtPhon(midi, phon);
    return result;
}

const auto& noteAt(const tavelorn::learn::CorrectionTable& table, int midi)
{
    return table.notes[static_cast<size_t>(midi - midiLow)];
}

TEST(CorrectionTable, NoUsableDataGivesATableThatIsNotValid)
{
    LearnResult noNotes;
    noNotes.seconds = 5.0;
    noNotes.levelReference = 0.3f;
    // A result with no note entries at all is not valid, unlike the one with 37 unobserved notes
    // further down.
    EXPECT_FALSE(buildCorrectionTable(noNotes, ReferenceMode::MedianOfPerformance, 40, {}).valid);

    auto noLevel = resultWith({{40, 60.0f}});
    noLevel.levelReference = 0.0f;
    const auto table = buildCorrectionTable(noLevel, ReferenceMode::MedianOfPerformance, 40, {});
    EXPECT_FALSE(table.valid);
    EXPECT_TRUE(table.notes.empty());
}

TEST(CorrectionTable, LoudnessBoundsAndReference)
{
    const auto result = resultWith({{28, 50.0f}, {33, 60.0f}, {40, 70.0f}});
    const auto table = buildCorrectionTable(result, ReferenceMode::MedianOfPerformance, 40, {});
    ASSERT_TRUE(table.valid);
    EXPECT_EQ(table.midiLow, midiLow);
    EXPECT_EQ(table.levelReference, 0.2f);
    ASSERT_EQ(table.notes.size(), 37u);
    EXPECT_NEAR(table.referencePhon, 60.0f, 1e-3f);

    // Ten phon below the reference: the full boost; ten above: the full cut.
    EXPECT_FLOAT_EQ(noteAt(table, 28).harmCorrection, 3.0f);
    // The gap to the reference becomes one dB of correction per phon, clamped to 3 dB either way
    // by default; MIDI 33 sits on the reference and gets none.
    EXPECT_NEAR(noteAt(table, 33).harmCorrection, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(noteAt(table, 40).harmCorrection, -3.0f);

    // The low and high loudness move with the note's level spread.
    const auto& mid = noteAt(table, 33);
    EXPECT_LT(mid.phonLow, mid.phon);
    EXPECT_GT(mid.phonHigh, mid.phon);
    // Index 21 is MIDI 33; its phonLow is the loudness with the fundamental 6 dB down, the gap
    // between the p10 and median levels set in noteAtPhon.
    EXPECT_NEAR(mid.phonLow, loudnessOf(33, result.notes[21].h1Db - 6.0f), 1e-4f);

    // Spreads: RMS of (-10, 0, 10) before; (-7, 0, 7) after.
    EXPECT_NEAR(table.phonSpreadBefore, std::sqrt(200.0f / 3.0f), 1e-3f);
    // The 3 dB corrections pull the outer notes from 10 to 7 phon off the reference: about 8.16
    // before and 5.72 after.
    EXPECT_NEAR(table.phonSpreadAfter, std::sqrt(98.0f / 3.0f), 1e-3f);
}

TEST(CorrectionTable, BoundsFollowTheConfig)
{
    const auto result = resultWith({{28, 50.0f}, {33, 60.0f}, {40, 70.0f}});
    const CorrectionConfig config{5.0f, 1.5f, 105.0f};
    const auto table = buildCorrectionTable(result, ReferenceMode::MedianOfPerformance, 40, config);
    // With 5 dB of boost and 1.5 dB of cut, 10 phon below reaches 5 and 10 phon above stops at
    // -1.5.
    EXPECT_FLOAT_EQ(noteAt(table, 28).harmCorrection, 5.0f);
    EXPECT_FLOAT_EQ(noteAt(table, 40).harmCorrection, -1.5f);
}

struct ReferenceCase
{
    const char* name;
    ReferenceMode mode;
    int highestNote;
    float expectedPhon;
};

TEST(CorrectionTable, ReferenceChoice)
{
    // Four observed notes: the median is the upper middle one, 62.
    const auto result = resultWith({{30, 55.0f}, {31, 58.0f}, {35, 62.0f}, {38, 66.0f}});
    const ReferenceCase cases[] = {
        {"median, even count", ReferenceMode::MedianOfPerformance, 38, 62.0f},
        {"highest note", ReferenceMode::HighestNote, 38, 66.0f},
        {"highest note unobserved", ReferenceMode::HighestNote, 37, 62.0f},
        {"no observed range", ReferenceMode::HighestNote, -1, 62.0f},
        {"above the table", ReferenceMode::HighestNote, 60, 62.0f},
        {"fixed level reads the median", ReferenceMode::FixedLevel, 38, 62.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(buildCorrectionTable(result, c.mode, c.highestNote, {}).referencePhon,
                    c.expectedPhon, 1e-3f)
            << c.name;
}

TEST(CorrectionTable, GapsTakeTheirNearestObservedNeighbours)
{
    // Reference 60 (upper middle of 57, 60, 61): corrections +3, 0 and -1.
    const auto result = resultWith({{20, 57.0f}, {24, 61.0f}, {30, 60.0f}});
    const auto table = buildCorrectionTable(result, ReferenceMode::MedianOfPerformance, 30, {});
    ASSERT_TRUE(table.valid);
    EXPECT_NEAR(noteAt(table, 20).harmCorrection, 3.0f, 1e-3f);
    EXPECT_NEAR(noteAt(table, 24).harmCorrection, -1.0f, 1e-3f);

    // Between +3 and -1: the plain average, whatever the distance.
    for (const int midi : {21, 22, 23})
    {
        EXPECT_NEAR(noteAt(table, midi).harmCorrection, 1.0f, 1e-3f) << midi;
        // Filled notes are flagged interpolated, stay unobserved and carry no loudness of their
        // own.
        EXPECT_TRUE(noteAt(table, midi).interpolated);
        EXPECT_FALSE(noteAt(table, midi).observed);
        EXPECT_EQ(noteAt(table, midi).phon, 0.0f);
    }
    // Below the lowest and above the highest: a copy of the one neighbour.
    EXPECT_NEAR(noteAt(table, 12).harmCorrection, 3.0f, 1e-3f);
    EXPECT_NEAR(noteAt(table, 48).harmCorrection, 0.0f, 1e-3f);
    EXPECT_TRUE(noteAt(table, 48).interpolated);
    EXPECT_FALSE(noteAt(table, 20).interpolated);
}

TEST(CorrectionTable, NoObservedNoteIsValidWithNothingToCorrect)
{
    LearnResult result;
    result.seconds = 3.0;
    result.levelReference = 0.1f;
    result.notes.resize(37);
    // With nothing observed the table is still valid, but the reference, spread and every
    // correction stay 0 and no note is filled in.
    const auto table = buildCorrectionTable(result, ReferenceMode::HighestNote, 40, {});
    EXPECT_TRUE(table.valid);
    EXPECT_EQ(table.referencePhon, 0.0f);
    EXPECT_EQ(table.phonSpreadBefore, 0.0f);
    for (const auto& note : table.notes)
    {
        EXPECT_EQ(note.harmCorrection, 0.0f);
        EXPECT_FALSE(note.interpolated);
    }
}

// The table's note i is MIDI note midiLow + i of the engines' curve: an off-by-one would
// move every correction a semitone. Notes beyond the curve's ends are left out.
TEST(CorrectionTable, HarmCorrectionPutsEachNoteAtItsMidiNumber)
{
    struct Case
    {
        int midiLow;
        int notes;
    };
    // The values 0.1 times (i + 1) are distinct and nonzero, so any shift shows; with midiLow -2,
    // table notes 0 and 1 fall below MIDI 0 and curve note 0 reads 0.3.
    for (const auto& c : {Case{12, 37}, Case{0, 5}, Case{-2, 5}, Case{125, 5}})
    {
        tavelorn::learn::CorrectionTable table;
        table.valid = true;
        table.midiLow = c.midiLow;
        table.notes.resize(static_cast<size_t>(c.notes));
        for (int i = 0; i < c.notes; ++i)
            table.notes[static_cast<size_t>(i)].harmCorrection = 0.1f * static_cast<float>(i + 1);

        const auto curve = tavelorn::learn::harmCorrectionFrom(table);
        ASSERT_TRUE(curve.valid);
        for (int note = 0; note < tavelorn::sub::HarmCorrection::noteCount; ++note)
        {
            const int i = note - c.midiLow;
            const float expected = i >= 0 && i < c.notes ? 0.1f * static_cast<float>(i + 1) : 0.0f;
            EXPECT_EQ(curve.values[static_cast<size_t>(note)], expected)
                << "midiLow " << c.midiLow << " note " << note;
        }
    }
    tavelorn::learn::CorrectionTable invalid;
    invalid.notes.resize(3);
    invalid.notes[0].harmCorrection = 2.0f;
    // A table not marked valid yields an invalid curve even though it holds a correction.
    EXPECT_FALSE(tavelorn::learn::harmCorrectionFrom(invalid).valid);
}

} // namespace
