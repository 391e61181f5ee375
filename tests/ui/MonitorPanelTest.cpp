/*
 * Tests the Monitor tab panel against a real processor, with no host or window. The fixture
 * prepares the processor, writes state keys before building the panel, and plays sine blocks
 * through it. tick then drains the monitor frames before refresh, the order the timers use, so
 * refresh always sees what was just played. The tests check the panel's menus and labels, how view
 * settings are restored and stored, preset tracking, hover texts, freezing of the waveform strip,
 * both spectra, the layout, and a recorded bass line through the whole editor.
 */
#include "ui/MonitorPanel.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "dsp/Notes.h"
#include "support/FixtureReader.h"
#include "support/ImageChecks.h"
#include "support/ProcessorHarness.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace juce
{
// The framework's own message pump step (no modal loops in this build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using tavelorn::ui::MonitorPanel;
namespace params = tavelorn::params;
namespace theme = tavelorn::ui::theme;

// 48 kHz with 256-sample blocks; playing 0.3 s is therefore 14400 / 256 = 56 whole blocks, with
// the remainder dropped.
constexpr double rate = 48000.0;
constexpr int block = 256;
// The separator that hover and status texts put between their fields.
const juce::String dot = juce::String::fromUTF8("  \xc2\xb7  ");

void dispatchPendingMessages()
{
    // Runs queued messages until the queue is empty, with a limit of 100 so that messages which
    // keep posting more cannot stall the test.
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

/** A prepared processor (rate known to the framework, as a host sets it) with state keys set
    before the panel opens, and the panel at the Monitor tab's size. The virtual screen has no
    window manager to put a window on, so the ticks say whether the tab is showing. */
struct PanelFixture
{
    // When hostPrepared is false only prepareToPlay runs, which leaves getSampleRate at 0. When
    // showing is false, tick refreshes with the tab treated as hidden.
    explicit PanelFixture(const juce::NamedValueSet& keys = {}, bool hostPrepared = true,
                          bool showing = true)
        : tabShowing(showing)
    {
        if (hostPrepared)
            processor.setRateAndBufferSizeDetails(rate, block);
        processor.prepareToPlay(rate, block);
        // The keys are written before the panel exists because the panel reads them in its
        // constructor.
        for (const auto& key : keys)
            processor.parameters.state.setProperty(key.name, key.value, nullptr);
        panel = std::make_unique<MonitorPanel>(processor);
        panel->setLookAndFeel(&lookAndFeel);
        // 900 x 832 is the size the Monitor tab gives the panel.
        panel->setBounds(0, 0, 900, 832);
    }
    ~PanelFixture()
    {
        // Detaches the look and feel before the panel is destroyed, so the panel never holds a
        // pointer to it once the fixture is gone.
        panel->setLookAndFeel(nullptr);
        panel.reset();
    }

    void playSine(double hz, float peak, double seconds)
    {
        juce::AudioBuffer<float> buffer(2, block);
        // Whole blocks only; played carries the running sample count into fillSine, so successive
        // blocks and calls continue one waveform.
        const int blocks = static_cast<int>(seconds * rate / block);
        for (int b = 0; b < blocks; ++b)
        {
            tavelorn::test::fillSine(buffer, rate, hz, peak, played);
            played += block;
            tavelorn::test::process(processor, buffer);
        }
    }
    // Silence is a sine of zero peak, so the sample count still advances.
    void playSilence(double seconds) { playSine(1.0, 0.0f, seconds); }
    /** What the two timers would have done by now. */
    void tick()
    {
        processor.monitorService.drainFrames();
        panel->refresh(tabShowing);
    }
    juce::var key(const char* name) const { return processor.parameters.state.getProperty(name); }

    TavelornAudioProcessor processor;
    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    std::unique_ptr<MonitorPanel> panel;
    bool tabShowing = true;
    int played = 0;
};

juce::NamedValueSet keys(std::initializer_list<juce::NamedValueSet::NamedValue> values)
{
    juce::NamedValueSet set;
    for (const auto& v : values)
        set.set(v.name, v.value);
    return set;
}

TEST(MonitorPanel, ChoicesAndTexts)
{
    PanelFixture f;
    auto& p = *f.panel;
    // Lists each item as id:text, joined with |, so one string comparison checks both ids and
    // order.
    const auto items = [](juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add(juce::String(box.getItemId(i)) + ":" + box.getItemText(i));
        return texts.joinIntoString("|");
    };
    // Custom has id 1000, apart from the preset ids, and is not one of the choices.
    EXPECT_EQ(items(p.getPresetBox()), "1:Club / PA|2:Studio monitor|3:Small speaker|1000:Custom");
    EXPECT_EQ(items(p.getLevelModeBox()), "1:Loudness: sone|2:Level: dB");
    EXPECT_EQ(items(p.getOctaveBox()), "1:60 = C3|2:60 = C4|3:60 = C5");
    EXPECT_EQ(items(p.getHistoryBox()), "1:History 1 min|2:History 5 min|3:History 15 min");
    EXPECT_EQ(items(p.getLevelBox()), "1:Earbuds 85 dB|2:Studio 95 dB|3:Club 105 dB|4:PA 115 dB");
    EXPECT_EQ(items(p.getUiScaleBox()), "1:UI 100%|2:UI 125%|3:UI 150%|4:UI 200%");
    EXPECT_EQ(p.getHintLabel().getText(),
              "determines sub zones, octave choice and harmonic weight  ->  2  SETUP");
    EXPECT_EQ(p.getResetButton().getButtonText(), "Reset Monitor");
    EXPECT_EQ(p.getHoldButton().getButtonText(), "HOLD");
    EXPECT_EQ(p.getPostButton().getButtonText(), "POST");
    EXPECT_EQ(p.getContrastButton().getButtonText(), juce::String::fromUTF8("\xc3\x97") + "1");
    EXPECT_EQ(p.getHeaderLabel().getText(), "Current: -");
    // Defaults of a fresh state: octave naming 60 = C4, POST on, loudness, 5 min, 105 dB.
    EXPECT_EQ(p.getOctaveBox().getSelectedId(), 2);
    EXPECT_TRUE(p.getPostButton().getToggleState());
    EXPECT_EQ(p.getLevelModeBox().getSelectedId(), 1);
    EXPECT_EQ(p.getHistoryBox().getText(), "History 5 min");
    EXPECT_EQ(p.getLevelBox().getText(), "Club 105 dB");
}

TEST(MonitorPanel, PresetBoxFollowsTheProfileWithoutRunningItsHandler)
{
    PanelFixture f;
    auto& box = f.panel->getPresetBox();
    int handlerRuns = 0;
    // Wraps the panel's own handler to count its runs, so the test can tell a programmatic
    // selection from one that runs the handler.
    auto handler = box.onChange;
    box.onChange = [&]
    {
        ++handlerRuns;
        handler();
    };

    f.tick(); // the default profile is the first preset
    EXPECT_EQ(box.getText(), "Club / PA");

    tavelorn::test::setPlain(f.processor, params::profileLowHz, 40.0f);
    tavelorn::test::setPlain(f.processor, params::profileRolloff, 18.0f);
    tavelorn::test::setPlain(f.processor, params::profileSubUpperHz, 80.0f);
    f.tick();
    EXPECT_EQ(box.getText(), "Studio monitor");

    // Moving the low slider away from every preset turns the box to Custom at the next tick
    // without running the handler, so the edited value is not overwritten.
    f.panel->getLowSlider().setValue(41.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(f.processor.currentProfile().lowHz, 41.0f);
    f.tick();
    EXPECT_EQ(box.getSelectedId(), 1000);
    EXPECT_EQ(box.getText(), "Custom");
    EXPECT_EQ(handlerRuns, 0);
    EXPECT_FLOAT_EQ(f.processor.currentProfile().lowHz, 41.0f);

    // Picking a preset sets all three parameters.
    box.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(handlerRuns, 1);
    const auto profile = f.processor.currentProfile();
    EXPECT_FLOAT_EQ(profile.lowHz, 60.0f);
    EXPECT_FLOAT_EQ(profile.rolloff, 24.0f);
    EXPECT_FLOAT_EQ(profile.subUpperHz, 100.0f);
    EXPECT_DOUBLE_EQ(f.panel->getSlopeSlider().getValue(), 24.0);
    f.tick();
    EXPECT_EQ(box.getText(), "Small speaker");
}

TEST(MonitorPanel, HistoryAndLevelRestoreTheNearestItem)
{
    struct Case
    {
        float seconds;
        const char* history;
        float spl;
        const char* level;
    };
    // Each choice snaps to the nearest item; these cases fix how ties fall: 100 dB, equally near
    // 95 and 105, gives 105, while 180 s, equally near 60 and 300, gives 1 min.
    const Case cases[] = {
        {120.0f, "History 1 min", 100.0f, "Club 105 dB"}, // 100 is as near 95 as 105
        {200.0f, "History 5 min", 96.0f, "Studio 95 dB"},
        {180.0f, "History 5 min", 130.0f, "PA 115 dB"}, // 180 is as near 60 as 300
        {3600.0f, "History 15 min", 60.0f, "Earbuds 85 dB"},
        {10.0f, "History 1 min", 90.0f, "Earbuds 85 dB"},
    };
    for (const auto& c : cases)
    {
        TavelornAudioProcessor processor;
        processor.setPreferredHistorySeconds(c.seconds);
        processor.setPreferredAssumedSpl(c.spl);
        MonitorPanel panel(processor);
        EXPECT_EQ(panel.getHistoryBox().getText(), c.history) << c.seconds;
        EXPECT_EQ(panel.getLevelBox().getText(), c.level) << c.spl;
        // Restoring does not rewrite the preference.
        EXPECT_FLOAT_EQ(processor.preferredHistorySeconds(), c.seconds);
    }
}

TEST(MonitorPanel, HistoryAndLevelChoicesReachTheStore)
{
    PanelFixture f;
    // A history or level choice updates both the stored preference and the live store
    // configuration.
    f.panel->getHistoryBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(f.processor.preferredHistorySeconds(), 60.0f);
    EXPECT_FLOAT_EQ(f.processor.monitorService.store.config().historySeconds, 60.0f);
    f.panel->getLevelBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(f.processor.preferredAssumedSpl(), 85.0f);
    EXPECT_FLOAT_EQ(f.processor.monitorService.store.config().assumedSplAt0Dbfs, 85.0f);
    f.tick();
    EXPECT_EQ(f.panel->getHistoryLabel().getText(),
              "History: 0:00 analyzed  (max 1:00, auto-expires)");
}

TEST(MonitorPanel, PersistedViewSettingsAreRestoredWithoutTheirHandlers)
{
    // A stored contrast of 7 is shown as x3 on the button and in the strip.
    PanelFixture f(keys(
        {{"uiOctaveOffset", 1}, {"uiMonitorPost", 0}, {"uiLevelMode", 2}, {"uiStripContrast", 7}}));
    auto& p = *f.panel;
    EXPECT_EQ(p.getOctaveBox().getText(), "60 = C5");
    EXPECT_EQ(p.getNoteMap().getOctaveOffset(), 1);
    EXPECT_FALSE(p.getPostButton().getToggleState());
    EXPECT_EQ(p.getContrastButton().getButtonText(), juce::String::fromUTF8("\xc3\x97") + "3");
    EXPECT_FLOAT_EQ(p.getWaveformStrip().getContrast(), 3.0f);
    EXPECT_EQ(p.getLevelModeBox().getSelectedId(), 2);
    // The stored contrast stays as it was until the button is pressed.
    EXPECT_EQ(f.key("uiStripContrast"), juce::var(7));

    // The level mode's handler runs shortly after construction, not during it.
    EXPECT_EQ(p.getNoteMap().getLevelMode(), tavelorn::ui::NoteMapView::LevelMode::Loudness);
    // Only after the queued messages are processed does the map switch to Level, and the stored
    // key stays 2.
    dispatchPendingMessages();
    EXPECT_EQ(p.getNoteMap().getLevelMode(), tavelorn::ui::NoteMapView::LevelMode::Level);
    EXPECT_EQ(f.key("uiLevelMode"), juce::var(2));
}

TEST(MonitorPanel, ViewSettingsAreStoredWhenChanged)
{
    PanelFixture f;
    auto& p = *f.panel;
    // Id 1 (60 = C3) stores an octave offset of -1.
    p.getOctaveBox().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(f.key("uiOctaveOffset"), juce::var(-1));
    EXPECT_EQ(p.getNoteMap().getOctaveOffset(), -1);

    // onClick is called directly after the state change, and that is the path that stores the POST
    // key.
    p.getPostButton().setToggleState(false, juce::sendNotificationSync);
    p.getPostButton().onClick();
    EXPECT_EQ(f.key("uiMonitorPost"), juce::var(0));

    p.getLevelModeBox().setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(f.key("uiLevelMode"), juce::var(2));
    EXPECT_EQ(p.getNoteMap().getLevelMode(), tavelorn::ui::NoteMapView::LevelMode::Level);
}

TEST(MonitorPanel, ThreeContrastClicksReturnToOne)
{
    PanelFixture f;
    auto& button = f.panel->getContrastButton();
    const juce::String times = juce::String::fromUTF8("\xc3\x97");
    // Contrast cycles 1, 2, 3 and back to 1, and the key and the strip follow each step.
    for (const int expected : {2, 3, 1})
    {
        button.onClick();
        EXPECT_EQ(button.getButtonText(), times + juce::String(expected));
        EXPECT_EQ(f.key("uiStripContrast"), juce::var(expected));
        EXPECT_FLOAT_EQ(f.panel->getWaveformStrip().getContrast(), static_cast<float>(expected));
    }
}

TEST(MonitorPanel, UiScaleSelectorShowsOffersAndReports)
{
    PanelFixture f;
    auto& p = *f.panel;
    std::vector<int> chosen;
    p.onUiScaleChanged = [&](int pct) { chosen.push_back(pct); };

    // setUiScalePct and setMaxScalePct never call onUiScaleChanged; only a selection in the box
    // does. A value that is not a step leaves the box as it was.
    p.setUiScalePct(150);
    EXPECT_EQ(p.getUiScaleBox().getText(), "UI 150%");
    EXPECT_EQ(p.getShownUiScalePct(), 150);
    p.setUiScalePct(110); // not a step: no change
    EXPECT_EQ(p.getShownUiScalePct(), 150);
    EXPECT_TRUE(chosen.empty());

    p.setMaxScalePct(125);
    // With a maximum of 125, items 3 and 4 (150 and 200) are disabled.
    const bool enabled[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.getUiScaleBox().isItemEnabled(i + 1), enabled[i]) << i;
    EXPECT_EQ(p.getMaxScalePct(), 125);

    p.getUiScaleBox().setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(chosen, std::vector<int>{125});
}

TEST(MonitorPanel, OctaveNamingNamesMidi60InTheHeader)
{
    PanelFixture f;
    // With 60 = C3 the octave offset is -1, so MIDI 60 is named C3.
    f.panel->getOctaveBox().setSelectedId(1, juce::sendNotificationSync); // 60 = C3
    f.playSine(tavelorn::dsp::midiToFreq(60.0f), 0.5f, 0.6);
    f.tick();
    const auto frame = f.processor.monitorService.lastFrame();
    ASSERT_TRUE(frame.voiced);
    ASSERT_EQ(frame.note, 60);
    const auto header = f.panel->getHeaderLabel().getText();
    EXPECT_TRUE(header.startsWith("Current: C3  |  MIDI 60  |  261.")) << header;
    EXPECT_TRUE(header.endsWith("%")) << header; // note 60 lies above the map: no average
    EXPECT_TRUE(f.panel->getStatusLabel().getText().startsWith("C3 (261.6 Hz)"));

    f.panel->getOctaveBox().setSelectedId(3, juce::sendNotificationSync);
    EXPECT_TRUE(f.panel->getHeaderLabel().getText().startsWith("Current: C5  |  MIDI 60"));
}

TEST(MonitorPanel, HoverOfAnUnplayedNote)
{
    PanelFixture f;
    f.tick();
    auto& map = f.panel->getNoteMap();
    ASSERT_TRUE(map.onHover);
    // Note 33 is A1 at 55 Hz. Nothing was played, so the hover and status lines say Not Observed.
    map.onHover(33); // A1, never played
    EXPECT_EQ(map.getHoveredNote(), 33);
    EXPECT_EQ(map.getHoverText(), "A1 55.0Hz" + dot + "Not Observed");
    EXPECT_TRUE(map.getHoverText().endsWith(dot + "Not Observed"));
    // Under the default profile (30, 12, 90) 55 Hz is directly reproducible.
    EXPECT_EQ(f.panel->getStatusLabel().getText(), "A1 (55.0 Hz)" + dot + "Not Observed" + dot +
                                                       "Directly reproducible on selected profile");

    // A note above the map has no statistics line at all.
    map.onHover(60);
    EXPECT_EQ(f.panel->getStatusLabel().getText(),
              "C4 (261.6 Hz)" + dot + "Out of automatic support range");
    EXPECT_TRUE(map.getHoverText().endsWith(dot + "Not Observed"));

    // -1 clears the hover, and both texts become empty.
    map.onHover(-1);
    EXPECT_TRUE(map.getHoverText().isEmpty());
    EXPECT_TRUE(f.panel->getStatusLabel().getText().isEmpty());
}

TEST(MonitorPanel, HoverOfAnObservedNoteGivesItsFigures)
{
    PanelFixture f;
    const float hz = tavelorn::dsp::midiToFreq(40.0f); // E2
    f.playSine(hz, 0.3f, 2.0);
    f.tick();
    // The map starts at MIDI 12, so E2 (40) is at index 28.
    const auto stats = f.processor.monitorService.store.computeMap()[40 - 12];
    ASSERT_TRUE(stats.observed);
    auto& map = f.panel->getNoteMap();
    map.onHover(40);
    const auto text = map.getHoverText();
    EXPECT_TRUE(text.startsWith("E2 82.4Hz" + dot + juce::String(stats.medianDb, 1) + " dB" + dot))
        << text;
    EXPECT_TRUE(text.contains(" sone" + dot)) << text;
    EXPECT_TRUE(text.endsWith(dot + juce::String(stats.seconds, 1) + "s")) << text;
    EXPECT_EQ(f.panel->getStatusLabel().getText(),
              "E2 (82.4 Hz)" + dot + juce::String(stats.medianDb, 1) + " dB median" + dot +
                  juce::String(stats.seconds, 1) + "s observed" + dot +
                  "Directly reproducible on selected profile");
    EXPECT_TRUE(f.panel->getHeaderLabel().getText().endsWith(
        "  |  avg " + juce::String(stats.medianDb, 1) + " dB"));
}

TEST(MonitorPanel, SilentTicksFreezeTheInputWaveforms)
{
    PanelFixture f;
    f.playSine(tavelorn::dsp::midiToFreq(40.0f), 0.3f, 1.0);
    f.tick();
    ASSERT_TRUE(f.panel->getInputSnapshot().slots.back().used);
    EXPECT_FALSE(f.panel->getWaveformStrip().isHeld());

    f.playSilence(0.5);
    f.processor.monitorService.drainFrames();
    // The silence has been drained, so the monitor reports no recent signal and every refresh from
    // here counts as a silent tick.
    ASSERT_FALSE(f.processor.monitorService.hasRecentSignal());
    // The strip must stay live through 24 silent refreshes; the 25th holds it.
    for (int tick = 1; tick <= 24; ++tick)
    {
        f.panel->refresh(true);
        ASSERT_FALSE(f.panel->getWaveformStrip().isHeld()) << tick;
    }
    f.panel->refresh(true); // the 25th silent tick
    EXPECT_EQ(f.panel->getSilentTicks(), 25);
    EXPECT_TRUE(f.panel->getWaveformStrip().isHeld());

    // While held, an emptied ring does not reach the picture.
    f.processor.monitorService.inputWaveforms.requestReset();
    f.panel->refresh(true);
    EXPECT_TRUE(f.panel->getInputSnapshot().slots.back().used);

    // The next audible frame lets the picture follow the ring again.
    f.playSine(tavelorn::dsp::midiToFreq(45.0f), 0.3f, 0.3);
    f.tick();
    EXPECT_FALSE(f.panel->getWaveformStrip().isHeld());
    EXPECT_EQ(f.panel->getSilentTicks(), 0);
    const auto& slots = f.panel->getInputSnapshot().slots;
    // After the reset only the new note fills a slot, which shows that the picture now follows the
    // ring again.
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s.used; }), 1);
}

