/*
 * Tests NoteMapView by checking its geometry, mouse hover reports, zone styling, chart ranges,
 * hover box placement, drawn pixels and partial repaints. Most tests build a MapFixture, which
 * lays 37 cells over a 440-wide view, so every expected coordinate follows from a 70-unit caption
 * column plus 10 units per note. The chart-range and zone tests call static members and need no
 * fixture. Pixel tests call setData, and for hover setHoverInfo, before taking a snapshot, because
 * drawing depends on that data.
 */
#include "ui/NoteMapView.h"
#include "support/ImageChecks.h"
#include "support/RepaintRecorder.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using tavelorn::dsp::NoteZone;
using tavelorn::ui::NoteMapView;
using Fill = tavelorn::ui::TavelornLookAndFeel::Fill;
using LevelMode = NoteMapView::LevelMode;
namespace theme = tavelorn::ui::theme;

// The MIDI note shown in the leftmost cell; `midiForX` returns values from here up to midiLow +
// 36.
constexpr int midiLow = 12;
// 37 cells of 10 units fill x 70 to 440 exactly.
constexpr int noteCount = 37;

// The low and high loudness bounds are 0.5 and 1.5 times `sone`, so sone 4 gives a high of 6,
// which ChartRanges scales by 1.1 to a top of 6.6.
NoteMapView::Cell observedCell(float p10, float median, float p90, float sone = 1.0f)
{
    NoteMapView::Cell cell;
    cell.observed = true;
    cell.sourceFill = 1.0f;
    cell.reproduceFill = 1.0f;
    cell.zone = NoteZone::DirectSub;
    cell.p10Db = p10;
    cell.medianDb = median;
    cell.p90Db = p90;
    cell.loudSone = sone;
    cell.loudSoneLow = 0.5f * sone;
    cell.loudSoneHigh = 1.5f * sone;
    return cell;
}

/** A 37-note map on a 440-wide view: cells of exactly 10 units from x = 70. */
struct MapFixture
{
    MapFixture()
    {
        view.setLookAndFeel(&lookAndFeel);
        view.setBounds(0, 0, 440, 200);
        // The fifth argument is true here; the hover and invitation tests show that false hides
        // the cells and any hover box.
        view.setData(std::vector<NoteMapView::Cell>(noteCount), midiLow, {-1, -1}, {-1, -1}, true,
                     -120.0f);
    }
    // Detaches the view from lookAndFeel before either member is destroyed.
    ~MapFixture() { view.setLookAndFeel(nullptr); }

    // Builds a mouse event at (x, y) with the view as both event and originating component, at the
    // current time and with no clicks.
    juce::MouseEvent mouseAt(float x, float y)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(source, {x, y}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now,
                                {x, y}, now, 0, false);
    }

    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    NoteMapView view;
};

TEST(NoteMapView, CellsAndTheNoteUnderX)
{
    MapFixture f;
    EXPECT_FLOAT_EQ(f.view.cellWidth(), 10.0f);
    // The columns are half-open: x 70 belongs to the first cell and x 440 to none.
    const std::pair<float, int> cases[] = {
        {69.0f, -1},            // in the caption column
        {70.0f, midiLow},       // first cell's left edge
        {75.0f, midiLow},       // inside the first cell
        {80.0f, midiLow + 1},   // next cell
        {439.9f, midiLow + 36}, // last cell
        {440.0f, -1},           // past the cells
        {-3.0f, -1},
    };
    for (const auto& [x, note] : cases)
        EXPECT_EQ(f.view.midiForX(x), note) << x;

    // A view that never received setData has no cells, so it reports no width and no note.
    NoteMapView empty;
    empty.setBounds(0, 0, 440, 200);
    EXPECT_EQ(empty.cellWidth(), 0.0f);
    EXPECT_EQ(empty.midiForX(100.0f), -1);
}

TEST(NoteMapView, MouseReportsTheHoveredNoteAndLeaving)
{
    MapFixture f;
    std::vector<int> reported;
    f.view.onHover = [&](int note) { reported.push_back(note); };
    f.view.mouseMove(f.mouseAt(75.0f, 50.0f));
    f.view.mouseMove(f.mouseAt(60.0f, 50.0f));
    f.view.mouseMove(f.mouseAt(125.0f, 50.0f));
    f.view.mouseExit(f.mouseAt(125.0f, 50.0f));
    // x 60 lies in the caption column and gives -1; x 125 is (125 - 70) / 10 = 5.5 cells in, which
    // is note midiLow + 5.
    EXPECT_EQ(reported, (std::vector<int>{midiLow, -1, midiLow + 5, -1}));

    // Without a callback nothing happens.
    f.view.onHover = nullptr;
    // Passes as long as the move with a null callback does not fail.
    f.view.mouseMove(f.mouseAt(75.0f, 50.0f));
}

