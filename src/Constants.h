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
// Input samples beyond this (+60 dBFS) are clamped before the chain: far above any real
// signal, yet small enough that squares and sums in every detector stay finite.
inline constexpr float inputGuardLimit = 1000.0f;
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
// Limit of the manual capture (all segments together) and length of the automatic ring.
inline constexpr float maxSeconds = 180.0f;
// Samples per point of a segment's min/max overview.
inline constexpr int peakBlockSamples = 512;
// Capacity of each capture FIFO; one slot always stays free.
inline constexpr int fifoCapacitySamples = 32768;
// The service drains its FIFOs this often.
inline constexpr int drainRateHz = 20;
// The first automatic analysis waits for this much collected playing ...
inline constexpr double autoFirstAnalysisSeconds = 20.0;
// ... each later one for this much more, until the ring has filled.
inline constexpr double autoAnalysisSpacingSeconds = 15.0;
} // namespace capture

namespace learn
{
// Bounds of the learned correction, in phon: the most it lifts and the most it cuts a note.
inline constexpr float correctionMaxBoostPhon = 3.0f;
inline constexpr float correctionMaxCutPhon = 3.0f;
// The capture is replayed through the analysis in blocks of this size; a shorter tail is not
// analysed.
inline constexpr int analysisBlockSamples = 512;
// The envelope is observed at about this rate.
inline constexpr double observationRateHz = 1000.0;
// Every this many samples an envelope value is offered to the level pool ...
inline constexpr int levelPoolStride = 64;
// ... when it is above this (silence carries no level).
inline constexpr float levelPoolFloor = 1e-4f;
// The level reference is this percentile of the pool.
inline constexpr double levelReferencePercentile = 0.8;
// Envelope follower of the analysis: full band below this corner, with these times.
inline constexpr float followerLowpassHz = 250.0f;
inline constexpr float followerAttackMs = 5.0f;
inline constexpr float followerReleaseMs = 60.0f;
// The capture's own note store never lets a frame expire.
inline constexpr float storeHistorySeconds = 1e9f;
// Per-note spectra: 4096-point transforms over non-overlapping frames.
inline constexpr int spectrumOrder = 12;
inline constexpr int spectrumSize = 1 << spectrumOrder;
inline constexpr int spectrumBins = spectrumSize / 2;
// Added to every power before the logarithm, so empty bins stay finite.
inline constexpr double spectrumPowerFloor = 1e-20;

// Envelope extraction: the pitch of a note is taken between these times after its onset.
inline constexpr double notePitchFromSeconds = 0.03;
inline constexpr double notePitchToSeconds = 0.15;
// Points of the averaged curve below this peak are left as they are (no normalisation).
inline constexpr float curveNormaliseFloor = 1e-4f;
} // namespace learn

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
// A found frequency moves up an octave (or a twelfth) when the harmonics of that frequency
// hold at least this share of the power of all its own harmonics.
inline constexpr float pitchSubharmonicShare = 0.8f;
// The confidence falls with the share of the frame's power on the found harmonics: a note
// holds 0.9 and more, low rumble up to about 0.55, white noise far less.
inline constexpr float pitchHarmonicityNone = 0.35f;
inline constexpr float pitchHarmonicityFull = 0.65f;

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
// Time each stored frame stands for in a note's total (one energy analysis window).
inline constexpr double secondsPerFrame = analysis::energyWindowSeconds;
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

