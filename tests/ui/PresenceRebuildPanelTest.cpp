/*
 * Tests the capture panel in two layers. The first layer is the pure rule functions
 * (enablementFor, statusTextFor, hintTextFor, generalFormat), checked against tables of
 * CaptureFacts. The second is the live PresenceRebuildPanel on a prepared processor. PanelFixture
 * stops the capture service's timer and swaps in a millisecond clock the test sets by hand, so
 * nothing moves unless a test pushes audio, calls drainNow, advances now, or calls tick. Most
 * tests follow the same order: press a button through onClick, record and drain, then tick so the
 * panel refreshes its labels, buttons and plots. The last test runs a real bass recording through
 * save, restore, export and import.
 */
#include "ui/PresenceRebuildPanel.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "learn/LearnResultIo.h"
#include "learn/MeasurementFile.h"
#include "sub/EnvelopeIo.h"
#include "sub/HarmCorrectionIo.h"
#include "support/FixtureReader.h"
#include "support/ImageChecks.h"
#include "support/LearnSamples.h"
#include "support/ProcessorHarness.h"
#include "support/RepaintRecorder.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/UiConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using tavelorn::learn::CaptureState;
using tavelorn::ui::CaptureEnablement;
using tavelorn::ui::CaptureFacts;
using tavelorn::ui::PresenceRebuildPanel;
namespace params = tavelorn::params;

// Sample rate for the fixture's prepareToPlay and for turning seconds into samples in record, so
// 1.0 s asks for 48000 samples.
constexpr double rate = 48000.0;
// Block size in samples; the end-to-end test also feeds its fixture in chunks of this size, so it
// drains once every 32 * 256 = 8192 samples.
constexpr int block = 256;

// The idle hint wins over every flag: the HintTexts idle case sets limit and dropped and still
// expects this text. It also returns once a result message expires.
const juce::String idleHint =
    "Record the sections you want to analyze - playback stays untouched.   Capture records the "
    "dry input - effects don't affect the measurement.   Optional: 2 SETUP runs on auto without "
    "a capture.";
// Ends in two spaces like the other hint pieces, so the hints join as limit + dropped +
// noNotesHint with even spacing.
const juce::String noNotesHint = "Analysis found no usable notes - nothing was applied. "
                                 "Re-record while the bass is playing.  ";

// Sets only the state; every other fact keeps CaptureFacts' defaults, which the rule tests then
// override field by field.
CaptureFacts facts(CaptureState state)
{
    CaptureFacts f;
    f.state = state;
    return f;
}

// Joins the three applied-profile properties with "|", so one string comparison catches a change
// to any of them between two points of a test.
juce::String learnKeys(const TavelornAudioProcessor& processor)
{
    const auto& state = processor.parameters.state;
    return state.getProperty("learnAppliedReference").toString() + "|" +
           state.getProperty("learnAppliedEnvelope").toString() + "|" +
           state.getProperty("learnAppliedHarm").toString();
}

/** A prepared processor and the panel at the capture area's size, with a clock the test
    steps. The capture service's own timer is stopped: the test drains it. */
struct PanelFixture
{
    // The given keys are written into the state before the panel is built, so the panel's
    // constructor sees them. The AutoRec test uses this to start with uiAutoRecord false, and an
    // empty set leaves the properties absent.
    explicit PanelFixture(const juce::NamedValueSet& keys = {})
    {
        // The rate and buffer size are set before prepareToPlay, the same order the end-to-end
        // test uses.
        processor.setRateAndBufferSizeDetails(rate, block);
        processor.prepareToPlay(rate, block);
        // With the timer stopped, captured audio reaches the capture only when a test calls
        // drainNow, so each tick sees a known amount of audio.
        processor.learnCapture.stopTimer();
        for (const auto& key : keys)
            processor.parameters.state.setProperty(key.name, key.value, nullptr);
        makePanel();
    }
    // Detaches the look-and-feel and destroys the panel in the body, before the processor and
    // look-and-feel members it was built on are torn down.
    ~PanelFixture()
    {
        panel->setLookAndFeel(nullptr);
        panel.reset();
    }
    // Calling this again stands in for reopening the panel. The old panel is detached and
    // destroyed first, and the new one reads the processor state as it is at that moment.
    void makePanel()
    {
        if (panel != nullptr)
            panel->setLookAndFeel(nullptr);
        panel.reset();
        panel = std::make_unique<PresenceRebuildPanel>(processor);
        // The panel reads time only through this hook, so time stands still until a test adds to
        // now; this is how the reset and message deadlines are stepped exactly.
        panel->millisecondClock = [this] { return now; };
        panel->setLookAndFeel(&lookAndFeel);
        // The panel's size for most tests; the layout test and the restored panel set their own
        // bounds.
        panel->setBounds(0, 0, 900, 330);
    }
    /** Records seconds of a constant level straight into the manual capture. */
    void record(double seconds, float level)
    {
        // Pushes in 4096-sample chunks and rounds up to whole chunks: 1.0 s asks for 48000 samples
        // and takes 12 passes, 49152 samples, which still reads 0:01.
        std::vector<float> data(4096, level);
        const auto total = static_cast<long long>(seconds * rate);
        for (long long done = 0; done < total; done += static_cast<long long>(data.size()))
        {
            // Each chunk is drained right after it is pushed, so the capture holds all of it
            // before the next chunk.
            processor.learnCapture.pushAudio(data.data(), static_cast<int>(data.size()));
            processor.learnCapture.drainNow();
        }
    }
    // Acts like a user click. A toggling button flips its state first without a notification, then
    // onClick runs and sees the new state. Plain buttons are pressed by calling onClick directly.
    void click(juce::Button& button)
    {
        if (button.getClickingTogglesState())
            button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
        button.onClick();
    }

