#pragma once

#include "dsp/AnalysisConstants.h"

// Tuning constants of the note monitor, unit in the name.
namespace tavelorn::k
{
namespace monitor
{
// The monitor service drains the analysis frames this often ...
inline constexpr int drainRateHz = 20;
// ... in reads of at most this many frames.
inline constexpr int drainBatchFrames = 64;
// Time each stored frame stands for in a note's total (one energy analysis window).
inline constexpr double secondsPerFrame = analysis::energyWindowSeconds;
// Limits of the history length, in seconds of audible playing.
inline constexpr float minHistorySeconds = 10.0f;
inline constexpr float maxHistorySeconds = 3600.0f;
// Limits of the sound pressure level a full-scale signal is assumed to produce.
inline constexpr float minAssumedSplDb = 60.0f;
inline constexpr float maxAssumedSplDb = 130.0f;
// The waveform rings keep the first moments of the most recent notes as min/max buckets.
inline constexpr int waveformSlots = 8;
inline constexpr int waveformMaxBuckets = 128;
inline constexpr float waveformWindowMs = 400.0f;
inline constexpr double fallbackSampleRate = 48000.0;
} // namespace monitor
} // namespace tavelorn::k
