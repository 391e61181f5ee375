/*
 * Size arithmetic for the editor window, covering several questions. It finds which UI scale steps
 * are valid and fit the screen, and how tall the window may grow. It also restores a stored size,
 * converts logical sizes to pixels, and splits the content between the status bar, the tab bar and
 * the Monitor tab's panels. Functions that take the screen's user area fall back to the largest
 * step or an unbounded height when there is none.
 */
#include "ui/EditorGeometry.h"

#include "ui/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui::geometry
{
namespace kui = tavelorn::k::ui;

bool isScaleStep(int pct)
{
    return std::find(kui::scaleStepsPct.begin(), kui::scaleStepsPct.end(), pct) !=
           kui::scaleStepsPct.end();
}

int sanitiseStoredScalePct(int stored)
{
    // Out-of-range values are clamped to the ends; an in-range value that is not a step falls to
    // the lowest step, not the nearest.
    const int clamped = std::clamp(stored, kui::scaleStepsPct.front(), kui::scaleStepsPct.back());
    return isScaleStep(clamped) ? clamped : kui::scaleStepsPct.front();
}

int limitRequestedScalePct(int pct, int maxFitPct)
{
    const int lowest = kui::scaleStepsPct.front();
    // The upper bound never drops below the lowest step, so a screen too small for any step still
    // gets the lowest.
    const int clamped = std::clamp(pct, lowest, std::max(lowest, maxFitPct));
    return isScaleStep(clamped) ? clamped : lowest;
}

int fittingScalePct(std::optional<juce::Rectangle<int>> userArea, float hostScaleFactor)
{
    if (!userArea)
        return kui::scaleStepsPct.back();
    const double availWidth = userArea->getWidth() * kui::fitScreenShare;
    const double availHeight = userArea->getHeight() * kui::fitScreenShare;
    int best = kui::scaleStepsPct.front();
    // The steps ascend, so the last one that fits is the largest.
    for (const int pct : kui::scaleStepsPct)
    {
        // The host factor multiplies in: 150 % on a host factor of 2 needs three times the minimum
        // logical size.
        const double factor = pct * 0.01 * static_cast<double>(hostScaleFactor);
        if (availWidth >= kui::minLogicalWidth * factor &&
            availHeight >= kui::minLogicalHeight * factor)
            best = std::max(best, pct);
    }
    return best;
}

int heightCapLogical(std::optional<juce::Rectangle<int>> userArea, int uiScalePct,
                     float hostScaleFactor)
{
    if (!userArea)
        return kui::unboundedLogicalHeight;
    // The scale is floored at kui::minEffectiveScale, which keeps the division bounded.
    const double scale =
        std::max(kui::minEffectiveScale, uiScalePct * 0.01 * static_cast<double>(hostScaleFactor));
    return static_cast<int>(userArea->getHeight() * kui::heightCapScreenShare / scale);
}

juce::Point<int> restoredLogicalSize(int storedWidth, int storedHeight, int heightCap)
{
    int width = storedWidth;
    int height = storedHeight;
    // A stored size below either minimum is treated as unset and replaced by the default, whose
    // height is capped.
    if (width < kui::minLogicalWidth || height < kui::minLogicalHeight)
    {
        width = kui::defaultLogicalWidth;
        height = std::min(kui::defaultLogicalHeight, heightCap);
    }
    // The cap is applied before the clamp, so the minimum height wins over a very small cap.
    return {std::clamp(width, kui::minLogicalWidth, kui::maxLogicalWidth),
            std::clamp(std::min(height, heightCap), kui::minLogicalHeight, kui::maxLogicalHeight)};
}

namespace
{
// Halves round away from zero, the same on every platform.
int nearest(double value)
{
    return static_cast<int>(std::lround(value));
}
} // namespace

juce::Point<int> toPixels(juce::Point<int> logical, int uiScalePct)
{
    const double scale = uiScalePct * 0.01;
    return {nearest(logical.x * scale), nearest(logical.y * scale)};
}

juce::Point<int> toLogical(juce::Point<int> pixels, int uiScalePct)
{
    const double scale = uiScalePct * 0.01;
    return {nearest(pixels.x / scale), nearest(pixels.y / scale)};
}

int capturePanelHeight(int contentHeight)
{
    const int share = static_cast<int>(std::lround(contentHeight * kui::capturePanelShare));
    const int wanted = std::clamp(share, kui::minCapturePanelHeight, kui::maxCapturePanelHeight);
    // The monitor panel's minimum takes precedence over the capture panel's share.
    return std::min(wanted, contentHeight - kui::minMonitorPanelHeight);
}

ContentLayout layoutFor(int logicalWidth, int logicalHeight)
{
    ContentLayout layout;
    juce::Rectangle<int> rest(0, 0, logicalWidth, logicalHeight);
    layout.statusBar = rest.removeFromTop(kui::statusBarHeight);
    layout.tabBar = rest.removeFromTop(kui::tabBarHeight);
    layout.setupPanel = rest;
    layout.monitorTab = rest;

    constexpr int minContentHeight = kui::minMonitorPanelHeight + kui::minCapturePanelHeight;
    // Too short for both panels' minimums: the content gets that minimum height, and a scroll
    // bar's width comes off its width.
    const bool scrolls = rest.getHeight() < minContentHeight;
    const int contentWidth = rest.getWidth() - (scrolls ? kui::monitorTabScrollBarWidth : 0);
    // Placed at the origin, in the monitor tab's own coordinates rather than the window's.
    auto content = juce::Rectangle<int>(std::max(0, contentWidth),
                                        std::max(rest.getHeight(), minContentHeight));
    layout.monitorTabContent = content;
    layout.capturePanel = content.removeFromBottom(capturePanelHeight(content.getHeight()));
    layout.monitorPanel = content;
    return layout;
}

} // namespace tavelorn::ui::geometry