    TavelornAudioProcessor processor;
    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    std::unique_ptr<PresenceRebuildPanel> panel;
    // Time starts away from zero, and tests only ever add to it.
    std::uint32_t now = 100000;
};

//==============================================================================
struct EnablementCase
{
    // Labels the failing row in each EXPECT message.
    const char* name;
    CaptureFacts facts;
    // Expected flags in the field order listed in the comment at the top of the case table.
    CaptureEnablement expected;
};

// The flags go in the order limit, analysis, applied, valid, which is also the column order in the
// case table.
CaptureFacts with(CaptureState state, bool limit, bool analysis, bool applied, bool valid)
{
    auto f = facts(state);
    f.limitReached = limit;
    f.hasAnalysis = analysis;
    f.learnApplied = applied;
    f.correctionValid = valid;
    return f;
}

// Works on a copy and sets one more fact, so it can wrap a with() call.
CaptureFacts atSegmentLimit(CaptureFacts f)
{
    f.segmentLimitReached = true;
    return f;
}

// Same pattern: sets the other-rate fact on a copy.
CaptureFacts atOtherRate(CaptureFacts f)
{
    f.captureAtOtherRate = true;
    return f;
}

// Row by row, this checks which of the ten controls enablementFor allows for each state and fact
// mix. Examples: the limit flag blocks continue and add segment when paused but not pause when
// recording; import is blocked only while recording; an other-rate capture behaves like the
// analyzed-at-limit row.
TEST(CapturePanelRules, EnablementFollowsTheCaptureState)
{
    // recordNew, pause, continue, addSegment, stop, reset, target, apply, export, import
    const EnablementCase cases[] = {
        {"idle",
         with(CaptureState::Idle, false, false, false, false),
         {true, false, false, false, false, false, false, false, false, true}},
        {"idle applied",
         with(CaptureState::Idle, false, false, true, false),
         {true, false, false, false, false, true, false, true, false, true}},
        {"idle auto analysis",
         with(CaptureState::Idle, false, true, false, true),
         {true, false, false, false, false, false, true, true, true, true}},
        {"recording",
         with(CaptureState::Recording, false, false, false, false),
         {false, true, false, false, true, true, false, false, false, false}},
        {"recording at limit",
         with(CaptureState::Recording, true, false, false, false),
         {false, true, false, false, true, true, false, false, false, false}},
        {"paused",
         with(CaptureState::Paused, false, false, false, false),
         {false, false, true, true, true, true, false, false, false, true}},
        {"paused at limit",
         with(CaptureState::Paused, true, false, false, false),
         {false, false, false, false, true, true, false, false, false, true}},
        {"analyzed",
         with(CaptureState::Analyzed, false, true, true, true),
         {false, false, false, true, false, true, true, true, true, true}},
        {"analyzed no notes",
         with(CaptureState::Analyzed, false, false, false, false),
         {false, false, false, true, false, true, false, false, false, true}},
        {"analyzed at limit",
         with(CaptureState::Analyzed, true, true, false, true),
         {false, false, false, false, false, true, true, true, true, true}},
        {"paused at the segment limit",
         atSegmentLimit(with(CaptureState::Paused, false, false, false, false)),
         {false, false, true, false, true, true, false, false, false, true}},
        {"analyzed at the segment limit",
         atSegmentLimit(with(CaptureState::Analyzed, false, true, true, true)),
         {false, false, false, false, false, true, true, true, true, true}},
        {"imported at another rate",
         atOtherRate(with(CaptureState::Analyzed, false, true, false, true)),
         {false, false, false, false, false, true, true, true, true, true}},
    };
    // Each field is compared on its own and tagged with the case name, so a failure names both the
    // row and the control.
    for (const auto& c : cases)
    {
        const auto e = tavelorn::ui::enablementFor(c.facts);
        const auto& x = c.expected;
        EXPECT_EQ(e.recordNew, x.recordNew) << c.name;
        EXPECT_EQ(e.pause, x.pause) << c.name;
        EXPECT_EQ(e.resumeContinue, x.resumeContinue) << c.name;
        EXPECT_EQ(e.addSegment, x.addSegment) << c.name;
        EXPECT_EQ(e.stopAnalyze, x.stopAnalyze) << c.name;
        EXPECT_EQ(e.reset, x.reset) << c.name;
        EXPECT_EQ(e.target, x.target) << c.name;
        EXPECT_EQ(e.apply, x.apply) << c.name;
        EXPECT_EQ(e.exportFile, x.exportFile) << c.name;
        EXPECT_EQ(e.importFile, x.importFile) << c.name;
    }
}

