#include "PluginEditor.h"
#include "Parameters.h"
#include "sub/HarmCorrectionIo.h"
#include "support/EditorOpening.h"
#include "support/ImageChecks.h"
#include "support/ProcessorHarness.h"
#include "support/RepaintRecorder.h"
#include "ui/EditorGeometry.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using tavelorn::test::near;
using tavelorn::ui::Tab;
namespace geometry = tavelorn::ui::geometry;
namespace theme = tavelorn::ui::theme;

std::optional<juce::Rectangle<int>> primaryUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return std::nullopt;
}

/** A processor whose state carries the given UI keys, and an editor opened on it. */
struct EditorFixture
{
    explicit EditorFixture(const juce::NamedValueSet& keys = {})
    {
        for (const auto& key : keys)
            processor.parameters.state.setProperty(key.name, key.value, nullptr);
        editor = std::make_unique<TavelornAudioProcessorEditor>(processor);
    }

    juce::var key(const char* name) const { return processor.parameters.state.getProperty(name); }
    juce::Point<int> logicalSize() const
    {
        return geometry::toLogical({editor->getWidth(), editor->getHeight()},
                                   editor->getUiScalePct());
    }

    TavelornAudioProcessor processor;
    std::unique_ptr<TavelornAudioProcessorEditor> editor;
};

juce::NamedValueSet keys(std::initializer_list<juce::NamedValueSet::NamedValue> values)
{
    juce::NamedValueSet set;
    for (const auto& v : values)
        set.set(v.name, v.value);
    return set;
}

TEST(PluginEditor, ProcessorCreatesThisEditor)
{
    TavelornAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    EXPECT_NE(dynamic_cast<TavelornAudioProcessorEditor*>(editor.get()), nullptr);
}

TEST(PluginEditor, FirstOpeningUsesTheDefaultSizeWithinTheScreen)
{
    EditorFixture f;
    const int cap = geometry::heightCapLogical(primaryUserArea(), 100, 1.0f);
    EXPECT_EQ(f.editor->getUiScalePct(), 100);
    EXPECT_EQ(f.logicalSize(), geometry::restoredLogicalSize(0, 0, cap));
    EXPECT_EQ(f.editor->getCurrentTab(), Tab::Monitor);
    // Opening writes the tab in both forms but does not store the size it opened at.
    EXPECT_EQ(f.key("uiSelectedTabId"), juce::var("monitor"));
    EXPECT_EQ(f.key("uiSelectedTab"), juce::var(0));
    EXPECT_FALSE(f.processor.parameters.state.hasProperty("uiWindowW"));
    EXPECT_FALSE(f.processor.parameters.state.hasProperty("uiScalePct"));
}

TEST(PluginEditor, StoredTabIsRestoredAndRewrittenInItsCurrentForm)
{
    struct Case
    {
        juce::NamedValueSet stored;
        Tab expected;
    };
    const Case cases[] = {
        {keys({{"uiSelectedTabId", "sub"}}), Tab::Setup},
        {keys({{"uiSelectedTabId", "presence"}, {"uiSelectedTab", 1}}), Tab::Monitor},
        {keys({{"uiSelectedTabId", "bogus"}, {"uiSelectedTab", 2}}), Tab::Monitor},
        {keys({{"uiSelectedTabId", "bogus"}, {"uiSelectedTab", 1}}), Tab::Setup},
        {keys({{"uiSelectedTabId", "bogus"}}), Tab::Monitor},
        {keys({{"uiSelectedTab", 1}}), Tab::Setup},
    };
    for (const auto& c : cases)
    {
        EditorFixture f(c.stored);
        const bool setup = c.expected == Tab::Setup;
        EXPECT_EQ(f.editor->getCurrentTab(), c.expected);
        EXPECT_EQ(f.editor->getTabBar().getSelectedIndex(), setup ? 1 : 0);
        EXPECT_EQ(f.editor->getSetupPanel().isVisible(), setup);
        EXPECT_EQ(f.editor->getMonitorTab().isVisible(), !setup);
        EXPECT_EQ(f.key("uiSelectedTabId"), juce::var(setup ? "shape" : "monitor"));
        EXPECT_EQ(f.key("uiSelectedTab"), juce::var(setup ? 1 : 0));
    }
}

