#pragma once

// Tuning constants, by area, with their unit in the name.
namespace tavelorn::k
{
namespace sub
{
// Gain rise of the sub voice; also the default attack of the harmonics.
inline constexpr float voiceGainUpMs = 2.0f;
// Output peak above which the clip indicator lights.
inline constexpr float clipThreshold = 0.999f;
} // namespace sub

namespace processor
{
// Rate used for timing when a host gives none.
inline constexpr double fallbackSampleRate = 48000.0;
// Capacity of each mono tap handed to the editor.
inline constexpr int tapCapacitySamples = 32768;
inline constexpr double outputGainRampSeconds = 0.02;
// Output levels at or below this are silence.
inline constexpr float outputSilenceFloorDb = -100.0f;
} // namespace processor

namespace capture
{
// The automatic capture starts after this much continuous playing ...
inline constexpr double autoStartSeconds = 2.0;
// ... and stops after this much continuous quiet or stopped transport.
inline constexpr double autoStopSeconds = 3.0;
// A block counts as playing when its mono peak is above this.
inline constexpr float activePeak = 0.001f;
} // namespace capture
namespace analysis
{
// Rate the pitch tracker decimates to (roughly; the factor is a whole number).
inline constexpr double pitchTargetRateHz = 8000.0;
// Anti-alias corner of the tracker's decimation: at most this, and at most this fraction of
// the decimated rate.
inline constexpr double pitchAntiAliasMaxHz = 1000.0;
inline constexpr double pitchAntiAliasRateFraction = 0.4;
// Shortest hop between pitch analyses, in decimated samples.
inline constexpr int pitchMinHopSamples = 64;
// Decimated samples the tracker keeps; always holds a whole analysis frame.
inline constexpr int pitchRingSamples = 4096;
// A frame whose best normalised difference reaches this has no pitch.
inline constexpr float pitchUnvoicedMinimum = 0.9f;
// The octave-up move needs a dip below both this ...
inline constexpr float pitchOctaveUpCeiling = 0.35f;
// ... and this multiple of the current dip (or the threshold, whichever is larger).
inline constexpr float pitchOctaveUpRatio = 1.6f;
// Half-width of the lag range searched around half the lag.
inline constexpr int pitchOctaveUpSpanLags = 3;
inline constexpr int pitchOctaveUpPasses = 2;
// Partials summed into the harmonic strength, up to this fraction of the decimated rate.
inline constexpr int pitchHarmonicCount = 6;
inline constexpr double pitchHarmonicRateFraction = 0.45;

// Energy windows of the analyzer.
inline constexpr double energyWindowSeconds = 0.085;
inline constexpr int energyMinWindowSamples = 256;
// The Goertzel bins restart only when the note moves by more than this fraction.
inline constexpr float energyNoteRestartFraction = 0.01f;
// Mean squares are floored here before conversion: -120 dB.
inline constexpr double levelFloorMeanSquare = 1e-12;
inline constexpr float levelFloorDb = -120.0f;

// Pole of the analysis chain's DC blocker.
inline constexpr float dcBlockerPole = 0.9993f;
// A window counts towards the active-time clock when louder than this (the monitor's gate).
inline constexpr float activeGateDb = -72.0f;
// Analysis frames queued for the monitor; one slot always stays free.
inline constexpr int frameFifoCapacity = 256;
// Capacity of each of the chain's two mono audio taps.
inline constexpr int audioTapCapacitySamples = 32768;
// Input samples beyond this magnitude are clamped before analysis; non-finite ones read 0.
inline constexpr float maxInputMagnitude = 16.0f;
} // namespace analysis

namespace monitor
{
// The monitor service drains the analysis frames this often ...
inline constexpr int drainRateHz = 20;
// ... in reads of at most this many frames.
inline constexpr int drainBatchFrames = 64;
// Time each stored frame stands for in a note's total (one analysis window).
inline constexpr double secondsPerFrame = 0.085;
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
