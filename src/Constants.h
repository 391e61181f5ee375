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
} // namespace tavelorn::k
