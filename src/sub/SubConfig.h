#pragma once

#include "sub/SubConstants.h"

namespace tavelorn::sub
{
/** The fixed tuning of the sub engine; the harmonics engine shares it. Nothing changes it at
    run time. */
struct SubConfig
{
    // Range hysteresis of decideSub.
    float hysteresisSemitones = 1.0f;
    // The automatic octave crossfade starts this far below the sub band's top.
    float autoOctaveSemitones = 7.0f;
    // Pitch confidence needed to generate.
    float minConfidence = 0.4f;
    // Ceiling of a voice's target amplitude.
    float maxGain = 0.5f;
    float glideMs = 10.0f;
    float followerAttackMs = 5.0f;
    float followerReleaseMs = 60.0f;
    // Not used by the engines: the processor's clip indicator compares output peaks with it.
    float clipThreshold = k::sub::clipThreshold;
    // Rise and fall of the running level reference, per block.
    float levelRiseMs = 150.0f;
    float levelFallMs = 8000.0f;
    // The gate opens above gateLow of the level reference and is fully open at gateHigh.
    float gateLow = 0.05f;
    float gateHigh = 0.15f;
    // The envelope shaper's note starts at shapeOnRatio of the reference, ends at
    // shapeOffRatio; its peak decays over peakHoldMs.
    float shapeOnRatio = 0.15f;
    float shapeOffRatio = 0.05f;
    float peakHoldMs = 700.0f;
    // Voice gain rise and fall.
    float gainUpMs = k::sub::voiceGainUpMs;
    float gainDownMs = 12.0f;
};

} // namespace tavelorn::sub
