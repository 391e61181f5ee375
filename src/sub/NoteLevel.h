#pragma once

#include "dsp/EnvelopeFollower.h"
#include "sub/LevelReference.h"
#include "sub/SubConfig.h"

#include <vector>

namespace tavelorn::sub
{
/** The full-range envelope of the block's mono input and the running level reference it
    feeds: what the sub and the harmonics engines both follow. Each engine keeps one for when
    it runs alone; the processor runs one for both, since they follow the same signal with
    the same tuning. Belongs to one thread (the audio thread). */
class NoteLevel
{
public:
    /** While no block runs, may allocate: rates <= 0 read 48000; sizes the envelope for
        blocks of up to maxBlockSize samples; ends with reset. */
    void prepare(const SubConfig& config, double sampleRate, int maxBlockSize);
    /** Clears the follower and the reference. */
    void reset();
    /** Audio thread: follows n samples of mono (a block longer than the prepared maximum is
        skipped and leaves everything as it was). */
    void update(const float* mono, int n);

    /** The envelope after each sample of the last block. */
    const float* envelope() const { return values.data(); }
    const LevelReference& reference() const { return level; }

private:
    dsp::EnvelopeFollower follower;
    LevelReference level;
    std::vector<float> values;
};

} // namespace tavelorn::sub
