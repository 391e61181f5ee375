#include "ui/NoteWaveformStrip.h"
#include "support/ImageChecks.h"
#include "support/RepaintRecorder.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tavelorn::ui::NoteWaveformStrip;
using Snapshot = NoteWaveformStrip::Snapshot;
namespace theme = tavelorn::ui::theme;

/** A snapshot whose slot `index` holds a full note with every bucket at +-level. */
Snapshot snapshotWith(int index, float level, int note = 33)
{
    Snapshot s;
    s.buckets = 128;
    s.windowMs = 400.0f;
    auto& slot = s.slots[static_cast<size_t>(index)];
    slot.used = true;
    slot.note = note;
    slot.bucketCount = 128;
    slot.minValues.fill(-level);
    slot.maxValues.fill(level);
    return s;
}

struct StripFixture
{
    StripFixture()
    {
        strip.setLookAndFeel(&lookAndFeel);
        // A title line of 13 and cells 72 high: centre at 49, 20 units of half height.
        strip.setBounds(0, 0, 821, 85);
    }
    ~StripFixture() { strip.setLookAndFeel(nullptr); }

    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    NoteWaveformStrip strip;
};

/** A window showing the strip at a UI scale, placed off the device grid at 125 and 150 %. */
struct ScaledWindow
{
    ScaledWindow(NoteWaveformStrip& shown, float scale)
        : strip(shown)
    {
        window.setSize(1700, 200);
        content.setTransform(juce::AffineTransform::scale(scale));
        content.setBounds(0, 0, 840, 100);
        window.addAndMakeVisible(content);
        content.addAndMakeVisible(strip);
        strip.setTopLeftPosition(3, 5);
    }

    /** The window's pixels that an area of the strip covers. */
    juce::Rectangle<int> inWindow(juce::Rectangle<float> inStrip) const
    {
        return (inStrip + strip.getPosition().toFloat())
            .transformedBy(content.getTransform())
            .getSmallestIntegerContainer();
    }

    NoteWaveformStrip& strip;
    juce::Component window;
    juce::Component content;
};

