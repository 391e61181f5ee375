#include "sub/SubDecision.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::sub
{
namespace
{
SubDecision inactive(SubReason reason, const SubDecision& previous)
{
    SubDecision d;
    d.reason = reason;
    d.octaveMix = previous.octaveMix;
    return d;
}

// Low notes stay at their own octave; from the knee up to the sub band's top they cross
// over to the octave below.
float autoOctaveMix(float hz, const dsp::PlaybackProfile& profile, const SubConfig& config)
{
    const float top = profile.subUpperHz;
    const float knee =
        std::max(2.0f * profile.lowHz, top * std::exp2(-config.autoOctaveSemitones / 12.0f));
    if (knee >= top)
        return hz >= top ? 1.0f : 0.0f;
    return std::clamp(std::log2(hz / knee) / std::log2(top / knee), 0.0f, 1.0f);
}
} // namespace

const char* subReasonText(SubReason reason)
{
    switch (reason)
    {
    case SubReason::None:
        return "";
    case SubReason::NoNote:
        return "No stable note detected";
    case SubReason::LowConfidence:
        return "Low confidence - holding";
    case SubReason::BelowRange:
        return "Below playback range - no sub synthesis";
    case SubReason::OutOfRange:
        return "Out of automatic support range";
    }
    return "";
}

SubDecision decideSub(const dsp::PitchTracker::Estimate& estimate,
                      const dsp::PlaybackProfile& profile, OctaveMode mode,
                      const SubDecision& previous, const SubConfig& config)
{
    // A voiced estimate without a usable frequency (never expected) counts as no note.
    if (!estimate.voiced || !(estimate.frequencyHz > 0.0f))
        return inactive(SubReason::NoNote, previous);
    if (estimate.confidence < config.minConfidence)
        return inactive(SubReason::LowConfidence, previous);

    const float f = estimate.frequencyHz;
    const float semitone = std::exp2(config.hysteresisSemitones / 12.0f);

    // Once generating, a note may sink a semitone below the edge before it stops; once
    // stopped there, it must rise a semitone above the edge to start again.
    float lowerFactor = 1.0f;
    if (previous.active)
        lowerFactor = 1.0f / semitone;
    else if (previous.reason == SubReason::BelowRange)
        lowerFactor = semitone;
    if (f < profile.lowHz * lowerFactor)
        return inactive(SubReason::BelowRange, previous);

    const float upperLimit = 2.0f * profile.subUpperHz * (previous.active ? semitone : 1.0f);
    if (f > upperLimit)
        return inactive(SubReason::OutOfRange, previous);

    SubDecision d;
    d.active = true;
    d.reason = SubReason::None;
    d.unisonHz = f;
    d.octaveDownHz = 0.5f * f;
    switch (mode)
    {
    case OctaveMode::Same:
        d.octaveMix = 0.0f;
        break;
    case OctaveMode::Down:
        d.octaveMix = 1.0f;
        break;
    case OctaveMode::Auto:
    default:
        d.octaveMix = autoOctaveMix(f, profile, config);
        break;
    }
    return d;
}

} // namespace tavelorn::sub
