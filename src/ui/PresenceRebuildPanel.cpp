/*
 * Builds the capture panel: a row of capture buttons, status and hint lines, a row with file
 * export and import, the target choice and Apply, and three charts below. The free functions turn
 * one CaptureFacts value into enablement and texts, so the rules can be used apart from the
 * component. The correction table is rebuilt for display whenever the capture's analysis changes.
 * It reaches the processor only through Stop & Analyze, Apply, or a target change or import while
 * Apply is on. clockTick, run by the owner's clock, polls the capture, refreshes buttons and
 * labels, and repaints the charts only when what they show changed.
 */
#include "ui/PresenceRebuildPanel.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "PluginState.h"
#include "learn/MeasurementFile.h"
#include "ui/Tab.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tavelorn::ui
{
namespace
{
using learn::CaptureState;

// tick adds this to recordPulsePhase on each call while the pulse is active; fifteen steps make
// one full turn of the sine.
constexpr float pulseStepRadians = 0.41887903f; // one cycle per second at 15 ticks
// Combo item ids. Any id other than targetHighestId selects the median mode in
// buildCorrectionForDisplay, including 0 when nothing is selected.
constexpr int targetMedianId = 1;
constexpr int targetHighestId = 2;

// Layout in logical units: rows of controls on top, then the three charts.
constexpr int insetX = 10;
constexpr int insetY = 6;
constexpr int buttonRowHeight = 26;
constexpr int rowGap = 4;
constexpr int statusRowHeight = 20;
constexpr int hintRowHeight = 16;
constexpr int controlRowHeight = 24;
constexpr int areaGap = 6;
constexpr int buttonInsetY = 1;
// The button row: capture buttons from the left, then Reset and AUTO REC from the right.
constexpr int buttonGap = 6;
constexpr int recordNewWidth = 96;
constexpr int pauseWidth = 62;
constexpr int continueWidth = 78;
constexpr int addSegmentWidth = 100;
constexpr int stopAnalyzeWidth = 116;
constexpr int resetWidth = 110;
constexpr int autoRecWidth = 84;
// The control row: Export and Import from the left, the note on Apply between them and the
// target box, Apply on the right.
constexpr int applyWidth = 86;
constexpr int applyGap = 8;
constexpr int targetComboWidth = 190;
constexpr int targetLabelWidth = 52;
constexpr int fileButtonWidth = 60;
constexpr int fileButtonGap = 5;
constexpr int applyInfoGap = 10;
// Height beyond the charts' least is shared out in these parts (the rest to the statistics).
constexpr float waveformAreaGrowth = 0.3f;
constexpr float envelopeAreaGrowth = 0.3f;
// The least height the three charts need, counting their two gaps; layoutCharts shares out only
// the height above this.
constexpr int minChartsHeight = CaptureWaveformChart::minHeight + LearnedEnvelopeChart::minHeight +
                                NoteStatsChart::minHeight + 2 * areaGap;
// Ties the shared minimum panel height to this layout: changing a row height, a gap or a chart
// minimum without also changing that constant stops the build.
static_assert(tavelorn::k::ui::minCapturePanelHeight ==
              2 * insetY + buttonRowHeight + rowGap + statusRowHeight + hintRowHeight + rowGap +
                  controlRowHeight + rowGap + minChartsHeight);

// Joins the Setup tab's 1-based position, the separator and the tab's name; if displayIndex gave
// 2, the result would start with "3".
juce::String setupTabText(const char* separator)
{
    return juce::String(displayIndex(Tab::Setup) + 1) + separator + tabDisplayName(Tab::Setup);
}

} // namespace

//==============================================================================
juce::String generalFormat(double value)
{
    // Uses the stream's default formatting, so 12.5 prints as "12.5" and 30.0 as "30".
    std::ostringstream stream;
    stream << value;
    return juce::String(stream.str());
}

// Continue and Add Segment are both blocked by the time limit and by a capture at another sample
// rate. Add Segment also needs room for one more segment, and it stays open after analysis. Reset
// is open whenever there is something to clear, including an applied profile with an idle capture.
// Apply stays enabled while a profile is applied, so it can be switched off even without a valid
// table.
CaptureEnablement enablementFor(const CaptureFacts& f)
{
    const auto s = f.state;
    CaptureEnablement e;
    e.recordNew = s == CaptureState::Idle;
    e.pause = s == CaptureState::Recording;
    e.resumeContinue = s == CaptureState::Paused && !f.limitReached && !f.captureAtOtherRate;
    e.addSegment = (s == CaptureState::Paused || s == CaptureState::Analyzed) && !f.limitReached &&
                   !f.segmentLimitReached && !f.captureAtOtherRate;
    e.stopAnalyze = s == CaptureState::Recording || s == CaptureState::Paused;
    e.reset = s != CaptureState::Idle || f.learnApplied;
    e.target = f.correctionValid;
    e.apply = f.correctionValid || f.learnApplied;
    e.exportFile = f.hasAnalysis;
    e.importFile = s != CaptureState::Recording;
    return e;
}

juce::String statusTextFor(const CaptureFacts& f)
{
    // When idle, the first case that holds wins: applied from a saved correction, then auto
    // collecting, then an auto analysis ready, then nothing.
    if (f.state == CaptureState::Idle)
    {
        if (f.learnApplied)
            return "Applied (from saved correction - capture not loaded)";
        if (f.autoCollecting)
            return juce::String::fromUTF8("AUTO REC \xc2\xb7 ") +
                   juce::String(static_cast<int>(f.autoSeconds)) +
                   " s collected (stored locally only)";
        if (f.analysisIsAuto)
            return "Auto measurement ready - " + generalFormat(f.analysisSeconds) +
                   " s of recent playing - press Apply to use it";
        return "No capture yet";
    }

    // Truncated to whole seconds before the split: 75.9 s over 2 segments gives "Captured: 1:15 /
    // 2 segments".
    const int t = static_cast<int>(f.capturedSeconds);
    const int n = f.numSegments;
    auto text = juce::String::formatted("Captured: %d:%02d / %d segment%s", t / 60, t % 60, n,
                                        n == 1 ? "" : "s");
    if (f.state == CaptureState::Recording)
        text << "   [REC]";
    else if (f.state == CaptureState::Paused)
        text << "   [paused]";
    else if (f.state == CaptureState::Analyzed)
        text << "   [analyzed]";
    return text;
}

juce::String hintTextFor(const CaptureFacts& f)
{
    // Idle gets one fixed instruction. Otherwise every warning that applies is appended, each
    // ending in two spaces so several fit on one line. The result is empty when none applies.
    if (f.state == CaptureState::Idle)
        return "Record the sections you want to analyze - playback stays untouched.   Capture "
               "records the dry input - effects don't affect the measurement.   Optional: " +
               setupTabText(" ") + " runs on auto without a capture.";

    juce::String hint;
    if (f.limitReached)
        hint << "Capture limit reached (" << k::ui::captureLimitSecondsShown
             << "s) - analyze or reset.  ";
    // Held back while recording; it shows again once the capture is paused or analyzed.
    if (f.segmentLimitReached && f.state != CaptureState::Recording)
        hint << "Segment limit reached (" << learn::measurementFile::maxSegments
             << " per measurement) - analyze or reset.  ";
    if (f.captureAtOtherRate)
        hint << "The capture is at another sample rate than this session - Reset to record "
                "here.  ";
    if (f.droppedAudio)
        hint << "Some audio was dropped (engine overload).  ";
    if (f.state == CaptureState::Analyzed && !f.correctionValid)
        hint << "Analysis found no usable notes - nothing was applied. Re-record while the bass "
                "is playing.  ";
    return hint;
}

//==============================================================================
PresenceRebuildPanel::PresenceRebuildPanel(TavelornAudioProcessor& p)
    : processor(p)
    , capture(p.learnCapture)
    , waveformChart(p.learnCapture, p.parameters, correction)
    , envelopeChart(p.learnCapture)
    , statsChart(p.learnCapture, correction)
{
    buildButtons();
    buildLabels();
    wireButtons();
    for (auto* chart :
         std::initializer_list<juce::Component*>{&waveformChart, &envelopeChart, &statsChart})
        addAndMakeVisible(chart);

    // Restores the auto-record choice saved in the plugin state and hands it to the capture, so
    // the button and the capture agree before the first tick.
    const bool autoRecord = state::uiAutoRecord(processor.parameters.state);
    autoRecButton.setToggleState(autoRecord, juce::dontSendNotification);
    capture.setAutoEnabled(autoRecord);

    // Mirrors whether the processor holds a learned profile; updateButtonStates keeps resyncing it
    // on every call.
    applyButton.setToggleState(processor.isLearnApplied(), juce::dontSendNotification);
    // Opening the editor must leave the applied profile as the session saved it: the table
    // is built for display only; applying waits for the user.
    if (capture.hasAnalysis())
        buildCorrectionForDisplay();

    updateButtonStates();
    // Records what the charts show now, so that tick repaints them only after something differs
    // from this.
    drawnInputs = currentPlotInputs();
}

PresenceRebuildPanel::~PresenceRebuildPanel() = default;

void PresenceRebuildPanel::buildButtons()
{
    recordNewButton.setTooltip(juce::String::fromUTF8(
        "\xec\x97\xac\xea\xb8\xb0\xeb\xa5\xbc \xeb\x88\x8c\xeb\x9f\xac \xeb\xb2\xa0\xec\x9d\xb4"
        "\xec\x8a\xa4 \xeb\x8d\xb0\xec\x9d\xb4\xed\x84\xb0\xeb\xa5\xbc \xec\x88\x98\xec\xa7\x91 "
        "- the measurement drives SUB / HARM / EQ"));

    // A neutral look for all capture buttons first; Record New and Reset then get their own
    // colours, and the later setColour wins.
    for (auto* b : {&recordNewButton, &pauseButton, &continueButton, &addSegmentButton,
                    &stopAnalyzeButton, &resetButton})
    {
        b->setColour(juce::TextButton::buttonColourId, theme::surfaceControl);
        b->setColour(juce::TextButton::textColourOffId, theme::textParam);
    }
    recordNewButton.setColour(juce::TextButton::buttonColourId, theme::stateAlertDim);
    resetButton.setColour(juce::TextButton::textColourOffId, theme::textScale);

    // AUTO REC and Apply toggle on click; their handlers read the toggle state after it has
    // flipped.
    autoRecButton.setClickingTogglesState(true);
    autoRecButton.setColour(juce::TextButton::buttonOnColourId, theme::surfaceControl);
    autoRecButton.setColour(juce::TextButton::textColourOnId, theme::textParam);
    autoRecButton.setColour(juce::TextButton::textColourOffId, theme::textMuted);

    applyButton.setClickingTogglesState(true);
    applyButton.setColour(juce::TextButton::buttonOnColourId, theme::textParam);
    applyButton.setColour(juce::TextButton::textColourOnId, theme::onInverted);

    exportButton.setColour(juce::TextButton::textColourOffId, theme::textScale);
    importButton.setColour(juce::TextButton::textColourOffId, theme::textScale);

    targetCombo.addItem("Median of performance", targetMedianId);
    targetCombo.addItem("Highest note", targetHighestId);
    // Median is the starting target. No notification is sent, and onChange isn't wired yet anyway,
    // so no rebuild runs from here.
    targetCombo.setSelectedId(targetMedianId, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*>{
             &recordNewButton, &pauseButton, &continueButton, &addSegmentButton, &stopAnalyzeButton,
             &resetButton, &autoRecButton, &exportButton, &importButton, &targetCombo,
             &applyButton})
        addAndMakeVisible(*c);
}

void PresenceRebuildPanel::buildLabels()
{
    const auto setUp = [this](juce::Label& label, juce::Font font, juce::Colour colour)
    {
        label.setFont(font);
        label.setColour(juce::Label::textColourId, colour);
        addAndMakeVisible(label);
    };
    setUp(statusLabel, type::value(type::readout), theme::textParam);
    setUp(hintLabel, type::value(type::detail), theme::textScale);
    setUp(targetLabel, type::value(type::detail), theme::textScale);
    setUp(applyInfoLabel, type::value(type::detail), theme::textMuted);
    targetLabel.setText("Target", juce::dontSendNotification);
    targetLabel.setJustificationType(juce::Justification::centredRight);
    applyInfoLabel.setText("Applied automatically on Stop & Analyze - sends level reference + "
                           "envelope + correction curve  ->  " +
                               setupTabText("  ") + "   (toggle to compare)",
                           juce::dontSendNotification);
}

void PresenceRebuildPanel::wireButtons()
{
    // The capture buttons call straight into the capture, and their enabled states catch up at the
    // next tick. Stop, Reset, AUTO REC, the target box and Apply go through handlers, because they
    // also touch the correction or the processor.
    recordNewButton.onClick = [this] { capture.recordNew(); };
    pauseButton.onClick = [this] { capture.pause(); };
    continueButton.onClick = [this] { capture.resumeContinue(); };
    addSegmentButton.onClick = [this] { capture.addSegment(); };
    stopAnalyzeButton.onClick = [this] { onStopAnalyze(); };
    resetButton.onClick = [this] { onReset(); };
    autoRecButton.onClick = [this] { onAutoRec(); };
    targetCombo.onChange = [this] { rebuildCorrection(); };
    applyButton.onClick = [this] { onApply(); };
    exportButton.onClick = [this] { launchExport(); };
    importButton.onClick = [this] { launchImport(); };
}

//==============================================================================
void PresenceRebuildPanel::buildCorrectionForDisplay()
{
    // Bumps correctionVersion so the charts see a change. Records which analysis the table belongs
    // to, so tick doesn't rebuild it again. Without an analysis only the valid flag is cleared and
    // the old table is ignored. Nothing is sent to the processor from here.
    ++correctionVersion;
    tableAnalysisVersion = capture.analysisVersion();
    if (!capture.hasAnalysis())
    {
        correction.valid = false;
        return;
    }
    const auto& analysis = capture.analysis();
    const auto mode = targetCombo.getSelectedId() == targetHighestId
                          ? learn::ReferenceMode::HighestNote
                          : learn::ReferenceMode::MedianOfPerformance;
    learn::CorrectionConfig config;
    // The assumed SPL comes from the processor, and the table is built with the analysis's
    // observedRange.second.
    config.assumedSpl = processor.preferredAssumedSpl();
    correction.table =
        learn::buildCorrectionTable(analysis, mode, analysis.observedRange.second, config);
    correction.valid = correction.table.valid;
}

void PresenceRebuildPanel::rebuildCorrection()
{
    // Used for a target change or an import. A valid table is sent at once if Apply is on; an
    // invalid one leaves the applied profile as it was.
    buildCorrectionForDisplay();
    if (correction.valid && applyButton.getToggleState())
        applyCurrentCorrection();
}

void PresenceRebuildPanel::applyCurrentCorrection()
{
    // The level reference, the capture's envelope and the harmonic correction go over together as
    // one profile.
    processor.applyLearnedProfile(correction.table.levelReference, learnedEnvelope(),
                                  buildHarmCorrection());
}

sub::EnvelopeTemplate PresenceRebuildPanel::learnedEnvelope() const
{
    return LearnedEnvelopeChart::envelopeOf(capture);
}

sub::HarmCorrection PresenceRebuildPanel::buildHarmCorrection() const
{
    // An invalid table gives a default-constructed HarmCorrection.
    return correction.valid ? learn::harmCorrectionFrom(correction.table) : sub::HarmCorrection{};
}

//==============================================================================
void PresenceRebuildPanel::onStopAnalyze()
{
    capture.stopAndAnalyze();
    // Applied once, below, whether Apply was on or not.
    buildCorrectionForDisplay();
    // Only a valid table with a positive level reference is applied, and only then is Apply turned
    // on. Otherwise Apply and the processor stay as they were.
    if (correction.valid && correction.table.levelReference > 0.0f)
    {
        applyCurrentCorrection();
        applyButton.setToggleState(true, juce::dontSendNotification);
    }
    updateButtonStates();
    repaint();
}

void PresenceRebuildPanel::onReset()
{
    // Reset takes two presses. The first arms a deadline and relabels the button. A second press
    // before the deadline clears the capture, the correction and the applied profile. tick
    // restores the label once the deadline passes, and 0 means not armed.
    const auto now = millisecondClock();
    if (resetConfirmDeadline != 0 && now < resetConfirmDeadline)
    {
        capture.resetCapture();
        // Clearing the correction and bumping its version makes the charts repaint at the next
        // tick.
        correction = {};
        ++correctionVersion;
        processor.revertLearnedProfile();
        applyButton.setToggleState(false, juce::dontSendNotification);
        resetConfirmDeadline = 0;
        resetButton.setButtonText("Reset Capture");
        updateButtonStates();
        repaint();
        return;
    }
    // For example, with resetConfirmMs of 3000 the second press must come within three seconds.
    resetConfirmDeadline = now + static_cast<std::uint32_t>(k::ui::resetConfirmMs);
    resetButton.setButtonText("Confirm?");
}

void PresenceRebuildPanel::onAutoRec()
{
    // Stores the choice in the plugin state, so it returns with the session, and switches the
    // capture's auto recording to match.
    const bool on = autoRecButton.getToggleState();
    state::setUiAutoRecord(processor.parameters.state, on);
    capture.setAutoEnabled(on);
}

void PresenceRebuildPanel::onApply()
{
    // Switching on applies only a valid table with a positive level reference. Switching off, or
    // switching on with nothing usable, reverts the learned profile and leaves the button off.
    if (applyButton.getToggleState() && correction.valid && correction.table.levelReference > 0.0f)
    {
        applyCurrentCorrection();
    }
    else
    {
        processor.revertLearnedProfile();
        applyButton.setToggleState(false, juce::dontSendNotification);
    }
    updateButtonStates();
}

//==============================================================================
void PresenceRebuildPanel::launchExport()
{
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    // The chooser is kept in a member because the asynchronous dialog needs it alive after this
    // call returns, and a new launch replaces it. The SafePointer makes the callback do nothing if
    // the panel was deleted in the meantime. An empty result means the dialog was cancelled.
    fileChooser = std::make_unique<juce::FileChooser>(
        "Export measurement", documents.getChildFile("Tavelorn-measurement.tlmeas"), "*.tlmeas");
    const auto chooserFlags = juce::FileBrowserComponent::saveMode |
                              juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::warnAboutOverwriting;
    juce::Component::SafePointer<PresenceRebuildPanel> safe(this);
    fileChooser->launchAsync(chooserFlags,
                             [safe](const juce::FileChooser& chooser)
                             {
                                 const auto file = chooser.getResult();
                                 if (safe != nullptr && file != juce::File{})
                                     safe->exportTo(file);
                             });
}

void PresenceRebuildPanel::launchImport()
{
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    fileChooser = std::make_unique<juce::FileChooser>("Import measurement", documents, "*.tlmeas");
    const auto chooserFlags =
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<PresenceRebuildPanel> safe(this);
    fileChooser->launchAsync(chooserFlags,
                             [safe](const juce::FileChooser& chooser)
                             {
                                 const auto file = chooser.getResult();
                                 if (safe != nullptr && file != juce::File{})
                                     safe->importFrom(file);
                             });
}

bool PresenceRebuildPanel::exportTo(const juce::File& chosen)
{
    // Replaces whatever extension was typed with .tlmeas.
    const auto file = chosen.withFileExtension("tlmeas");
    if (!capture.hasAnalysis())
    {
        showResultMessage("Export failed - there is no analysis to export yet.");
        return false;
    }
    // Checked before writing, so an oversized capture gets its own message instead of a plain
    // write failure.
    if (!learn::measurementFile::fitsInFile(capture.segments()))
    {
        showResultMessage("Export failed - the capture holds more segments or audio than a "
                          "measurement file can.");
        return false;
    }
    const bool ok = learn::measurementFile::save(file, capture.captureSampleRate(),
                                                 capture.segments(), capture.analysis());
    // Every outcome shows in the hint line for resultMessageMs, through showResultMessage.
    showResultMessage(ok ? "Exported: " + file.getFullPathName()
                         : juce::String("Export failed - could not write the file."));
    return ok;
}

bool PresenceRebuildPanel::importFrom(const juce::File& file)
{
    // A failed load leaves the capture untouched. On success the capture takes the loaded
    // segments, result and rate. The table is then rebuilt for the current target and applied if
    // Apply is on.
    const auto loaded = learn::measurementFile::load(file);
    if (!loaded.ok)
    {
        showResultMessage("Import failed - not a valid .tlmeas file.");
        return false;
    }
    capture.importCapture(loaded.segments, loaded.result, loaded.sampleRate);
    rebuildCorrection();
    updateButtonStates();
    repaint();
    return true;
}

void PresenceRebuildPanel::showResultMessage(const juce::String& text)
{
    // tick leaves the hint line alone until resultMessageUntil passes, then puts the regular hint
    // back.
    hintLabel.setText(text, juce::dontSendNotification);
    resultMessageUntil = millisecondClock() + static_cast<std::uint32_t>(k::ui::resultMessageMs);
}

//==============================================================================
CaptureFacts PresenceRebuildPanel::currentFacts() const
{
    CaptureFacts f;
    f.state = capture.state();
    f.capturedSeconds = capture.capturedSeconds();
    f.numSegments = capture.numSegments();
    f.limitReached = capture.limitReached();
    f.segmentLimitReached = capture.segmentLimitReached();
    f.captureAtOtherRate = capture.captureAtOtherRate();
    f.droppedAudio = capture.droppedAudio();
    f.hasAnalysis = capture.hasAnalysis();
    f.analysisIsAuto = capture.analysisIsAuto();
    // Analysis seconds are read only when an analysis exists; otherwise they are 0.
    f.analysisSeconds = f.hasAnalysis ? capture.analysis().seconds : 0.0;
    f.autoCollecting = capture.autoCollecting();
    f.autoSeconds = capture.autoSeconds();
    f.learnApplied = processor.isLearnApplied();
    f.correctionValid = correction.valid;
    return f;
}

void PresenceRebuildPanel::updateButtonStates()
{
    const auto facts = currentFacts();
    const auto e = enablementFor(facts);
    recordNewButton.setEnabled(e.recordNew);
    pauseButton.setEnabled(e.pause);
    continueButton.setEnabled(e.resumeContinue);
    addSegmentButton.setEnabled(e.addSegment);
    stopAnalyzeButton.setEnabled(e.stopAnalyze);
    resetButton.setEnabled(e.reset);
    targetCombo.setEnabled(e.target);
    applyButton.setEnabled(e.apply);
    exportButton.setEnabled(e.exportFile);
    importButton.setEnabled(e.importFile);

    // Record New pulses only when there is nothing yet: idle, no analysis, no applied profile and
    // no auto collecting. When the pulse stops, the alpha is reset to full, because tick no longer
    // sets it.
    recordPulseActive = facts.state == CaptureState::Idle && !facts.hasAnalysis &&
                        !facts.learnApplied && !facts.autoCollecting;
    if (!recordPulseActive && recordNewButton.getAlpha() < 0.999f)
        recordNewButton.setAlpha(1.0f);

    // The processor decides whether Apply shows as on, so a profile applied or reverted elsewhere
    // changes the button here too.
    if (applyButton.getToggleState() != facts.learnApplied)
        applyButton.setToggleState(facts.learnApplied, juce::dontSendNotification);
    applyButton.setButtonText(applyButton.getToggleState() ? "Applied" : "Apply");
}

void PresenceRebuildPanel::clockTick()
{
    // All the polling is skipped while showingCheck says the panel isn't on screen.
    if (showingCheck.isShowing(*this))
        tick();
}

void PresenceRebuildPanel::tick()
{
    if (recordPulseActive)
    {
        recordPulsePhase += pulseStepRadians;
        // The inner term maps the sine to 0 ... 1, so the alpha swings between 0.5 and 1.0.
        recordNewButton.setAlpha(0.5f + 0.5f * (0.5f + 0.5f * std::sin(recordPulsePhase)));
    }

    const auto now = millisecondClock();
    if (resetConfirmDeadline != 0 && now >= resetConfirmDeadline)
    {
        resetConfirmDeadline = 0;
        resetButton.setButtonText("Reset Capture");
    }

    // An analysis that arrived by itself (the automatic one) gets its table for display;
    // nothing is applied until Apply, which then applies this one analysis whole.
    if (capture.analysisVersion() != tableAnalysisVersion)
        buildCorrectionForDisplay();

    // Runs on every tick, so changes the capture makes apart from this panel's handlers, such as
    // auto collecting or reaching a limit, also reach the buttons and the status line.
    updateButtonStates();
    const auto facts = currentFacts();
    statusLabel.setText(statusTextFor(facts), juce::dontSendNotification);

    if (resultMessageUntil != 0 && now >= resultMessageUntil)
        resultMessageUntil = 0;
    if (resultMessageUntil == 0)
        hintLabel.setText(hintTextFor(facts), juce::dontSendNotification);

    // Redrawing the plots costs far more than comparing what they show.
    const auto inputs = currentPlotInputs();
    if (inputs != drawnInputs)
    {
        drawnInputs = inputs;
        waveformChart.repaint();
        envelopeChart.repaint();
        statsChart.repaint();
    }
}

bool PresenceRebuildPanel::switchOn(const juce::ParameterID& id) const
{
    // A missing parameter counts as off.
    const auto* raw = processor.parameters.getRawParameterValue(id.getParamID());
    return raw != nullptr && params::isOn(raw->load());
}

PresenceRebuildPanel::PlotInputs PresenceRebuildPanel::currentPlotInputs() const
{
    return {capture.contentVersion(),
            correctionVersion,
            {switchOn(params::subEnabled), switchOn(params::harmEnabled),
             switchOn(params::presenceEnabled)}};
}

//==============================================================================
void PresenceRebuildPanel::resized()
{
    // The rows stack from the top, and the charts take whatever height is left.
    auto r = getLocalBounds().reduced(insetX, insetY);
    layoutButtonRow(r.removeFromTop(buttonRowHeight));
    r.removeFromTop(rowGap);
    statusLabel.setBounds(r.removeFromTop(statusRowHeight));
    hintLabel.setBounds(r.removeFromTop(hintRowHeight));
    r.removeFromTop(rowGap);
    layoutControlRow(r.removeFromTop(controlRowHeight));
    r.removeFromTop(rowGap);
    layoutCharts(r);
}

void PresenceRebuildPanel::layoutButtonRow(juce::Rectangle<int> row)
{
    // Places a component at the left end and leaves a gap after it. Reset and AUTO REC are then
    // placed from the right end.
    const auto left = [&row](juce::Component& c, int width)
    {
        c.setBounds(row.removeFromLeft(width).reduced(0, buttonInsetY));
        row.removeFromLeft(buttonGap);
    };
    left(recordNewButton, recordNewWidth);
    left(pauseButton, pauseWidth);
    left(continueButton, continueWidth);
    left(addSegmentButton, addSegmentWidth);
    left(stopAnalyzeButton, stopAnalyzeWidth);
    resetButton.setBounds(row.removeFromRight(resetWidth).reduced(0, buttonInsetY));
    row.removeFromRight(buttonGap);
    autoRecButton.setBounds(row.removeFromRight(autoRecWidth).reduced(0, buttonInsetY));
}

void PresenceRebuildPanel::layoutControlRow(juce::Rectangle<int> row)
{
    // The right side is placed first: Apply, the target box and its label. Export and Import then
    // go from the left, and the info label gets the space between.
    applyButton.setBounds(row.removeFromRight(applyWidth).reduced(0, buttonInsetY));
    row.removeFromRight(applyGap);
    targetCombo.setBounds(row.removeFromRight(targetComboWidth).reduced(0, buttonInsetY));
    targetLabel.setBounds(row.removeFromRight(targetLabelWidth));
    exportButton.setBounds(row.removeFromLeft(fileButtonWidth).reduced(0, buttonInsetY));
    row.removeFromLeft(fileButtonGap);
    importButton.setBounds(row.removeFromLeft(fileButtonWidth).reduced(0, buttonInsetY));
    row.removeFromLeft(applyInfoGap);
    applyInfoLabel.setBounds(row);
}

void PresenceRebuildPanel::layoutCharts(juce::Rectangle<int> area)
{
    // Height above the minimum goes 30 % each to the first two charts, and the rest, with rounding
    // leftovers, goes to the statistics chart. For example, 101 extra pixels give 30, 30 and 41.
    const int extra = std::max(0, area.getHeight() - minChartsHeight);
    const auto grown = [extra](int least, float share)
    { return least + static_cast<int>(static_cast<float>(extra) * share); };
    waveformChart.setBounds(
        area.removeFromTop(grown(CaptureWaveformChart::minHeight, waveformAreaGrowth)));
    area.removeFromTop(areaGap);
    envelopeChart.setBounds(
        area.removeFromTop(grown(LearnedEnvelopeChart::minHeight, envelopeAreaGrowth)));
    area.removeFromTop(areaGap);
    statsChart.setBounds(area);
}

void PresenceRebuildPanel::paint(juce::Graphics& g)
{
    // The child components draw everything else; the panel itself only fills its background.
    g.fillAll(theme::surfaceField);
}

} // namespace tavelorn::ui
