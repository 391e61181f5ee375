#include "monitor/MonitorRollingStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using tavelorn::dsp::AnalysisFrame;
using tavelorn::monitor::MonitorConfig;
using tavelorn::monitor::MonitorRollingStore;
using NoteStats = MonitorRollingStore::NoteStats;

constexpr double frameSeconds = 0.085;

// A frame the store accepts: loud, voiced, confident, carried by its fundamental.
AnalysisFrame noteFrame(int note, double activeSeconds, float confidence = 0.9f)
{
    AnalysisFrame frame;
    frame.activeSeconds = activeSeconds;
    frame.voiced = true;
    frame.note = note;
    frame.frequencyHz = 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
    frame.midi = static_cast<float>(note);
    frame.confidence = confidence;
    frame.totalDb = -20.0f;
    frame.subDb = -24.0f;
    frame.lowDb = -30.0f;
    frame.midDb = -40.0f;
    frame.fundamentalDb = -22.0f;
    frame.harmonic2Db = -30.0f;
    frame.harmonic3Db = -36.0f;
    return frame;
}

// An audible frame the store rejects (no pitch): it still advances the clock.
AnalysisFrame unvoicedFrame(double activeSeconds)
{
    AnalysisFrame frame = noteFrame(40, activeSeconds);
    frame.voiced = false;
    frame.note = -1;
    return frame;
}

// Adds count frames of one note, one analysis window apart on the clock; returns the clock.
double play(MonitorRollingStore& store, int note, int count, double clock, float confidence = 0.9f)
{
    for (int i = 0; i < count; ++i)
    {
        clock += frameSeconds;
        store.addFrame(noteFrame(note, clock, confidence));
    }
    return clock;
}

const NoteStats& statsOf(const std::vector<NoteStats>& map, int note, int midiLow = 12)
{
    return map.at(static_cast<size_t>(note - midiLow));
}

TEST(MonitorRollingStore, SingleFrameOfANoteIsNeverStored)
{
    MonitorRollingStore store;
    store.addFrame(noteFrame(40, 0.085));
    store.addFrame(noteFrame(41, 0.170));
    EXPECT_EQ(store.frameCount(), 0u);
    EXPECT_FALSE(store.hasData());
}

TEST(MonitorRollingStore, SecondConsecutiveFrameStoresTheRunWhole)
{
    MonitorRollingStore store;
    store.addFrame(noteFrame(40, 0.085));
    store.addFrame(noteFrame(40, 0.170));
    EXPECT_EQ(store.frameCount(), 2u);
    store.addFrame(noteFrame(40, 0.255));
    EXPECT_EQ(store.frameCount(), 3u);
    // A new note is held back again until its second frame.
    store.addFrame(noteFrame(41, 0.340));
    EXPECT_EQ(store.frameCount(), 3u);
    store.addFrame(noteFrame(41, 0.425));
    EXPECT_EQ(store.frameCount(), 5u);
}