TEST(PluginEditor, ControlsBuiltBeforeTheLookWasSetTakeIt)
{
    EditorFixture f;
    auto& slider = f.editor->getStatusBar().getOutputSlider();
    const juce::Label* valueBox = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            valueBox = label;
    ASSERT_NE(valueBox, nullptr);
    EXPECT_EQ(valueBox->findColour(juce::Label::outlineColourId).getAlpha(), 0);
    EXPECT_EQ(valueBox->getFont().getTypefacePtr()->getName(), "Archivo");
    EXPECT_EQ(valueBox->getText(), "0.00 dB");
}

TEST(PluginEditor, TabBarClickSwitchesTabs)
{
    EditorFixture f;
    f.editor->getTabBar().getButton(1).onClick();
    EXPECT_EQ(f.editor->getCurrentTab(), Tab::Setup);
    EXPECT_TRUE(f.editor->getSetupPanel().isVisible());
    EXPECT_FALSE(f.editor->getMonitorTab().isVisible());
    EXPECT_EQ(f.key("uiSelectedTabId"), juce::var("shape"));
    EXPECT_EQ(f.key("uiSelectedTab"), juce::var(1));

    f.editor->selectTab(7); // no such tab: Monitor
    EXPECT_EQ(f.editor->getCurrentTab(), Tab::Monitor);
    EXPECT_EQ(f.editor->getTabBar().getSelectedIndex(), 0);
    EXPECT_EQ(f.key("uiSelectedTabId"), juce::var("monitor"));
}

TEST(PluginEditor, StoredScaleAndWindowAreRestoredWithinLimits)
{
    const int fit = geometry::fittingScalePct(primaryUserArea(), 1.0f);
    struct Case
    {
        juce::NamedValueSet stored;
        int scale;
        int storedWidth, storedHeight; // as read back through the size rules
    };
    const Case cases[] = {
        {keys({{"uiScalePct", 175}}), 100, 0, 0},
        {keys({{"uiScalePct", 300}}), std::min(200, fit), 0, 0},
        {keys({{"uiScalePct", 125}}), std::min(125, fit), 0, 0},
        {keys({{"uiScalePct", "junk"}}), 100, 0, 0},
        {keys({{"uiWindowW", 700}, {"uiWindowH", 800}}), 100, 700, 800},
        {keys({{"uiWindowW", 1000}, {"uiWindowH", 700}}), 100, 1000, 700},
        {keys({{"uiWindowW", 5000}, {"uiWindowH", 5000}}), 100, 5000, 5000},
    };
    for (const auto& c : cases)
    {
        EditorFixture f(c.stored);
        EXPECT_EQ(f.editor->getUiScalePct(), c.scale);
        const int cap = geometry::heightCapLogical(primaryUserArea(), c.scale, 1.0f);
        EXPECT_EQ(f.logicalSize(),
                  geometry::restoredLogicalSize(c.storedWidth, c.storedHeight, cap))
            << c.storedWidth << " x " << c.storedHeight;
        EXPECT_EQ(f.editor->getMonitorPanel().getShownUiScalePct(), c.scale);
        EXPECT_EQ(f.editor->getMonitorPanel().getMaxScalePct(), fit);
    }
}