TEST(NoteWaveformStrip, ContrastShapesTheScaledValue)
{
    struct Case
    {
        float value;
        float scale;
        float contrast;
        float expected;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 2.0f, 0.25f},   // half the scale at a quarter of the half height
        {-0.5f, 1.0f, 2.0f, -0.25f}, // the sign is kept
        {0.5f, 1.0f, 1.0f, 0.5f},    // contrast 1 is linear
        {0.2f, 0.4f, 3.0f, 0.125f},        {3.0f, 1.0f, 2.0f, 1.0f}, // clamped to the cell
        {-3.0f, 1.0f, 1.0f, -1.0f},        {0.5f, 0.0f, 1.0f, 0.0f}, // no scale
        {std::nanf(""), 1.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(NoteWaveformStrip::shapedValue(c.value, c.scale, c.contrast), c.expected, 1e-6f)
            << c.value << " " << c.contrast;
}

TEST(NoteWaveformStrip, ContrastIsClampedToOneToFour)
{
    StripFixture f;
    const std::pair<float, float> cases[] = {
        {0.0f, 1.0f}, {2.0f, 2.0f}, {3.0f, 3.0f}, {9.0f, 4.0f}};
    for (const auto& [requested, kept] : cases)
    {
        f.strip.setContrast(requested);
        EXPECT_FLOAT_EQ(f.strip.getContrast(), kept) << requested;
    }
}

TEST(NoteWaveformStrip, SharedScaleFromTheReferenceOrTheLargestBucket)
{
    StripFixture f;
    const NoteWaveformStrip::Sones sones{};
    struct Case
    {
        Snapshot snapshot;
        float referenceDb;
        bool hasReference;
        float expected;
    };
    const Case cases[] = {
        {snapshotWith(2, 0.3f), -20.0f, true, 0.25f},    // 0.1 / 0.4
        {snapshotWith(2, 0.3f), -20.0f, false, 0.33f},   // 1.1 x 0.3
        {snapshotWith(2, 0.3f), -110.0f, true, 0.33f},   // reference too low to use
        {Snapshot{}, -120.0f, false, 1e-4f},             // nothing at all
        {snapshotWith(0, 1e-7f), -120.0f, false, 1e-4f}, // at least 1e-4
    };
    for (const auto& c : cases)
    {
        f.strip.setData(c.snapshot, sones, 0, c.referenceDb, c.hasReference, false);
        EXPECT_NEAR(f.strip.sharedScale(), c.expected, c.expected * 1e-4f) << c.referenceDb;
    }
}

TEST(NoteWaveformStrip, TitleSaysWhereTheScaleComesFrom)
{
    StripFixture f;
    const NoteWaveformStrip::Sones sones{};
    f.strip.setData({}, sones, 0, -20.0f, true, false);
    EXPECT_EQ(f.strip.titleText(),
              juce::String::fromUTF8("Waveforms \xc2\xb7 shared scale, baseline = session median"));
    f.strip.setData({}, sones, 0, -120.0f, false, false);
    f.strip.setContrast(3.0f);
    EXPECT_EQ(
        f.strip.titleText(),
        juce::String::fromUTF8("Waveforms \xc2\xb7 shared scale (no baseline yet \xe2\x80\x94 "
                               "8-cell max) \xc2\xb7 contrast \xc3\x97"
                               "3"));
}

TEST(NoteWaveformStrip, EightCellsWithThreeBetween)
{
    StripFixture f;
    for (int i = 0; i < 8; ++i)
    {
        const auto cell = f.strip.cellBounds(i);
        EXPECT_FLOAT_EQ(cell.getWidth(), 100.0f);
        EXPECT_FLOAT_EQ(cell.getX(), 103.0f * i);
        EXPECT_FLOAT_EQ(cell.getY(), 13.0f);
        EXPECT_FLOAT_EQ(cell.getHeight(), 72.0f);
    }
}

TEST(NoteWaveformStrip, HalfScaleAtContrastTwoReachesAQuarterOfTheHalfHeight)
{
    StripFixture f;
    // Slot 0 peaks at 1/1.1 so that the shared scale is exactly 1; slot 3 sits at half of it.
    auto snapshot = snapshotWith(0, 1.0f / 1.1f);
    const auto half = snapshotWith(3, 0.5f, 40);
    snapshot.slots[3] = half.slots[3];
    f.strip.setContrast(2.0f);
    f.strip.setData(snapshot, {0, 0, 0, 2.5f, 0, 0, 0, 0}, 0, -120.0f, false, true);
    ASSERT_NEAR(f.strip.sharedScale(), 1.0f, 1e-5f);
    const auto image = f.strip.createComponentSnapshot(f.strip.getLocalBounds());
    tavelorn::test::saveSnapshot(image, "waveform-strip-contrast.png");

    // Bucket 64 of cell 3: from y 49 - 5 to 49 + 5.
    const auto cell = f.strip.cellBounds(3);
    const int x = static_cast<int>(cell.getX() + 64.5f / 128.0f * cell.getWidth());
    const auto lit = [&](int y) { return image.getPixelAt(x, y).getBrightness() > 0.3f; };
    EXPECT_TRUE(lit(45));
    EXPECT_TRUE(lit(49));
    EXPECT_TRUE(lit(53));
    EXPECT_FALSE(lit(42));
    EXPECT_FALSE(lit(56));
    // An unused cell shows its dash but no waveform at the same height.
    const auto empty = f.strip.cellBounds(5);
    EXPECT_FALSE(image.getPixelAt(static_cast<int>(empty.getX() + 20.0f), 45).getBrightness() >
                 0.3f);
    // The held strip shows its chip at the right of the title line.
    EXPECT_TRUE(tavelorn::test::near(image.getPixelAt(775, 2), theme::stateAlert, 3));
}

// A refresh that repaints one cell reaches into the title line, where the cell's frame is
// drawn; at every UI scale the title's text stays clear of those rows, so leaving the text out
// of such a repaint changes none of their pixels.
TEST(NoteWaveformStrip, ACellRepaintShowsWhatAWholeRepaintShows)
{
    for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f})
    {
        StripFixture f;
        f.strip.setContrast(3.0f); // the longest title, brackets and all
        f.strip.setData(snapshotWith(2, 0.5f), {0, 0, 2.5f, 0, 0, 0, 0, 0}, 0, -120.0f, false,
                        true);
        ScaledWindow w(f.strip, scale);
        const auto whole = w.window.createComponentSnapshot(w.window.getLocalBounds());
        // The title runs over the first cells.
        for (int cell = 0; cell < 4; ++cell)
        {
            const auto part = w.inWindow(
                f.strip.cellBounds(cell).getSmallestIntegerContainer().expanded(1).toFloat());
            const auto repainted = w.window.createComponentSnapshot(part);
            // The rows the part shares with the title line. (The cell's rounded corners can
            // come out a few steps apart from the whole's: the rasteriser's rounding.)
            const auto titleRows =
                part.getIntersection(w.inWindow(f.strip.getLocalBounds().withHeight(13).toFloat()));
            ASSERT_FALSE(titleRows.isEmpty()) << scale;
            constexpr int rounding = 1;
            EXPECT_EQ(tavelorn::test::differingPixels(
                          repainted.getClippedImage(titleRows - part.getPosition()),
                          whole.getClippedImage(titleRows), rounding),
                      0)
                << scale << " cell " << cell;
        }
    }
}