// Captured time shows as minutes and whole seconds, cut down rather than rounded: 65.9 s reads
// 1:05, 0.4 s reads 0:00, 180 s reads 3:00. A single segment takes the singular "segment".
TEST(CapturePanelRules, StatusTexts)
{
    struct Case
    {
        CaptureFacts facts;
        const char* expected;
    };
    auto captured = [](CaptureState s, double seconds, int segments)
    {
        auto f = facts(s);
        f.capturedSeconds = seconds;
        f.numSegments = segments;
        return f;
    };
    // The auto seconds are set to 42.9 and expected as "42 s", so they are cut down too. The
    // analysis seconds of 37.5 go through the general number format and show as "37.5".
    auto idle = [](bool applied, bool collecting, bool autoResult)
    {
        auto f = facts(CaptureState::Idle);
        f.learnApplied = applied;
        f.autoCollecting = collecting;
        f.autoSeconds = 42.9;
        f.hasAnalysis = autoResult;
        f.analysisIsAuto = autoResult;
        f.analysisSeconds = 37.5;
        return f;
    };
    // The idle rows are ordered by precedence: an applied profile outranks auto collection, which
    // outranks a ready auto result, which outranks the empty text.
    const Case cases[] = {
        {captured(CaptureState::Recording, 65.9, 1), "Captured: 1:05 / 1 segment   [REC]"},
        {captured(CaptureState::Paused, 65.0, 2), "Captured: 1:05 / 2 segments   [paused]"},
        {captured(CaptureState::Analyzed, 180.0, 3), "Captured: 3:00 / 3 segments   [analyzed]"},
        {captured(CaptureState::Recording, 0.4, 1), "Captured: 0:00 / 1 segment   [REC]"},
        // The idle texts, first applicable first.
        {idle(true, true, true), "Applied (from saved correction - capture not loaded)"},
        {idle(false, true, true), "AUTO REC \xc2\xb7 42 s collected (stored locally only)"},
        {idle(false, false, true),
         "Auto measurement ready - 37.5 s of recent playing - press Apply to use it"},
        {idle(false, false, false), "No capture yet"},
    };
    // The expected literals are written as UTF-8 bytes, so they are converted with fromUTF8 before
    // comparing with the panel's juce::String.
    for (const auto& c : cases)
        EXPECT_EQ(tavelorn::ui::statusTextFor(c.facts), juce::String::fromUTF8(c.expected));
}

// The hint is built from pieces in a fixed order: capture limit or segment limit, then dropped
// audio, then the no-notes note or the other-rate note.
TEST(CapturePanelRules, HintTexts)
{
    const juce::String limit = "Capture limit reached (180s) - analyze or reset.  ";
    const juce::String dropped = "Some audio was dropped (engine overload).  ";
    const juce::String segments =
        "Segment limit reached (64 per measurement) - analyze or reset.  ";
    const juce::String otherRate =
        "The capture is at another sample rate than this session - Reset to record here.  ";
    struct Case
    {
        CaptureState state;
        bool limit, dropped, valid;
        juce::String expected;
        // These two default to false, so the earlier rows don't need to state them.
        bool segmentLimit = false;
        bool atOtherRate = false;
    };
    // The rows with segmentLimit set show the limit hint only once the state leaves Recording, as
    // the comment inside the table says.
    const Case cases[] = {
        {CaptureState::Recording, false, false, false, ""},
        {CaptureState::Recording, true, false, false, limit},
        {CaptureState::Paused, true, true, false, limit + dropped},
        {CaptureState::Analyzed, false, false, true, ""},
        {CaptureState::Analyzed, false, false, false, noNotesHint},
        {CaptureState::Analyzed, true, true, false, limit + dropped + noNotesHint},
        {CaptureState::Idle, true, true, false, idleHint},
        // The last segment may still be recorded; the hint comes when it ends.
        {CaptureState::Recording, false, false, false, "", true},
        {CaptureState::Paused, false, true, false, segments + dropped, true},
        {CaptureState::Analyzed, false, false, true, segments, true},
        {CaptureState::Analyzed, false, false, true, otherRate, false, true},
    };
    for (const auto& c : cases)
    {
        auto f = facts(c.state);
        f.limitReached = c.limit;
        f.segmentLimitReached = c.segmentLimit;
        f.captureAtOtherRate = c.atOtherRate;
        f.droppedAudio = c.dropped;
        f.correctionValid = c.valid;
        // The state is cast to int so a failing row can be named in the message.
        EXPECT_EQ(tavelorn::ui::hintTextFor(f), c.expected) << static_cast<int>(c.state);
    }
}

// Whole values print with no decimal point, and others keep up to six significant digits:
// 12.3456789 becomes 12.3457.
TEST(CapturePanelRules, GeneralNumberFormat)
{
    EXPECT_EQ(tavelorn::ui::generalFormat(37.5), "37.5");
    EXPECT_EQ(tavelorn::ui::generalFormat(180.0), "180");
    EXPECT_EQ(tavelorn::ui::generalFormat(12.3456789), "12.3457");
}