TEST(MonitorPanel, HoldFreezesTheInputWaveforms)
{
    PanelFixture f;
    f.playSine(tavelorn::dsp::midiToFreq(40.0f), 0.3f, 0.5);
    f.tick();
    // HOLD freezes the strip even while notes are audible, so the reset ring and the new playing
    // do not reach the picture.
    f.panel->getHoldButton().setToggleState(true, juce::sendNotificationSync);
    f.processor.monitorService.inputWaveforms.requestReset();
    f.playSine(tavelorn::dsp::midiToFreq(40.0f), 0.3f, 0.2);
    f.tick();
    EXPECT_TRUE(f.panel->getWaveformStrip().isHeld());
    EXPECT_TRUE(f.panel->getInputSnapshot().slots.back().used);
}

TEST(MonitorPanel, SpectraNeedTheFrameworkRate)
{
    // prepareToPlay alone, as a test calls it: the framework does not know the rate yet.
    PanelFixture f({}, false);
    ASSERT_EQ(f.processor.getSampleRate(), 0.0);
    f.playSine(110.0, 0.5f, 0.3);
    f.tick();
    // With no framework rate both spectra stay empty, with a bin width of 0.
    EXPECT_EQ(f.panel->getSpectrumView().getInputBinHz(), 0.0f);
    EXPECT_EQ(f.panel->getSpectrumView().getOutputBinHz(), 0.0f);
    // The taps are drained all the same.
    float sample = 0.0f;
    // A read returning 0 shows that the refresh emptied both taps even though nothing was drawn.
    EXPECT_EQ(f.processor.analysisChain.readAudioTap(&sample, 1), 0);
    EXPECT_EQ(f.processor.readMonitorPostTap(&sample, 1), 0);
}

