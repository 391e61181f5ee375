#include "ui/SpectrumView.h"
#include "support/ImageChecks.h"
#include "support/RepaintRecorder.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using tavelorn::ui::SpectrumView;
namespace theme = tavelorn::ui::theme;

// A 512 x 212 view has a 500 x 200 plot starting at (6, 6).
struct ViewFixture
{
    ViewFixture()
    {
        view.setLookAndFeel(&lookAndFeel);
        view.setBounds(0, 0, 512, 212);
    }
    ~ViewFixture() { view.setLookAndFeel(nullptr); }

    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    SpectrumView view;
};

TEST(SpectrumView, FrequencyAxisIsLogarithmicFrom20HzTo1kHz)
{
    ViewFixture f;
    struct Case
    {
        float x;
        float hz;
    };
    const Case cases[] = {
        {6.0f, 20.0f},                     // left edge
        {506.0f, 1000.0f},                 // right edge
        {256.0f, 141.421f},                // geometric middle at half the width
        {6.0f + 500.0f / 5.64386f, 40.0f}, // one octave is ln 2 / ln 50 of the width
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(f.view.freqForX(c.x), c.hz, c.hz * 1e-4f) << c.x;
        EXPECT_NEAR(f.view.xForFreq(c.hz), c.x, 0.01f) << c.hz;
    }
}

TEST(SpectrumView, LevelAxisRunsFromZeroAtTheTopToMinus84)
{
    ViewFixture f;
    const std::pair<float, float> cases[] = {
        {0.0f, 6.0f}, {-84.0f, 206.0f}, {-42.0f, 106.0f}, {-21.0f, 56.0f}};
    for (const auto& [db, y] : cases)
        EXPECT_NEAR(f.view.yForDb(db), y, 1e-4f) << db;
}

TEST(SpectrumView, DbAtInterpolatesInsideTheBinsOnly)
{
    const std::vector<float> spectrum{-10.0f, -20.0f, -40.0f, -60.0f};
    struct Case
    {
        const std::vector<float>* spectrum;
        float binHz;
        float hz;
        float expected;
    };
    const std::vector<float> empty;
    const Case cases[] = {
        {&spectrum, 10.0f, 0.0f, -10.0f},   // first bin
        {&spectrum, 10.0f, 15.0f, -30.0f},  // halfway between bins 1 and 2
        {&spectrum, 10.0f, 17.5f, -35.0f},  // three quarters of the way from bin 1 to 2
        {&spectrum, 10.0f, 20.0f, -40.0f},  // bin size - 2, the last with a next one
        {&spectrum, 10.0f, 22.5f, -120.0f}, // beyond bin size - 2
        {&spectrum, 10.0f, 30.0f, -120.0f}, // the last bin needs a next one
        {&spectrum, 10.0f, 50.0f, -120.0f}, // beyond
        {&spectrum, 10.0f, -5.0f, -120.0f}, // below
        {&spectrum, 0.0f, 15.0f, -120.0f},  // no bin width yet
        {&empty, 10.0f, 15.0f, -120.0f},    // no spectrum
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SpectrumView::dbAt(*c.spectrum, c.binHz, c.hz), c.expected, 1e-3f) << c.hz;
}

