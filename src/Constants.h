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
} // namespace tavelorn::k