// Each way of failing acceptance, between two good frames of the same note: the bad frame
// is not stored and breaks the run, so neither neighbour is stored either.
TEST(MonitorRollingStore, RejectedFrameIsNotStoredAndBreaksTheRun)
{
    struct Case
    {
        const char* what;
        void (*spoil)(AnalysisFrame&);
    };
    const Case cases[] = {
        {"at the gate",
         [](AnalysisFrame& f)
         {
             f.totalDb = -72.0f;
             f.fundamentalDb = -80.0f;
         }},
        {"unvoiced", [](AnalysisFrame& f) { f.voiced = false; }},
        {"no held note", [](AnalysisFrame& f) { f.note = -1; }},
        {"confidence below 0.4", [](AnalysisFrame& f) { f.confidence = 0.39f; }},
        {"fundamental 30 dB down", [](AnalysisFrame& f) { f.fundamentalDb = f.totalDb - 30.0f; }},
        {"fundamental exactly 25 dB down",
         [](AnalysisFrame& f) { f.fundamentalDb = f.totalDb - 25.0f; }},
        {"NaN level",
         [](AnalysisFrame& f) { f.totalDb = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const auto& c : cases)
    {
        MonitorRollingStore store;
        AnalysisFrame bad = noteFrame(40, 0.170);
        c.spoil(bad);
        store.addFrame(noteFrame(40, 0.085));
        store.addFrame(bad);
        store.addFrame(noteFrame(40, 0.255));
        EXPECT_EQ(store.frameCount(), 0u) << c.what;
        // The run starts afresh after the bad frame.
        store.addFrame(noteFrame(40, 0.340));
        EXPECT_EQ(store.frameCount(), 2u) << c.what;
    }
}

TEST(MonitorRollingStore, FramesAtTheAcceptanceLimitsAreStored)
{
    MonitorRollingStore store;
    for (int i = 1; i <= 2; ++i)
    {
        AnalysisFrame frame = noteFrame(40, i * frameSeconds, 0.4f);
        frame.totalDb = -71.9f;
        frame.fundamentalDb = frame.totalDb - 24.9f;
        store.addFrame(frame);
    }
    EXPECT_EQ(store.frameCount(), 2u);
}

// Six frames make 0.51 s, enough to be observed; five make 0.425 s, never enough.
TEST(MonitorRollingStore, SixFramesAreObservedFiveAreNot)
{
    struct Case
    {
        int frames;
        float confidence;
        double seconds;
        bool observed;
    };
    const Case cases[] = {
        {6, 0.9f, 0.51, true},   {5, 1.0f, 0.425, false}, {6, 0.5f, 0.51, true},
        {6, 0.49f, 0.51, false}, {40, 0.45f, 3.4, false}, {1, 1.0f, 0.0, false},
    };
    for (const auto& c : cases)
    {
        MonitorRollingStore store;
        play(store, 30, c.frames, 0.0, c.confidence);
        const auto stats = statsOf(store.computeMap(), 30);
        EXPECT_NEAR(stats.seconds, c.seconds, 1e-9) << c.frames << " frames";
        EXPECT_EQ(stats.observed, c.observed) << c.frames << " frames at " << c.confidence;
    }
}

TEST(MonitorRollingStore, MapCoversNotes12To48AndIgnoresOthers)
{
    MonitorRollingStore store;
    double clock = 0.0;
    for (const int note : {11, 12, 48, 49, 60})
        clock = play(store, note, 8, clock);
    EXPECT_EQ(store.frameCount(), 40u); // stored, whatever the note
    const auto map = store.computeMap();
    ASSERT_EQ(map.size(), 37u);
    double total = 0.0;
    for (const auto& note : map)
        total += note.seconds;
    EXPECT_NEAR(total, 16 * frameSeconds, 1e-9);
    EXPECT_TRUE(statsOf(map, 12).observed);
    EXPECT_TRUE(statsOf(map, 48).observed);
}

TEST(MonitorRollingStore, MapFollowsTheConfiguredRange)
{
    MonitorConfig config;
    config.midiLow = 24;
    config.midiHigh = 35;
    MonitorRollingStore store(config);
    play(store, 24, 8, 0.0);
    const auto map = store.computeMap();
    ASSERT_EQ(map.size(), 12u);
    EXPECT_TRUE(map.front().observed);
}

// Presence levels 1 ... 10 in shuffled order: nearest rank with rounding picks index
// trunc(9p + 0.5): the 2nd, 6th (upper middle) and 9th values.
TEST(MonitorRollingStore, PercentilesUseNearestRankWithRounding)
{
    MonitorRollingStore store;
    const float levels[] = {7, 2, 9, 4, 1, 10, 6, 3, 8, 5};
    const float confidences[] = {0.6f, 0.9f, 0.7f, 0.8f, 0.5f, 0.95f, 0.65f, 0.75f, 0.85f, 0.55f};
    for (int i = 0; i < 10; ++i)
    {
        AnalysisFrame frame = noteFrame(36, (i + 1) * frameSeconds, confidences[i]);
        // Equal band levels make the presence level that value (weights sum to 1).
        frame.subDb = frame.lowDb = frame.midDb = -levels[i];
        frame.fundamentalDb = -20.0f - levels[i];
        frame.totalDb = frame.fundamentalDb + 1.0f;
        frame.harmonic2Db = -40.0f - levels[i];
        frame.harmonic3Db = -60.0f - levels[i];
        store.addFrame(frame);
    }
    const auto stats = statsOf(store.computeMap(), 36);
    constexpr float tolerance = 1e-4f; // the three weights sum to 1 only to float precision
    EXPECT_NEAR(stats.p10Db, -9.0f, tolerance);
    EXPECT_NEAR(stats.medianDb, -5.0f, tolerance);
    EXPECT_NEAR(stats.p90Db, -2.0f, tolerance);
    EXPECT_FLOAT_EQ(stats.h1Db, -25.0f);
    EXPECT_FLOAT_EQ(stats.h2Db, -45.0f);
    EXPECT_FLOAT_EQ(stats.h3Db, -65.0f);
    EXPECT_FLOAT_EQ(stats.confidence, 0.75f);
}

TEST(MonitorRollingStore, PercentilesOfOneValueAndOfNone)
{
    MonitorRollingStore store;
    // A confirmed run of two identical frames gives lists whose every percentile is that value.
    play(store, 40, 2, 0.0, 0.8f);
    const auto map = store.computeMap();
    const auto& played = statsOf(map, 40);
    const float presence = store.presenceDbOf(noteFrame(40, 0.0));
    EXPECT_FLOAT_EQ(played.medianDb, presence);
    EXPECT_FLOAT_EQ(played.p10Db, presence);
    EXPECT_FLOAT_EQ(played.p90Db, presence);
    EXPECT_FLOAT_EQ(played.confidence, 0.8f);

    const auto& silent = statsOf(map, 41);
    EXPECT_EQ(silent.seconds, 0.0);
    EXPECT_FALSE(silent.observed);
    for (const float db :
         {silent.medianDb, silent.p10Db, silent.p90Db, silent.h1Db, silent.h2Db, silent.h3Db})
        EXPECT_EQ(db, -120.0f);
    EXPECT_EQ(silent.confidence, 0.0f);
}

TEST(MonitorRollingStore, PresenceWeighsTheThreeBands)
{
    const MonitorRollingStore store;
    AnalysisFrame frame;
    frame.subDb = -10.0f;
    frame.lowDb = -20.0f;
    frame.midDb = -40.0f;
    EXPECT_NEAR(store.presenceDbOf(frame), 0.5f * -10 + 0.35f * -20 + 0.15f * -40, 1e-5f);
}

// With a 60 s history: a note, ten minutes of silence (the clock stands still), then new
// playing. The old frames stay until 60 s of new audible time have passed.
TEST(MonitorRollingStore, HistoryCountsAudibleTimeOnly)
{
    MonitorRollingStore store;
    store.setHistorySeconds(60.0f);
    double clock = play(store, 33, 12, 0.0);
    const double oldest = frameSeconds;
    ASSERT_EQ(store.frameCount(), 12u);

    AnalysisFrame silence; // below the gate: the analysis clock does not move
    silence.activeSeconds = clock;
    for (int i = 0; i < static_cast<int>(600.0 / frameSeconds); ++i)
        store.addFrame(silence);
    EXPECT_EQ(store.frameCount(), 12u);

    // New playing of another note, audible but mostly unvoiced, up to exactly 60 s past the
    // oldest frame: nothing has expired yet.
    while (clock + frameSeconds - oldest <= 60.0)
    {
        clock += frameSeconds;
        store.addFrame(unvoicedFrame(clock));
    }
    EXPECT_EQ(statsOf(store.computeMap(), 33).seconds, 12 * frameSeconds);

    clock = play(store, 45, 3, clock);
    const auto map = store.computeMap();
    EXPECT_LT(statsOf(map, 33).seconds, 12 * frameSeconds);
    EXPECT_NEAR(statsOf(map, 45).seconds, 3 * frameSeconds, 1e-9);
    EXPECT_LE(store.analyzedSeconds(), 60.0);
}

// Rejected frames expire the history as well as accepted ones.
TEST(MonitorRollingStore, EveryFrameDrivesExpiry)
{
    MonitorRollingStore store;
    store.setHistorySeconds(10.0f);
    play(store, 40, 10, 0.0);
    store.addFrame(unvoicedFrame(100.0));
    EXPECT_FALSE(store.hasData());
}

TEST(MonitorRollingStore, HistoryChangeTakesEffectAtTheNextFrame)
{
    MonitorRollingStore store;
    const double clock = play(store, 40, 200, 0.0); // 17 s
    store.setHistorySeconds(10.0f);
    EXPECT_EQ(store.frameCount(), 200u);
    store.addFrame(unvoicedFrame(clock));
    EXPECT_LE(store.analyzedSeconds(), 10.0);
    EXPECT_GT(store.analyzedSeconds(), 10.0 - frameSeconds);
}

TEST(MonitorRollingStore, SettingsAreClamped)
{
    struct Case
    {
        float given;
        float history;
        float spl;
    };
    const Case cases[] = {
        {5.0f, 10.0f, 60.0f},     {10.0f, 10.0f, 60.0f},      {105.0f, 105.0f, 105.0f},
        {200.0f, 200.0f, 130.0f}, {4000.0f, 3600.0f, 130.0f}, {-1.0f, 10.0f, 60.0f},
    };
    for (const auto& c : cases)
    {
        MonitorRollingStore store;
        store.setHistorySeconds(c.given);
        store.setAssumedSplAt0Dbfs(c.given);
        EXPECT_EQ(store.config().historySeconds, c.history) << c.given;
        EXPECT_EQ(store.config().assumedSplAt0Dbfs, c.spl) << c.given;
    }

    MonitorRollingStore store;
    store.setHistorySeconds(std::numeric_limits<float>::quiet_NaN());
    store.setAssumedSplAt0Dbfs(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(store.config().historySeconds, 300.0f);
    EXPECT_EQ(store.config().assumedSplAt0Dbfs, 105.0f);
}

TEST(MonitorRollingStore, ClearForgetsFramesAndTheRun)
{
    MonitorRollingStore store;
    play(store, 40, 5, 0.0);
    store.addFrame(noteFrame(41, 1.0)); // held, not yet stored
    store.clear();
    EXPECT_FALSE(store.hasData());
    EXPECT_EQ(store.analyzedSeconds(), 0.0);
    store.addFrame(noteFrame(41, 1.085));
    EXPECT_EQ(store.frameCount(), 0u);
}

// The panel recomputes the map only when the revision moved: every change of what the map
// summarises must move it, and a frame that changes nothing stored need not.
TEST(MonitorRollingStore, RevisionMovesWithEveryChangeToTheSummary)
{
    MonitorRollingStore store;
    store.setHistorySeconds(10.0f);
    double clock = 0.0;
    const struct
    {
        const char* what;
        std::function<void()> step;
        bool moves;
    } steps[] = {
        {"a held first frame", [&] { clock = play(store, 40, 1, clock); }, false},
        {"the second frame stores the run", [&] { clock = play(store, 40, 1, clock); }, true},
        {"a rejected frame", [&] { store.addFrame(unvoicedFrame(clock)); }, false},
        {"frames expire", [&] { store.addFrame(unvoicedFrame(clock + 60.0)); }, true},
        {"the history changes", [&] { store.setHistorySeconds(20.0f); }, true},
        {"the level scale changes", [&] { store.setAssumedSplAt0Dbfs(95.0f); }, true},
        {"clear", [&] { store.clear(); }, true},
    };
    for (const auto& s : steps)
    {
        const auto before = store.revision();
        s.step();
        EXPECT_EQ(store.revision() != before, s.moves) << s.what;
    }
}

TEST(MonitorRollingStore, AnalyzedSecondsSpansOldestToNewest)
{
    MonitorRollingStore store;
    EXPECT_EQ(store.analyzedSeconds(), 0.0);
    play(store, 40, 11, 2.0);
    EXPECT_NEAR(store.analyzedSeconds(), 10 * frameSeconds, 1e-9);
}

std::vector<NoteStats> observedAt(std::initializer_list<int> indices, int count = 37)
{
    std::vector<NoteStats> stats(static_cast<size_t>(count));
    for (const int i : indices)
        stats[static_cast<size_t>(i)].observed = true;
    return stats;
}

TEST(MonitorRollingStore, ObservedRangeIsTheLongestRun)
{
    struct Case
    {
        std::vector<NoteStats> stats;
        std::pair<int, int> range;
    };
    const Case cases[] = {
        {observedAt({8, 9, 10, 18, 19, 20}), {20, 22}}, // notes 20-22 and 30-32: the lowest wins
        {observedAt({8, 9, 18, 19, 20}), {30, 32}},     // a strictly longer run replaces it
        {observedAt({}), {-1, -1}},
        {observedAt({36}), {48, 48}}, // a run reaching the last note is closed
        {observedAt({0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                     19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}),
         {12, 48}},
        {{}, {-1, -1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonitorRollingStore::observedRange(c.stats, 12), c.range);
}

TEST(MonitorRollingStore, ReferencePresenceIsTheUpperMedianOfObservedNotes)
{
    const auto withMedians = [](std::initializer_list<float> medians, bool observed)
    {
        std::vector<NoteStats> stats;
        for (const float m : medians)
        {
            NoteStats note;
            note.observed = observed;
            note.medianDb = m;
            stats.push_back(note);
        }
        return stats;
    };
    EXPECT_EQ(MonitorRollingStore::referencePresenceDb(withMedians({0, -30, -10, -20}, true)),
              -10.0f);
    EXPECT_EQ(MonitorRollingStore::referencePresenceDb(withMedians({-5, -40, -15}, true)), -15.0f);
    EXPECT_EQ(MonitorRollingStore::referencePresenceDb(withMedians({-5, -40}, false)), -120.0f);
    EXPECT_EQ(MonitorRollingStore::referencePresenceDb({}), -120.0f);

    auto mixed = withMedians({-30, -20, -10, 0}, true);
    mixed.push_back(NoteStats{}); // unobserved notes do not count
    mixed.back().medianDb = 50.0f;
    EXPECT_EQ(MonitorRollingStore::referencePresenceDb(mixed), -10.0f);
}

} // namespace
