#pragma once

#include "dsp/DspConstants.h"

#include <array>

// Tuning constants of the sub, harmonics, presence EQ and compressor engines, unit in the name.
namespace tavelorn::k
{
namespace sub
{
// Gain rise of the sub voice; also the default attack of the harmonics.
inline constexpr float voiceGainUpMs = 2.0f;
// Output peak above which the clip indicator lights.
inline constexpr float clipThreshold = 0.999f;

// Followers: the full-range one keeps the note below this corner ...
inline constexpr float fullRangeLowpassHz = 250.0f;
// ... the sub-band one looks between these two until a note retunes its low-pass ...
inline constexpr float subBandLowpassHz = 100.0f;
inline constexpr float subBandHighpassHz = 25.0f;
// ... to this fraction of the played note, kept within these corners.
inline constexpr float subBandLowpassNoteRatio = 0.7f;
inline constexpr float subBandLowpassMinHz = 30.0f;
inline constexpr float subBandLowpassMaxHz = 120.0f;

// Envelope peaks below this carry no level information (silence).
inline constexpr float levelPeakFloor = 1e-4f;
// A level reference below this is treated as none.
inline constexpr float minReference = 1e-4f;
inline constexpr float minLevelReference = 1e-6f;
// Both voices below this gain: the next note starts fresh, with a phase restart.
inline constexpr float silentVoiceGain = 1e-4f;
// A voice counts as sounding for the display above this gain.
inline constexpr float audibleGain = 1e-5f;

// The learned curve is followed over this fraction of its duration, then crossfaded back to
// the live envelope.
inline constexpr float curveHoldFraction = 0.75f;
} // namespace sub

namespace harm
{
// Relative level of harmonics 2 ... 8 (voice i plays harmonic i + 2).
inline constexpr std::array<float, 7> recipes{0.8f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr int voiceCount = static_cast<int>(recipes.size());
// Partials at or above this fraction of the sample rate are never generated.
inline constexpr float maxPartialRateFraction = 0.45f;
// Smoothing of the existing-partial reduction.
inline constexpr float partialScaleMs = 150.0f;
// Decay of the envelope peak the note shape is measured against.
inline constexpr double envelopePeakHoldSeconds = 0.7;
// A learned boost of this many phon asks for full weight.
inline constexpr float fullBoostPhon = 3.0f;
// In "Natural" mode every confident note gets at least this weight.
inline constexpr float naturalWeightFloor = 0.25f;
// Notes weighted at or below this generate nothing.
inline constexpr float minWeight = 0.001f;
// Partial levels at or below this count as absent.
inline constexpr float absentPartialDb = -100.0f;
// The sustain control at this value leaves the note shape as it is; every this many
// percent away from it doubles or halves the shape exponent.
inline constexpr float neutralSustainPct = 50.0f;
inline constexpr float sustainDoublingPct = 25.0f;
} // namespace harm

namespace presence
{
// Deepest cut the learned curve may ask for.
inline constexpr float maxCutDb = 3.0f;
// The shelf gain glides with this time constant whatever the block size.
inline constexpr float gainTimeConstantMs = 30.0f;
// The shelf corner sits at the sub band's top, but never below this.
inline constexpr float minShelfHz = 60.0f;
// A target above this is flat; once the gain is above flatGainDb as well, the shelf is
// switched off and the buffer passes untouched.
inline constexpr float flatTargetDb = -1e-4f;
inline constexpr float flatGainDb = -0.001f;
// Channels beyond these pass unfiltered.
inline constexpr int maxChannels = 2;
} // namespace presence

namespace comp
{
// The detector listens above this corner (first-order high-pass) ...
inline constexpr float detectorHighpassHz = 120.0f;
// ... over a mean square of this time constant.
inline constexpr float detectorRmsMs = 25.0f;
// "Fill" reference: rises quickly, falls slowly.
inline constexpr float fillRiseMs = 200.0f;
inline constexpr float fillFallMs = 2500.0f;
// "Level" reference: a symmetric slow average.
inline constexpr float levelMs = 2500.0f;
// Smoothing of the gain correction.
inline constexpr float deltaMs = 30.0f;
// Level matching compares the detector before and after the gain over this time constant.
inline constexpr float matchMs = 4000.0f;
// Below this detector level the references and the level matching hold.
inline constexpr float gateDb = -72.0f;
// Limits of the correction: lift in both modes, press only in "Level".
inline constexpr float maxLiftDb = 9.0f;
inline constexpr float maxPressDb = -12.0f;
// Limit of the level-matching factor, either way.
inline constexpr float maxMatchDb = 12.0f;
// Levels at or below this carry no correction.
inline constexpr float minLevel = 1e-7f;
// Mean squares at or below this are not compared.
inline constexpr float minMeanSquare = 1e-12f;
// A block whose gain leaves this band around unity counts as acting.
inline constexpr float idleGainLow = 0.995f;
inline constexpr float idleGainHigh = 1.005f;
// Level reported for a value too small to measure.
inline constexpr float floorDb = -140.0f;
// Channels beyond these are neither detected nor processed.
inline constexpr int maxChannels = 8;
} // namespace comp
} // namespace tavelorn::k