namespace ui
{
// The editor lays out in logical units; the window in pixels is the logical size times the
// UI scale. Logical limits of the window:
inline constexpr int minLogicalWidth = 720;
inline constexpr int minLogicalHeight = 500;
inline constexpr int maxLogicalWidth = 1600;
inline constexpr int maxLogicalHeight = 1200;
// First opening: this size, the height reduced to what the screen holds.
inline constexpr int defaultLogicalWidth = 900;
inline constexpr int defaultLogicalHeight = 1176;
// Height cap when there is no display to measure.
inline constexpr int unboundedLogicalHeight = 100000;
// The UI scales offered, in percent; anything else stored falls back to the first.
inline constexpr std::array<int, 4> scaleStepsPct{100, 125, 150, 200};
// Share of the display's user area a scaled minimum window must fit into ...
inline constexpr double fitScreenShare = 0.9;
// ... and share of its height the default window may take.
inline constexpr double heightCapScreenShare = 0.92;
// Smallest combined UI and host scale the height cap divides by.
inline constexpr double minEffectiveScale = 0.5;
// Fixed rows at the top of every tab.
inline constexpr int statusBarHeight = 48;
inline constexpr int tabBarHeight = 36;
// The Monitor tab stacks the monitor panel over the capture panel. Neither goes below the
// height its views need to stay readable; a window too short for both scrolls the tab.
inline constexpr int minMonitorPanelHeight = 480;
inline constexpr int minCapturePanelHeight = 394;
// The capture panel takes this share of the tab, within its minimum and this maximum.
inline constexpr double capturePanelShare = 0.38;
inline constexpr int maxCapturePanelHeight = 440;
inline constexpr int monitorTabScrollBarWidth = 10;
inline constexpr int tooltipDelayMs = 700;
// The status bar polls the processor this often ...
inline constexpr int statusRefreshHz = 10;
// ... and keeps the clip chip lit this long after the last clip it saw.
inline constexpr int clipHoldMs = 1500;
// The setup panel polls the processor and redraws its plots this often ...
inline constexpr int setupRefreshHz = 30;
// ... reading its taps in pieces of at most this many samples.
inline constexpr int setupTapReadSamples = 8192;
// Controls of a module that is off, and the chain-row label of such a module.
inline constexpr float disabledControlAlpha = 0.4f;
inline constexpr float offModuleSlotAlpha = 0.35f;
// The monitor panel refreshes its views this often; its input waveforms freeze after this
// many refreshes in a row without an audible frame (about 0.8 s).
inline constexpr int monitorRefreshHz = 30;
inline constexpr int silentTicksBeforeHold = 24;
// Spectra come from 8192-point transforms of the newest samples; a peak falls by at most this
// much per computation, about 120 dB/s at the panel's refresh rate.
inline constexpr int spectrumFftOrder = 13;
inline constexpr float spectrumPeakFallDb = 4.0f;
inline constexpr float spectrumFloorDb = -120.0f;
// The spectrum's axes: 20 Hz to 1 kHz, 0 dB at the top to -84 dB at the bottom; the playback
// profile's response is drawn this far below the top.
inline constexpr float spectrumMinHz = 20.0f;
inline constexpr float spectrumMaxHz = 1000.0f;
inline constexpr float spectrumRangeDb = 84.0f;
inline constexpr float profileCurveOffsetDb = 24.0f;
// The note map's fills: 1 at or above the reference presence level, 0 this far below it;
// without an observed note the reference is the fallback.
inline constexpr float mapFillRangeDb = 18.0f;
inline constexpr float mapFallbackReferenceDb = -20.0f;
// The level chart spans at least this many dB; a reference above this floor counts as one.
inline constexpr float levelChartMinSpanDb = 12.0f;
inline constexpr float referencePresentAboveDb = -119.0f;
// The waveform strip puts the reference presence level at this share of a cell's half height;
// the contrast exponent stays within these limits.
inline constexpr float stripReferenceShare = 0.4f;
inline constexpr float stripMinContrast = 1.0f;
inline constexpr float stripMaxContrast = 4.0f;
// The capture panel refreshes its buttons and texts at this rate.
inline constexpr int capturePanelTimerHz = 15;
// A second Reset click within this time confirms the reset.
inline constexpr int resetConfirmMs = 3000;
// An export or import message stays this long before the running hint replaces it: long
// enough to read a full file path.
inline constexpr int resultMessageMs = 6000;
// The capture limit the texts show.
inline constexpr int captureLimitSecondsShown = static_cast<int>(capture::maxSeconds);
} // namespace ui

namespace cli
{
// Samples per block when the command line does not say, a common host block.
inline constexpr int defaultBlockSamples = 512;
// Largest block the command line accepts; the processor allocates for it in prepare.
inline constexpr int maxBlockSamples = 65536;
// Files at least this long show a progress bar when standard error is a terminal.
inline constexpr double progressMinSeconds = 30.0;
inline constexpr int progressBarWidthChars = 40;
// The correction table the analysis command reports assumes this level at 0 dBFS.
inline constexpr float assumedSplAt0Dbfs = 105.0f;
} // namespace cli
} // namespace tavelorn::k
