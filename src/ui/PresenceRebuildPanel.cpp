#include "ui/PresenceRebuildPanel.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "PluginState.h"
#include "dsp/Notes.h"
#include "learn/MeasurementFile.h"
#include "ui/Tab.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace tavelorn::ui
{
namespace
{
using learn::CaptureState;

constexpr float pulseStepRadians = 0.41887903f; // one cycle per second at 15 ticks
constexpr int targetMedianId = 1;
constexpr int targetHighestId = 2;

// Layout in logical units: rows of controls on top, then three drawing areas.
constexpr int insetX = 10;
constexpr int insetY = 6;
constexpr int buttonRowHeight = 26;
constexpr int rowGap = 4;
constexpr int statusRowHeight = 20;
constexpr int hintRowHeight = 16;
constexpr int controlRowHeight = 24;
constexpr int areaGap = 6;
// Each area's least height: the drives' header, caption and four rows; a readable envelope; the
// statistics header over a per-note chart with its note names.
constexpr int minWaveformAreaHeight = 108;
constexpr int minEnvelopeAreaHeight = 64;
constexpr int minStatsAreaHeight = 100;
// Height beyond the least is shared out in these parts (the rest to the statistics).
constexpr float waveformAreaGrowth = 0.3f;
constexpr float envelopeAreaGrowth = 0.3f;

// Inside the drives area: header, caption, then one line per drive.
constexpr int drivesInsetX = 12;
constexpr int drivesInsetY = 8;
constexpr int drivesHeaderHeight = 16;
constexpr int drivesCaptionGap = 2;
constexpr int drivesCaptionHeight = 14;
constexpr int driveRowHeight = 15;
constexpr int driveRowCount = 4;
// Inside the statistics area: header, chart, note names; a chart this low or lower is not drawn.
constexpr int statsInsetX = 8;
constexpr int statsInsetY = 6;
constexpr int statsHeaderHeight = 16;
constexpr int statsLabelHeight = 14;
constexpr int minReadableChartHeight = 20;
// The chart's phon scale: the observed notes' range with this margin, at least this span.
constexpr float chartMarginPhon = 1.5f;
constexpr float chartMinSpanPhon = 12.0f;
// A correction beyond this many phon either way shows as a boost or a cut.
constexpr float correctionShownPhon = 1.0f;
// Least width a note name gets under its bar.
constexpr float minChartLabelWidth = 20.0f;
static_assert(tavelorn::k::ui::minCapturePanelHeight ==
              2 * insetY + buttonRowHeight + rowGap + statusRowHeight + hintRowHeight + rowGap +
                  controlRowHeight + rowGap + minWaveformAreaHeight + areaGap +
                  minEnvelopeAreaHeight + areaGap + minStatsAreaHeight);

juce::String setupTabText(const char* separator)
{
    return juce::String(displayIndex(Tab::Setup) + 1) + separator + tabDisplayName(Tab::Setup);
}

juce::String oneDecimal(double value)
{
    return juce::String(value, 1);
}

juce::String noteName(int note)
{
    return juce::String(dsp::midiNoteName(note, 0));
}

} // namespace

//==============================================================================
juce::String generalFormat(double value)
{
    std::ostringstream stream;
    stream << value;
    return juce::String(stream.str());
}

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
    if (f.state == CaptureState::Idle)
        return "Record the sections you want to analyze - playback stays untouched.   Capture "
               "records the dry input - effects don't affect the measurement.   Optional: " +
               setupTabText(" ") + " runs on auto without a capture.";

    juce::String hint;
    if (f.limitReached)
        hint << "Capture limit reached (" << k::ui::captureLimitSecondsShown
             << "s) - analyze or reset.  ";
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
{
    buildButtons();
    buildLabels();
    wireButtons();

    const bool autoRecord = state::uiAutoRecord(processor.parameters.state);
    autoRecButton.setToggleState(autoRecord, juce::dontSendNotification);
    capture.setAutoEnabled(autoRecord);

    applyButton.setToggleState(processor.isLearnApplied(), juce::dontSendNotification);
    // Opening the editor must leave the applied profile as the session saved it: the table
    // is built for display only; applying waits for the user.
    if (capture.hasAnalysis())
        buildCorrectionForDisplay();

    updateButtonStates();
    drawnInputs = currentPlotInputs();
    startTimerHz(k::ui::capturePanelTimerHz);
}

PresenceRebuildPanel::~PresenceRebuildPanel()
{
    stopTimer();
}

void PresenceRebuildPanel::buildButtons()
{
    recordNewButton.setTooltip(juce::String::fromUTF8(
        "\xec\x97\xac\xea\xb8\xb0\xeb\xa5\xbc \xeb\x88\x8c\xeb\x9f\xac \xeb\xb2\xa0\xec\x9d\xb4"
        "\xec\x8a\xa4 \xeb\x8d\xb0\xec\x9d\xb4\xed\x84\xb0\xeb\xa5\xbc \xec\x88\x98\xec\xa7\x91 "
        "- the measurement drives SUB / HARM / EQ"));

    for (auto* b : {&recordNewButton, &pauseButton, &continueButton, &addSegmentButton,
                    &stopAnalyzeButton, &resetButton})
    {
        b->setColour(juce::TextButton::buttonColourId, theme::surfaceControl);
        b->setColour(juce::TextButton::textColourOffId, theme::textParam);
    }
    recordNewButton.setColour(juce::TextButton::buttonColourId, theme::stateAlertDim);
    resetButton.setColour(juce::TextButton::textColourOffId, theme::textScale);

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
    ++correctionVersion;
    tableAnalysisVersion = capture.analysisVersion();
    if (!capture.hasAnalysis())
    {
        correctionValid = false;
        return;
    }
    const auto& analysis = capture.analysis();
    const auto mode = targetCombo.getSelectedId() == targetHighestId
                          ? learn::ReferenceMode::HighestNote
                          : learn::ReferenceMode::MedianOfPerformance;
    learn::CorrectionConfig config;
    config.assumedSpl = processor.preferredAssumedSpl();
    correction = learn::buildCorrectionTable(analysis, mode, analysis.observedRange.second, config);
    correctionValid = correction.valid;
}

void PresenceRebuildPanel::rebuildCorrection()
{
    buildCorrectionForDisplay();
    if (correctionValid && applyButton.getToggleState())
        applyCurrentCorrection();
}

void PresenceRebuildPanel::applyCurrentCorrection()
{
    processor.applyLearnedProfile(correction.levelReference, learnedEnvelope(),
                                  buildHarmCorrection());
}

sub::EnvelopeTemplate PresenceRebuildPanel::learnedEnvelope() const
{
    return capture.hasAnalysis() ? capture.analysis().envelope : sub::EnvelopeTemplate{};
}

sub::HarmCorrection PresenceRebuildPanel::buildHarmCorrection() const
{
    return correctionValid ? learn::harmCorrectionFrom(correction) : sub::HarmCorrection{};
}

//==============================================================================
void PresenceRebuildPanel::onStopAnalyze()
{
    capture.stopAndAnalyze();
    // Applied once, below, whether Apply was on or not.
    buildCorrectionForDisplay();
    if (correctionValid && correction.levelReference > 0.0f)
    {
        applyCurrentCorrection();
        applyButton.setToggleState(true, juce::dontSendNotification);
    }
    updateButtonStates();
    repaint();
}

void PresenceRebuildPanel::onReset()
{
    const auto now = millisecondClock();
    if (resetConfirmDeadline != 0 && now < resetConfirmDeadline)
    {
        capture.resetCapture();
        correctionValid = false;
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
    resetConfirmDeadline = now + static_cast<std::uint32_t>(k::ui::resetConfirmMs);
    resetButton.setButtonText("Confirm?");
}

void PresenceRebuildPanel::onAutoRec()
{
    const bool on = autoRecButton.getToggleState();
    state::setUiAutoRecord(processor.parameters.state, on);
    capture.setAutoEnabled(on);
}

void PresenceRebuildPanel::onApply()
{
    if (applyButton.getToggleState() && correctionValid && correction.levelReference > 0.0f)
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
    const auto file = chosen.withFileExtension("tlmeas");
    if (!capture.hasAnalysis())
    {
        showResultMessage("Export failed - there is no analysis to export yet.");
        return false;
    }
    if (!learn::measurementFile::fitsInFile(capture.segments()))
    {
        showResultMessage("Export failed - the capture holds more segments or audio than a "
                          "measurement file can.");
        return false;
    }
    const bool ok = learn::measurementFile::save(file, capture.captureSampleRate(),
                                                 capture.segments(), capture.analysis());
    showResultMessage(ok ? "Exported: " + file.getFullPathName()
                         : juce::String("Export failed - could not write the file."));
    return ok;
}

bool PresenceRebuildPanel::importFrom(const juce::File& file)
{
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
    f.analysisSeconds = f.hasAnalysis ? capture.analysis().seconds : 0.0;
    f.autoCollecting = capture.autoCollecting();
    f.autoSeconds = capture.autoSeconds();
    f.learnApplied = processor.isLearnApplied();
    f.correctionValid = correctionValid;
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

    recordPulseActive = facts.state == CaptureState::Idle && !facts.hasAnalysis &&
                        !facts.learnApplied && !facts.autoCollecting;
    if (!recordPulseActive && recordNewButton.getAlpha() < 0.999f)
        recordNewButton.setAlpha(1.0f);

    if (applyButton.getToggleState() != facts.learnApplied)
        applyButton.setToggleState(facts.learnApplied, juce::dontSendNotification);
    applyButton.setButtonText(applyButton.getToggleState() ? "Applied" : "Apply");
}

void PresenceRebuildPanel::timerCallback()
{
    if (isShowing())
        tick();
}

void PresenceRebuildPanel::tick()
{
    if (recordPulseActive)
    {
        recordPulsePhase += pulseStepRadians;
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
        repaint(waveformArea);
        repaint(envelopeArea);
        repaint(statsArea);
    }
}

bool PresenceRebuildPanel::switchOn(const juce::ParameterID& id) const
{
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
    auto r = getLocalBounds().reduced(insetX, insetY);

    auto buttons = r.removeFromTop(buttonRowHeight);
    const auto left = [&buttons](juce::Component& c, int width)
    {
        c.setBounds(buttons.removeFromLeft(width).reduced(0, 1));
        buttons.removeFromLeft(6);
    };
    left(recordNewButton, 96);
    left(pauseButton, 62);
    left(continueButton, 78);
    left(addSegmentButton, 100);
    left(stopAnalyzeButton, 116);
    resetButton.setBounds(buttons.removeFromRight(110).reduced(0, 1));
    buttons.removeFromRight(6);
    autoRecButton.setBounds(buttons.removeFromRight(84).reduced(0, 1));

    r.removeFromTop(rowGap);
    statusLabel.setBounds(r.removeFromTop(statusRowHeight));
    hintLabel.setBounds(r.removeFromTop(hintRowHeight));
    r.removeFromTop(rowGap);

    auto controls = r.removeFromTop(controlRowHeight);
    applyButton.setBounds(controls.removeFromRight(86).reduced(0, 1));
    controls.removeFromRight(8);
    targetCombo.setBounds(controls.removeFromRight(190).reduced(0, 1));
    targetLabel.setBounds(controls.removeFromRight(52));
    exportButton.setBounds(controls.removeFromLeft(60).reduced(0, 1));
    controls.removeFromLeft(5);
    importButton.setBounds(controls.removeFromLeft(60).reduced(0, 1));
    controls.removeFromLeft(10);
    applyInfoLabel.setBounds(controls);

    r.removeFromTop(rowGap);
    const int extra = std::max(0, r.getHeight() - (minWaveformAreaHeight + minEnvelopeAreaHeight +
                                                   minStatsAreaHeight + 2 * areaGap));
    const auto grown = [extra](int least, float share)
    { return least + static_cast<int>(static_cast<float>(extra) * share); };
    waveformArea = r.removeFromTop(grown(minWaveformAreaHeight, waveformAreaGrowth));
    r.removeFromTop(areaGap);
    envelopeArea = r.removeFromTop(grown(minEnvelopeAreaHeight, envelopeAreaGrowth));
    r.removeFromTop(areaGap);
    statsArea = r;
}

void PresenceRebuildPanel::paint(juce::Graphics& g)
{
    g.fillAll(theme::surfaceField);
    drawWaveform(g, waveformArea);
    drawEnvelope(g, envelopeArea);
    drawStats(g, statsArea);
}

void PresenceRebuildPanel::drawWaveform(juce::Graphics& g, juce::Rectangle<int> area) const
{
    TavelornLookAndFeel::fillWell(g, area);
    TavelornLookAndFeel::strokeWell(g, area);

    const auto& segments = capture.segments();
    long long total = 0;
    for (const auto& segment : segments)
        total += static_cast<long long>(segment.peakMin.size());

    if (total > 0)
    {
        const int width = area.getWidth();
        const float height = static_cast<float>(area.getHeight());
        const float centre = static_cast<float>(area.getY()) + height * 0.5f;
        long long before = 0;
        for (size_t s = 0; s < segments.size(); ++s)
        {
            const auto& segment = segments[s];
            const auto points = static_cast<long long>(segment.peakMin.size());
            if (points == 0)
                continue;
            const int x0 = static_cast<int>(width * before / total);
            const int x1 = static_cast<int>(width * (before + points) / total);
            before += points;
            const int sliceWidth = x1 - x0;
            g.setColour(s % 2 == 0 ? theme::stripeA : theme::stripeB);
            g.fillRect(area.getX() + x0, area.getY(), sliceWidth, area.getHeight());
            g.setColour(theme::textScale.withAlpha(0.75f));
            for (int x = x0; x < x1; ++x)
            {
                const double share = static_cast<double>(x - x0) / std::max(1, sliceWidth);
                const auto k = static_cast<size_t>(std::clamp(
                    static_cast<long long>(share * static_cast<double>(points)), 0LL, points - 1));
                const float top = centre - segment.peakMax[k] * 0.48f * height;
                const float bottom =
                    std::max(centre - segment.peakMin[k] * 0.48f * height, top + 1.0f);
                g.drawVerticalLine(area.getX() + x, top, bottom);
            }
        }
        return;
    }

    if (capture.hasAnalysis())
    {
        drawDrives(g, area);
        return;
    }

    auto inner = area.reduced(16, 8);
    g.setColour(theme::textParam);
    g.setFont(type::value(type::readout));
    g.drawText("No measurement yet", inner.removeFromTop(18), juce::Justification::centredLeft,
               true);
    g.setColour(theme::textScale);
    g.setFont(type::value(type::detail));
    g.drawFittedText("Play your bass and press RECORD NEW above - the capture becomes the "
                     "reference that drives SUB level, envelope, HARM and EQ correction. Or just "
                     "play: AUTO REC collects a measurement automatically (locally only) - then "
                     "press Apply.",
                     inner.removeFromTop(30), juce::Justification::topLeft, 2);
}

void PresenceRebuildPanel::drawDrives(juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (!capture.hasAnalysis())
        return;
    const auto& analysis = capture.analysis();
    auto r = area.reduced(drivesInsetX, drivesInsetY);

    juce::String header = "CAPTURE   " + generalFormat(analysis.seconds) + " s";
    if (analysis.observedRange.first >= 0)
        header << juce::String::fromUTF8("   \xc2\xb7   ") << noteName(analysis.observedRange.first)
               << "-" << noteName(analysis.observedRange.second);
    g.setColour(theme::textParam);
    g.setFont(type::label(type::caption, type::capsTracking));
    g.drawText(header, r.removeFromTop(drivesHeaderHeight), juce::Justification::centredLeft, true);
    r.removeFromTop(drivesCaptionGap);
    g.setColour(theme::textMuted);
    g.setFont(type::label(type::detail, type::capsTracking));
    g.drawText("DRIVES", r.removeFromTop(drivesCaptionHeight), juce::Justification::centredLeft,
               true);

    float maxBoost = 0.0f;
    float maxCut = 0.0f;
    for (const auto& note : correction.notes)
    {
        maxBoost = std::max(maxBoost, note.harmCorrection);
        maxCut = std::max(maxCut, -note.harmCorrection);
    }
    const float reference = correction.levelReference;
    struct DriveRow
    {
        juce::String label, value, target;
        bool enabled;
    };
    const std::array<DriveRow, driveRowCount> rows{{
        {"Level ref", oneDecimal(reference > 0.0f ? 20.0 * std::log10(reference) : -120.0) + " dB",
         "SUB", switchOn(params::subEnabled)},
        {"Envelope", juce::String(3) + " buckets", "SUB", switchOn(params::subEnabled)},
        {"Harmonics", "+" + oneDecimal(maxBoost) + " phon max", "HARM",
         switchOn(params::harmEnabled)},
        {"EQ cut", "-" + oneDecimal(maxCut) + " phon max", "EQ", switchOn(params::presenceEnabled)},
    }};

    g.setFont(type::value(type::detail));
    const int shown = driveRowsThatFit(area);
    for (int i = 0; i < shown; ++i)
    {
        const auto& row = rows[static_cast<size_t>(i)];
        auto line = r.removeFromTop(driveRowHeight);
        g.setColour(theme::textParam);
        g.drawText(row.label, line.removeFromLeft(78), juce::Justification::centredLeft, true);
        g.setColour(theme::textScale);
        g.drawText(row.value, line.removeFromLeft(128), juce::Justification::centredLeft, true);
        g.drawText("-> " + row.target, line.removeFromLeft(64), juce::Justification::centredLeft,
                   true);
        g.setColour(row.enabled ? theme::textParam : theme::textMuted);
        g.drawText(row.enabled ? "(on)" : "(off)", line, juce::Justification::centredLeft, true);
    }
}

int PresenceRebuildPanel::driveRowsThatFit(juce::Rectangle<int> waveformArea)
{
    const int rowsHeight = waveformArea.getHeight() - 2 * drivesInsetY - drivesHeaderHeight -
                           drivesCaptionGap - drivesCaptionHeight;
    return std::clamp(rowsHeight / driveRowHeight, 0, driveRowCount);
}

juce::Rectangle<int> PresenceRebuildPanel::statsChartBounds(juce::Rectangle<int> statsArea)
{
    auto chart = statsArea.reduced(statsInsetX, statsInsetY);
    chart.removeFromTop(statsHeaderHeight);
    chart.removeFromBottom(statsLabelHeight);
    return chart.getHeight() < minReadableChartHeight ? juce::Rectangle<int>() : chart;
}

void PresenceRebuildPanel::drawEnvelope(juce::Graphics& g, juce::Rectangle<int> area) const
{
    TavelornLookAndFeel::fillWell(g, area);
    TavelornLookAndFeel::strokeWell(g, area);
    auto r = area.reduced(6, 4);
    g.setFont(type::value(type::detail));

    const auto envelope = learnedEnvelope();
    if (!envelope.valid)
    {
        g.setColour(theme::textScale);
        g.drawText("Note envelope (ADSR): learned after Stop & Analyze", r,
                   juce::Justification::centred, true);
        return;
    }

    auto title = r.removeFromTop(12);
    const auto curveArea = r.toFloat();
    g.setColour(theme::textScale);
    g.drawText("Learned note envelope", title, juce::Justification::centredLeft, true);

    static const std::array<const char*, 3> bucketMarks{"---", "- -", "\xc2\xb7 \xc2\xb7"};
    static const std::array<const char*, 3> bucketNames{"low", "mid", "high"};
    static const float dashMid[] = {6.0f, 3.0f};
    static const float dashHigh[] = {1.5f, 2.5f};

    juce::StringArray legend;
    float longestMs = 0.0f;
    for (size_t b = 0; b < envelope.curves.size(); ++b)
    {
        const auto& curve = envelope.curves[b];
        if (!curve.valid)
            continue;
        longestMs = std::max(longestMs, curve.durationMs);
        legend.add(juce::String::fromUTF8(bucketMarks[b]) + " " + bucketNames[b] + " " +
                   generalFormat(curve.attackMs) + "ms atk / " + juce::String(curve.noteCount) +
                   " notes");

        juce::Path path;
        const auto last = static_cast<float>(sub::EnvelopeCurve::pointCount - 1);
        for (int k = 0; k < sub::EnvelopeCurve::pointCount; ++k)
        {
            const float x = curveArea.getX() + static_cast<float>(k) / last * curveArea.getWidth();
            const float y = curveArea.getBottom() -
                            curve.points[static_cast<size_t>(k)] * curveArea.getHeight();
            if (k == 0)
                path.startNewSubPath(x, y);
            else
                path.lineTo(x, y);
        }
        const juce::PathStrokeType stroke(1.4f);
        g.setColour(theme::textParam.withAlpha(0.9f));
        if (b == 0)
        {
            g.strokePath(path, stroke);
        }
        else
        {
            juce::Path dashed;
            stroke.createDashedStroke(dashed, path, b == 1 ? dashMid : dashHigh, 2);
            g.fillPath(dashed);
        }
    }
    g.setColour(theme::textScale);
    g.drawText(legend.joinIntoString("   "), title, juce::Justification::centredRight, true);
    if (longestMs > 0.0f)
        g.drawText(juce::String(static_cast<int>(longestMs)) + " ms", r.removeFromBottom(10),
                   juce::Justification::centredRight, true);
}

juce::String PresenceRebuildPanel::statsHeaderText() const
{
    const auto& analysis = capture.analysis();
    const auto dot = juce::String::fromUTF8("   \xc2\xb7   ");
    juce::String header = "Analyzed " + oneDecimal(analysis.seconds) + "s";
    if (analysis.observedRange.first >= 0)
        header << dot << "Observed range " << noteName(analysis.observedRange.first) << " - "
               << noteName(analysis.observedRange.second);
    if (correctionValid)
        header << dot << "deviation " << oneDecimal(correction.phonSpreadBefore) << " -> "
               << oneDecimal(correction.phonSpreadAfter) << " phon";
    if (analysis.modelCompared)
    {
        header << dot << juce::String::fromUTF8("model \xce\x94 ")
               << oneDecimal(analysis.modelDeviationMeanPhon);
        if (analysis.modelDeviationMaxNote >= 0)
            header << " (max " << oneDecimal(analysis.modelDeviationMaxPhon) << " @ "
                   << noteName(analysis.modelDeviationMaxNote) << ")";
        header << " phon";
    }
    return header;
}

void PresenceRebuildPanel::drawStats(juce::Graphics& g, juce::Rectangle<int> area) const
{
    TavelornLookAndFeel::fillWell(g, area);
    TavelornLookAndFeel::strokeWell(g, area);
    auto r = area.reduced(statsInsetX, statsInsetY);

    if (!capture.hasAnalysis())
    {
        g.setColour(theme::textScale);
        g.setFont(type::value(type::message));
        g.drawText("Per-note statistics appear here after Stop & Analyze", r,
                   juce::Justification::centred, true);
        return;
    }

    g.setColour(theme::textParam);
    g.setFont(type::value(type::readout));
    g.drawText(statsHeaderText(), r.removeFromTop(statsHeaderHeight),
               juce::Justification::centredLeft, true);

    const auto chartBounds = statsChartBounds(area);
    if (correctionValid && !chartBounds.isEmpty())
        drawCorrectionChart(g, chartBounds);
}

std::optional<PresenceRebuildPanel::PhonScale>
PresenceRebuildPanel::phonScaleFor(const learn::CorrectionTable& table)
{
    bool any = false;
    float hi = -1.0e9f;
    float lo = 1.0e9f;
    for (const auto& note : table.notes)
        if (note.observed)
        {
            any = true;
            hi = std::max(hi, note.phonHigh);
            lo = std::min(lo, note.phonLow);
        }
    if (!any)
        return std::nullopt;
    hi += chartMarginPhon;
    lo -= chartMarginPhon;
    if (hi - lo < chartMinSpanPhon)
        lo = hi - chartMinSpanPhon;
    return PhonScale{hi, lo};
}

void PresenceRebuildPanel::drawCorrectionChart(juce::Graphics& g,
                                               juce::Rectangle<int> chartBounds) const
{
    const auto scale = phonScaleFor(correction);
    if (!scale)
        return;
    const float hi = scale->hi;
    const float lo = scale->lo;
    const auto chart = chartBounds.toFloat();
    const auto y = [&](float v) { return chart.getY() + (hi - v) / (hi - lo) * chart.getHeight(); };
    const float w = chart.getWidth() / static_cast<float>(correction.notes.size());

    if (lo < correction.referencePhon && correction.referencePhon < hi)
    {
        const float dashes[] = {5.0f, 3.0f};
        g.setColour(theme::dataReference.withAlpha(0.9f));
        const float ry = y(correction.referencePhon);
        g.drawDashedLine({chart.getX(), ry, chart.getRight(), ry}, dashes, 2, 1.2f);
    }

    const juce::Rectangle<float> labels{chart.getX(), chart.getBottom(), chart.getWidth(),
                                        static_cast<float>(statsLabelHeight)};
    for (size_t i = 0; i < correction.notes.size(); ++i)
    {
        const auto& note = correction.notes[i];
        const float x = chart.getX() + static_cast<float>(i) * w;
        if (note.observed)
            drawNoteBar(g, note, {x, chart.getY(), w, chart.getHeight()}, y(note.phon),
                        y(note.phonHigh), y(note.phonLow));
        const int midi = correction.midiLow + static_cast<int>(i);
        if (isChartLabelNote(midi))
        {
            g.setColour(theme::textScale);
            g.setFont(type::value(type::detail));
            g.drawText(noteName(midi), labels.withX(x).withWidth(std::max(w, minChartLabelWidth)),
                       juce::Justification::centredLeft, true);
        }
    }
}

void PresenceRebuildPanel::drawNoteBar(juce::Graphics& g, const learn::NoteCorrection& note,
                                       juce::Rectangle<float> column, float top, float rangeTop,
                                       float rangeBottom)
{
    // The bar rises from the chart's bottom to the note's loudness; its fill says whether
    // the correction boosts it, cuts it or leaves it.
    const float x = column.getX();
    const float w = column.getWidth();
    const juce::Rectangle<float> bar{x + 0.5f, top, std::max(1.0f, w - 1.0f),
                                     std::max(0.0f, column.getBottom() - top)};
    const bool boost = note.harmCorrection > correctionShownPhon;
    const bool over = note.harmCorrection < -correctionShownPhon;
    const auto fill = boost  ? TavelornLookAndFeel::Fill::Hatch
                      : over ? TavelornLookAndFeel::Fill::Dots
                             : TavelornLookAndFeel::Fill::Solid;
    const auto colour = boost ? theme::corrBoost : over ? theme::corrOver : theme::corrOk;
    TavelornLookAndFeel::fillPattern(g, bar, fill, colour.withAlpha(0.6f));
    // The note's spread, from its 10th to its 90th percentile.
    g.setColour(theme::textParam.withAlpha(0.5f));
    g.drawLine(x + w / 2.0f, rangeTop, x + w / 2.0f, rangeBottom, 1.0f);
}

bool PresenceRebuildPanel::isChartLabelNote(int midi)
{
    // C, E and G of every octave: enough names to read the chart by, never crowded.
    const int pitchClass = ((midi % 12) + 12) % 12;
    return pitchClass == 0 || pitchClass == 4 || pitchClass == 7;
}

} // namespace tavelorn::ui