TEST(SpectrumView, DrawsTheInputAndOutputSpectraWhereTheirLevelsAre)
{
    ViewFixture f;
    // Flat spectra: the input at -42 dB (y 106), the output at -21 dB (y 56).
    f.view.setInputSpectrum(std::vector<float>(4096, -42.0f), 48000.0f / 8192.0f);
    f.view.setOutputSpectrum(std::vector<float>(4096, -21.0f), 48000.0f / 8192.0f);
    // A profile whose response curve stays at the -24 dB line across the plot.
    f.view.setProfile({20.0f, 18.0f, 20.0f});
    const auto image = f.view.createComponentSnapshot(f.view.getLocalBounds());
    tavelorn::test::saveSnapshot(image, "spectrum-view-flat.png");

    const auto brightestRow = [&](int x)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getBrightness() > image.getPixelAt(x, best).getBrightness())
                best = y;
        return best;
    };
    for (const int x : {100, 300, 450})
    {
        const int row = brightestRow(x);
        EXPECT_NEAR(row, 56, 1) << x; // the output is white and drawn last
        // The input line sits at -42 dB, brighter than the well around it.
        EXPECT_GT(image.getPixelAt(x, 106).getBrightness(), 0.5f) << x;
        EXPECT_LT(image.getPixelAt(x, 120).getBrightness(), 0.15f) << x;
    }
    // The well's inset colour at a corner clear of the grid and the traces.
    EXPECT_TRUE(tavelorn::test::near(image.getPixelAt(30, 190), theme::surfaceInset, 3));
}

// A steep rise between two pixel columns is drawn as a joined line: every row between the two
// levels is lit near the rise, and the flat stretches either side are as thick as the line.
TEST(SpectrumView, ASteepRiseStaysJoined)
{
    ViewFixture f;
    const float binHz = 48000.0f / 8192.0f;
    std::vector<float> spectrum(4096, -63.0f);
    const auto stepBin = static_cast<size_t>(141.421f / binHz);
    std::fill(spectrum.begin() + static_cast<std::ptrdiff_t>(stepBin), spectrum.end(), -21.0f);
    f.view.setOutputSpectrum(spectrum, binHz);
    const auto image = f.view.createComponentSnapshot(f.view.getLocalBounds());
    const auto lit = [&](int x, int y) { return image.getPixelAt(x, y).getBrightness() > 0.5f; };

    // -21 dB at y 56, -63 dB at y 156; the rise spans one bin, about five columns at 141 Hz.
    const int riseX = juce::roundToInt(f.view.xForFreq(141.421f));
    for (int y = 57; y < 156; ++y)
    {
        bool rowLit = false;
        for (int x = riseX - 8; x <= riseX + 8; ++x)
            rowLit = rowLit || lit(x, y);
        EXPECT_TRUE(rowLit) << y;
    }
    // A flat stretch: its own row lit, two rows off dark.
    for (const auto& [x, y] : {std::pair{100, 156}, std::pair{400, 56}})
    {
        EXPECT_TRUE(lit(x, y)) << x;
        EXPECT_FALSE(lit(x, y - 2)) << x;
        EXPECT_FALSE(lit(x, y + 2)) << x;
    }
}

TEST(SpectrumView, NothingIsStrokedWithoutABinWidth)
{
    ViewFixture f;
    f.view.setInputSpectrum(std::vector<float>(4096, -42.0f), 0.0f);
    const auto image = f.view.createComponentSnapshot(f.view.getLocalBounds());
    for (const int x : {100, 300})
        EXPECT_LT(image.getPixelAt(x, 106).getBrightness(), 0.2f) << x;
}

TEST(SpectrumView, DecorationsDrawWithoutCrashingAtAnySize)
{
    ViewFixture f;
    f.view.setSatBand(true, true, 200.0f, 2000.0f);
    f.view.setMarkers(55.0f, 110.0f, 0.8f, 220.0f, 0.3f);
    for (const auto& bounds :
         {juce::Rectangle<int>(0, 0, 512, 212), juce::Rectangle<int>(0, 0, 8, 8),
          juce::Rectangle<int>(0, 0, 13, 40)})
    {
        f.view.setBounds(bounds);
        const auto image = f.view.createComponentSnapshot(f.view.getLocalBounds());
        EXPECT_EQ(image.getWidth(), bounds.getWidth());
    }
    f.view.setBounds(0, 0, 512, 212);
    const auto image = f.view.createComponentSnapshot(f.view.getLocalBounds());
    tavelorn::test::saveSnapshot(image, "spectrum-view-decorations.png");
    // The stronger marker at 110 Hz is an accent line.
    const int x = juce::roundToInt(f.view.xForFreq(110.0f));
    const auto marker = image.getPixelAt(x, 150);
    EXPECT_GT(marker.getGreen(), marker.getRed() + 40);
}

