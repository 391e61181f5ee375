/*
 * Records, on the audio thread, min/max buckets of the first window after each note onset into a
 * ring of shared slots, and hands the message thread consistent copies of them. pushBlock first
 * carries out a pending reset, then splits the block at the onset: the samples before it continue
 * the current slot, beginNote moves to the next slot and the rest start filling it. A version
 * counter per slot, odd while the writer rewrites it, lets the reader discard copies that
 * overlapped a rewrite. bucketSamples, bucketFill, openMin and openMax are used by the writer
 * alone.
 */
#include "monitor/NoteWaveformRing.h"
#include "monitor/MonitorConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace tavelorn::monitor
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

void NoteWaveformRing::prepare(double newSampleRate, float newWindowMs, int newBuckets)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : k::monitor::fallbackSampleRate;
    const int bucketTotal = std::clamp(newBuckets, 1, maxBuckets);
    windowMs.store(newWindowMs, relaxed);
    buckets.store(bucketTotal, relaxed);
    // Example: 48000 Hz, 400 ms and 128 buckets give 19200 samples and 150 per bucket; at 44100
    // Hz, 17640 / 128 truncates to 137, so the picture spans 17536 samples, slightly under 400 ms.
    const auto windowSamples =
        static_cast<int>(std::lround(sampleRate * static_cast<double>(newWindowMs) * 0.001));
    // At least one sample per bucket, so captureRange always moves forward.
    bucketSamples = std::max(1, windowSamples / bucketTotal);
    reset();
}

void NoteWaveformRing::reset()
{
    clearSlots();
    resetPending.store(false, std::memory_order_release);
}

void NoteWaveformRing::beginRewrite(SharedSlot& slot)
{
    // The version turns odd; the release fence orders that store before the field stores that
    // follow it.
    slot.version.store(slot.version.load(relaxed) + 1, relaxed);
    std::atomic_thread_fence(std::memory_order_release);
}

void NoteWaveformRing::endRewrite(SharedSlot& slot)
{
    // The release store makes every field written during the rewrite visible before the even
    // version.
    slot.version.store(slot.version.load(relaxed) + 1, std::memory_order_release);
}

void NoteWaveformRing::clearSlots()
{
    for (auto& slot : slots)
    {
        beginRewrite(slot);
        slot.used.store(false, relaxed);
        slot.cutShort.store(false, relaxed);
        slot.note.store(-1, relaxed);
        slot.bucketCount.store(0, relaxed);
        for (int b = 0; b < maxBuckets; ++b)
        {
            slot.minValues[static_cast<size_t>(b)].store(0.0f, relaxed);
            slot.maxValues[static_cast<size_t>(b)].store(0.0f, relaxed);
        }
        endRewrite(slot);
    }
    // The first beginNote after a clear lands on slot 0; zeroing bucketFill drops a half-filled
    // bucket.
    currentSlot.store(slotCount - 1, relaxed);
    bucketFill = 0;
}

void NoteWaveformRing::requestReset()
{
    resetPending.store(true, std::memory_order_release);
}

void NoteWaveformRing::pushBlock(const float* mono, int n, int onsetSample, int note)
{
    // The exchange runs each request once, here on the audio thread, the only thread that writes
    // the slots.
    if (resetPending.exchange(false, std::memory_order_acquire))
        clearSlots();
    if (mono == nullptr || n <= 0)
        return;

    // An onset at n ends the block on the old note and leaves the new slot empty; -1 or any value
    // beyond n counts as no onset.
    if (onsetSample >= 0 && onsetSample <= n)
    {
        captureRange(mono, 0, onsetSample);
        beginNote(note);
        captureRange(mono, onsetSample, n);
    }
    else
    {
        captureRange(mono, 0, n);
    }
}

