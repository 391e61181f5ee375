#pragma once

#include <array>

// Tuning constants of the analysis chain, unit in the name.
namespace tavelorn::k
{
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
// A found frequency moves up an octave (or a twelfth) when the harmonics of that frequency
// hold at least this share of the power of all its own harmonics.
inline constexpr float pitchSubharmonicShare = 0.8f;
// A reading more than a semitone under the lowest note a bass plays (a five-string's low B,
// 30.9 Hz) is checked for the common period of two notes a fourth apart.
inline constexpr float pitchBelowEveryBassHz = 29.1f;
// Harmonics of the found frequency that the check above weighs.
inline constexpr int pitchSubharmonicCheckHarmonics = 12;
// It also moves up an octave when the fundamental is a component of its own an octave under
// the note (a slapped pop with a thump at half its frequency, which repeats at the thump's
// period): the odd harmonics above the fundamental hold at most this share of the power of
// all harmonics above it, and an even one holds at least twice the fundamental's power. A
// note's own odd harmonics stand far higher (a slapped 55 Hz note's third as high as its
// fundamental).
inline constexpr float pitchSubOctaveOddShare = 0.05f;
inline constexpr float pitchSubOctaveEvenOverFundamental = 2.0f;
// With next to no odd harmonics at all, an even one as strong as the fundamental is enough:
// a pop's thump fading under its second harmonic (slapped pops 70-120 ms in: 0.0-1 % odd,
// the even one 2 dB above). The nearest note frame of the tuning set holds 2-3 % odd.
inline constexpr float pitchSubOctaveNoOddShare = 0.01f;
inline constexpr float pitchSubOctaveNoOddEvenOverFundamental = 1.0f;
// The confidence falls with the share of the frame's power on the found harmonics: a note
// holds 0.9 and more, low rumble up to about 0.55, white noise far less.
inline constexpr float pitchHarmonicityNone = 0.35f;
inline constexpr float pitchHarmonicityFull = 0.65f;
// It falls too where the first three harmonics stand less than this far above the spectrum
// half-way between them: a bass note's partials stand 19 dB above it (median; 9 dB for the
// lowest 2 % of note frames), low rumble about 3 dB.
inline constexpr float pitchHarmonicContrastNoneDb = 2.0f;
inline constexpr float pitchHarmonicContrastFullDb = 8.0f;
inline constexpr int pitchHarmonicContrastCount = 3;
// A note that starts inside the frame: the frame is cut into blocks of this length, and a
// block whose power is this many times that of every block before it starts a new note.
// The search then runs over what follows it alone (the silence or the old note before a
// pluck, and the pluck's thump, otherwise read as a pitch an octave or more too low) when
// that is long enough for two periods of this frequency; when it is not, the new note cannot
// be read yet and the search runs over what sounded before it. Picked and fingered notes in fast
// runs often rise less than ten times over the note still ringing: found at four, the
// analysis after their start hears them alone and the held note moves one analysis sooner.
// Only a block ten times louder than every one before counts as a pluck (a reading's
// support, below): noise rises four times now and then.
inline constexpr double pitchOnsetBlockSeconds = 0.01;
inline constexpr float pitchOnsetPowerRise = 4.0f;
inline constexpr float pitchPluckPowerRise = 10.0f;
inline constexpr float pitchOnsetLowestHz = 40.0f;
// A note that follows another without such a rise: a block whose difference from one period
// of the previous reading earlier holds this share of the power of both no longer repeats
// that note; the new note starts at the first block from which every block differs, after a
// block that repeated the old one within the smaller share. The next note of a fast run is
// then read one analysis sooner, and a frame whose newest part holds a legato note too young
// to be read is searched before it.
inline constexpr float pitchPeriodChangeShare = 0.3f;
inline constexpr float pitchPeriodRepeatShare = 0.1f;
// A plucked or slapped attack rings off its note (a soft slap on a low string reads up to a
// semitone and a half sharp in its first 50-100 ms) before its period settles: in the
// analysis whose frame holds a pluck and the next ones up to this many, a reading whose best
// lag still differs from its copy by this normalised difference or more is no note. The
// tracker stays silent instead, so the held note starts from the first clear reading rather
// than waiting for the attack's readings to stop moving. Only a pluck opens the attack: a
// note found by a smaller rise or by its period alone may be noise over a note that goes on.
inline constexpr int pitchAttackAnalyses = 2;
inline constexpr float pitchAttackUnclearDifference = 0.25f;
// Rumble and noise now and then read like a note for one analysis. A reading counts in full
// when a pluck starts inside its frame, when one of the two analyses before it had the
// confidence the engines follow, or when one of them read within this many cents of it; any
// other counts this share. Rumble's chance readings (up to 0.71) then stay under what the
// engines follow, while a note swelling in without a pluck counts in full from its second
// reading.
inline constexpr float pitchFollowedConfidence = 0.4f;
inline constexpr float pitchRepeatedReadingCents = 50.0f;
inline constexpr float pitchUnsupportedWeight = 0.5f;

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