//==============================================================================
TEST(CapturePanel, FixedTexts)
{
    PanelFixture f;
    auto& p = *f.panel;
    EXPECT_EQ(p.getApplyInfoLabel().getText(),
              "Applied automatically on Stop & Analyze - sends level reference + envelope + "
              "correction curve  ->  2  SETUP   (toggle to compare)");
    EXPECT_EQ(p.getTargetCombo().getText(), "Median of performance");
    EXPECT_EQ(p.getTargetCombo().getNumItems(), 2);
    // The status and hint are only checked after a tick, which is where these tests expect the
    // panel to refresh them.
    p.tick();
    EXPECT_EQ(p.getStatusLabel().getText(), "No capture yet");
    EXPECT_EQ(p.getHintLabel().getText(), idleHint);
    // In the idle state the record pulse is on; the restored-profile test shows it off once a
    // profile is applied.
    EXPECT_TRUE(p.isRecordPulseActive());
    EXPECT_EQ(p.getApplyButton().getButtonText(), "Apply");
}

// Heights step by 23, so they cover 394, 417 and 440 at each of the two widths: six layouts in
// all.
TEST(CapturePanel, EveryHeightTheEditorGivesShowsTheDrivesAndAReadableChart)
{
    // From the least the editor gives the panel (394) to the most (440), at the narrowest
    // (720 less the tab's scroll bar) and the default width: the four drive rows under their
    // header, a per-note chart at least 40 high, the areas stacked without overlap.
    PanelFixture f;
    auto& p = *f.panel;
    for (const int width : {710, 900})
        for (int height = 394; height <= 440; height += 23)
        {
            p.setBounds(0, 0, width, height);
            const auto waveform = p.getWaveformArea();
            const auto envelope = p.getEnvelopeArea();
            const auto stats = p.getStatsArea();
            // Checks that the waveform area holds exactly four drive rows at every size tested.
            EXPECT_EQ(tavelorn::ui::CaptureWaveformChart::driveRowsThatFit(waveform), 4) << height;
            EXPECT_GE(envelope.getHeight(), 64) << height;
            EXPECT_GE(tavelorn::ui::NoteStatsChart::chartBounds(stats).getHeight(), 40) << height;
            EXPECT_LE(p.getApplyButton().getBottom(), waveform.getY()) << height;
            EXPECT_LT(waveform.getBottom(), envelope.getY()) << height;
            EXPECT_LT(envelope.getBottom(), stats.getY()) << height;
            // The stats area always ends 6 pixels above the panel's bottom edge.
            EXPECT_EQ(stats.getBottom(), height - 6) << height;
        }
    // A squeezed area draws what fits and nothing beyond.
    EXPECT_EQ(tavelorn::ui::CaptureWaveformChart::driveRowsThatFit({0, 0, 500, 48}), 0);
    EXPECT_EQ(tavelorn::ui::CaptureWaveformChart::driveRowsThatFit({0, 0, 500, 77}), 1);
    EXPECT_TRUE(tavelorn::ui::NoteStatsChart::chartBounds({0, 0, 500, 38}).isEmpty());
}

TEST(CapturePanel, OpeningDoesNotChangeTheAppliedProfile)
{
    PanelFixture f;
    auto& processor = f.processor;
    // A saved session: the profile applied, and an analysis whose table would differ.
    processor.applyLearnedProfile(0.125f, tavelorn::test::sampleEnvelope(),
                                  tavelorn::test::sampleCorrection());
    // The restored analysis would build a different table from the applied one, so any re-apply
    // when the panel opens would change learnKeys.
    processor.learnCapture.restoreAnalysis(tavelorn::test::sampleResult());
    ASSERT_TRUE(processor.learnCapture.hasAnalysis());
    const auto before = learnKeys(processor);

    // Rebuilds the panel, as if it were reopened over this saved session.
    f.makePanel();
    EXPECT_EQ(learnKeys(processor), before);
    EXPECT_TRUE(f.panel->getApplyButton().getToggleState());
    // The panel's table validity must equal building a table from the same result with the median
    // reference, the top of the observed range and these settings; opening the panel builds the
    // table, but only for display.
    EXPECT_EQ(f.panel->isCorrectionValid(), tavelorn::learn::buildCorrectionTable(
                                                tavelorn::test::sampleResult(),
                                                tavelorn::learn::ReferenceMode::MedianOfPerformance,
                                                tavelorn::test::sampleResult().observedRange.second,
                                                {3.0f, 3.0f, processor.preferredAssumedSpl()})
                                                .valid);
    // A tick also leaves the applied profile alone, and the Apply button shows the applied state
    // by its text.
    f.panel->tick();
    EXPECT_EQ(learnKeys(processor), before);
    EXPECT_EQ(f.panel->getApplyButton().getButtonText(), "Applied");
}