// The ring overwrites its oldest note; a note still filling when the next one begins is
// marked as cut short.
void NoteWaveformRing::beginNote(int note)
{
    const int current = currentSlot.load(relaxed);
    auto& previous = slots[static_cast<size_t>(current)];
    // Only a slot that was in use and not yet full is marked.
    if (previous.used.load(relaxed) && previous.bucketCount.load(relaxed) < buckets.load(relaxed))
        previous.cutShort.store(true, relaxed);

    // With 8 slots, slot 7 wraps to 0, overwriting the oldest note.
    const int next = (current + 1) % slotCount;
    auto& slot = slots[static_cast<size_t>(next)];
    beginRewrite(slot);
    slot.used.store(true, relaxed);
    slot.cutShort.store(false, relaxed);
    slot.note.store(note, relaxed);
    slot.bucketCount.store(0, std::memory_order_release);
    endRewrite(slot);
    bucketFill = 0;
    currentSlot.store(next, relaxed);
}

void NoteWaveformRing::captureRange(const float* mono, int from, int to)
{
    auto& slot = slots[static_cast<size_t>(currentSlot.load(relaxed))];
    // Nothing is captured before the first onset or after a clear, while the current slot is
    // unused.
    if (!slot.used.load(relaxed))
        return;

    int count = slot.bucketCount.load(relaxed);
    const int bucketTotal = buckets.load(relaxed);
    // The open bucket's share of the range at a time, its extremes found over the run at once.
    for (int i = from; i < to && count < bucketTotal;)
    {
        const int run = std::min(to - i, bucketSamples - bucketFill);
        const auto range = juce::FloatVectorOperations::findMinAndMax(mono + i, run);
        // A fresh bucket starts from this run's extremes rather than merging them with the
        // previous bucket's.
        openMin = bucketFill == 0 ? range.getStart() : std::min(openMin, range.getStart());
        openMax = bucketFill == 0 ? range.getEnd() : std::max(openMax, range.getEnd());
        i += run;
        bucketFill += run;
        if (bucketFill < bucketSamples)
            continue;
        // The values are stored before the count is released, so a reader that acquires the count
        // sees them.
        slot.minValues[static_cast<size_t>(count)].store(openMin, relaxed);
        slot.maxValues[static_cast<size_t>(count)].store(openMax, relaxed);
        slot.bucketCount.store(++count, std::memory_order_release);
        bucketFill = 0;
    }
}

NoteWaveformRing::Slot NoteWaveformRing::copyOf(const SharedSlot& shared)
{
    Slot slot;
    slot.bucketCount = shared.bucketCount.load(std::memory_order_acquire);
    slot.used = shared.used.load(relaxed);
    slot.cutShort = shared.cutShort.load(relaxed);
    slot.note = shared.note.load(relaxed);
    for (int b = 0; b < maxBuckets; ++b)
    {
        slot.minValues[static_cast<size_t>(b)] =
            shared.minValues[static_cast<size_t>(b)].load(relaxed);
        slot.maxValues[static_cast<size_t>(b)] =
            shared.maxValues[static_cast<size_t>(b)].load(relaxed);
    }
    return slot;
}

// A copy taken while the writer was not rewriting the slot; after a few overlapping tries the
// slot reads as empty for this picture (the next one, a frame later, has it again).
NoteWaveformRing::Slot NoteWaveformRing::consistentCopyOf(const SharedSlot& shared)
{
    constexpr int attempts = 4;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // An odd version means a rewrite is in progress, so the next try starts at once, without
        // waiting.
        const unsigned before = shared.version.load(std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;
        const Slot copy = copyOf(shared);
        // An unchanged version after the fence means no rewrite began or ended during the copy.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (shared.version.load(relaxed) == before)
            return copy;
    }
    // After four failed tries the slot reads as empty.
    return {};
}

NoteWaveformRing::Snapshot NoteWaveformRing::snapshot() const
{
    Snapshot picture;
    picture.buckets = buckets.load(relaxed);
    picture.windowMs = windowMs.load(relaxed);
    // While a reset is pending, the picture keeps its sizes but shows no slots.
    if (resetPending.load(std::memory_order_acquire))
        return picture;

    const int current = currentSlot.load(relaxed);
    // Starting after the current slot gives oldest first: with current 2 the order is 3, 4, 5, 6,
    // 7, 0, 1, 2.
    for (int i = 0; i < slotCount; ++i)
        picture.slots[static_cast<size_t>(i)] =
            consistentCopyOf(slots[static_cast<size_t>((current + 1 + i) % slotCount)]);
    return picture;
}

} // namespace tavelorn::monitor
