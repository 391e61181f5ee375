#pragma once

// Tuning constants of the capture and the learn analysis, unit in the name.
namespace tavelorn::k
{
namespace capture
{
// The automatic capture starts after this much continuous playing ...
inline constexpr double autoStartSeconds = 2.0;
// ... and stops after this much continuous quiet or stopped transport.
inline constexpr double autoStopSeconds = 3.0;
// A block counts as playing when its mono peak is above this.
inline constexpr float activePeak = 0.001f;
// Limit of the manual capture (all segments together) and length of the automatic ring.
inline constexpr float maxSeconds = 180.0f;
// Samples per point of a segment's min/max overview.
inline constexpr int peakBlockSamples = 512;
// The automatic ring keeps its samples in blocks of this many, each with its own scale.
inline constexpr int compactBlockSamples = 512;
// Capacity of each capture FIFO; one slot always stays free.
inline constexpr int fifoCapacitySamples = 32768;
// The service drains its FIFOs this often.
inline constexpr int drainRateHz = 20;
// The first automatic analysis waits for this much collected playing ...
inline constexpr double autoFirstAnalysisSeconds = 20.0;
// ... each later one for this much more, until the ring has filled.
inline constexpr double autoAnalysisSpacingSeconds = 15.0;
} // namespace capture

namespace learn
{
// Bounds of the learned correction, in phon: the most it lifts and the most it cuts a note.
inline constexpr float correctionMaxBoostPhon = 3.0f;
inline constexpr float correctionMaxCutPhon = 3.0f;
// The capture is replayed through the analysis in blocks of this size; a shorter tail is not
// analysed.
inline constexpr int analysisBlockSamples = 512;
// The envelope is observed at about this rate.
inline constexpr double observationRateHz = 1000.0;
// Every this many samples an envelope value is offered to the level pool ...
inline constexpr int levelPoolStride = 64;
// ... when it is above this (silence carries no level).
inline constexpr float levelPoolFloor = 1e-4f;
// The level reference is this percentile of the pool.
inline constexpr double levelReferencePercentile = 0.8;
// Envelope follower of the analysis: full band below this corner, with these times.
inline constexpr float followerLowpassHz = 250.0f;
inline constexpr float followerAttackMs = 5.0f;
inline constexpr float followerReleaseMs = 60.0f;
// The capture's own note store never lets a frame expire.
inline constexpr float storeHistorySeconds = 1e9f;
// Per-note spectra: 4096-point transforms over non-overlapping frames.
inline constexpr int spectrumOrder = 12;
inline constexpr int spectrumSize = 1 << spectrumOrder;
inline constexpr int spectrumBins = spectrumSize / 2;
// Added to every power before the logarithm, so empty bins stay finite.
inline constexpr double spectrumPowerFloor = 1e-20;

// Envelope extraction: the pitch of a note is taken between these times after its onset.
inline constexpr double notePitchFromSeconds = 0.03;
inline constexpr double notePitchToSeconds = 0.15;
// Points of the averaged curve below this peak are left as they are (no normalisation).
inline constexpr float curveNormaliseFloor = 1e-4f;
} // namespace learn
} // namespace tavelorn::k