// A note being played changes its loudness at every refresh; its cell is repainted only when
// the loudness text under it changes.
TEST(NoteWaveformStrip, LoudnessRepaintsItsCellOnlyWhenItsTextChanges)
{
    StripFixture f;
    f.strip.setVisible(true);
    const auto snapshot = snapshotWith(2, 0.5f);
    f.strip.setData(snapshot, {0, 0, 2.51f, 0, 0, 0, 0, 0}, 0, -120.0f, false, false);
    tavelorn::test::RepaintRecorder recorder(f.strip);
    const auto cell = f.strip.cellBounds(2).getSmallestIntegerContainer();

    struct Case
    {
        float sone;
        bool repaints;
    };
    // 2.51 shows as "2.5"; so does 2.54; 2.56 shows as "2.6"; 12.4 and 12.2 both show "12".
    for (const auto& c : {Case{2.54f, false}, Case{2.56f, true}, Case{12.4f, true},
                          Case{12.2f, false}, Case{0.0f, true}, Case{0.0f, false}})
    {
        recorder.clear();
        f.strip.setData(snapshot, {0, 0, c.sone, 0, 0, 0, 0, 0}, 0, -120.0f, false, false);
        const auto areas = recorder.areas();
        EXPECT_EQ(!areas.isEmpty(), c.repaints) << c.sone;
        if (c.repaints)
        {
            EXPECT_TRUE(cell.expanded(1).contains(areas.getBounds())) << c.sone;
        }
    }
}

/** The newest note of a strip whose first cell holds a note as loud as it gets (so the scale
    stays put), `buckets` of its 128 filled: +-0.3 times `gain` up to bucket 55, +-0.5 times it
    from there, 91 % of the half height. */
Snapshot growingNote(int buckets, float gain)
{
    auto s = snapshotWith(0, 0.5f, 28);
    auto& slot = s.slots[7];
    slot.used = true;
    slot.note = 40;
    slot.bucketCount = buckets;
    for (int k = 0; k < buckets; ++k)
    {
        const float v = gain * (k < 55 ? 0.3f : 0.5f);
        slot.minValues[static_cast<size_t>(k)] = -v * (k % 3 == 0 ? 0.6f : 1.0f);
        slot.maxValues[static_cast<size_t>(k)] = v;
    }
    return s;
}

