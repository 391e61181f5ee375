#pragma once

// Tuning constants of the widener, unit in the name.
namespace tavelorn::k
{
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
