#pragma once

#include "dsp/PitchTracker.h"
#include "dsp/PlaybackProfile.h"
#include "sub/SubConfig.h"

namespace tavelorn::sub
{
/** The choice parameter "sub.octave", in its item order. */
enum class OctaveMode
{
    Auto = 0,
    Same = 1,
    Down = 2
};

/** Why the sub is not generated; None while it is. The values are shown to the user. */
enum class SubReason
{
    None = 0,
    NoNote = 1,
    LowConfidence = 2,
    BelowRange = 3,
    OutOfRange = 4
};

/** Any thread: the user-facing text of a reason; "" for None and for unknown values. */
const char* subReasonText(SubReason reason);

/** Whether and how a block's note gets a sub. */
struct SubDecision
{
    bool active = false;
    float octaveMix = 0.0f; // 0: all level at the played octave, 1: all one octave down
    float unisonHz = 0.0f;
    float octaveDownHz = 0.0f;
    SubReason reason = SubReason::NoNote;
};

/** Any thread: the decision for an estimate under a profile. The previous decision gives a
    semitone of hysteresis at both ends of the range; inactive results keep its octave
    mix. */
SubDecision decideSub(const dsp::PitchTracker::Estimate& estimate,
                      const dsp::PlaybackProfile& profile, OctaveMode mode,
                      const SubDecision& previous, const SubConfig& config);

} // namespace tavelorn::sub