// The newest note fills its cell over several refreshes. Each refresh repaints the columns of
// its new buckets, and its bottom line only when the peak it prints moved; the cell's picture
// then equals a whole repaint, with and without the output drawn over it.
TEST(NoteWaveformStrip, AGrowingNoteRepaintsItsNewColumnsAndWhatItPrints)
{
    for (const bool post : {false, true})
    {
        StripFixture f;
        f.strip.setVisible(true);
        const juce::Rectangle<int> cell = f.strip.cellBounds(7).getSmallestIntegerContainer();
        const auto show = [&](int buckets)
        {
            f.strip.setPostData(growingNote(buckets, 0.7f), post);
            f.strip.setData(growingNote(buckets, 1.0f), {}, 0, -120.0f, false, false);
        };
        show(40);
        auto picture = f.strip.createComponentSnapshot(f.strip.getLocalBounds(), false);
        tavelorn::test::RepaintRecorder recorder(f.strip);

        struct Step
        {
            int buckets;
            bool bottomLine; // the printed peak moved
        };
        for (const auto& step :
             {Step{50, false}, Step{61, true}, Step{72, false}, Step{128, false}})
        {
            SCOPED_TRACE(testing::Message() << "post " << post << ", " << step.buckets);
            recorder.clear();
            show(step.buckets);
            const auto areas = recorder.areas();
            ASSERT_FALSE(areas.isEmpty());
            EXPECT_TRUE(cell.expanded(1).contains(areas.getBounds()));
            // At 128 buckets across a cell a bucket is about 0.8 units wide.
            juce::RectangleList<int> columns = areas;
            columns.subtract(cell.withTop(cell.getBottom() - 17).expanded(1, 1));
            EXPECT_LE(columns.getBounds().getWidth(), (step.buckets - 40) + 4);
            const bool bottomLine =
                areas.intersectsRectangle(cell.withTop(cell.getBottom() - 4).withTrimmedLeft(40));
            EXPECT_EQ(bottomLine, step.bottomLine);

            recorder.repaintInto(picture);
            const auto whole = f.strip.createComponentSnapshot(f.strip.getLocalBounds(), false);
            EXPECT_EQ(tavelorn::test::differingPixels(picture.getClippedImage(cell.expanded(2)),
                                                      whole.getClippedImage(cell.expanded(2)), 1),
                      0);
            picture = whole;
        }
    }
}

// The same at every UI scale, the strip off the device grid: what the growing note's refreshes
// repaint into the kept picture of the window matches a whole repaint (the texts left out of
// a column's repaint lie clear of it at every scale).
TEST(NoteWaveformStrip, AGrowingNoteRepaintsRightAtEveryScale)
{
    for (const float scale : {1.25f, 1.5f, 2.0f})
    {
        StripFixture f;
        ScaledWindow w(f.strip, scale);
        auto& window = w.window;
        window.setVisible(true);
        const auto show = [&](int buckets)
        {
            f.strip.setPostData(growingNote(buckets, 0.7f), true);
            f.strip.setData(growingNote(buckets, 1.0f), {}, 0, -120.0f, false, false);
        };
        show(40);
        auto picture = window.createComponentSnapshot(window.getLocalBounds(), false);
        tavelorn::test::RepaintRecorder recorder(window);
        const auto cell = w.inWindow(f.strip.cellBounds(7)).expanded(2);
        for (const int buckets : {50, 61, 72, 128})
        {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << buckets);
            recorder.clear();
            show(buckets);
            recorder.repaintInto(picture);
            const auto whole = window.createComponentSnapshot(window.getLocalBounds(), false);
            EXPECT_EQ(tavelorn::test::differingPixels(picture.getClippedImage(cell),
                                                      whole.getClippedImage(cell), 1),
                      0);
            picture = whole;
        }
    }
}

} // namespace
