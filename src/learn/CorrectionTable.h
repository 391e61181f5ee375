#pragma once

#include "learn/LearnAnalysis.h"
#include "learn/LearnConstants.h"
#include "sub/HarmCorrection.h"

#include <vector>

namespace tavelorn::learn
{
/** What the notes are levelled towards. The editor offers the first two. */
enum class ReferenceMode
{
    MedianOfPerformance = 0,
    HighestNote = 1,
    FixedLevel = 2
};

/** Bounds of the correction and the playback level the loudness model assumes. */
struct CorrectionConfig
{
    float maxBoost = k::learn::correctionMaxBoostPhon; // largest positive correction, phon
    float maxCut = k::learn::correctionMaxCutPhon;     // largest negative one, as a magnitude
    float assumedSpl = 105.0f;                         // dB SPL of a full-scale signal
};

/** One note of the table. */
struct NoteCorrection
{
    bool observed = false;       // copied from the note's statistics
    bool interpolated = false;   // filled in from observed neighbours
    float phon = 0.0f;           // loudness at the median harmonic levels
    float phonLow = 0.0f;        // at the 10th-percentile level
    float phonHigh = 0.0f;       // at the 90th-percentile level
    float harmCorrection = 0.0f; // reference minus loudness, within the bounds
};

/** A per-note loudness correction derived from a capture analysis. */
struct CorrectionTable
{
    bool valid = false;
    int midiLow = 12;                  // MIDI note of notes[0]
    float referencePhon = 0.0f;        // target loudness
    float levelReference = 0.0f;       // copied from the analysis
    std::vector<NoteCorrection> notes; // one per note of the analysis
    float phonSpreadBefore = 0.0f;     // RMS distance from the reference over observed notes
    float phonSpreadAfter = 0.0f;      // the same with the correction added
};

/** Any thread: judges every observed note with the three-harmonic loudness model, levels it
    towards the reference within the bounds, and fills unobserved notes from their nearest
    observed neighbours. highestNote is used by ReferenceMode::HighestNote only. A result
    without usable data gives a table that is not valid. */
CorrectionTable buildCorrectionTable(const LearnResult& result, ReferenceMode mode, int highestNote,
                                     CorrectionConfig config);

/** Any thread: the per-note correction the harmonics engine and the presence EQ apply: entry
    midiLow + i of the curve takes note i of the table; notes outside the curve's range are
    left out. Not valid when the table is not. */
sub::HarmCorrection harmCorrectionFrom(const CorrectionTable& table);

} // namespace tavelorn::learn
