/*
 * Tests the setup plots of the harmonics, saturator, presence EQ, compressor and width sections.
 * Table tests feed each plot's static texts() a View and compare the status and well strings
 * through expectTexts, where '*' stands for the separator dot. Law tests call the plot's pure
 * helpers (drive, curveOutDb, meterFraction, xForFreq, harmonic levels) and, where an engine
 * exposes the same law, the engine's static function too, so both must give the same figures.
 * Pixel tests paint into off-screen ARGB images and count pixels by colour or brightness. The last
 * test checks that changedAreas between two parts() results covers only what moved.
 */
#include "ui/SetupPlot.h"
#include "ui/CompSection.h"
#include "ui/EqSection.h"
#include "ui/HarmSection.h"
#include "ui/SatSection.h"
#include "ui/WideSection.h"

#include "sat/SatEngine.h"
#include "support/ImageChecks.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using tavelorn::ui::CompPlot;
using tavelorn::ui::EqPlot;
using tavelorn::ui::HarmPlot;
using tavelorn::ui::SatPlot;
using tavelorn::ui::WidePlot;
namespace setupPlot = tavelorn::ui::setupPlot;
namespace theme = tavelorn::ui::theme;
using Texts = setupPlot::Texts;

// Read as UTF-8, so the two bytes become the single character that dotted() puts in place of each
// '*'.
const juce::String dot = juce::String::fromUTF8("\xc2\xb7");

juce::String dotted(const char* text)
{
    // The texts below are written with '*' where the plots show a middle dot.
    return juce::String(text).replace("*", dot);
}

// Only the status goes through dotted(), so a '*' in a well string is compared literally. The name
// is streamed into each failure message, so a failing row can be told apart.
void expectTexts(const Texts& actual, const char* status, const char* first, const char* second,
                 const char* name)
{
    EXPECT_EQ(actual.status, dotted(status)) << name;
    EXPECT_EQ(actual.firstWell, juce::String(first)) << name;
    EXPECT_EQ(actual.secondWell, juce::String(second)) << name;
}

// Builds an active Harm snapshot for fundamental f0: voice k sits at (k + 2) times f0, and only
// the first two voices get gain 0.2, the rest 0. For example, f0 = 55 puts the audible voices at
// 110 and 165 Hz. The loop runs over voiceHz.size(), so it does not depend on how many voices
// there are.
tavelorn::sub::HarmEngine::Snapshot adding(float f0)
{
    tavelorn::sub::HarmEngine::Snapshot s;
    s.active = true;
    s.detectedHz = f0;
    s.harmonic2Hz = 2.0f * f0;
    s.harmonic3Hz = 3.0f * f0;
    for (size_t k = 0; k < s.voiceHz.size(); ++k)
    {
        s.voiceHz[k] = f0 * static_cast<float>(k + 2);
        s.voiceGain[k] = k < 2 ? 0.2f : 0.0f;
    }
    return s;
}

// The second view flag picks the NATURAL or NORMAL status, and the first picks the HARM off well
// text. Only an active snapshot adds the "adding around" part and empties the well. With f0 =
// 55.3, the lowest added partial is 110.6 Hz and reads "110 Hz+".
TEST(SetupPlots, HarmTexts)
{
    struct Case
    {
        const char* name;
        HarmPlot::View view;
        const char* status;
        const char* well;
    };
    const Case cases[] = {
        {"off, natural",
         {false, true, {}},
         "NATURAL - always-on layer + perceptual depth (PLAN-031)",
         "HARM off - turn Harm on in the top bar"},
        {"on, not adding, normal",
         {true, false, {}},
         "NORMAL - correction gate only (legacy sound)",
         "HARM on - this note needs no added harmonics"},
        {"on, adding",
         {true, true, adding(55.3f)},
         "NATURAL - always-on layer + perceptual depth (PLAN-031)   *   adding around 110 Hz+",
         ""},
    };
    for (const auto& c : cases)
        expectTexts(HarmPlot::texts(c.view), c.status, c.well, "", c.name);
}

