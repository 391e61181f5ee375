#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace tavelorn::dsp
{
/** A single-producer single-consumer mono hand-over from the audio thread to one editor
    reader. Storage is sized once, at construction, and never reallocated: a host may prepare
    the processor again while the editor's timers read. Until the first prepare() every write
    is dropped. A block that does not fit whole is dropped whole, so readers never see a torn
    block. */
class MonoTap
{
public:
    explicit MonoTap(int capacitySamples);

    /** While no block runs, from any thread, also while the reader reads: starts taking
        writes. What the reader has not taken yet stays. */
    void prepare();

    /** Audio thread: writes the per-sample average of the buffer's channels. */
    void writeChannelAverage(const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Audio thread: writes a mono block as it is. */
    void writeSamples(const float* samples, int numSamples);

    /** The single reader thread: copies up to maxSamples in FIFO order and consumes them. */
    int read(float* dest, int maxSamples);

    int capacity() const { return fifo.getTotalSize(); }
    /** Whether prepare() has been called. */
    bool isPrepared() const { return prepared.load(std::memory_order_acquire); }

private:
    template <typename FillStretch>
    void write(int numSamples, FillStretch&& fill);

    juce::AbstractFifo fifo;
    std::vector<float> storage;
    std::atomic<bool> prepared{false};
};

} // namespace tavelorn::dsp