TEST(NoteMapView, ZoneColoursAndFills)
{
    struct Case
    {
        NoteZone zone;
        juce::Colour colour;
        Fill fill;
    };
    // A value outside the enumeration falls back to the out-of-scope colour with no fill.
    const Case cases[] = {
        {NoteZone::TooLow, theme::zoneTooLow, Fill::Solid},
        {NoteZone::DirectSub, theme::zoneDirectSub, Fill::Outline},
        {NoteZone::OctaveDown, theme::zoneOctaveDown, Fill::Dots},
        {NoteZone::OutOfScope, theme::zoneOutOfScope, Fill::None},
        {static_cast<NoteZone>(7), theme::zoneOutOfScope, Fill::None},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NoteMapView::zoneColour(c.zone), c.colour) << int(c.zone);
        EXPECT_EQ(NoteMapView::zoneFill(c.zone), c.fill) << int(c.zone);
    }
}

TEST(NoteMapView, ChartRanges)
{
    struct Case
    {
        const char* name;
        std::vector<NoteMapView::Cell> cells;
        LevelMode mode;
        bool valid;
        float top;
        float bottom;
    };
    // A p90 of 0 dB and a high of 50 sone would set the top if unobserved cells were counted, so
    // the expected ranges show that they are skipped.
    NoteMapView::Cell unobserved;
    unobserved.p90Db = 0.0f;
    unobserved.loudSoneHigh = 50.0f;
    // Loudness charts start at 0 with a top of 1.1 times the largest observed high bound, but no
    // lower than 0.5: a high of 0.15 would give 0.165. Level charts keep a 23 dB span such as
    // -41.5 to -18.5 unchanged.
    const Case cases[] = {
        // Percentiles within -30 ... -27 dB: 1.5 dB margins give 6 dB, widened to 12 about
        // the middle.
        {"narrow level",
         {observedCell(-30.0f, -28.5f, -27.0f), observedCell(-29.0f, -28.0f, -27.5f), unobserved},
         LevelMode::Level,
         true,
         -22.5f,
         -34.5f},
        {"wide level",
         {observedCell(-40.0f, -30.0f, -20.0f)},
         LevelMode::Level,
         true,
         -18.5f,
         -41.5f},
        {"loudness",
         {observedCell(-40.0f, -30.0f, -20.0f, 4.0f), unobserved},
         LevelMode::Loudness,
         true,
         6.6f,
         0.0f},
        {"quiet loudness",
         {observedCell(-40.0f, -30.0f, -20.0f, 0.1f)},
         LevelMode::Loudness,
         true,
         0.5f,
         0.0f},
        {"nothing observed", {unobserved}, LevelMode::Level, false, 0.0f, 0.0f},
    };
    // When the range is invalid, top and bottom are not compared.
    for (const auto& c : cases)
    {
        const auto range = NoteMapView::chartRange(c.cells, c.mode);
        EXPECT_EQ(range.valid, c.valid) << c.name;
        if (!c.valid)
            continue;
        EXPECT_NEAR(range.top, c.top, 1e-4f) << c.name;
        EXPECT_NEAR(range.bottom, c.bottom, 1e-4f) << c.name;
    }
}

