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
// The saturator always holds two channels' state; a mono layout uses the first.
inline constexpr int satChannels = 2;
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

namespace sat
{
// Lower band edge limits.
inline constexpr float loEdgeMinHz = 20.0f;
inline constexpr float loEdgeMaxHz = 2000.0f;
// The upper edge stays at least this far above the lower one ...
inline constexpr float hiOverLoMinRatio = 1.5f;
// ... and below this fraction of the sample rate, clear of the crossover's warping.
inline constexpr float hiEdgeMaxRateFraction = 0.45f;
// Share of the remaining distance the edges and the drive move per block.
inline constexpr float smoothingPerBlock = 0.3f;
// Filters are redesigned only when an edge moved more than this.
inline constexpr float redesignThresholdHz = 0.01f;
// Drive = 1 + drivePerPercent x amount: 4.5 at the default 50 %, 11.5 at 150 %.
inline constexpr float drivePerPercent = 0.07f;
// Half the span of the finite difference that measures a curve's slope at zero.
inline constexpr float slopeProbe = 0.001f;
// Slope floor of the normalisation, against a division by zero.
inline constexpr float minSlope = 0.001f;
// Corner of the DC blocker after the asymmetric curves.
inline constexpr double dcBlockerHz = 10.0;
// Below this wet amount a disabled saturator is fully dry and idles.
inline constexpr float idleMix = 0.0001f;
// "Tube": bias per unit of drive (the drive counts from 1).
inline constexpr float tubeBiasPerDrive = 0.22f;
// "Transistor": the cubic reaches +-1 with zero slope at +-clip; its cubic factor is
// 4 / 27 so that clip - clip^3 x factor = 1.
inline constexpr float transistorClip = 1.5f;
inline constexpr float transistorCubic = 0.14814815f;
// "Fuzz": input gain and offset of the asymmetric exponential curve.
inline constexpr float fuzzGain = 1.6f;
inline constexpr float fuzzOffset = 0.3f;
} // namespace sat

namespace wide
{
// The widened band never reaches below this, whatever the parameters say.
inline constexpr float minCornerHz = 55.0f;
// Delay ring per voice: this long plus a few samples of headroom for the interpolation.
inline constexpr double ringSeconds = 0.02;
inline constexpr int ringPadSamples = 4;
// Centre of the modulated delay.
inline constexpr double baseDelayMs = 8.0;
// LFO rate and delay swing at 100 % "wide.rate" and "wide.depth".
inline constexpr float maxRateHz = 2.0f;
inline constexpr float maxSwingMs = 6.0f;
// "Chorus": slower and deeper; "Dimension": much slower and shallow.
inline constexpr float chorusRateScale = 0.5f;
inline constexpr float chorusSwingScale = 1.4f;
inline constexpr float dimensionRateScale = 0.15f;
inline constexpr float dimensionSwingScale = 0.4f;
// Time constant of the wet gain following the amount.
inline constexpr double wetSmoothingSeconds = 0.02;
// Below this the output energy is silence and the correlation is reported as 1.
inline constexpr double correlationFloor = 1e-12;
} // namespace wide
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
} // namespace tavelorn::k