// View fields as the rows use them: enabled, type, amount, band low Hz, band high Hz, signal
// present. Drive is 1 + 0.07 × amount, so 50 reads x4.5 and 0 reads x1.0. The band edges drop
// their fractions (90.7 reads 90, 2500.9 reads 2500). A false last flag appends "(no signal)".
TEST(SetupPlots, SatTexts)
{
    struct Case
    {
        const char* name;
        SatPlot::View view;
        const char* status;
        const char* well;
    };
    const Case cases[] = {
        {"off",
         {false, 0, 50.0f, 90.0f, 20000.0f, true},
         "waveshaper - harmonics derive from the source itself (glue)",
         "SAT off - turn Sat on in the top bar"},
        {"on with signal",
         {true, 1, 50.0f, 90.7f, 2500.9f, true},
         "band 90 - 2500 Hz shaped, below passes clean   *   drive x4.5",
         ""},
        {"on without signal",
         {true, 4, 0.0f, 120.0f, 20000.0f, false},
         "band 120 - 20000 Hz shaped, below passes clean   *   drive x1.0   *   (no signal)",
         ""},
    };
    for (const auto& c : cases)
        expectTexts(SatPlot::texts(c.view), c.status, c.well, "", c.name);
}

TEST(SetupPlots, EqTexts)
{
    // Left all zero. The rows check texts only, and cutDb just has to point at a table.
    std::array<float, 128> cuts{};
    // The third snapshot value is the cut in dB and the fourth the frequency: -1.26 reads -1.3 and
    // 212.8 reads 212. In the "barely" snapshot, -0.04 dB counts as too small and gets the same
    // text as an empty snapshot.
    tavelorn::sub::PresenceEqEngine::Snapshot cutting{true, true, -1.26f, 212.8f};
    tavelorn::sub::PresenceEqEngine::Snapshot barely{true, true, -0.04f, 212.8f};
    struct Case
    {
        const char* name;
        bool enabled;
        bool valid;
        tavelorn::sub::PresenceEqEngine::Snapshot snapshot;
        const char* status;
        const char* well;
    };
    // With EQ off, the "appears after Apply" well shows only when no curve is valid. With EQ on
    // and no valid curve, the snapshot is ignored.
    const Case cases[] = {
        {"off, no capture",
         false,
         false,
         {},
         "EQ off - turn EQ on in the top bar",
         "cut curve appears here after Apply"},
        {"off, capture", false, true, cutting, "EQ off - turn EQ on in the top bar", ""},
        {"on, no capture", true, false, cutting,
         "EQ on, no capture applied - Apply a capture to build the cut curve",
         "cut curve appears here after Apply"},
        {"on, cutting", true, true, cutting, "cutting -1.3 dB above 212 Hz (current note)", ""},
        {"on, cut too small", true, true, barely,
         "static cut curve from the applied capture - live spectra below", ""},
        {"on, idle",
         true,
         true,
         {},
         "static cut curve from the applied capture - live spectra below",
         ""},
    };
    for (const auto& c : cases)
    {
        EqPlot::View view;
        view.enabled = c.enabled;
        view.curveValid = c.valid;
        view.cutDb = &cuts;
        view.snapshot = c.snapshot;
        expectTexts(EqPlot::texts(view), c.status, c.well, "", c.name);
    }
}

// A zero or positive gain gets an explicit '+' and the word fill; a negative gain reads press.
// Values are rounded to one decimal, so 2.44 reads +2.4 and -0.26 reads -0.3.
TEST(SetupPlots, CompGainTextSignsFillButNotPress)
{
    struct Case
    {
        float gainDb;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "+0.0 dB fill"},    {2.44f, "+2.4 dB fill"}, {-1.5f, "-1.5 dB press"},
        {-0.26f, "-0.3 dB press"}, {9.0f, "+9.0 dB fill"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompPlot::gainText(c.gainDb), c.text) << c.gainDb;
}

TEST(SetupPlots, CompTexts)
{
    // The first snapshot field gates the "waiting" text, the second is the current gain, and the
    // third is the floor printed in the status: -23.5 keeps one decimal and -31.25 keeps two.
    const tavelorn::sub::CompEngine::Snapshot quiet{false, 0.0f, -70.0f, -120.0f};
    const tavelorn::sub::CompEngine::Snapshot pressing{true, -1.5f, -23.5f, -18.0f};
    const tavelorn::sub::CompEngine::Snapshot filling{true, 2.0f, -31.25f, -40.0f};
    struct Case
    {
        const char* name;
        CompPlot::View view;
        const char* status;
        const char* first;
        const char* second;
    };
    // View fields: enabled, amount, levelling, snapshot. An amount of 0 gives the same off texts
    // as disabling. The levelling flag picks "level (two-way)" or "fill (lift-only)", and the
    // trailing "now" part is gainText of the snapshot's gain.
    const Case cases[] = {
        {"off",
         {false, 100.0f, false, filling},
         "COMP off - turn Comp on in the top bar",
         "off",
         "fill history"},
        {"on at amount 0",
         {true, 0.0f, false, filling},
         "COMP off - turn Comp on in the top bar",
         "off",
         "fill history"},
        {"waiting", {true, 100.0f, false, quiet}, "waiting for enough program to set up", "", ""},
        {"level",
         {true, 100.0f, true, pressing},
         "auto: floor -23.5 dB  *  level (two-way)  *  level-matched   *   now -1.5 dB press",
         "",
         ""},
        {"fill",
         {true, 60.0f, false, filling},
         "auto: floor -31.25 dB  *  fill (lift-only)  *  level-matched   *   now +2.0 dB fill",
         "",
         ""},
    };
    for (const auto& c : cases)
        expectTexts(CompPlot::texts(c.view), c.status, c.first, c.second, c.name);
}

