#pragma once

#include <array>

// Tuning constants, by area, with their unit in the name.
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
// A follower's low-pass is redesigned only when the corner moves by more than this fraction.
inline constexpr float followerRetuneFraction = 0.05f;
inline constexpr float butterworthQ = 0.70710677f;

// Envelope peaks below this carry no level information (silence).
inline constexpr float levelPeakFloor = 1e-4f;
// A level reference below this is treated as none.
inline constexpr float minReference = 1e-4f;
inline constexpr float minLevelReference = 1e-6f;
// Both voices below this gain: the next note starts fresh, with a phase restart.
inline constexpr float silentVoiceGain = 1e-4f;
// A voice counts as sounding for the display above this gain.
inline constexpr float audibleGain = 1e-5f;
// A falling voice gain below this snaps to 0.
inline constexpr float voiceGainOffFloor = 1e-6f;
// Glide used by a voice until its owner sets one.
inline constexpr float defaultGlideMs = 10.0f;
// Shortest smoothing time; per-block times are at least this many ms.
inline constexpr float minSmoothingMs = 0.1f;
inline constexpr float minBlockSmoothingMs = 1.0f;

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
} // namespace tavelorn::k