TEST(MonitorPanel, InputAndPostSpectra)
{
    PanelFixture f;
    // 20 x 48000 / 8192 = 117.1875 Hz lies exactly on bin 20 of an 8192-point transform, whose
    // bins are 5.859375 Hz wide, so there is no leakage into its neighbours.
    const double hz = 20 * rate / 8192.0; // on bin 20
    f.playSine(hz, 0.5f, 0.3);
    f.tick();
    const auto& view = f.panel->getSpectrumView();
    EXPECT_FLOAT_EQ(view.getInputBinHz(), static_cast<float>(rate / 8192.0));
    // Both channels' quarter-turn offset leaves cos(pi/4) of the level in the mono mix.
    const float expectedDb =
        20.0f * std::log10(0.5f * std::cos(0.25f * juce::MathConstants<float>::pi));
    EXPECT_NEAR(view.getInputSpectrum()[20], expectedDb, 0.3f);
    EXPECT_FLOAT_EQ(view.getOutputBinHz(), static_cast<float>(rate / 8192.0));
    EXPECT_NEAR(view.getOutputSpectrum()[20], expectedDb, 0.3f);

    // With POST off the output spectrum is cleared and has no bin width.
    f.panel->getPostButton().setToggleState(false, juce::sendNotificationSync);
    f.tick();
    EXPECT_EQ(view.getOutputBinHz(), 0.0f);
    EXPECT_TRUE(view.getOutputSpectrum().empty());
}