// An analysis that arrives while the panel is open (the automatic one arrives by itself) gets
// its table at the next tick, for display only; Apply then applies that one analysis whole:
// its level reference, its correction and its envelope, never the table of an older one.
TEST(CapturePanel, AnAnalysisThatArrivesWhileOpenGetsItsTableAndApplyTakesItWhole)
{
    PanelFixture f;
    auto& processor = f.processor;
    const auto before = learnKeys(processor);
    // The fresh processor has no analysis, so the panel starts with no valid table.
    ASSERT_FALSE(f.panel->isCorrectionValid());

    processor.learnCapture.restoreAnalysis(tavelorn::test::sampleResult());
    f.panel->tick();
    ASSERT_TRUE(f.panel->isCorrectionValid());
    EXPECT_EQ(learnKeys(processor), before) << "nothing is applied by itself";
    EXPECT_TRUE(f.panel->getApplyButton().isEnabled());

    // A later analysis replaces the shown table; the applied profile stays as it was.
    auto later = tavelorn::test::sampleResult();
    // Doubling the level reference makes the later table easy to tell apart from the first.
    later.levelReference *= 2.0f;
    processor.learnCapture.restoreAnalysis(later);
    f.panel->tick();
    // The displayed table now follows the later analysis, while learnKeys shows nothing applied.
    EXPECT_FLOAT_EQ(f.panel->getCorrection().levelReference, later.levelReference);
    EXPECT_EQ(learnKeys(processor), before);

    // Turns Apply on through the toggle path, which applies the table currently held by the panel.
    f.click(f.panel->getApplyButton());
    const auto& table = f.panel->getCorrection();
    // Each applied part is compared with the later analysis: the reference value, the HARM
    // correction encoded from the panel's table, and the envelope.
    EXPECT_FLOAT_EQ(processor.subEngine.learnedReferenceValue(), later.levelReference);
    EXPECT_EQ(
        processor.parameters.state.getProperty("learnAppliedHarm").toString(),
        tavelorn::sub::harmCorrectionIo::toBase64(tavelorn::learn::harmCorrectionFrom(table)));
    EXPECT_EQ(processor.parameters.state.getProperty("learnAppliedEnvelope").toString(),
              tavelorn::sub::envelopeIo::toBase64(later.envelope));
}

TEST(CapturePanel, RestoredProfileWithoutCaptureCanBeReset)
{
    PanelFixture f;
    f.processor.applyLearnedProfile(0.125f, tavelorn::test::sampleEnvelope(),
                                    tavelorn::test::sampleCorrection());
    // A profile applied without a loaded capture still enables Reset and Apply after the next
    // tick.
    f.panel->tick();
    EXPECT_EQ(f.panel->getStatusLabel().getText(),
              "Applied (from saved correction - capture not loaded)");
    EXPECT_TRUE(f.panel->getResetButton().isEnabled());
    EXPECT_TRUE(f.panel->getApplyButton().isEnabled());
    EXPECT_FALSE(f.panel->isRecordPulseActive());
}

TEST(CapturePanel, AutoRecIsStoredAndPassedOn)
{
    // With the stored property false, both the button and the capture service start with auto
    // recording off.
    PanelFixture f({{"uiAutoRecord", false}});
    EXPECT_FALSE(f.panel->getAutoRecButton().getToggleState());
    EXPECT_FALSE(f.processor.learnCapture.autoEnabledState());
    // One click writes the property back and passes the new value on to the capture service.
    f.click(f.panel->getAutoRecButton());
    EXPECT_TRUE(static_cast<bool>(f.processor.parameters.state.getProperty("uiAutoRecord")));
    EXPECT_TRUE(f.processor.learnCapture.autoEnabledState());

    // With the property absent, auto recording defaults to on.
    PanelFixture absent;
    EXPECT_TRUE(absent.panel->getAutoRecButton().getToggleState());
}

TEST(CapturePanel, ResetNeedsASecondClickWithinThreeSeconds)
{
    PanelFixture f;
    auto& p = *f.panel;
    p.getRecordNewButton().onClick();
    // One second records 12 chunks, 49152 samples, shown as 0:01.
    f.record(1.0, 0.1f);
    p.tick();
    ASSERT_EQ(f.processor.learnCapture.state(), CaptureState::Recording);
    EXPECT_EQ(p.getStatusLabel().getText(), "Captured: 0:01 / 1 segment   [REC]");

    // The first click only arms the reset and changes the button text; the capture keeps
    // recording.
    p.getResetButton().onClick();
    EXPECT_EQ(p.getResetButton().getButtonText(), "Confirm?");
    // A click exactly resetConfirmMs later counts as too late, and the tick restores the button
    // text.
    f.now += tavelorn::k::ui::resetConfirmMs; // the deadline has passed
    p.tick();
    EXPECT_EQ(p.getResetButton().getButtonText(), "Reset Capture");
    EXPECT_EQ(f.processor.learnCapture.state(), CaptureState::Recording);

    p.getResetButton().onClick();
    // One millisecond under the deadline, the second click resets the capture to Idle and removes
    // the applied profile.
    f.now += tavelorn::k::ui::resetConfirmMs - 1;
    p.getResetButton().onClick();
    EXPECT_EQ(f.processor.learnCapture.state(), CaptureState::Idle);
    EXPECT_EQ(p.getResetButton().getButtonText(), "Reset Capture");
    EXPECT_FALSE(f.processor.isLearnApplied());
}

