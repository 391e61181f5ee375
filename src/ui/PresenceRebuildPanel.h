#pragma once

#include "learn/CorrectionTable.h"
#include "learn/LearnCaptureService.h"
#include "sub/EnvelopeTemplate.h"
#include "sub/HarmCorrection.h"
#include "ui/CaptureChart.h"
#include "ui/CaptureWaveformChart.h"
#include "ui/LearnedEnvelopeChart.h"
#include "ui/NoteStatsChart.h"
#include "ui/ShowingCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** What the capture panel's texts and buttons depend on, read afresh every tick from the
    capture service and the processor. Plain data so the rules can be checked case by case. */
struct CaptureFacts
{
    learn::CaptureState state = learn::CaptureState::Idle;
    double capturedSeconds = 0.0;
    int numSegments = 0;
    bool limitReached = false;
    bool segmentLimitReached = false; // as many segments as a measurement file holds
    bool captureAtOtherRate = false;  // imported at another rate than the session's
    bool droppedAudio = false;
    bool hasAnalysis = false;
    bool analysisIsAuto = false;
    double analysisSeconds = 0.0;
    bool autoCollecting = false;
    double autoSeconds = 0.0;
    bool learnApplied = false;
    bool correctionValid = false;
};

/** Which of the panel's controls can be used. */
struct CaptureEnablement
{
    bool recordNew = false;
    bool pause = false;
    bool resumeContinue = false;
    bool addSegment = false;
    bool stopAnalyze = false;
    bool reset = false;
    bool target = false;
    bool apply = false;
    bool exportFile = false;
    bool importFile = false;
};

/** Any thread: the enablement of every control in the given situation. */
CaptureEnablement enablementFor(const CaptureFacts& facts);
/** Any thread: the status line ("Captured: 1:05 / 1 segment   [REC]", or the idle texts). */
juce::String statusTextFor(const CaptureFacts& facts);
/** Any thread: the hint line (limit, dropped audio, no usable notes, or the idle hint). */
juce::String hintTextFor(const CaptureFacts& facts);
/** Any thread: a double as a standard stream prints it (up to six significant digits). */
juce::String generalFormat(double value);

/** The learn panel under the monitor panel on the Monitor tab: drives the capture service
    with its buttons, builds the per-note correction from the analysis, applies or reverts the
    learned profile through the processor, exports and imports measurement files, and draws
    the capture overview (or what the learned data drives), the learned envelope and the
    per-note statistics. Keeps no capture state of its own. Message thread only. */
class PresenceRebuildPanel : public juce::Component
{
public:
    explicit PresenceRebuildPanel(TavelornAudioProcessor& processor);
    ~PresenceRebuildPanel() override;

    /** Rebuilds the table from the current analysis and target; re-applies it when Apply is
        on. */
    void rebuildCorrection();
    /** The analysis's envelope, or a default template without an analysis. */
    sub::EnvelopeTemplate learnedEnvelope() const;
    /** The table as a per-note correction; not valid while the table is not. */
    sub::HarmCorrection buildHarmCorrection() const;

    void updateButtonStates();
    /** The 15 Hz tick of the editor's clock: tick() while the panel is showing. */
    void clockTick();
    /** One tick as the clock runs it: pulse, reset deadline, buttons, status and hint. */
    void tick();
    /** The facts the texts and buttons follow, as they are now. */
    CaptureFacts currentFacts() const;

    /** Writes the capture and its analysis to file (the export chooser's completion); shows
        the result in the hint line. */
    bool exportTo(const juce::File& file);
    /** Reads a measurement file into the capture service (the import chooser's
        completion); a damaged file changes nothing and shows why. */
    bool importFrom(const juce::File& file);

    void paint(juce::Graphics&) override;
    void resized() override;

    /** The millisecond counter the reset confirmation and the result messages follow; tests
        replace it to step time. */
    std::function<std::uint32_t()> millisecondClock = []
    { return juce::Time::getMillisecondCounter(); };

