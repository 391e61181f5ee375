#pragma once

namespace tavelorn::monitor
{
/** One note of the map: what the stored frames of a MIDI note say. The monitor's rolling store
    summarises its frames into these, and a learn analysis keeps them as its per-note result.
    A value type. */
struct NoteStats
{
    bool observed = false;    // enough stored time and a confident enough median
    double seconds = 0.0;     // one analysis window per stored frame of the note
    float medianDb = -120.0f; // presence level
    float confidence = 0.0f;  // median pitch confidence
    float p10Db = -120.0f;
    float p90Db = -120.0f;
    float h1Db = -120.0f; // median fundamental level
    float h2Db = -120.0f; // median second-harmonic level
    float h3Db = -120.0f; // median third-harmonic level
};

} // namespace tavelorn::monitor
