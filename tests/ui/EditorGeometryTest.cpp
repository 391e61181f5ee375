/*
 * Tests the editor's pure window geometry: picking a UI scale step (100, 125, 150 or 200 percent)
 * from a stored or requested value and the screen, capping the window height, restoring a stored
 * window size, and converting between logical units and pixels. It also tests the fixed content
 * layout the editor cuts from a window size. The functions take plain numbers and an optional
 * screen rectangle, so each test is a table of inputs and the values they must give.
 */
#include "ui/EditorGeometry.h"

#include <gtest/gtest.h>

namespace
{
namespace geometry = tavelorn::ui::geometry;
using Area = std::optional<juce::Rectangle<int>>;

// Builds a user area at the origin, so only its width and height matter to the functions under
// test.
Area screen(int width, int height)
{
    return juce::Rectangle<int>(0, 0, width, height);
}

// Per these cases a stored value is clamped to 100..200 and anything that is then not exactly a
// step ends at 100: 175 and 110 give 100, 300 gives 200, and 50, 0 and -125 give 100.
TEST(EditorGeometry, StoredScaleIsClampedThenSnappedToAStep)
{
    const std::pair<int, int> cases[] = {
        {100, 100}, {125, 125}, {150, 150}, {200, 200}, {175, 100},
        {110, 100}, {300, 200}, {50, 100},  {0, 100},   {-125, 100},
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(geometry::sanitiseStoredScalePct(stored), expected) << stored;
}

TEST(EditorGeometry, LargestFittingScale)
{
    struct Case
    {
        Area userArea;
        float hostFactor;
        int expected;
    };
    // 1920 x 1080: 0.9 x 1080 = 972 holds 750 but not 1000, so 150. In 1600 x 1112, 0.9 x 1112 =
    // 1000.8 just holds 1000. A host factor of 2 multiplies every step, so 1440 x 875 drops to
    // 100. 640 x 480 fits nothing and still gets the 100 floor. With no display the top step 200
    // is allowed whatever the host factor.
    const Case cases[] = {
        // 0.9 x 875 = 787.5 holds 500 x 1.5 = 750 but not 500 x 2 = 1000.
        {screen(1440, 875), 1.0f, 150},
        {screen(1920, 1080), 1.0f, 150},
        {screen(2560, 1440), 1.0f, 200},
        // The minimum window exactly fills 0.9 of the screen: it still fits.
        {screen(800, 1000), 1.0f, 100},
        {screen(1600, 1112), 1.0f, 200},
        {screen(1440, 875), 2.0f, 100},
        {screen(3840, 2160), 1.5f, 200},
        {screen(640, 480), 1.0f, 100},
        {std::nullopt, 1.0f, 200},
        {std::nullopt, 4.0f, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry::fittingScalePct(c.userArea, c.hostFactor), c.expected)
            << (c.userArea ? c.userArea->toString() : "no display") << " x" << c.hostFactor;
}

TEST(EditorGeometry, StoredScaleThenFittingStep)
{
    // Stored 300 is clamped to 200, then lowered to the largest step the screen holds.
    const int fit = geometry::fittingScalePct(screen(1440, 875), 1.0f);
    // The caller takes the smaller of the sanitised stored value and the fitting step; 175 is
    // first turned into 100, so the fit of 150 plays no part.
    EXPECT_EQ(std::min(geometry::sanitiseStoredScalePct(300), fit), 150);
    EXPECT_EQ(std::min(geometry::sanitiseStoredScalePct(175), fit), 100);
}

TEST(EditorGeometry, RequestedScaleIsLimitedToWhatFits)
{
    struct Case
    {
        int requested;
        int maxFit;
        int expected;
    };
    // A request that is not a step becomes 100, a step above maxFit is lowered to maxFit, and 100
    // stays the floor even when maxFit is 90.
    const Case cases[] = {
        {110, 200, 100}, {175, 200, 100}, {150, 200, 150}, {200, 150, 150},
        {200, 200, 200}, {50, 200, 100},  {125, 90, 100},  {300, 200, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry::limitRequestedScalePct(c.requested, c.maxFit), c.expected)
            << c.requested << " up to " << c.maxFit;
}

TEST(EditorGeometry, HeightCap)
{
    struct Case
    {
        Area userArea;
        int uiScalePct;
        float hostFactor;
        int expected;
    };
    // The cap is 0.92 of the screen height divided by the UI scale times the host factor,
    // truncated; the divisor is kept at 0.5 or more, so 828 / 0.5 = 1656. With no display the cap
    // is 100000, which acts as no cap.
    const Case cases[] = {
        {screen(1600, 900), 100, 1.0f, 828},   // 0.92 x 900
        {screen(1600, 900), 200, 1.0f, 414},   //
        {screen(1440, 875), 150, 1.0f, 536},   // 805 / 1.5, truncated
        {screen(1600, 900), 100, 0.25f, 1656}, // scale below 0.5 counts as 0.5
        {screen(1600, 900), 125, 2.0f, 331},   // 828 / 2.5, truncated
        {std::nullopt, 100, 1.0f, 100000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry::heightCapLogical(c.userArea, c.uiScalePct, c.hostFactor), c.expected)
            << c.uiScalePct << " x" << c.hostFactor;
}

TEST(EditorGeometry, RestoredWindowSize)
{
    struct Case
    {
        int storedWidth, storedHeight, heightCap;
        int width, height;
    };
    // A stored width under 720 or height under 500 throws both values away for the 900 x 1176
    // default. Stored sizes are limited to 1600 x 1200, and the height cap applies after that but
    // never below the 500 minimum.
    const Case cases[] = {
        {0, 0, 828, 900, 828},          // first opening on a 900-high screen
        {0, 0, 100000, 900, 1176},      // first opening without a display
        {700, 800, 100000, 900, 1176},  // too narrow: both values discarded
        {800, 499, 828, 900, 828},      // too low: both discarded
        {1000, 700, 100000, 1000, 700}, // kept as stored
        {2000, 1500, 100000, 1600, 1200},
        {800, 1100, 828, 800, 828}, // a stored height above the cap is capped
        {800, 800, 400, 800, 500},  // the minimum wins over a tiny cap
    };
    for (const auto& c : cases)
    {
        const auto size = geometry::restoredLogicalSize(c.storedWidth, c.storedHeight, c.heightCap);
        EXPECT_EQ(size, juce::Point<int>(c.width, c.height))
            << c.storedWidth << " x " << c.storedHeight << " cap " << c.heightCap;
    }
}

TEST(EditorGeometry, PixelsAndLogicalUnits)
{
    struct Case
    {
        juce::Point<int> logical;
        int pct;
        juce::Point<int> pixels;
    };
    // toPixels rounds halves up; toLogical only has to come back within one unit, because rounding
    // in both directions can lose half a pixel.
    const Case cases[] = {
        {{900, 828}, 100, {900, 828}},
        {{900, 828}, 125, {1125, 1035}},
        {{901, 827}, 150, {1352, 1241}}, // 1351.5 and 1240.5 round up
        {{720, 500}, 200, {1440, 1000}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(geometry::toPixels(c.logical, c.pct), c.pixels) << c.pct;
        EXPECT_LE(std::abs(geometry::toLogical(c.pixels, c.pct).x - c.logical.x), 1);
        EXPECT_LE(std::abs(geometry::toLogical(c.pixels, c.pct).y - c.logical.y), 1);
    }
}

TEST(EditorGeometry, CapturePanelTakesItsShareWithinItsLimits)
{
    // Content height -> capture panel: 0.38 of it, at least 394, at most 440, and never so much
    // that the monitor panel goes under its 480.
    const std::pair<int, int> cases[] = {
        {874, 394}, {909, 394}, {1092, 415}, {1116, 424}, {1200, 440}, {1500, 440},
    };
    for (const auto& [content, expected] : cases)
        EXPECT_EQ(geometry::capturePanelHeight(content), expected) << content;
}

TEST(EditorGeometry, ContentLayout)
{
    // 48 for the status bar and 36 for the tab bar leave 993 - 84 = 909 for the panels. The
    // capture panel takes its 394 floor and the monitor panel the other 515.
    const auto layout = geometry::layoutFor(900, 993);
    EXPECT_EQ(layout.statusBar, juce::Rectangle<int>(0, 0, 900, 48));
    EXPECT_EQ(layout.tabBar, juce::Rectangle<int>(0, 48, 900, 36));
    EXPECT_EQ(layout.setupPanel, juce::Rectangle<int>(0, 84, 900, 909));
    EXPECT_EQ(layout.monitorTab, layout.setupPanel);
    // Room for both panels: the content is the tab, no scroll bar.
    EXPECT_EQ(layout.monitorTabContent, juce::Rectangle<int>(0, 0, 900, 909));
    EXPECT_EQ(layout.monitorPanel, juce::Rectangle<int>(0, 0, 900, 515));
    EXPECT_EQ(layout.capturePanel, juce::Rectangle<int>(0, 515, 900, 394));
}

TEST(EditorGeometry, EveryWindowSizeKeepsBothPanelsAtTheirMinimum)
{
    // When the tab is shorter than 874, the content stays at 874 and scrolls, and a 10-unit scroll
    // bar narrows it. The panels always stack from the top of the content with no gap and fill it
    // to the bottom.
    for (const int width : {720, 900, 1600})
        for (int height = 500; height <= 1200; height += 7)
        {
            const auto layout = geometry::layoutFor(width, height);
            const auto& content = layout.monitorTabContent;
            const bool scrolls = content.getHeight() > layout.monitorTab.getHeight();
            EXPECT_EQ(scrolls, height - 84 < 874) << height;
            EXPECT_EQ(content.getWidth(), width - (scrolls ? 10 : 0)) << height;
            EXPECT_GE(layout.monitorPanel.getHeight(), 480) << height;
            EXPECT_GE(layout.capturePanel.getHeight(), 394) << height;
            EXPECT_EQ(layout.monitorPanel.getY(), 0) << height;
            EXPECT_EQ(layout.monitorPanel.getBottom(), layout.capturePanel.getY()) << height;
            EXPECT_EQ(layout.capturePanel.getBottom(), content.getBottom()) << height;
        }
}

} // namespace