    juce::TextButton& getRecordNewButton() { return recordNewButton; }
    juce::TextButton& getPauseButton() { return pauseButton; }
    juce::TextButton& getContinueButton() { return continueButton; }
    juce::TextButton& getAddSegmentButton() { return addSegmentButton; }
    juce::TextButton& getStopAnalyzeButton() { return stopAnalyzeButton; }
    juce::TextButton& getResetButton() { return resetButton; }
    juce::TextButton& getAutoRecButton() { return autoRecButton; }
    juce::TextButton& getExportButton() { return exportButton; }
    juce::TextButton& getImportButton() { return importButton; }
    juce::TextButton& getApplyButton() { return applyButton; }
    juce::ComboBox& getTargetCombo() { return targetCombo; }
    const juce::Label& getStatusLabel() const { return statusLabel; }
    const juce::Label& getHintLabel() const { return hintLabel; }
    const juce::Label& getApplyInfoLabel() const { return applyInfoLabel; }
    const learn::CorrectionTable& getCorrection() const { return correction.table; }
    bool isCorrectionValid() const { return correction.valid; }
    bool isRecordPulseActive() const { return recordPulseActive; }
    juce::Rectangle<int> getWaveformArea() const { return waveformChart.getBounds(); }
    juce::Rectangle<int> getEnvelopeArea() const { return envelopeChart.getBounds(); }
    juce::Rectangle<int> getStatsArea() const { return statsChart.getBounds(); }

private:
    void buildButtons();
    void buildLabels();
    void wireButtons();
    /** Steps 1 to 3 of the rebuild: the table for display, nothing applied. */
    void buildCorrectionForDisplay();
    void applyCurrentCorrection();

    void onStopAnalyze();
    void onReset();
    void onAutoRec();
    void onApply();
    void launchExport();
    void launchImport();
    void showResultMessage(const juce::String& text);

    /** What the waveform, envelope and statistics plots are drawn from: a tick redraws them
        only when this has changed. */
    struct PlotInputs
    {
        std::uint32_t captureVersion = 0;
        std::uint32_t correctionVersion = 0;
        std::array<bool, 3> driveSwitches{}; // SUB, HARM, EQ as the drives list shows them
        bool operator!=(const PlotInputs& other) const
        {
            return captureVersion != other.captureVersion ||
                   correctionVersion != other.correctionVersion ||
                   driveSwitches != other.driveSwitches;
        }
    };
    PlotInputs currentPlotInputs() const;
    /** A module switch as the drives list shows it. */
    bool switchOn(const juce::ParameterID& id) const;
    void layoutButtonRow(juce::Rectangle<int> row);
    void layoutControlRow(juce::Rectangle<int> row);
    void layoutCharts(juce::Rectangle<int> area);

    TavelornAudioProcessor& processor;
    learn::LearnCaptureService& capture;

    juce::TextButton recordNewButton{"Record New"};
    juce::TextButton pauseButton{"Pause"};
    juce::TextButton continueButton{"Continue"};
    juce::TextButton addSegmentButton{"Add Segment"};
    juce::TextButton stopAnalyzeButton{"Stop & Analyze"};
    juce::TextButton resetButton{"Reset Capture"};
    juce::TextButton autoRecButton{"AUTO REC"};
    bool recordPulseActive = false;
    float recordPulsePhase = 0.0f;
    juce::TextButton exportButton{"Export"};
    juce::TextButton importButton{"Import"};
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Label statusLabel;
    juce::Label hintLabel;
    juce::Label targetLabel;
    juce::Label applyInfoLabel;
    juce::ComboBox targetCombo;
    juce::TextButton applyButton{"Apply"};
    captureChart::BuiltCorrection correction;
    std::uint32_t correctionVersion = 0;
    std::uint32_t tableAnalysisVersion = 0; // the analysis the table was built from
    PlotInputs drawnInputs;
    // The charts draw from the capture and the correction above.
    CaptureWaveformChart waveformChart;
    LearnedEnvelopeChart envelopeChart;
    NoteStatsChart statsChart;
    std::uint32_t resetConfirmDeadline = 0;
    // An export or import message holds the hint line until this millisecond count.
    std::uint32_t resultMessageUntil = 0;
    ShowingCheck showingCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresenceRebuildPanel)
};

} // namespace tavelorn::ui