TEST(CapturePanel, ButtonsFollowTheStateMachine)
{
    PanelFixture f;
    auto& p = *f.panel;
    // Record New is pressed through onClick because it is not a toggle.
    p.getRecordNewButton().onClick();
    f.record(0.5, 0.1f);
    p.tick();
    EXPECT_TRUE(p.getPauseButton().isEnabled());
    EXPECT_FALSE(p.getImportButton().isEnabled());
    EXPECT_FALSE(p.getRecordNewButton().isEnabled());
    p.getPauseButton().onClick();
    p.tick();
    EXPECT_TRUE(p.getStatusLabel().getText().endsWith("   [paused]"));
    EXPECT_TRUE(p.getContinueButton().isEnabled());
    // From paused, Add Segment starts recording again. Two 0.5 s recordings make 2 * 24576 = 49152
    // samples, so the status shows 0:01 with 2 segments.
    p.getAddSegmentButton().onClick();
    f.record(0.5, 0.1f);
    p.tick();
    EXPECT_EQ(p.getStatusLabel().getText(), "Captured: 0:01 / 2 segments   [REC]");
    // Record New stays fully opaque even though it is disabled while recording.
    EXPECT_FLOAT_EQ(p.getRecordNewButton().getAlpha(), 1.0f);
}

TEST(CapturePanel, StopAndAnalyzeWithoutNotesAppliesNothing)
{
    PanelFixture f;
    auto& p = *f.panel;
    p.getRecordNewButton().onClick();
    // Two seconds of silence give the analysis no usable notes.
    f.record(2.0, 0.0f);
    p.getStopAnalyzeButton().onClick();
    // Stop & Analyze applies only a valid table, so the state becomes Analyzed while Apply stays
    // off and the no-notes hint shows.
    p.tick();
    EXPECT_EQ(f.processor.learnCapture.state(), CaptureState::Analyzed);
    EXPECT_FALSE(f.processor.isLearnApplied());
    EXPECT_FALSE(p.getApplyButton().getToggleState());
    EXPECT_FALSE(p.isCorrectionValid());
    EXPECT_TRUE(p.getStatusLabel().getText().endsWith("   [analyzed]"));
    EXPECT_EQ(p.getHintLabel().getText(), noNotesHint);
}

// The overview, envelope and statistics plots are redrawn when what they show changes (the
// capture grows, an analysis arrives, the table is rebuilt, a module it drives is switched),
// and a tick with nothing new leaves them alone.
TEST(CapturePanel, PlotsRedrawOnlyWhenWhatTheyShowChanges)
{
    PanelFixture f;
    auto& p = *f.panel;
    p.setVisible(true);
    tavelorn::test::RepaintRecorder recorder(p);
    // Each helper clears the recorder, runs one tick, and checks the repainted areas against all
    // three plot areas.
    const auto plotsRepaintedByATick = [&]
    {
        recorder.clear();
        p.tick();
        const auto areas = recorder.areas();
        return areas.intersects(p.getWaveformArea()) && areas.intersects(p.getEnvelopeArea()) &&
               areas.intersects(p.getStatsArea());
    };
    const auto plotsUntouchedByATick = [&]
    {
        recorder.clear();
        p.tick();
        const auto areas = recorder.areas();
        return !areas.intersects(p.getWaveformArea()) && !areas.intersects(p.getEnvelopeArea()) &&
               !areas.intersects(p.getStatsArea());
    };

    EXPECT_TRUE(plotsUntouchedByATick()) << "idle";

    p.getRecordNewButton().onClick();
    f.record(1.0, 0.3f);
    EXPECT_TRUE(plotsRepaintedByATick()) << "the capture grew";
    // A second tick with no new audio drained repaints none of the plots.
    EXPECT_TRUE(plotsUntouchedByATick()) << "recording, nothing drained";

    p.getStopAnalyzeButton().onClick();
    EXPECT_TRUE(plotsRepaintedByATick()) << "analysed";
    EXPECT_TRUE(plotsUntouchedByATick()) << "analysed, nothing new";

    f.processor.learnCapture.restoreAnalysis(tavelorn::test::sampleResult());
    EXPECT_TRUE(plotsRepaintedByATick()) << "another analysis";

    // A synchronous notification runs the combo's handler right away, so the table is rebuilt
    // before the next tick.
    p.getTargetCombo().setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_TRUE(plotsRepaintedByATick()) << "the table was rebuilt";

    // Switching the HARM module changes what the plots show, so they repaint even though the
    // capture and analysis are the same.
    tavelorn::test::setPlain(f.processor, params::harmEnabled, 1.0f);
    EXPECT_TRUE(plotsRepaintedByATick()) << "HARM switched";
    EXPECT_TRUE(plotsUntouchedByATick()) << "nothing new";
}

TEST(CapturePanel, ApplyWithoutAValidTableRevertsAndTurnsOff)
{
    PanelFixture f;
    f.processor.applyLearnedProfile(0.125f, tavelorn::test::sampleEnvelope(),
                                    tavelorn::test::sampleCorrection());
    // The panel is rebuilt after the profile is applied, so Apply opens in the on state.
    f.makePanel();
    auto& apply = f.panel->getApplyButton();
    ASSERT_TRUE(apply.getToggleState());
    f.click(apply); // off: revert
    EXPECT_FALSE(f.processor.isLearnApplied());
    f.click(apply); // on, but no table
    EXPECT_FALSE(apply.getToggleState());
    EXPECT_FALSE(f.processor.isLearnApplied());
}

