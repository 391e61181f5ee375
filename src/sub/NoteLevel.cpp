/*
 * Runs the full-range envelope follower over a block of mono into a buffer sized in prepare, then
 * gives that block's envelope to the level reference.
 */
#include "sub/NoteLevel.h"

#include "sub/SubConstants.h"

#include <algorithm>

namespace tavelorn::sub
{
void NoteLevel::prepare(const SubConfig& config, double sampleRate, int maxBlockSize)
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    // At least one slot, so neither the envelope buffer nor the reference's per-block coefficients
    // get a zero size.
    const int maxBlock = std::max(1, maxBlockSize);
    follower.prepare(fs, k::sub::fullRangeLowpassHz, 0.0f, config.followerAttackMs,
                     config.followerReleaseMs);
    level.prepare(config, fs, maxBlock);
    values.assign(static_cast<size_t>(maxBlock), 0.0f);
    reset();
}

void NoteLevel::reset()
{
    follower.reset();
    level.reset();
}

void NoteLevel::update(const float* mono, int n)
{
    // A bad block returns before the follower runs, so envelope() still holds the previous block's
    // values.
    if (n < 0 || static_cast<size_t>(n) > values.size() || mono == nullptr)
        return;
    // The envelope must be written before the reference reads its peak.
    follower.processInto(mono, values.data(), n);
    level.update(values.data(), n);
}

} // namespace tavelorn::sub
