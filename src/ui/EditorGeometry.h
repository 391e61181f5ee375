#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The editor's sizing rules as pure functions, so the window and scale restore can be checked
// without a screen. Sizes are in logical units unless a name says pixels; the display's user
// area is in desktop pixels and absent when there is no display. Any thread.
namespace tavelorn::ui::geometry
{
/** Whether pct is one of the offered UI scales. */
bool isScaleStep(int pct);

/** The stored UI scale made usable: clamped to the offered range, then 100 unless it is a
    step (175 gives 100, 300 gives 200). */
int sanitiseStoredScalePct(int stored);

/** A requested scale limited to [100, maxFitPct], then 100 unless it is a step. */
int limitRequestedScalePct(int pct, int maxFitPct);

/** The largest step whose minimum window, times the host scale, fits into 0.9 of the user
    area in both dimensions; 200 without a display. */
int fittingScalePct(std::optional<juce::Rectangle<int>> userArea, float hostScaleFactor);

/** The tallest default window the screen holds, in logical units: 0.92 of the user area's
    height divided by the combined scale (at least 0.5); unbounded without a display. */
int heightCapLogical(std::optional<juce::Rectangle<int>> userArea, int uiScalePct,
                     float hostScaleFactor);

/** The window to reopen at: the stored size when it is at least the minimum, else the default
    width and height, then limited to the logical range and the height cap. */
juce::Point<int> restoredLogicalSize(int storedWidth, int storedHeight, int heightCap);

/** Pixel size of a logical size at a scale, and back; both round to the nearest unit. */
juce::Point<int> toPixels(juce::Point<int> logical, int uiScalePct);
juce::Point<int> toLogical(juce::Point<int> pixels, int uiScalePct);

/** Height of the capture panel in a Monitor tab content of this height (at least both
    panels' minimum heights). */
int capturePanelHeight(int contentHeight);

/** The editor's children in logical units: the fixed rows on top and the setup panel on the
    whole rest. The Monitor tab takes the same rest as a scrolling view whose content stacks
    the monitor panel over the capture panel; those two are in the content's coordinates. */
struct ContentLayout
{
    juce::Rectangle<int> statusBar;
    juce::Rectangle<int> tabBar;
    juce::Rectangle<int> setupPanel;
    juce::Rectangle<int> monitorTab;
    juce::Rectangle<int> monitorTabContent;
    juce::Rectangle<int> monitorPanel;
    juce::Rectangle<int> capturePanel;
};
ContentLayout layoutFor(int logicalWidth, int logicalHeight);

} // namespace tavelorn::ui::geometry
