#pragma once

#include "monitor/MonitorConstants.h"

#include <array>
#include <atomic>

namespace tavelorn::monitor
{
/** A small picture of the last eight notes: the first moments after each onset as
    minimum/maximum buckets. One writer (the audio thread, pushBlock) and one reader (the
    message thread, snapshot) share it without locks; the reader never writes the slots, it
    only asks the writer to clear them at its next block. */
class NoteWaveformRing
{
public:
    static constexpr int maxBuckets = k::monitor::waveformMaxBuckets;
    static constexpr int slotCount = k::monitor::waveformSlots;

    /** One note's picture. Buckets at or beyond bucketCount hold nothing of this note. */
    struct Slot
    {
        bool used = false;
        bool cutShort = false; // the next note began before this one's picture was full
        int note = -1;         // MIDI note
        int bucketCount = 0;   // completed buckets
        std::array<float, maxBuckets> minValues{};
        std::array<float, maxBuckets> maxValues{};
    };

    /** The ring as the reader sees it: oldest note first, newest last. */
    struct Snapshot
    {
        int buckets = 0;
        float windowMs = 0.0f;
        std::array<Slot, slotCount> slots{};
    };

    NoteWaveformRing() = default;

    /** While no block runs (the processor's prepare): a rate <= 0 reads 48000; the picture
        spans windowMs in 1 ... 128 buckets. Ends with reset(). */
    void prepare(double sampleRate, float windowMs, int buckets);
    /** While no block runs: empties every slot and drops a pending reset request. */
    void reset();
    /** Message thread: asks the audio thread to empty the ring at its next block; until
        then snapshots are empty. */
    void requestReset();

    /** Audio thread: takes one mono block. onsetSample (0 ... n, or -1 for none) is where a
        note begins; note is the held MIDI note when voiced, else -1. Never allocates. */
    void pushBlock(const float* mono, int n, int onsetSample, int note);

    /** Message thread: a copy of the eight slots, oldest first. The newest one may be
        mid-fill; the copy then shows it with the buckets completed so far. */
    Snapshot snapshot() const;

    int samplesPerBucket() const { return bucketSamples; }

private:
    // The slot as both threads share it: every field is atomic, so the reader's copy may be
    // out of date but never undefined. The writer publishes a bucket's values before it
    // counts the bucket (release), and the reader reads the count first (acquire). When the
    // writer gives the slot a new note or clears it, it makes version odd for the time it
    // takes, so a reader that overlapped it copies again instead of mixing two notes.
    struct SharedSlot
    {
        std::atomic<unsigned> version{0};
        std::atomic<bool> used{false};
        std::atomic<bool> cutShort{false};
        std::atomic<int> note{-1};
        std::atomic<int> bucketCount{0};
        std::array<std::atomic<float>, maxBuckets> minValues{};
        std::array<std::atomic<float>, maxBuckets> maxValues{};
    };
    static_assert(std::atomic<float>::is_always_lock_free, "the audio thread must not lock");

    void clearSlots();
    void beginNote(int note);
    static void beginRewrite(SharedSlot& slot);
    static void endRewrite(SharedSlot& slot);
    void captureRange(const float* mono, int from, int to);
    static Slot copyOf(const SharedSlot& shared);
    static Slot consistentCopyOf(const SharedSlot& shared);

    double sampleRate = k::monitor::fallbackSampleRate;
    // Read by snapshot() while a host may prepare again with the editor open.
    std::atomic<float> windowMs{k::monitor::waveformWindowMs};
    std::atomic<int> buckets{maxBuckets};
    int bucketSamples = 1;
    int bucketFill = 0; // samples already in the open bucket
    float openMin = 0.0f;
    float openMax = 0.0f;
    std::array<SharedSlot, slotCount> slots;
    std::atomic<int> currentSlot{slotCount - 1};
    std::atomic<bool> resetPending{false};
};

} // namespace tavelorn::monitor