TEST(NoteMapView, HoverBoxIsCentredAndKeptInside)
{
    MapFixture f;
    const juce::String shortText = "E1";
    const juce::String longText = "B3 61.7Hz  -  -23.4 dB  -  12 sone  -  4.3s and some more";
    struct Case
    {
        int note;
        juce::String text;
        float expectedX;     // < 0: not checked
        float expectedRight; // < 0: not checked
    };
    // The short text gets a box 120 wide, centred on its cell and 4 units clear of each view edge.
    // Note midiLow + 18 spans 250 to 260, so its box is centred at 255. The last note's centre of
    // 435 would run past 440, so its box ends at 436.
    const Case cases[] = {
        {midiLow + 18, shortText, 255.0f - 60.0f, 255.0f + 60.0f}, // centred, 120 wide
        {midiLow, shortText, 15.0f, 135.0f},                       // fits as it is
        {midiLow, longText, 4.0f, -1.0f},                          // pushed right
        {midiLow + 36, shortText, 440.0f - 4.0f - 120.0f, 436.0f}, // pushed left
        {midiLow + 36, longText, -1.0f, 436.0f},                   // long text, still inside
    };
    for (const auto& c : cases)
    {
        f.view.setHoverInfo(c.note, c.text);
        const auto box = f.view.hoverBoxBounds();
        ASSERT_FALSE(box.isEmpty()) << c.note;
        // Every box sits 2 units from the top and is 17 high, whatever note or text it shows.
        EXPECT_FLOAT_EQ(box.getY(), 2.0f);
        EXPECT_FLOAT_EQ(box.getHeight(), 17.0f);
        if (c.expectedX >= 0.0f)
        {
            EXPECT_NEAR(box.getX(), c.expectedX, 1e-3f) << c.note;
        }
        if (c.expectedRight >= 0.0f)
        {
            EXPECT_NEAR(box.getRight(), c.expectedRight, 1e-3f) << c.note;
        }
    }
    // The loop's last case, long text on the last note, still holds here and is wider than the 120
    // minimum.
    EXPECT_GT(f.view.hoverBoxBounds().getWidth(), 120.0f);

    // No box for no note, an empty text, a note below the map, or a map without data.
    f.view.setHoverInfo(-1, {});
    EXPECT_TRUE(f.view.hoverBoxBounds().isEmpty());
    f.view.setHoverInfo(midiLow + 3, {});
    EXPECT_TRUE(f.view.hoverBoxBounds().isEmpty());
    f.view.setHoverInfo(midiLow - 1, shortText);
    EXPECT_TRUE(f.view.hoverBoxBounds().isEmpty());
    // The same cells with the fifth argument false, after which even a valid note and text produce
    // no box.
    f.view.setData(std::vector<NoteMapView::Cell>(noteCount), midiLow, {-1, -1}, {-1, -1}, false,
                   -120.0f);
    f.view.setHoverInfo(midiLow + 3, shortText);
    EXPECT_TRUE(f.view.hoverBoxBounds().isEmpty());
}

TEST(NoteMapView, ObservedCellsAreFilledAndOthersOnlyDashed)
{
    MapFixture f;
    std::vector<NoteMapView::Cell> cells(noteCount);
    cells[0] = observedCell(-30.0f, -28.0f, -26.0f);
    // The zone only affects the Reproduce row, so both rows of cell 0 can be checked at x 75.
    cells[0].zone = NoteZone::TooLow; // solid pattern in the Reproduce row
    cells[2] = observedCell(-30.0f, -28.0f, -26.0f);
    cells[2].sourceFill = 0.0f;
    // Cell 1 stays unobserved and cell 2 is observed with an empty Source fill, so x 85 and x 95
    // show those two states.
    f.view.setData(cells, midiLow, {midiLow, midiLow}, {midiLow + 5, midiLow + 20}, true, -28.0f);
    f.view.setLevelMode(LevelMode::Level);
    f.view.setHoverInfo(midiLow + 2, "D0 18.4Hz");
    f.view.setBounds(0, 0, 440, 220);
    const auto image = f.view.createComponentSnapshot(f.view.getLocalBounds());
    tavelorn::test::saveSnapshot(image, "note-map-cells.png");

    // Rows: range bars at 4 and 20, the Source row at 40 ... 56, Reproduce at 58 ... 74.
    using tavelorn::test::near;
    EXPECT_TRUE(near(image.getPixelAt(75, 48), theme::textParam));  // full fill
    EXPECT_TRUE(near(image.getPixelAt(75, 66), theme::zoneTooLow)); // solid zone
    // An empty fill is the inset colour blended 15 % toward the text colour, compared within a
    // tolerance of 3.
    EXPECT_TRUE(near(image.getPixelAt(95, 48),                      // empty fill
                     theme::surfaceInset.interpolatedWith(theme::textParam, 0.15f), 3));
    EXPECT_TRUE(near(image.getPixelAt(85, 48), theme::surfaceInset)); // unobserved: no fill
    EXPECT_TRUE(near(image.getPixelAt(85, 66), theme::surfaceInset));
}