// The markers and the reference line lie under the traces, and a repaint of a strip the
// traces moved in shows them as a whole render does.
TEST(SpectrumView, MarkersLieUnderTheTraces)
{
    ViewFixture f;
    const float binHz = 48000.0f / 8192.0f;
    f.view.setOutputSpectrum(std::vector<float>(4096, -21.0f), binHz); // y 56
    f.view.setMarkers(80.0f, 110.0f, 1.0f, 0.0f, 0.0f);
    const auto image = f.view.createComponentSnapshot(f.view.getLocalBounds());
    for (const float hz : {80.0f, 110.0f})
    {
        const int x = juce::roundToInt(f.view.xForFreq(hz));
        // Where the line crosses the trace, the white trace (a line over it would tint it its
        // own colour: the accent's red is 51, the scale's is below 200); below it, the line.
        EXPECT_GT(image.getPixelAt(x, 56).getRed(), 200) << hz;
        EXPECT_FALSE(tavelorn::test::near(image.getPixelAt(x, 150), theme::surfaceInset, 8)) << hz;
    }
}

// A peak rising out of a trace that otherwise moved a little repaints the peak's columns to
// its top, and the rest of the trace only as high as it moved: not the rectangle around both.
TEST(SpectrumView, APeakRepaintsItsOwnColumnsToItsTop)
{
    ViewFixture f;
    const float binHz = 48000.0f / 8192.0f;
    std::vector<float> before(4096, -70.0f);
    auto after = before;
    for (auto& level : after)
        level = -69.0f;
    for (int bin = 8; bin < 11; ++bin) // 47-59 Hz
        after[static_cast<size_t>(bin)] = -12.0f;
    f.view.setOutputSpectrum(before, binHz);
    f.view.setVisible(true);
    tavelorn::test::RepaintRecorder recorder(f.view);
    f.view.setOutputSpectrum(after, binHz);
    const auto areas = recorder.areas();
    ASSERT_FALSE(areas.isEmpty());
    // The peak's top (-12 dB at y 35) is repainted ...
    const int peakX = juce::roundToInt(f.view.xForFreq(53.0f));
    EXPECT_TRUE(areas.containsPoint({peakX, 36}));
    // ... and the plot at that height sixty columns away is not.
    EXPECT_FALSE(areas.containsPoint({peakX + 60, 36}));
    // Far less than the band from the peak's top to the floor across the plot.
    const auto bounds = areas.getBounds();
    double covered = 0.0;
    for (const auto& r : areas)
        covered += static_cast<double>(r.getWidth()) * r.getHeight();
    EXPECT_LT(covered, 0.25 * bounds.getWidth() * bounds.getHeight());
}

// The spectrum view on a window scaled by 150 %, its backdrop kept as a picture.
struct ScaledWindow
{
    ScaledWindow()
    {
        window.setSize(600, 360);
        content.setTransform(juce::AffineTransform::scale(1.5f));
        content.setBounds(0, 0, 400, 240);
        window.addAndMakeVisible(content);
        view = std::make_unique<SpectrumView>();
        view->setLookAndFeel(&lookAndFeel);
        content.addAndMakeVisible(*view);
        view->setBounds(11, 7, 320, 180);
    }
    ~ScaledWindow() { view->setLookAndFeel(nullptr); }
    juce::Image render() { return window.createComponentSnapshot(window.getLocalBounds()); }

    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    juce::Component window;
    juce::Component content;
    std::unique_ptr<SpectrumView> view;
};

