#pragma once

#include "dsp/DspConstants.h"

// Tuning constants of the processor, unit in the name.
namespace tavelorn::k
{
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
} // namespace tavelorn::k