TEST(CapturePanel, ImportOfADamagedFileChangesNothing)
{
    PanelFixture f;
    auto& p = *f.panel;
    // The file carries the measurement suffix, but its contents can't be parsed, so the import is
    // refused.
    const juce::TemporaryFile temp(".tlmeas");
    ASSERT_TRUE(temp.getFile().replaceWithText("TLMEAS but not really"));
    EXPECT_FALSE(p.importFrom(temp.getFile()));
    EXPECT_FALSE(f.processor.learnCapture.hasAnalysis());
    EXPECT_EQ(f.processor.learnCapture.state(), CaptureState::Idle);
    // Neither the analysis nor the state changed; the hint line shows the failure message instead.
    EXPECT_EQ(p.getHintLabel().getText(), "Import failed - not a valid .tlmeas file.");

    // The message holds the hint line for a while, then the running hint returns.
    f.now += tavelorn::k::ui::resultMessageMs - 1;
    p.tick();
    EXPECT_EQ(p.getHintLabel().getText(), "Import failed - not a valid .tlmeas file.");
    // After exactly resultMessageMs the message expires and the idle hint returns.
    f.now += 1;
    p.tick();
    EXPECT_EQ(p.getHintLabel().getText(), idleHint);
}

TEST(CapturePanel, FailedExportSaysSo)
{
    PanelFixture f;
    f.processor.learnCapture.restoreAnalysis(tavelorn::test::sampleResult());
    // The panel is made after the analysis exists, so the export fails only because the path under
    // a plain file can't be written.
    f.makePanel();
    const juce::TemporaryFile blocker; // a file where the folder would have to be
    ASSERT_TRUE(blocker.getFile().replaceWithText("x"));
    EXPECT_FALSE(f.panel->exportTo(blocker.getFile().getChildFile("m.tlmeas")));
    EXPECT_EQ(f.panel->getHintLabel().getText(), "Export failed - could not write the file.");
}

TEST(CapturePanel, ExportWithoutAnAnalysisSaysWhy)
{
    PanelFixture f;
    // With no analysis, the export is refused before any file is written, and the hint says why.
    f.makePanel();
    const juce::TemporaryFile target(".tlmeas");
    EXPECT_FALSE(f.panel->exportTo(target.getFile()));
    EXPECT_FALSE(target.getFile().exists());
    EXPECT_EQ(f.panel->getHintLabel().getText(),
              "Export failed - there is no analysis to export yet.");
}