TEST(SetupPlots, WideTexts)
{
    // Correlation 0.834 reads 0.83 and the crossover 151.7 reads 151 in the "on" status.
    const tavelorn::wide::WideEngine::Snapshot running{true, 0.834f, 151.7f};
    struct Case
    {
        const char* name;
        WidePlot::View view;
        const char* status;
        const char* well;
    };
    // An amount of 0.4 gives the same off texts as a disabled plot.
    const Case cases[] = {
        {"off",
         {false, 100.0f, running},
         "WIDE off - turn Wide on in the top bar",
         "L / R width meter"},
        {"on at amount 0",
         {true, 0.4f, running},
         "WIDE off - turn Wide on in the top bar",
         "L / R width meter"},
        {"on",
         {true, 100.0f, running},
         "correlation 0.83   *   above 151 Hz (sub stays mono)   *   hold MONO to hear the club "
         "fold-down",
         ""},
    };
    for (const auto& c : cases)
        expectTexts(WidePlot::texts(c.view), c.status, c.well, "", c.name);
}

TEST(SetupPlots, WideMeterIsEmptyAtFullCorrelationAndFullAtZeroOrBelow)
{
    // Correlation 1 leaves the meter empty. Zero and negative correlations both fill it. At 0.75
    // the meter is half full.
    EXPECT_EQ(WidePlot::meterFraction(1.0f), 0.0f);
    EXPECT_EQ(WidePlot::meterFraction(0.0f), 1.0f);
    EXPECT_EQ(WidePlot::meterFraction(-1.0f), 1.0f);
    EXPECT_NEAR(WidePlot::meterFraction(0.75f), 0.5f, 1e-6f);
}

TEST(SetupPlots, CompCurveLiftsBelowTheFloorAndPressesAboveOnlyInLevelMode)
{
    // Floor -30: gain = floor - in, within 0 ... 9 (fill) or -12 ... 9 (level).
    // The engine's law works in gains: the same dB up to float rounding.
    constexpr float dbRounding = 1.0e-4f;
    // The wanted lift of +20 dB is capped at +9, so -50 comes out at -41.
    EXPECT_NEAR(CompPlot::curveOutDb(-50.0f, -30.0f, 100.0f, false), -41.0f, dbRounding);
    // A 5 dB lift reaches the floor exactly.
    EXPECT_NEAR(CompPlot::curveOutDb(-35.0f, -30.0f, 100.0f, false), -30.0f, dbRounding);
    // Above the floor, fill mode leaves the level alone.
    EXPECT_NEAR(CompPlot::curveOutDb(-10.0f, -30.0f, 100.0f, false), -10.0f, dbRounding);
    // Levelling wants -20 dB, capped at -12, so -10 comes out at -22.
    EXPECT_NEAR(CompPlot::curveOutDb(-10.0f, -30.0f, 100.0f, true), -22.0f, dbRounding);
    // An amount of 50 % halves the 5 dB lift, so -35 comes out at -32.5.
    EXPECT_NEAR(CompPlot::curveOutDb(-35.0f, -30.0f, 50.0f, false), -32.5f, dbRounding);
    // Never above 0 dB.
    EXPECT_FLOAT_EQ(CompPlot::curveOutDb(-2.0f, 5.0f, 150.0f, false), 0.0f);
}

