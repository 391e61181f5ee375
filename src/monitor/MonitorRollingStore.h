#pragma once

#include "dsp/AnalysisChain.h"
#include "monitor/MonitorConfig.h"
#include "monitor/NoteStats.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace tavelorn::monitor
{
/** Keeps the analysis frames of confidently tracked notes for a limited history of played
    time and summarises them per MIDI note on request. Not thread-safe: each store belongs to
    one thread (the processor's to the message thread, the capture analysis's to its
    worker). */
class MonitorRollingStore
{
public:
    /** One note of the map. */
    using NoteStats = monitor::NoteStats;

    explicit MonitorRollingStore(const MonitorConfig& config = {});

    /** Judges a frame, stores it once its note is confirmed by a second consecutive frame,
        then drops what has fallen out of the history. Constant time apart from the drops. */
    void addFrame(const dsp::AnalysisFrame& frame);
    /** Forgets every frame and the note run in progress. */
    void clear();

    /** midiHigh - midiLow + 1 entries, index 0 = midiLow. Notes outside the range are
        stored but never appear here. */
    std::vector<NoteStats> computeMap() const;

    /** The weighted level of the three bass bands. */
    float presenceDbOf(const dsp::AnalysisFrame& frame) const;
    /** Active time between the oldest and the newest stored frame (0 when empty). */
    double analyzedSeconds() const;
    bool hasData() const { return !frames.empty(); }
    /** Moves on whenever what computeMap summarises may have changed: a map computed at the
        same revision is still current. */
    std::uint64_t revision() const { return changes; }
    std::size_t frameCount() const { return frames.size(); }
    const MonitorConfig& config() const { return settings; }

    /** Clamped to 10 ... 3600 s; takes effect at the next frame. */
    void setHistorySeconds(float seconds);
    /** Clamped to 60 ... 130 dB SPL. */
    void setAssumedSplAt0Dbfs(float spl);

    /** The first and last MIDI note of the longest run of consecutive observed notes (the
        lowest of equally long runs), or (-1, -1) when nothing is observed. */
    static std::pair<int, int> observedRange(const std::vector<NoteStats>& stats, int midiLow);
    /** The median of the observed notes' median presence levels (the upper middle value for
        an even count), or -120 dB when nothing is observed. */
    static float referencePresenceDb(const std::vector<NoteStats>& stats);

private:
    bool accepts(const dsp::AnalysisFrame& frame) const;
    void followRun(const dsp::AnalysisFrame& frame);
    void expireBefore(double activeSeconds);

    MonitorConfig settings;
    std::deque<dsp::AnalysisFrame> frames; // oldest first
    int runNote = -1;
    int runLength = 0;
    dsp::AnalysisFrame heldFrame; // first frame of a run, stored once the run is confirmed
    std::uint64_t changes = 0;
};

} // namespace tavelorn::monitor