TEST(MonitorPanel, HiddenPanelDrainsTheTapsButDrawsNothing)
{
    PanelFixture f({}, true, false);
    ASSERT_FALSE(f.panel->isShowing());
    f.playSine(110.0, 0.5f, 0.3);
    f.processor.monitorService.drainFrames();
    // clockTick on a panel that is not showing still empties both taps but updates no view or
    // label.
    f.panel->clockTick(); // the clock's work on a panel that is not on screen
    float sample = 0.0f;
    EXPECT_EQ(f.processor.analysisChain.readAudioTap(&sample, 1), 0);
    EXPECT_EQ(f.processor.readMonitorPostTap(&sample, 1), 0);
    EXPECT_EQ(f.panel->getSpectrumView().getInputBinHz(), 0.0f);
    EXPECT_EQ(f.panel->getHeaderLabel().getText(), "Current: -");
}

TEST(MonitorPanel, ResetEmptiesTheMap)
{
    PanelFixture f;
    f.playSine(tavelorn::dsp::midiToFreq(40.0f), 0.3f, 1.5);
    f.tick();
    ASSERT_TRUE(f.processor.monitorService.store.hasData());
    f.panel->getResetButton().onClick();
    EXPECT_FALSE(f.processor.monitorService.store.hasData());
    // Reset empties the store; the history line shows 0:00 with the default 5-minute maximum.
    EXPECT_EQ(f.panel->getHistoryLabel().getText(),
              "History: 0:00 analyzed  (max 5:00, auto-expires)");
}