// The plots draw the engines' own laws: each table holds the plot's numbers and the engine's
// to the same figures, so retuning an engine moves its plot with it.
TEST(SetupPlots, PlotsDrawTheEnginesLaws)
{
    // Saturator: drive = 1 + 0.07 x amount.
    const std::pair<float, float> drives[] = {{0.0f, 1.0f}, {50.0f, 4.5f}, {150.0f, 11.5f}};
    for (const auto& [amount, drive] : drives)
    {
        EXPECT_FLOAT_EQ(SatPlot::drive(amount), drive) << amount;
        // The engine's own law must give the same drive as the plot.
        EXPECT_FLOAT_EQ(tavelorn::sat::SatEngine::driveFor(amount), drive) << amount;
    }

    // Presence EQ: the correction's cut scaled by the amount, at most 3 dB.
    struct Cut
    {
        float correctionCut, amount, depth;
    };
    // 6 dB at 100 % is capped at 3 dB. 2 dB at 50 % gives 1 dB. 1.5 dB at 150 % gives 2.25 dB,
    // which is under the cap. No correction gives no cut.
    const Cut cuts[] = {
        {6.0f, 100.0f, 3.0f}, {2.0f, 50.0f, 1.0f}, {1.5f, 150.0f, 2.25f}, {0.0f, 100.0f, 0.0f}};
    for (const auto& c : cuts)
        EXPECT_FLOAT_EQ(tavelorn::sub::PresenceEqEngine::cutDepthDb(c.correctionCut, c.amount),
                        c.depth)
            << c.correctionCut << " at " << c.amount;

    // Compressor: the correction towards the reference within +9 dB, and -12 dB when levelling;
    // the plot's curve at 100 % is the input plus that correction.
    struct Correction
    {
        float inDb, referenceDb;
        bool levelling;
        float correctionDb;
    };
    // Against a -30 dB reference: -35 gets +5; -10 gets 0 in fill mode but -12 (capped from -20)
    // when levelling; -25 gets -5 when levelling.
    const Correction corrections[] = {{-50.0f, -30.0f, false, 9.0f},
                                      {-35.0f, -30.0f, false, 5.0f},
                                      {-10.0f, -30.0f, false, 0.0f},
                                      {-10.0f, -30.0f, true, -12.0f},
                                      {-25.0f, -30.0f, true, -5.0f}};
    constexpr float dbRounding = 1.0e-4f; // the engine works in gains, the plot in dB
    for (const auto& c : corrections)
    {
        const float engine =
            tavelorn::sub::CompEngine::correctionDb(c.inDb, c.referenceDb, c.levelling);
        EXPECT_NEAR(engine, c.correctionDb, dbRounding) << c.inDb << " " << c.levelling;
        // The plot's curve at 100 % must equal the input plus the engine's correction, held at or
        // below 0 dB.
        EXPECT_NEAR(CompPlot::curveOutDb(c.inDb, c.referenceDb, 100.0f, c.levelling),
                    std::min(0.0f, c.inDb + c.correctionDb), dbRounding)
            << c.inDb << " " << c.levelling;
    }
    // Pins both caps, so a change to either limit fails here as well as in the tables.
    EXPECT_EQ(tavelorn::sub::CompEngine::maxLiftDb, 9.0f);
    EXPECT_EQ(tavelorn::sub::CompEngine::maxPressDb, -12.0f);
}

TEST(SetupPlots, HarmonicsAboveTheAxisOrTooQuietGetNoBar)
{
    // With f0 = 150, voices sit at 300, 450, 600, 750, 900, 1050 Hz and so on.
    auto s = adding(150.0f); // partials at 300 ... 1200 Hz
    // Every voice is set audible first; then voice 1 alone drops under the gain threshold.
    s.voiceGain.fill(0.1f);
    s.voiceGain[1] = 0.000009f;
    EXPECT_TRUE(HarmPlot::partialShown(s, 0));
    EXPECT_FALSE(HarmPlot::partialShown(s, 1)); // below 0.00001
    EXPECT_TRUE(HarmPlot::partialShown(s, 4));  // 900 Hz
    // Voice 5 at 1050 Hz lies past the 1 kHz top of the axis, so it gets no bar even though it is
    // loud enough.
    EXPECT_FALSE(HarmPlot::partialShown(s, 5)); // 1050 Hz
}

TEST(SetupPlots, SaturatorHarmonicsFollowTheCurveSymmetry)
{
    // Classic is odd-symmetric: no even harmonics; it still makes a third. Every type's
    // levels are finite and at most 0 dB relative to the fundamental at full drive.
    const auto classic = SatPlot::harmonicLevelsDb(0, SatPlot::drive(100));
    // Index i holds harmonic i + 2: indexes 0 and 2 are the even second and fourth, index 1 is the
    // third.
    EXPECT_LT(classic[0], -60.0f);
    EXPECT_LT(classic[2], -60.0f);
    EXPECT_GT(classic[1], -40.0f);
    // Checks every type from 0 to 4 at drive(150), which is 11.5.
    for (int type = 0; type < 5; ++type)
        for (const float level : SatPlot::harmonicLevelsDb(type, SatPlot::drive(150)))
        {
            EXPECT_TRUE(std::isfinite(level)) << type;
            EXPECT_LE(level, 0.0f) << type;
        }
}

