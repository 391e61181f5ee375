/*
 * Filters analysis frames into a deque of confirmed note frames and summarises them per MIDI note.
 * addFrame passes each frame through accepts and followRun, which holds back a run's first frame
 * until a second consecutive frame of the same note arrives. It then drops frames whose
 * active-time stamp lies more than historySeconds behind the incoming frame's. computeMap groups
 * the stored frames by note and takes percentiles of each list, and observedRange and
 * referencePresenceDb work on that map alone. Each change to the stored frames or the settings
 * moves the revision counter on, so a map computed at the same revision can be reused.
 */
#include "monitor/MonitorRollingStore.h"
#include "dsp/AnalysisConstants.h"
#include "monitor/MonitorConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::monitor
{
namespace
{
namespace km = k::monitor;

constexpr float floorDb = k::analysis::levelFloorDb;

// Nearest-rank percentile with rounding: the element that would sit at index
// trunc((count - 1) * p + 0.5) of the ascending list. Reorders the list (selection, no sort).
float percentile(std::vector<float>& values, double p, float whenEmpty)
{
    if (values.empty())
        return whenEmpty;
    // Examples: for 5 values, p 0.1 gives trunc(0.9) = 0 (the smallest), p 0.5 gives 2 and p 0.9
    // gives trunc(4.1) = 4 (the largest); for 4 values, p 0.5 gives 2, the upper middle value.
    const auto rank = static_cast<std::ptrdiff_t>(static_cast<double>(values.size() - 1) * p + 0.5);
    const auto nth = values.begin() + rank;
    // Each call selects over the whole list again, so the reordering left by an earlier call on
    // the same list does not change the result.
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

// What one note's stored frames contribute to its statistics.
struct NoteLists
{
    std::vector<float> presence;
    std::vector<float> confidence;
    std::vector<float> fundamental;
    std::vector<float> harmonic2;
    std::vector<float> harmonic3;

    void reserve(std::size_t n)
    {
        for (auto* list : {&presence, &confidence, &fundamental, &harmonic2, &harmonic3})
            list->reserve(n);
    }
};
} // namespace

MonitorRollingStore::MonitorRollingStore(const MonitorConfig& config)
    : settings(config)
{
}

void MonitorRollingStore::addFrame(const dsp::AnalysisFrame& frame)
{
    followRun(frame);
    // Expiry is measured against the incoming frame's clock even when that frame was rejected.
    expireBefore(frame.activeSeconds);
}

bool MonitorRollingStore::accepts(const dsp::AnalysisFrame& frame) const
{
    // All five tests must pass. Example with the default range of 25 dB: at a full-band level of
    // -20 dB, the fundamental must lie above -45 dB.
    return frame.totalDb > settings.gateDb && frame.voiced && frame.note >= 0 &&
           frame.confidence >= settings.minFrameConfidence &&
           frame.fundamentalDb > frame.totalDb - settings.fundamentalRangeDb;
}

// A stray frame of a note never reaches the store: a run is stored from its second
// consecutive accepted frame on, together with the first one held back until then.
void MonitorRollingStore::followRun(const dsp::AnalysisFrame& frame)
{
    // A rejected frame ends the run; a first frame still held back from it is never stored.
    if (!accepts(frame))
    {
        runNote = -1;
        runLength = 0;
        return;
    }
    // A different note starts a new run and replaces the held frame, so a single frame between two
    // runs is lost. Example: notes 40, 41, 41 store only the two frames of 41.
    if (frame.note != runNote)
    {
        runNote = frame.note;
        runLength = 1;
        heldFrame = frame;
        return;
    }
    ++runLength;
    // The held frame goes in before the current one so the deque stays oldest first; from the
    // third frame on, only the current frame is added.
    if (runLength == 2)
        frames.push_back(heldFrame);
    frames.push_back(frame);
    // One revision step per call, even when two frames were stored.
    ++changes;
}

// The clock only runs while the input is audible, so the history counts played time and
// nothing expires during silence.
void MonitorRollingStore::expireBefore(double activeSeconds)
{
    // Relies on the frames being oldest first. The test is strict: with 300 s of history and a
    // clock at 400 s, a frame at 100 s stays and one at 99.9 s goes.
    while (!frames.empty() &&
           activeSeconds - frames.front().activeSeconds > settings.historySeconds)
    {
        frames.pop_front();
        ++changes;
    }
}

void MonitorRollingStore::clear()
{
    frames.clear();
    // With runNote at -1, the next accepted frame starts a new run and overwrites the held frame,
    // so nothing from before the clear is stored.
    runNote = -1;
    runLength = 0;
    ++changes;
}

std::vector<MonitorRollingStore::NoteStats> MonitorRollingStore::computeMap() const
{
    const int low = settings.midiLow;
    // An inverted range gives an empty map; the defaults 12 ... 48 give 37 entries.
    const int noteCount = std::max(0, settings.midiHigh - low + 1);
    // Example with the defaults: note 11 gives -1, note 12 gives 0, note 48 gives 36 and note 49
    // gives -1.
    const auto indexOf = [low, noteCount](int note)
    { return note >= low && note - low < noteCount ? note - low : -1; };

    // Counting first lets every list be allocated once.
    std::vector<std::size_t> counts(static_cast<std::size_t>(noteCount), 0);
    for (const auto& frame : frames)
        if (const int i = indexOf(frame.note); i >= 0)
            ++counts[static_cast<std::size_t>(i)];

    std::vector<NoteLists> lists(static_cast<std::size_t>(noteCount));
    for (std::size_t i = 0; i < lists.size(); ++i)
        lists[i].reserve(counts[i]);
    for (const auto& frame : frames)
    {
        const int i = indexOf(frame.note);
        if (i < 0)
            continue;
        auto& note = lists[static_cast<std::size_t>(i)];
        note.presence.push_back(presenceDbOf(frame));
        note.confidence.push_back(frame.confidence);
        note.fundamental.push_back(frame.fundamentalDb);
        note.harmonic2.push_back(frame.harmonic2Db);
        note.harmonic3.push_back(frame.harmonic3Db);
    }

    std::vector<NoteStats> map(static_cast<std::size_t>(noteCount));
    for (std::size_t i = 0; i < map.size(); ++i)
    {
        auto& note = lists[i];
        auto& stats = map[i];
        // Stored time comes from the frame count, not from the span of the clock, so gaps in
        // playing do not add to it.
        stats.seconds = static_cast<double>(counts[i]) * km::secondsPerFrame;
        // A note with no frames gets the floor level for every band and a confidence of 0.
        stats.medianDb = percentile(note.presence, 0.5, floorDb);
        stats.p10Db = percentile(note.presence, 0.1, floorDb);
        stats.p90Db = percentile(note.presence, 0.9, floorDb);
        stats.h1Db = percentile(note.fundamental, 0.5, floorDb);
        stats.h2Db = percentile(note.harmonic2, 0.5, floorDb);
        stats.h3Db = percentile(note.harmonic3, 0.5, floorDb);
        stats.confidence = percentile(note.confidence, 0.5, 0.0f);
        // Both tests must hold; a note with no frames always fails, because its seconds are 0.
        stats.observed = stats.seconds >= static_cast<double>(settings.minObservedSeconds) &&
                         stats.confidence >= settings.minObservedConfidence;
    }
    return map;
}

float MonitorRollingStore::presenceDbOf(const dsp::AnalysisFrame& frame) const
{
    return settings.subWeight * frame.subDb + settings.lowWeight * frame.lowDb +
           settings.midWeight * frame.midDb;
}

double MonitorRollingStore::analyzedSeconds() const
{
    if (frames.empty())
        return 0.0;
    // A single stored frame gives 0.
    return frames.back().activeSeconds - frames.front().activeSeconds;
}

void MonitorRollingStore::setHistorySeconds(float seconds)
{
    // NaN is skipped because std::clamp would pass it through unchanged; infinities clamp to the
    // limits.
    if (std::isnan(seconds))
        return;
    settings.historySeconds = std::clamp(seconds, km::minHistorySeconds, km::maxHistorySeconds);
    ++changes;
}

void MonitorRollingStore::setAssumedSplAt0Dbfs(float spl)
{
    if (std::isnan(spl))
        return;
    settings.assumedSplAt0Dbfs = std::clamp(spl, km::minAssumedSplDb, km::maxAssumedSplDb);
    ++changes;
}

std::pair<int, int> MonitorRollingStore::observedRange(const std::vector<NoteStats>& stats,
                                                       int midiLow)
{
    const int count = static_cast<int>(stats.size());
    // Trace with observed flags F,T,T,F,T and midiLow 12: the run closing at index 3 has length 2
    // and becomes the best; the run closed by the extra step has length 1 and loses, giving (13,
    // 14). The strict comparison keeps the lowest of equally long runs.
    int bestStart = -1;
    int bestLength = 0;
    int runStart = 0;
    // One step past the end counts as not observed, which closes the last run.
    for (int i = 0; i <= count; ++i)
    {
        if (i < count && stats[static_cast<std::size_t>(i)].observed)
            continue;
        const int length = i - runStart;
        if (length > bestLength)
        {
            bestStart = runStart;
            bestLength = length;
        }
        runStart = i + 1;
    }
    if (bestLength == 0)
        return {-1, -1};
    return {midiLow + bestStart, midiLow + bestStart + bestLength - 1};
}

float MonitorRollingStore::referencePresenceDb(const std::vector<NoteStats>& stats)
{
    std::vector<float> medians;
    for (const auto& note : stats)
        if (note.observed)
            medians.push_back(note.medianDb);
    if (medians.empty())
        return floorDb;
    // Index size / 2 is the middle for an odd count; for 4 values it picks index 2.
    const auto middle = medians.begin() + static_cast<std::ptrdiff_t>(medians.size() / 2);
    std::nth_element(medians.begin(), middle, medians.end());
    return *middle;
}

} // namespace tavelorn::monitor
