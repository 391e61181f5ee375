#pragma once

#include "learn/LearnConstants.h"

#include <array>

// Tuning constants of the editor, in logical units where sizes, unit in the name.
namespace tavelorn::k
{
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
// How far a glyph's ink can reach past its advance and its line (kerning with the next
// character, antialiasing, overhangs, accents), in font heights.
inline constexpr float glyphInkReach = 0.25f;
// The status bar polls the processor this often ...
inline constexpr int statusRefreshHz = 10;
// ... and keeps the clip chip lit this long after the last clip it saw.
inline constexpr int clipHoldMs = 1500;
// A panel's tick asks whether its window is minimised at most this often (the rest of
// whether it is on screen counts at every tick).
inline constexpr unsigned int minimisedRecheckMs = 250;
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
// The editor's one clock for the panels' refreshes: each panel's rate divides it.
inline constexpr int panelClockHz = 30;
static_assert(panelClockHz % monitorRefreshHz == 0 && panelClockHz % setupRefreshHz == 0 &&
              panelClockHz % capturePanelTimerHz == 0 && panelClockHz % statusRefreshHz == 0);
// A second Reset click within this time confirms the reset.
inline constexpr int resetConfirmMs = 3000;
// An export or import message stays this long before the running hint replaces it: long
// enough to read a full file path.
inline constexpr int resultMessageMs = 6000;
// The capture limit the texts show.
inline constexpr int captureLimitSecondsShown = static_cast<int>(capture::maxSeconds);
} // namespace ui
} // namespace tavelorn::k