TEST(PluginEditor, ContentIsScaledAndLaidOutInLogicalUnits)
{
    EditorFixture f(keys({{"uiWindowW", 900}, {"uiWindowH", 600}}));
    const auto logical = f.logicalSize();
    const auto layout = geometry::layoutFor(logical.x, logical.y);
    EXPECT_EQ(f.editor->getContent().getBounds(), juce::Rectangle<int>(0, 0, logical.x, logical.y));
    EXPECT_EQ(f.editor->getStatusBar().getBounds(), layout.statusBar);
    EXPECT_EQ(f.editor->getTabBar().getBounds(), layout.tabBar);
    EXPECT_EQ(f.editor->getMonitorTab().getBounds(), layout.monitorTab);
    EXPECT_EQ(f.editor->getMonitorPanel().getBounds(), layout.monitorPanel);
    EXPECT_EQ(f.editor->getCapturePanel().getBounds(), layout.capturePanel);
    EXPECT_EQ(f.editor->getSetupPanel().getBounds(), layout.setupPanel);
    // 600 - 84 = 516 left for the tab, too short for both panels: the tab scrolls over both
    // at their minimum heights, and the scroll bar takes its width.
    EXPECT_EQ(f.editor->getMonitorPanel().getHeight(), 480);
    EXPECT_EQ(f.editor->getCapturePanel().getHeight(), 394);
    EXPECT_EQ(f.editor->getCapturePanel().getWidth(), 890);
    EXPECT_TRUE(f.editor->getMonitorTab().isVerticalScrollBarShown());
    EXPECT_EQ(f.editor->getMonitorTab().getViewHeight(), 516);
}

TEST(PluginEditor, ScaleChangeKeepsTheLogicalSize)
{
    EditorFixture f(keys({{"uiWindowW", 1000}, {"uiWindowH", 700}}));
    const int fit = f.editor->maxFittingScalePct();
    const int requests[] = {125, 150, 200, 110, 100};
    for (const int request : requests)
    {
        f.editor->setUiScale(request);
        const int expected = geometry::limitRequestedScalePct(request, fit);
        EXPECT_EQ(f.editor->getUiScalePct(), expected) << request;
        EXPECT_EQ(f.key("uiScalePct"), juce::var(expected));
        EXPECT_EQ(f.editor->getMonitorPanel().getShownUiScalePct(), expected);
        EXPECT_EQ(f.editor->getWidth(), geometry::toPixels({1000, 700}, expected).x) << request;
        EXPECT_LE(std::abs(int(f.key("uiWindowW")) - 1000), 1);
        EXPECT_LE(std::abs(int(f.key("uiWindowH")) - 700), 1);
        const float s = expected * 0.01f;
        EXPECT_TRUE(f.editor->getContent().getTransform() == juce::AffineTransform::scale(s));
    }
}

TEST(PluginEditor, UserResizeIsStoredInLogicalUnits)
{
    EditorFixture f;
    f.editor->setUiScale(125);
    const int scale = f.editor->getUiScalePct();
    const auto pixels = geometry::toPixels({1100, 640}, scale);
    f.editor->setSize(pixels.x, pixels.y);
    EXPECT_EQ(f.key("uiWindowW"), juce::var(1100));
    EXPECT_EQ(f.key("uiWindowH"), juce::var(640));

    // Reopening at the stored scale gives the same window.
    auto reopened = std::make_unique<TavelornAudioProcessorEditor>(f.processor);
    EXPECT_EQ(reopened->getWidth(), pixels.x);
    EXPECT_EQ(reopened->getHeight(), pixels.y);
}

TEST(PluginEditor, HostScaleThatNoLongerFitsLowersTheUiScale)
{
    if (!primaryUserArea())
        GTEST_SKIP() << "without a display every scale fits";
    EditorFixture f;
    f.editor->setUiScale(f.editor->maxFittingScalePct());
    // A host factor this large leaves room for nothing above 100 %.
    f.editor->setScaleFactor(8.0f);
    EXPECT_EQ(f.editor->maxFittingScalePct(), 100);
    EXPECT_EQ(f.editor->getUiScalePct(), 100);
    EXPECT_EQ(f.editor->getMonitorPanel().getMaxScalePct(), 100);
    f.editor->setScaleFactor(1.0f);
}

// Renders the whole editor offscreen, as the window would show it.
juce::Image renderEditor(TavelornAudioProcessorEditor& editor)
{
    return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
}