// A tick with nothing new stored keeps the map it has. What the map shows also follows the
// profile, the assumed level and the history length: each set with nothing played in between
// still reaches the map and the history line at the next tick, as a panel opened afresh on
// the same monitor shows them.
TEST(MonitorPanel, MapFollowsSettingsChangedWithoutNewInput)
{
    PanelFixture f;
    f.playSine(tavelorn::dsp::midiToFreq(40.0f), 0.3f, 2.0);
    f.tick();
    // A second panel built on the same processor serves as the reference: after each change the
    // shown map and history line must equal what it shows after a single refresh.
    const auto afresh = [&f]
    {
        MonitorPanel other(f.processor);
        other.setBounds(f.panel->getBounds());
        other.refresh(true);
        return std::make_pair(other.getNoteMap().getCells(), other.getHistoryLabel().getText());
    };
    const auto shown = [&f] {
        return std::make_pair(f.panel->getNoteMap().getCells(),
                              f.panel->getHistoryLabel().getText());
    };
    constexpr size_t e2 = 40 - 12;
    const auto first = shown();
    ASSERT_TRUE(first.first.at(e2).observed);
    ASSERT_EQ(first, afresh());
    // A tick with no new frames must leave the map and history line unchanged.
    f.tick();
    EXPECT_EQ(shown(), first);

    // A profile whose low end lies above E2 moves it out of direct reproduction.
    tavelorn::test::setPlain(f.processor, params::profileLowHz, 120.0f);
    f.tick();
    const auto lifted = shown();
    EXPECT_NE(lifted.first.at(e2).zone, first.first.at(e2).zone);
    EXPECT_LT(lifted.first.at(e2).reproduceFill, first.first.at(e2).reproduceFill);
    EXPECT_EQ(lifted, afresh());

    // A quieter assumed playback level makes every note less loud.
    f.panel->getLevelBox().setSelectedId(1, juce::sendNotificationSync); // 85 dB
    f.tick();
    const auto quieter = shown();
    EXPECT_LT(quieter.first.at(e2).loudSone, lifted.first.at(e2).loudSone);
    EXPECT_EQ(quieter, afresh());

    f.panel->getHistoryBox().setSelectedId(1, juce::sendNotificationSync); // 1 min
    f.tick();
    EXPECT_TRUE(shown().second.contains("(max 1:00,")) << shown().second;
    EXPECT_EQ(shown(), afresh());
}