TEST(SetupPlots, SmallPlotAxisIsLogarithmicFrom20HzTo1kHz)
{
    // xForFreq(left, width, hz): 20 Hz maps to left and 1 kHz to left + width.
    EXPECT_FLOAT_EQ(setupPlot::xForFreq(10.0f, 500.0f, 20.0f), 10.0f);
    EXPECT_FLOAT_EQ(setupPlot::xForFreq(10.0f, 500.0f, 1000.0f), 510.0f);
    // The geometric mean of 20 and 1000 Hz, about 141.4 Hz, lands halfway: 10 + 250.
    EXPECT_NEAR(setupPlot::xForFreq(10.0f, 500.0f, std::sqrt(20000.0f)), 260.0f, 1e-3f);
    // Frequencies outside 20 Hz to 1 kHz are clamped to the edges.
    EXPECT_FLOAT_EQ(setupPlot::xForFreq(10.0f, 500.0f, 5.0f), 10.0f);
    EXPECT_FLOAT_EQ(setupPlot::xForFreq(10.0f, 500.0f, 4000.0f), 510.0f);
}

// Paints a 400 × 100 enabled compressor plot at 100 % in fill mode, with a zeroed 96-entry
// history, and returns the image for pixel counting.
juce::Image paintComp(const tavelorn::sub::CompEngine::Snapshot& snapshot)
{
    juce::Image image(juce::Image::ARGB, 400, 100, true);
    juce::Graphics g(image);
    std::array<float, 96> history{};
    CompPlot::View view{true, 100.0f, false, snapshot, &history, 0};
    CompPlot::paint(g, {0, 0, 400, 100}, view);
    return image;
}

// Counts the pixels in the area that tavelorn::test::near accepts as the colour, with tolerance
// 12.
int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (tavelorn::test::near(image.getPixelAt(x, y), colour, 12))
                ++count;
    return count;
}

TEST(SetupPlots, CompDotOnlyAboveMinus70Db)
{
    // The transfer well is the left 150 below the status line; the dot is the only teal.
    const juce::Rectangle<int> transfer(0, 13, 150, 87);
    // The snapshot's last field is -70 here, which puts the level at the -70 dB limit: no teal
    // pixel appears in the transfer well.
    EXPECT_EQ(countNear(paintComp({true, 0.0f, -30.0f, -70.0f}), transfer, theme::accentData), 0);
    // At -20 dB the dot is drawn and covers more than 10 teal pixels.
    EXPECT_GT(countNear(paintComp({true, 0.0f, -30.0f, -20.0f}), transfer, theme::accentData), 10);
}

TEST(SetupPlots, SaturatorCurveIsDrawnAcrossItsPart)
{
    // Plot 400 x 120: the well below the status line, bars in its right 86.
    juce::Image image(juce::Image::ARGB, 400, 120, true);
    {
        juce::Graphics g(image);
        SatPlot::View view{true, 1, 80.0f, 90.0f, 20000.0f, true};
        SatPlot::paint(g, {0, 0, 400, 120}, view);
    }
    // Counts columns from x0 to x1 that hold at least one greenish pixel below the 13-pixel status
    // line. The break counts each column once, however thick the curve is.
    const auto teal = [&](int x0, int x1)
    {
        int columns = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 13; y < 120; ++y)
                if (image.getPixelAt(x, y).getGreen() > 120 && image.getPixelAt(x, y).getRed() < 90)
                {
                    ++columns;
                    break;
                }
        return columns;
    };
    // The curve runs through every column of the left part (inset 6).
    EXPECT_GE(teal(8, 306), 290);
}