TEST(PluginEditor, ScreenshotsAt100And200Percent)
{
    EditorFixture f(keys({{"uiWindowW", 900}, {"uiWindowH", 640}}));
    tavelorn::test::setPlain(f.processor, tavelorn::params::subEnabled, 1.0f);
    f.editor->getStatusBar().refresh(1000);

    const auto at100 = renderEditor(*f.editor);
    tavelorn::test::saveSnapshot(at100, "editor-100.png");
    ASSERT_EQ(at100.getWidth(), 900);
    ASSERT_EQ(at100.getHeight(), 640);

    if (f.editor->maxFittingScalePct() < 200)
        GTEST_SKIP() << "the display does not hold the 200 % window";
    f.editor->setUiScale(200);
    const auto at200 = renderEditor(*f.editor);
    tavelorn::test::saveSnapshot(at200, "editor-200.png");
    ASSERT_EQ(at200.getWidth(), 1800);
    ASSERT_EQ(at200.getHeight(), 1280);

    // A logical point shows the same colour at both scales (up to the grain, which is per
    // device pixel), and the vignette only darkens: the SUB switch stays teal.
    const juce::Point<int> probes[] = {{142, 24}, {600, 3}, {300, 60}, {450, 548}, {40, 600}};
    for (const auto& p : probes)
        EXPECT_TRUE(
            near(at200.getPixelAt(p.x * 2 + 1, p.y * 2 + 1), at100.getPixelAt(p.x, p.y), 20))
            << p.toString();
    const auto sub = at100.getPixelAt(142, 24);
    EXPECT_GT(sub.getGreen(), sub.getRed() + 80);
    EXPECT_TRUE(near(at100.getPixelAt(450, 548), theme::surfaceField, 15));
}

// A plucked bass line, 1/30 s at a time as between two of the panels' ticks: a new note every
// 0.4 s, decaying, with a few partials.
struct BassLine
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;

    void play(TavelornAudioProcessor& processor, int blocks)
    {
        constexpr std::array<double, 4> notes{41.2, 55.0, 73.4, 49.0};
        juce::AudioBuffer<float> buffer(2, block);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i, ++position)
            {
                const double t = static_cast<double>(position) / rate;
                const double f0 = notes[static_cast<size_t>(t / 0.4) % notes.size()];
                const double envelope = amplitude * std::exp(-3.0 * std::fmod(t, 0.4));
                double s = 0.0;
                for (int h = 1; h <= 3; ++h)
                    s += std::sin(juce::MathConstants<double>::twoPi * f0 * h * t) / h;
                for (int c = 0; c < 2; ++c)
                    buffer.setSample(c, i, static_cast<float>(envelope * s));
            }
            tavelorn::test::process(processor, buffer);
        }
    }

    double amplitude = 0.4;
    juce::int64 position = 0;
};

/** An editor on a playing processor with every engine on and an applied capture, the tab
    shown, the editor visible so that its repaints arrive at the recorder. */
struct PlayingEditor
{
    PlayingEditor(Tab tab, int scalePct)
    {
        processor.setRateAndBufferSizeDetails(BassLine::rate, BassLine::block);
        processor.prepareToPlay(BassLine::rate, BassLine::block);
        for (const auto* id : {&tavelorn::params::subEnabled, &tavelorn::params::harmEnabled,
                               &tavelorn::params::satEnabled, &tavelorn::params::presenceEnabled,
                               &tavelorn::params::compEnabled, &tavelorn::params::wideEnabled})
            tavelorn::test::setPlain(processor, *id, 1.0f);
        tavelorn::sub::HarmCorrection correction;
        correction.valid = true;
        for (size_t n = 0; n < correction.values.size(); ++n)
            correction.values[n] = -1.0f - 1.5f * static_cast<float>(n % 12) / 11.0f;
        processor.presenceEq.setCorrectionCurve(correction);
        processor.parameters.state.setProperty(
            "learnAppliedHarm", tavelorn::sub::harmCorrectionIo::toBase64(correction), nullptr);
        editor = tavelorn::test::openFullSizeEditor(processor, scalePct, tab);
    }