TEST(MonitorPanel, LayoutGivesTheStripOnlyWhenThereIsRoom)
{
    // Below the options (at y 100) and above the status line: a strip only when more than 287
    // are left, a map of at least 150, the spectrum above it. 480 is the least the editor
    // gives the panel: every view keeps a usable height there.
    struct Case
    {
        int height;
        bool strip;
        int mapHeight;
    };
    // At 832 the status line starts at 806 and the 72-high strip ends 4 above it, at 802, so the
    // strip starts at 730. The map ends 6 above that, at 724, and is 309 high. At 400 the strip is
    // hidden and the map keeps its 150 minimum.
    const Case cases[] = {{832, true, 309}, {520, true, 153}, {480, true, 150}, {400, false, 150}};
    for (const auto& c : cases)
    {
        PanelFixture f;
        f.panel->setBounds(0, 0, 900, c.height);
        auto& p = *f.panel;
        EXPECT_EQ(p.getWaveformStrip().isVisible(), c.strip) << c.height;
        const auto map = p.getNoteMap().getBounds();
        const auto spectrum = p.getSpectrumView().getBounds();
        EXPECT_EQ(map.getHeight(), c.mapHeight) << c.height;
        EXPECT_EQ(map.getX(), 10);
        EXPECT_EQ(map.getWidth(), 880);
        EXPECT_GE(spectrum.getY(), 100) << c.height;
        EXPECT_LE(spectrum.getBottom(), map.getY()) << c.height;
        EXPECT_GE(spectrum.getHeight(), 100) << c.height;
        const int statusTop = c.height - 6 - 20;
        EXPECT_EQ(p.getStatusLabel().getBounds().getY(), statusTop);
        const int viewsBottom = c.strip ? p.getWaveformStrip().getBottom() : map.getBottom();
        EXPECT_EQ(viewsBottom + 4, statusTop) << c.height;
        if (c.strip)
        {
            EXPECT_EQ(p.getWaveformStrip().getHeight(), 72);
            EXPECT_EQ(map.getBottom() + 6, p.getWaveformStrip().getY());
        }
    }
}