TEST(NoteMapView, WithoutDataOnlyTheInvitation)
{
    MapFixture f;
    std::vector<NoteMapView::Cell> cells(noteCount);
    cells[0] = observedCell(-30.0f, -28.0f, -26.0f);
    // The observed first cell is given, but with the flag false it must not be drawn.
    f.view.setData(cells, midiLow, {midiLow, midiLow}, {-1, -1}, false, -120.0f);
    const auto image = f.view.createComponentSnapshot(f.view.getLocalBounds());
    EXPECT_TRUE(tavelorn::test::near(image.getPixelAt(75, 48), theme::surfaceInset));
    // Some text is drawn in the middle.
    int lit = 0;
    // Counts pixels brighter than 0.3 in a 200 by 20 band at the view's centre, where the
    // invitation text is drawn.
    for (int x = 120; x < 320; ++x)
        for (int y = 90; y < 110; ++y)
            lit += image.getPixelAt(x, y).getBrightness() > 0.3f ? 1 : 0;
    EXPECT_GT(lit, 20);
}

TEST(NoteMapView, ModeAndOffsetChangesAreKept)
{
    MapFixture f;
    // A fresh view starts in loudness mode.
    EXPECT_EQ(f.view.getLevelMode(), LevelMode::Loudness);
    f.view.setLevelMode(LevelMode::Level);
    f.view.setOctaveOffset(-1);
    EXPECT_EQ(f.view.getLevelMode(), LevelMode::Level);
    EXPECT_EQ(f.view.getOctaveOffset(), -1);
}

// The panel pushes the map at every refresh and it changes with every stored frame. A change
// in one note repaints that note's column, and the chart when its scale or median line moved;
// the view kept up from those areas alone looks exactly like a full repaint.
TEST(NoteMapView, ChangesRepaintTheirColumnAndTheChartWhenItsScaleMoved)
{
    MapFixture f;
    f.view.setVisible(true);
    std::vector<NoteMapView::Cell> cells(noteCount);
    // Cells 5, 9 and 20 are observed. Cell 5, whose high bound is 3, sets the loudness top at 3.3.
    cells[5] = observedCell(-40.0f, -30.0f, -20.0f, 2.0f);
    cells[9] = observedCell(-42.0f, -32.0f, -22.0f, 1.0f);
    cells[20] = observedCell(-44.0f, -34.0f, -24.0f, 1.5f);
    const auto push = [&] {
        f.view.setData(cells, midiLow, {midiLow + 5, midiLow + 20}, {-1, -1}, true, -30.0f);
    };
    push();
    const auto render = [&]
    {
        auto image = tavelorn::test::blankImage(f.view.getWidth(), f.view.getHeight());
        juce::Graphics g(image);
        f.view.paintEntireComponent(g, true);
        return image;
    };
    auto shown = render();
    // The recorder starts after the reference render, so it collects only the areas that later
    // pushes repaint.
    tavelorn::test::RepaintRecorder recorder(f.view);
    // Cells of 10 from x 70: note index 9 spans 160 ... 170.
    const juce::Rectangle<int> column9(159, 0, 13, 200);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool onlyColumn9;
    };
    // The changes add up from case to case and `shown` carries over. Raising cell 5's high bound
    // to 4 moves the top from 3.3 to 4.4, which repaints the chart outside column 9. A newly
    // observed cell also repaints outside column 9.
    const Case cases[] = {
        {"a fill", [&] { cells[9].sourceFill = 0.4f; }, true},
        {"a loudness below the top and the median", [&] { cells[9].loudSone = 1.2f; }, true},
        {"the loudest note, which sets the top", [&] { cells[5].loudSoneHigh = 4.0f; }, false},
        {"a note newly observed", [&] { cells[30] = observedCell(-41, -31, -21, 0.8f); }, false},
        {"nothing", [] {}, true},
    };
    for (const auto& c : cases)
    {
        recorder.clear();
        c.change();
        push();
        const auto areas = recorder.areas();
        if (c.onlyColumn9)
        {
            // An unchanged push may repaint nothing, so an empty area list also passes.
            EXPECT_TRUE(column9.contains(areas.getBounds()) || areas.isEmpty())
                << c.what << ": " << areas.getBounds().toString();
        }
        else
        {
            EXPECT_FALSE(column9.contains(areas.getBounds())) << c.what;
        }
        // Painting only the recorded areas over the previous picture must give the full render,
        // within a tolerance of 2 per pixel.
        recorder.repaintInto(shown);
        EXPECT_EQ(tavelorn::test::differingPixels(shown, render(), 2), 0) << c.what;
    }
}

} // namespace