//==============================================================================
// A real bass line recorded through the processor, analysed, applied, saved, exported and
// imported again; the Monitor tab is drawn in each state.
TEST(CapturePanel, BassFixtureCaptureEndToEnd)
{
    const auto dir = tavelorn::test::fixturesDirectory().getChildFile("bass");
    const auto recording = tavelorn::test::readMonoWav(dir.getChildFile("dev01_acoustic_walk.wav"));
    // A missing fixture fails the test at once instead of being skipped.
    if (!recording.hasData())
        FAIL() << "bass fixture missing from tests/fixtures/bass";

    TavelornAudioProcessor processor;
    // The fixture is mono, so the processor runs with a mono layout at the recording's own sample
    // rate.
    ASSERT_TRUE(tavelorn::test::useLayout(processor, juce::AudioChannelSet::mono()));
    processor.setRateAndBufferSizeDetails(recording.sampleRate, block);
    processor.prepareToPlay(recording.sampleRate, block);
    processor.learnCapture.stopTimer();
    // SUB and HARM are switched on so the applied profile drives both modules.
    tavelorn::test::setPlain(processor, params::subEnabled, 1.0f);
    tavelorn::test::setPlain(processor, params::harmEnabled, 1.0f);

    auto editor = std::make_unique<TavelornAudioProcessorEditor>(processor);
    auto& panel = editor->getCapturePanel();
    ASSERT_TRUE(panel.isVisible());
    panel.tick();
    tavelorn::test::saveSnapshot(editor->createComponentSnapshot(editor->getLocalBounds()),
                                 "capture-panel-idle.png");

    panel.getRecordNewButton().onClick();
    const int total = recording.samples.getNumSamples();
    juce::AudioBuffer<float> buffer(1, block);
    // Feeds the recording in block-sized chunks; the last chunk holds only the samples that are
    // left.
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min(block, total - start);
        // Resizes in place to n samples without keeping the old contents, so a short last chunk
        // needs no new buffer.
        buffer.setSize(1, n, false, false, true);
        buffer.copyFrom(0, 0, recording.samples, 0, start, n);
        tavelorn::test::process(processor, buffer);
        // Drains on every 32nd block, then once more after the loop. Together with the check on
        // dropped audio, this shows the capture's queue keeps up at this pace.
        if ((start / block) % 32 == 0)
            processor.learnCapture.drainNow();
        // True for exactly one block, the one that crosses the halfway point. With 1000 samples,
        // the block starting at 256 qualifies, since 512 < 1000 and 1024 >= 1000.
        if (start * 2 < total && (start + block) * 2 >= total)
        {
            panel.tick();
            tavelorn::test::saveSnapshot(editor->createComponentSnapshot(editor->getLocalBounds()),
                                         "capture-panel-recording.png");
            EXPECT_TRUE(panel.getStatusLabel().getText().endsWith("   [REC]"));
        }
    }
    processor.learnCapture.drainNow();
    EXPECT_FALSE(processor.learnCapture.droppedAudio());

    // Stop & Analyze applies the result on its own when the table is valid, which the checks below
    // confirm through the toggle, the text and the engines.
    panel.getStopAnalyzeButton().onClick();
    panel.tick();
    ASSERT_TRUE(panel.isCorrectionValid());
    EXPECT_TRUE(processor.isLearnApplied());
    EXPECT_TRUE(panel.getApplyButton().getToggleState());
    EXPECT_EQ(panel.getApplyButton().getButtonText(), "Applied");
    EXPECT_FLOAT_EQ(processor.subEngine.learnedReferenceValue(),
                    processor.learnCapture.analysis().levelReference);
    EXPECT_TRUE(processor.presenceEq.hasCorrection());
    const auto harm = tavelorn::sub::harmCorrectionIo::fromBase64(
        processor.parameters.state.getProperty("learnAppliedHarm").toString());
    EXPECT_TRUE(harm.valid);
    // The stored correction is coded in 255 steps over +-3 phon: within half a step.
    constexpr float halfCodeStep = 3.0f / 255.0f + 1.0e-5f;
    // The panel's own correction is the reference that the decoded stored values must match within
    // half a step.
    const auto expected = panel.buildHarmCorrection();
    for (int note = 0; note < 128; ++note)
        EXPECT_NEAR(harm.signedAt(note), expected.signedAt(note), halfCodeStep) << note;
    EXPECT_GT(*std::max_element(expected.values.begin(), expected.values.end()) -
                  *std::min_element(expected.values.begin(), expected.values.end()),
              0.5f); // the fixture's notes really differ in loudness
    EXPECT_TRUE(panel.getStatusLabel().getText().endsWith("   [analyzed]"));
    EXPECT_EQ(panel.getHintLabel().getText(), "");
    tavelorn::test::saveSnapshot(editor->createComponentSnapshot(editor->getLocalBounds()),
                                 "capture-panel-analyzed-dev01.png");

    // The saved state brings the profile back.
    juce::MemoryBlock state;
    // The saved state must carry the applied profile, so a new processor restores it without the
    // capture.
    processor.getStateInformation(state);
    {
        TavelornAudioProcessor restored;
        restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        EXPECT_TRUE(restored.isLearnApplied());
        EXPECT_FLOAT_EQ(restored.subEngine.learnedReferenceValue(),
                        processor.subEngine.learnedReferenceValue());
        EXPECT_TRUE(restored.presenceEq.hasCorrection());
        EXPECT_EQ(learnKeys(restored), learnKeys(processor));

        // The analysis came back without its samples: the overview shows what it drives.
        tavelorn::ui::TavelornLookAndFeel lookAndFeel;
        // A panel made on the restored processor shows the saved-correction status and leaves the
        // profile as it was restored.
        PresenceRebuildPanel restoredPanel(restored);
        restoredPanel.setLookAndFeel(&lookAndFeel);
        restoredPanel.setBounds(0, 0, 900, 394); // what the default window gives it
        restoredPanel.tick();
        EXPECT_EQ(restoredPanel.getStatusLabel().getText(),
                  "Applied (from saved correction - capture not loaded)");
        EXPECT_EQ(learnKeys(restored), learnKeys(processor));
        tavelorn::test::saveSnapshot(
            restoredPanel.createComponentSnapshot(restoredPanel.getLocalBounds()),
            "capture-panel-restored-drives.png");
        restoredPanel.setLookAndFeel(nullptr);
    }

    // Export, then import into a fresh processor: the same analysis.
    const juce::TemporaryFile temp(".tlmeas");
    // Exports to a .bin name; the written file takes the .tlmeas extension instead, and the hint
    // shows that final path.
    const auto chosen = temp.getFile().withFileExtension("bin");
    ASSERT_TRUE(panel.exportTo(chosen));
    const auto written = chosen.withFileExtension("tlmeas");
    EXPECT_EQ(panel.getHintLabel().getText(), "Exported: " + written.getFullPathName());
    // A tick does not clear the export message right away; it stays until its message time runs
    // out.
    panel.tick();
    EXPECT_EQ(panel.getHintLabel().getText(), "Exported: " + written.getFullPathName());

    PanelFixture fresh;
    // Importing into a fresh fixture must give back the same analysis in its encoded form and the
    // same segment count.
    ASSERT_TRUE(fresh.panel->importFrom(written));
    EXPECT_EQ(tavelorn::learn::learnResultIo::toBase64(fresh.processor.learnCapture.analysis()),
              tavelorn::learn::learnResultIo::toBase64(processor.learnCapture.analysis()));
    EXPECT_EQ(fresh.processor.learnCapture.numSegments(), processor.learnCapture.numSegments());
    EXPECT_TRUE(fresh.panel->isCorrectionValid());
    // Apply is off in the fresh panel: an import is shown, not applied.
    EXPECT_FALSE(fresh.processor.isLearnApplied());
    written.deleteFile();
}

} // namespace