TEST(SetupPlots, WideMeterBarSpansItsShareAroundTheCentre)
{
    // Paints a 312 × 60 enabled width plot at 100 % for the given correlation.
    const auto paintWide = [](float correlation)
    {
        juce::Image image(juce::Image::ARGB, 312, 60, true);
        juce::Graphics g(image);
        WidePlot::View view{true, 100.0f, {true, correlation, 150.0f}};
        WidePlot::paint(g, {0, 0, 312, 60}, view);
        return image;
    };
    // The meter spans x 6 ... 306 on the track row (y 36 here); the bar is textParam.
    const auto widthAt = [](const juce::Image& image)
    {
        int lit = 0;
        for (int x = 6; x < 306; ++x)
            if (image.getPixelAt(x, 36).getBrightness() > 0.6f)
                ++lit;
        return lit;
    };
    EXPECT_LE(widthAt(paintWide(1.0f)), 12);  // labels and tick are dim
    EXPECT_GE(widthAt(paintWide(0.0f)), 290); // full width
    // Correlation 0.75 gives a meter fraction of 0.5, so about half of the 300 columns, within 8.
    EXPECT_NEAR(widthAt(paintWide(0.75f)), 150, 8);
}

// A tick repaints the parts of a plot that changed, not the whole plot: what moved is inside
// the repainted areas (the pixel-level check is the editor's repaint test), what stood still
// stays out.
TEST(SetupPlots, PartsRepaintOnlyWhatMoved)
{
    const juce::Rectangle<int> plot{0, 0, 600, 120};
    // Returns the share of the plot's area covered by the areas, after clipping them to the plot.
    const auto coveredShare = [&plot](const juce::RectangleList<int>& areas)
    {
        auto clipped = areas;
        clipped.clipTo(plot);
        double covered = 0.0;
        for (const auto& r : clipped)
            covered += static_cast<double>(r.getWidth()) * r.getHeight();
        return covered / (plot.getWidth() * plot.getHeight());
    };

    // The width meter: only its status line and the track's rows follow the correlation.
    const WidePlot::View wide{true, 100.0f, {true, 0.9f, 150.0f}};
    auto wider = wide;
    wider.snapshot.correlation = 0.5f;
    const auto wideParts = WidePlot::parts(plot, wide);
    // Identical parts give no changed area.
    EXPECT_TRUE(setupPlot::changedAreas(wideParts, wideParts).isEmpty());
    const auto meterMoved = setupPlot::changedAreas(wideParts, WidePlot::parts(plot, wider));
    EXPECT_TRUE(meterMoved.containsPoint({300, 5}));  // the status line
    EXPECT_TRUE(meterMoved.containsPoint({300, 66})); // the track's centre
    // The meter change must repaint less than 40 % of the plot.
    EXPECT_LT(coveredShare(meterMoved), 0.4);
    auto off = wide;
    off.enabled = false;
    // Disabling swaps the whole meter for the empty state, so nearly all of the plot repaints.
    EXPECT_GT(coveredShare(setupPlot::changedAreas(wideParts, WidePlot::parts(plot, off))),
              0.99); // the empty state replaces the meter

    // Harmonic bars: a new note moves its bars; the old and new columns repaint, the rest of
    // the well does not. A bar that goes away repaints where it stood.
    HarmPlot::View harm{true, true, adding(55.0f)};
    auto higher = harm;
    higher.snapshot = adding(110.0f);
    const auto barsBefore = HarmPlot::parts(plot, harm);
    const auto barsMoved = setupPlot::changedAreas(barsBefore, HarmPlot::parts(plot, higher));
    // Mirrors the well's 4-pixel inset on each side, so xForFreq gives the bars' columns.
    const auto wellLeft = static_cast<float>(plot.getX() + 4);
    const auto wellWidth = static_cast<float>(plot.getWidth() - 8);
    for (const float hz : {110.0f, 165.0f, 220.0f, 330.0f})
        EXPECT_TRUE(barsMoved.containsPoint(
            {juce::roundToInt(setupPlot::xForFreq(wellLeft, wellWidth, hz)), 100}))
            << hz;
    // Nothing stood or stands at 800 Hz, so that column stays out of the changed areas.
    EXPECT_FALSE(barsMoved.containsPoint(
        {juce::roundToInt(setupPlot::xForFreq(wellLeft, wellWidth, 800.0f)), 100}));
    EXPECT_LT(coveredShare(barsMoved), 0.4);
    auto oneBar = harm;
    // Silencing voice 1 removes the 165 Hz bar, and its old column must repaint.
    oneBar.snapshot.voiceGain[1] = 0.0f;
    EXPECT_TRUE(setupPlot::changedAreas(barsBefore, HarmPlot::parts(plot, oneBar))
                    .containsPoint(
                        {juce::roundToInt(setupPlot::xForFreq(wellLeft, wellWidth, 165.0f)), 100}));
}

} // namespace