// The backdrop is kept as a picture on the device's pixel grid. At 150 % in a parent that puts
// the view half a device pixel off that grid, a kept picture follows a profile that changed
// and a move to a whole device pixel: each time the window shows what a view drawn afresh
// there shows.
TEST(SpectrumView, KeptBackdropFollowsTheProfileAndThePixelGridAt150Percent)
{
    const tavelorn::dsp::PlaybackProfile steep{60.0f, 24.0f, 70.0f};
    // The resampled edge column, only partly covered, can differ by a step of 255.
    constexpr int rounding = 2;

    ScaledWindow kept;
    kept.render();
    kept.view->setProfile(steep);
    const auto afterProfile = kept.render();
    ScaledWindow fresh;
    fresh.view->setProfile(steep);
    EXPECT_EQ(tavelorn::test::differingPixels(afterProfile, fresh.render(), rounding), 0);

    kept.view->setTopLeftPosition(12, 8);
    fresh.view->setTopLeftPosition(12, 8);
    const auto afterMove = kept.render();
    ScaledWindow moved;
    moved.view->setProfile(steep);
    moved.view->setTopLeftPosition(12, 8);
    EXPECT_EQ(tavelorn::test::differingPixels(afterMove, moved.render(), rounding), 0);
    // The profile and the move both changed the picture.
    EXPECT_GT(tavelorn::test::differingPixels(afterProfile, afterMove, 0), 0);
}

// A repaint of part of the plot copies the kept backdrop's part under it, pixel for pixel
// where a whole repaint puts it, also where the part's edges cut the picture off the grid of
// the view's own pixels.
TEST(SpectrumView, PartOfTheKeptBackdropLandsWhereTheWholeDoes)
{
    ScaledWindow window;
    window.view->setProfile({60.0f, 24.0f, 70.0f});
    const auto whole = window.render();
    // Parts inside the view (16.5 ... 496.5 by 10.5 ... 280.5 device pixels): its antialiased
    // outline is drawn anew by every repaint that reaches it. A grid line or label crossing a
    // part's right end can come out a step apart (the rasteriser's rounding).
    constexpr int rounding = 1;
    for (const auto part :
         {juce::Rectangle<int>(40, 30, 101, 77), juce::Rectangle<int>(200, 30, 3, 230),
          juce::Rectangle<int>(300, 200, 150, 60)})
    {
        const auto repainted = window.window.createComponentSnapshot(part);
        EXPECT_EQ(tavelorn::test::differingPixels(repainted, whole.getClippedImage(part), rounding),
                  0)
            << part.toString();
    }
}

// A tick that moves a trace in a few places repaints strips of the plot; the kept backdrop is
// copied into each strip on its own. At 100 % and at 150 % with the view off the device's
// pixel grid, the window then shows what a fresh render of the moved traces shows.
TEST(SpectrumView, StripsATraceRepaintsShowWhatAFreshRenderShows)
{
    const float binHz = 48000.0f / 8192.0f;
    // Quiet, then two bumps that move two stretches of the trace.
    std::vector<float> before(4096, -70.0f);
    auto after = before;
    for (int bin = 6; bin < 10; ++bin) // 35-59 Hz
        after[static_cast<size_t>(bin)] = -20.0f;
    for (int bin = 60; bin < 64; ++bin) // 350-375 Hz
        after[static_cast<size_t>(bin)] = -35.0f;
    for (const float scale : {1.0f, 1.5f})
    {
        ScaledWindow window;
        window.content.setTransform(juce::AffineTransform::scale(scale));
        window.window.setVisible(true); // repaints reach the recorder
        window.view->setInputSpectrum(before, binHz);
        window.view->setOutputSpectrum(before, binHz);
        auto shown = window.render();
        tavelorn::test::RepaintRecorder recorder(window.window);
        window.view->setInputSpectrum(after, binHz);
        window.view->setOutputSpectrum(after, binHz);
        // Strips, not the whole view.
        ASSERT_FALSE(recorder.areas().isEmpty()) << scale;
        EXPECT_LT(recorder.coveredShare(), 0.5) << scale;
        recorder.repaintInto(shown);
        // A repaint's antialiased edges can come out a step apart from the whole's.
        constexpr int rounding = 2;
        EXPECT_EQ(tavelorn::test::differingPixels(shown, window.render(), rounding), 0) << scale;
    }
}

} // namespace
