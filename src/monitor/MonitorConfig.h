#pragma once

#include "dsp/AnalysisConstants.h"

namespace tavelorn::monitor
{
/** How a rolling note store judges and keeps frames. Copied by value into each store; the
    processor's store keeps the defaults apart from the two user preferences. */
struct MonitorConfig
{
    // Frames older than this on the active-time clock are discarded.
    float historySeconds = 300.0f;
    // Full-band level a frame must exceed to count; the same gate runs the active-time clock.
    float gateDb = k::analysis::activeGateDb;
    // Weights of the 25-80, 80-250 and 250-800 Hz bands in the presence level.
    float subWeight = 0.5f;
    float lowWeight = 0.35f;
    float midWeight = 0.15f;
    // A note counts as observed with this much stored time and this median confidence.
    float minObservedSeconds = 0.5f;
    float minObservedConfidence = 0.5f;
    // Confidence a single frame needs to be stored.
    float minFrameConfidence = 0.4f;
    // The fundamental may sit at most this far below the full-band level: further down, the
    // window is carried by noise or harmonics rather than the note.
    float fundamentalRangeDb = 25.0f;
    // Notes of the map: C0 to C3 with octave offset 0.
    int midiLow = 12;
    int midiHigh = 48;
    // Sound pressure level of a full-scale signal, for the loudness views.
    float assumedSplAt0Dbfs = 105.0f;
};

} // namespace tavelorn::monitor
