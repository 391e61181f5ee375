#pragma once

#include "learn/CaptureSegment.h"
#include "learn/CompactRing.h"
#include "learn/EnvelopeExtraction.h"
#include "monitor/NoteStats.h"
#include "sub/EnvelopeTemplate.h"

#include <atomic>
#include <utility>
#include <vector>

namespace tavelorn::learn
{
/** What the analysis of a capture found: what was played per note, the level and envelope
    references, and how far the three-harmonic loudness model strays from the loudness of the
    full spectrum. A value type. */
struct LearnResult
{
    double seconds = 0.0; // sum of the segments' durations
    int midiLow = 12;     // MIDI note of notes[0]
    std::vector<monitor::NoteStats> notes;
    std::pair<int, int> observedRange{-1, -1}; // longest run of consecutive observed notes
    float referencePresenceDb = -120.0f;       // median presence of the observed notes
    float levelReference = 0.0f; // 80th percentile of the envelope level (linear amplitude)
    sub::EnvelopeTemplate envelope;
    std::vector<float> modelSone; // per note; 0 where the note had no spectrum frame
    float modelDeviationMeanPhon = 0.0f;
    float modelDeviationMaxPhon = 0.0f;
    int modelDeviationMaxNote = -1;
    bool modelCompared = false;

    /** Something was analysed and it had a level. */
    bool hasData() const { return seconds > 0.0 && levelReference > 0.0f; }
    /** What the capture service counts as an analysis: notes and data. */
    bool isUsable() const { return !notes.empty() && hasData(); }
};

/** Any thread: input samples per envelope observation, about one per millisecond. */
int observationStep(double sampleRate);

/** Any thread: the level reference of a pool of envelope levels, the value of rank
    trunc((count - 1) * 0.8) in ascending order; 0 for an empty pool. */
float levelReferenceOf(std::vector<float> pool);

/** One observed note's distance between the loudness of its whole averaged spectrum and the
    three-harmonic model at its median partial levels. */
struct ModelDeviation
{
    int note = -1; // MIDI note
    float phon = 0.0f;
};

/** Any thread: writes the mean and the largest of the deviations into the result's model
    fields (modelCompared only when there is one); on equal largest deviations the lowest
    note is named. The deviations come in ascending note order. */
void summarizeModelDeviations(const std::vector<ModelDeviation>& deviations, LearnResult& result);

/** Any thread, re-entrant: replays the segments through private instances of the pitch
    tracker, energy analyzer, note store and envelope follower and adds per-note spectra.
    cancel, when given and set while the analysis runs, makes it return a default result
    early (a service being destroyed does not wait for a full analysis). */
LearnResult analyzeCapture(const std::vector<CaptureSegment>& segments, double sampleRate,
                           const std::atomic<bool>* cancel = nullptr);

/** The same for the automatic capture's ring, as one segment, oldest sample first. */
LearnResult analyzeRing(const CompactRing& ring, double sampleRate,
                        const std::atomic<bool>* cancel = nullptr);

} // namespace tavelorn::learn
