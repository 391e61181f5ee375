#pragma once

#include <array>
#include <atomic>
#include <mutex>

namespace tavelorn::dsp
{
/** Hands whole records from writer threads to one real-time reader. Three slots: the reader
    owns one (the record it is using), the writers own one (the record being written), and
    the third is the latest finished record, waiting to be taken. Ownership moves only by
    atomic exchange, so the reader never sees a slot that is being written, never waits and
    never copies; a writer never touches the reader's slot, however often it publishes
    within one of the reader's blocks (intermediate records are simply skipped).

    T must be copy-assignable. Writers may block each other (they share a mutex); the reader
    never takes it. */
template <typename T>
class TripleBuffer
{
public:
    /** Any thread except the reader: copy value into the writers' slot and make it the
        latest. Publishing twice in a row is safe; the reader takes the newer one. */
    void publish(const T& value)
    {
        const std::lock_guard<std::mutex> writerLock(writerMutex);
        slots[writeSlot] = value;
        const int previous = middle.exchange(writeSlot | freshBit, std::memory_order_acq_rel);
        writeSlot = previous & slotMask;
    }

    /** The reader's thread (the audio thread), once per block: take the latest record if
        one was published since the last call, and return the reader's record. The reference
        stays valid and unchanged until the next acquire. */
    const T& acquire()
    {
        if ((middle.load(std::memory_order_relaxed) & freshBit) != 0)
            readSlot = middle.exchange(readSlot, std::memory_order_acq_rel) & slotMask;
        return slots[readSlot];
    }

    /** The reader's thread: the record taken by the last acquire. */
    const T& current() const { return slots[readSlot]; }

private:
    static constexpr int slotMask = 3;
    static constexpr int freshBit = 4;

    std::array<T, 3> slots{};
    int readSlot = 0;           // the reader's
    int writeSlot = 2;          // the writers', under writerMutex
    std::atomic<int> middle{1}; // slot index, plus freshBit once written
    std::mutex writerMutex;
};

} // namespace tavelorn::dsp