//==============================================================================
// A real bass line through the processor and the Monitor tab, as the timers would run it.
TEST(MonitorPanel, BassFixtureEndToEnd)
{
    const auto dir = tavelorn::test::fixturesDirectory().getChildFile("bass");
    // Loads the recording and its annotated regions from the fixtures directory; the test fails
    // outright if the audio is missing.
    const auto recording = tavelorn::test::readMonoWav(dir.getChildFile("dev01_acoustic_walk.wav"));
    const auto truth = tavelorn::test::readGroundTruth(dir.getChildFile("dev01_acoustic_walk.csv"));
    if (!recording.hasData())
        FAIL() << "bass fixture missing from tests/fixtures/bass";
    ASSERT_FALSE(truth.empty());

    TavelornAudioProcessor processor;
    // The fixture is mono, so the processor is given a mono layout before it is prepared.
    ASSERT_TRUE(tavelorn::test::useLayout(processor, juce::AudioChannelSet::mono()));
    processor.setRateAndBufferSizeDetails(recording.sampleRate, block);
    processor.prepareToPlay(recording.sampleRate, block);
    tavelorn::test::setPlain(processor, params::subEnabled, 1.0f);
    tavelorn::test::setPlain(processor, params::profileLowHz, 40.0f);
    tavelorn::test::setPlain(processor, params::profileRolloff, 18.0f);
    tavelorn::test::setPlain(processor, params::profileSubUpperHz, 80.0f);

    // The full editor is built so the snapshots show the whole window; the Monitor tab it selects
    // first is the panel driven below.
    auto editor = std::make_unique<TavelornAudioProcessorEditor>(processor);
    auto& panel = editor->getMonitorPanel();
    ASSERT_TRUE(panel.isVisible()); // the Monitor tab is selected

    // Stop shortly after the last note so the spectrum still shows the playing.
    double lastOffset = 0.0;
    // Regions with a negative midi value are skipped, so only pitched regions set the end point.
    for (const auto& region : truth)
        if (region.midi >= 0)
            lastOffset = std::max(lastOffset, region.offsetSeconds);
    const int total = std::min(recording.samples.getNumSamples(),
                               static_cast<int>((lastOffset + 0.05) * recording.sampleRate));
    // Drains every 50 ms and refreshes 30 times a second, counted in samples; at 48 kHz that is
    // every 2400 and every 1600 samples.
    const int drainEvery = static_cast<int>(0.05 * recording.sampleRate);
    const int tickEvery = static_cast<int>(recording.sampleRate / 30.0);
    juce::AudioBuffer<float> buffer(1, block);
    int sinceDrain = 0;
    int sinceTick = 0;
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min(block, total - start);
        // The last block may be shorter; setSize keeps the allocation and only shortens the
        // buffer.
        buffer.setSize(1, n, false, false, true);
        buffer.copyFrom(0, 0, recording.samples, 0, start, n);
        tavelorn::test::process(processor, buffer);
        sinceDrain += n;
        sinceTick += n;
        if (sinceDrain >= drainEvery)
        {
            processor.monitorService.drainFrames();
            sinceDrain = 0;
        }
        if (sinceTick >= tickEvery)
        {
            panel.refresh(true);
            sinceTick = 0;
        }
    }
    // A final drain and refresh take in whatever the last partial intervals left behind.
    processor.monitorService.drainFrames();
    panel.refresh(true);

    // The map: the notes played long enough show as observed.
    const auto stats = processor.monitorService.store.computeMap();
    std::map<int, double> playedSeconds;
    for (const auto& region : truth)
        if (region.kind == "note")
            playedSeconds[region.midi] += region.seconds();
    // Only notes played for at least 1 s in total within MIDI 12..48 are counted, and at least 80
    // % of them must show as observed.
    int longNotes = 0;
    int longObserved = 0;
    for (const auto& [midi, seconds] : playedSeconds)
        if (seconds >= 1.0 && midi >= 12 && midi <= 48)
        {
            ++longNotes;
            longObserved += stats[static_cast<size_t>(midi - 12)].observed ? 1 : 0;
        }
    ASSERT_GT(longNotes, 0);
    EXPECT_GE(longObserved * 10, longNotes * 8) << longObserved << " of " << longNotes;
    // Every observed cell must be a note that was actually played, so the tracker adds no invented
    // notes.
    for (size_t i = 0; i < stats.size(); ++i)
        if (stats[i].observed)
        {
            EXPECT_TRUE(playedSeconds.count(12 + static_cast<int>(i))) << 12 + i;
        }

    // The strip: the last eight notes, each one that was played.
    const auto& snapshot = panel.getInputSnapshot();
    std::set<int> played;
    for (const auto& [midi, seconds] : playedSeconds)
        played.insert(midi);
    int used = 0;
    int playedNotes = 0;
    for (const auto& slot : snapshot.slots)
        if (slot.used)
        {
            ++used;
            playedNotes += played.count(slot.note) > 0 ? 1 : 0;
        }
    // The strip shows exactly eight slots, the last eight notes, and at least six of them must be
    // notes that were played.
    EXPECT_EQ(used, 8);
    // A note the tracker heard an octave off still gets its picture; most are right.
    EXPECT_GE(playedNotes, 6);

    // The spectrum: the input is there, with its energy in the bass.
    const auto& view = panel.getSpectrumView();
    ASSERT_GT(view.getInputBinHz(), 0.0f);
    float bassPeak = -120.0f;
    // Scans 30..200 Hz in 1 Hz steps for the loudest input level, which must be above -50 dB.
    for (float hz = 30.0f; hz < 200.0f; hz += 1.0f)
        bassPeak = std::max(bassPeak, tavelorn::ui::SpectrumView::dbAt(view.getInputSpectrum(),
                                                                       view.getInputBinHz(), hz));
    EXPECT_GT(bassPeak, -50.0f);
    EXPECT_FLOAT_EQ(view.getProfile().lowHz, 40.0f);
    // The profile set before the editor opened matches the Studio monitor preset, so the box names
    // it.
    EXPECT_EQ(panel.getPresetBox().getText(), "Studio monitor");
    EXPECT_TRUE(panel.getHistoryLabel().getText().startsWith("History: 0:1"));

    auto image = editor->createComponentSnapshot(editor->getLocalBounds());
    tavelorn::test::saveSnapshot(image, "monitor-tab-dev01.png");
    // The same at 150 %: the traces and the grain at a scale that is not whole pixels.
    tavelorn::test::saveSnapshot(
        editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.5f),
        "monitor-tab-dev01-150.png");

    // Hover the most played note for a second picture with the hover box.
    const auto busiest =
        std::max_element(stats.begin(), stats.end(),
                         [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
    // Hovers the cell with the most observed seconds; its index plus 12 is the MIDI note.
    panel.getNoteMap().onHover(12 + static_cast<int>(busiest - stats.begin()));
    image = editor->createComponentSnapshot(editor->getLocalBounds());
    tavelorn::test::saveSnapshot(image, "monitor-tab-dev01-hover.png");
    EXPECT_TRUE(panel.getNoteMap().getHoverText().endsWith("s"));
}

} // namespace
