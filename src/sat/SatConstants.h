#pragma once

// Tuning constants of the saturator, unit in the name.
namespace tavelorn::k
{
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
// Corner of the DC blocker after the asymmetric curves ...
inline constexpr double dcBlockerHz = 10.0;
// ... at most this fraction of the band's lower edge, so that a band reaching down to 40 Hz
// still sums flat with the low band (the blocker's loss and phase sit in the crossover).
inline constexpr double dcBlockerLoEdgeRatio = 0.125;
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
} // namespace tavelorn::k