    /** 1/30 s of audio, then one tick of every timer the editor runs, as the message loop
        would; ms is the status bar's clock. */
    void tick(juce::uint32 ms)
    {
        line.play(processor, ticks % 4 == 0 ? 7 : 6);
        ++ticks;
        const auto tab = editor->getCurrentTab();
        editor->getStatusBar().refresh(ms);
        editor->getMonitorPanel().refresh(tab == Tab::Monitor);
        editor->getSetupPanel().refresh(tab == Tab::Setup);
        if (tab == Tab::Monitor)
            editor->getCapturePanel().tick();
    }

    TavelornAudioProcessor processor;
    std::unique_ptr<TavelornAudioProcessorEditor> editor;
    BassLine line;
    int ticks = 0;
};

struct RepaintCase
{
    Tab tab;
    int scalePct;
    int ticks;
    double maxMeanShare; // of the window, repainted per tick on average
};

// The window repaints only what a tick asked for (the texture included, over just those
// areas), so whatever changed must lie inside them: the window kept up this way looks exactly
// like a full repaint, tick after tick, while much less than the whole window is redrawn.
TEST(PluginEditor, TicksRepaintOnlyWhatChangedAndTheWindowMatchesAFullRepaint)
{
    const RepaintCase cases[] = {
        // Measured 0.24, 0.14 and 0.20: the live plots, the spectra's moving runs and the
        // texts; whole-plot repaints would take the Setup tab to about 0.45.
        {Tab::Setup, 100, 45, 0.35},
        {Tab::Monitor, 100, 45, 0.25},
        {Tab::Setup, 150, 12, 0.35},
        {Tab::Monitor, 150, 12, 0.25},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(tavelorn::ui::tabKey(c.tab) + " at " + juce::String(c.scalePct) + " %");
        PlayingEditor p(c.tab, c.scalePct);
        tavelorn::test::RepaintRecorder recorder(*p.editor);
        auto shown = renderEditor(*p.editor);
        double shares = 0.0;
        for (int t = 0; t < c.ticks; ++t)
        {
            recorder.clear();
            p.tick(static_cast<juce::uint32>(1000 + 33 * t));
            shares += recorder.coveredShare();
            recorder.repaintInto(shown);
            ASSERT_EQ(tavelorn::test::differingPixels(shown, renderEditor(*p.editor), 2), 0)
                << "tick " << t;
        }
        EXPECT_LT(shares / c.ticks, c.maxMeanShare);
        EXPECT_GT(shares, 0.0); // the views are live
    }
}

// With every engine off and no sound, once the spectra have faded a tick repaints nothing but
// the pulsing Record New button.
TEST(PluginEditor, SilentTabsRepaintNothing)
{
    for (const auto tab : {Tab::Monitor, Tab::Setup})
    {
        SCOPED_TRACE(tavelorn::ui::tabKey(tab));
        PlayingEditor p(tab, 100);
        for (const auto* id : {&tavelorn::params::subEnabled, &tavelorn::params::harmEnabled,
                               &tavelorn::params::satEnabled, &tavelorn::params::presenceEnabled,
                               &tavelorn::params::compEnabled, &tavelorn::params::wideEnabled})
            tavelorn::test::setPlain(p.processor, *id, 0.0f);
        tavelorn::test::RepaintRecorder recorder(*p.editor);
        for (int t = 0; t < 10; ++t)
            p.tick(static_cast<juce::uint32>(1000 + 33 * t));
        // The spectra fall by 4 dB a tick from the last sound to the -180 dB of silence.
        p.line.amplitude = 0.0;
        for (int t = 0; t < 60; ++t)
            p.tick(static_cast<juce::uint32>(5000 + 33 * t));
        recorder.clear();
        for (int t = 0; t < 5; ++t)
            p.tick(static_cast<juce::uint32>(9000 + 33 * t));
        auto areas = recorder.areas();
        // Only the idle capture panel's Record New button goes on pulsing, asking to be used.
        const auto& pulsing = p.editor->getCapturePanel().getRecordNewButton();
        areas.subtract(p.editor->getLocalArea(&pulsing, pulsing.getLocalBounds()));
        EXPECT_TRUE(areas.isEmpty()) << areas.getBounds().toString();
    }
}

} // namespace
