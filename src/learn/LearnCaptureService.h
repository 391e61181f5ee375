#pragma once

#include "learn/CaptureSegment.h"
#include "learn/CompactRing.h"
#include "learn/LearnAnalysis.h"
#include "learn/LearnConstants.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavelorn::learn
{
/** Limits of the capture service. */
struct LearnConfig
{
    // Limit of the manual capture (all segments together) and length of the automatic ring.
    float maxSeconds = k::capture::maxSeconds;
    // Samples per point of a segment's min/max overview.
    int peakBlock = k::capture::peakBlockSamples;
};

/** Where the manual capture stands. */
enum class CaptureState
{
    Idle = 0,
    Recording = 1,
    Paused = 2,
    Analyzed = 3
};

/** Records the dry mono input for the learn feature: a manual capture of one or more
    segments under the user's control, analysed when the user stops, and an automatic ring of
    the most recent playing, analysed in the background now and then while no manual capture
    exists. The audio thread only writes two lock-free FIFOs; a 20 Hz timer on the message
    thread drains them. */
class LearnCaptureService : public juce::Timer
{
public:
    /** The background analysis: the automatic ring (lent, not copied), its rate and a flag
        that is set when the service goes away (the analysis may then return early). Runs on
        its own thread. */
    using AnalysisFunction =
        std::function<LearnResult(const CompactRing&, double, const std::atomic<bool>&)>;

    /** Message thread: sizes the manual and automatic FIFOs and starts the timer. */
    explicit LearnCaptureService(LearnConfig config = {});
    /** Message thread: stops the timer and waits for a running background analysis, whose
        late delivery is then dropped. */
    ~LearnCaptureService() override;

    // Audio thread; never allocate, never lock.
    /** Writes the block into the manual FIFO while a recording is armed; a block that does not
        fit is lost whole and marks the capture as having dropped audio. */
    void pushAudio(const float* data, int n);
    /** Writes the block into the automatic FIFO; a block that does not fit is lost. */
    void pushAutoAudio(const float* data, int n);
    /** AUTO REC is on, no manual capture exists and none is recording. */
    bool autoWanted() const;
    /** The processor says whether it feeds the automatic FIFO this block. */
    void setAutoCollecting(bool collecting);

    /** Any thread but the audio thread, while no block runs (the host's prepare): stores the
        rate and sizes the automatic ring for maxSeconds of it, emptied. Safe against the
        timer. Neither FIFO is touched (their storage is sized at construction), nor the
        manual capture. */
    void prepare(double sampleRate);

    // Message thread: the manual state machine. An operation in a state that does not
    // allow it does nothing.
    /** Idle: starts a capture with a first segment. */
    void recordNew();
    /** Recording: stops writing, moves what waits in the FIFO into the segment. */
    void pause();
    /** Paused below the limit, the capture at the session's rate: recording continues in
        the same segment. */
    void resumeContinue();
    /** Paused or Analyzed below the limits, the capture at the session's rate: records into
        a new segment. */
    void addSegment();
    /** Recording or Paused: stops, analyses all segments on this thread, Analyzed. */
    void stopAndAnalyze();
    /** Any state: forgets the manual and the automatic capture and both analyses. */
    void resetCapture();

    /** Message thread: replaces the manual capture (empty segments are skipped) and its
        analysis. The samples are at captureRate (a rate that is not positive and finite
        reads as the session's). Without a usable analysis, the segments are analysed here,
        at their own rate. */
    void importCapture(const std::vector<CaptureSegment>& segments, const LearnResult& result,
                       double captureRate);
    /** Message thread: a restored analysis becomes the manual one when it is usable. */
    void restoreAnalysis(const LearnResult& result);
    /** Message thread: the AUTO REC switch. */
    void setAutoEnabled(bool enabled);

    // Message thread: queries.
    CaptureState state() const { return captureState; }
    bool limitReached() const { return limitHit; }
    /** As many segments as a measurement file holds: Add Segment is refused, so that every
        capture can be exported. */
    bool segmentLimitReached() const;
    bool droppedAudio() const { return dropped.load(); }
    int numSegments() const { return static_cast<int>(recordedSegments.size()); }
    const std::vector<CaptureSegment>& segments() const { return recordedSegments; }
    double sampleRate() const;
    /** The rate of the manual capture's samples: the session's rate when it was recorded,
        the file's when it was imported. */
    double captureSampleRate() const;
    /** The manual capture is at another rate than the session (imported, or the host
        changed the rate): no audio may be added to it. */
    bool captureAtOtherRate() const;
    /** Seconds of the manual capture, all segments together. */
    double capturedSeconds() const;
    bool autoEnabledState() const { return autoEnabled.load(); }
    bool autoCollecting() const { return autoCollectingFlag.load(); }
    /** Seconds held by the automatic ring, at most maxSeconds. */
    double autoSeconds() const;
    bool autoAnalysisRunning() const { return autoRunning.load(); }
    bool hasAnalysis() const { return hasManualResult || hasAutoResult; }
    /** The current analysis is the automatic one (no manual analysis exists). */
    bool analysisIsAuto() const { return !hasManualResult && hasAutoResult; }
    /** The manual analysis when there is one, else the automatic one; test hasAnalysis first. */
    const LearnResult& analysis() const { return hasManualResult ? manualResult : autoResult; }
    /** Moves on whenever the segments or either analysis change: what is drawn from them
        needs redrawing only then. */
    std::uint32_t contentVersion() const { return contentVersionCounter.load(); }
    /** Moves on whenever either analysis is replaced or dropped (an automatic analysis that
        arrives, Stop & Analyze, a restore, an import, a reset): what is built from the
        analysis needs rebuilding only then. */
    std::uint32_t analysisVersion() const { return analysisVersionCounter; }

    // Message thread: the timer's work, callable directly.
    void timerCallback() override;
    /** Moves the manual FIFO into the current segment while recording (up to the limit);
        discards it otherwise. */
    void drainNow();
    /** Moves the automatic FIFO into the ring. */
    void drainAutoNow();
    /** Starts a background analysis of the ring when enough new playing has been collected:
        first after 20 s, then every 15 s more, back to back once the ring is full. */
    void maybeStartAutoAnalysis();
    /** The ring as one segment, oldest sample first; empty while the ring is, and while a
        background analysis holds it. */
    std::vector<CaptureSegment> autoSnapshot() const;

    /** Message thread: replaces the background analysis (tests slow it down or count it). */
    void setAutoAnalysis(AnalysisFunction analysis);
    /** Message thread: waits until the background analysis thread, if any, has ended. Its
        delivery is posted to the message thread by then but has not run yet. */
    void waitForAutoAnalysisThread();

private:
    /** Shared with the background thread and its posted delivery, which may outlive the
        service: the delivery reaches the service only while it is alive. */
    struct DeliveryGate
    {
        std::mutex lock;
        LearnCaptureService* service = nullptr;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> undelivered{false}; // no message manager took the delivery
        // The lent ring on its way home, and which ring it was (guarded by lock).
        CompactRing returnedRing;
        std::uint64_t returnedGeneration = 0;
    };

    bool autoDue() const;
    void runAutoAnalysis();
    void deliverAutoResult(const LearnResult& result);
    void discardStaleManualAudio();
    void startSegment();
    void clearAutoCapture();
    void startEmptyRing();
    void keepWhileLent(const float* data, size_t count);
    CompactRing lendRing();
    void takeBackRing(CompactRing ring, std::uint64_t generation);
    void contentChanged() { ++contentVersionCounter; }
    void analysisChanged()
    {
        ++analysisVersionCounter;
        contentChanged();
    }
    std::int64_t capturedSamples() const;
    std::int64_t limitSamples() const;

    const LearnConfig config;
    double currentSampleRate = 48000.0; // guarded by ringLock
    double manualCaptureRate = 0.0;     // message thread; 0 while no manual capture exists

    std::atomic<bool> armed{false};
    std::atomic<bool> dropped{false};
    juce::AbstractFifo captureFifo{k::capture::fifoCapacitySamples};
    std::vector<float> captureFifoBuffer;
    std::vector<float> drainScratch;
    std::vector<CaptureSegment> recordedSegments;
    CaptureState captureState = CaptureState::Idle;
    bool limitHit = false;
    LearnResult manualResult;
    bool hasManualResult = false;

    std::atomic<bool> autoEnabled{true};
    std::atomic<bool> autoPermitted{true};
    std::atomic<bool> autoCollectingFlag{false};
    juce::AbstractFifo autoFifo{k::capture::fifoCapacitySamples};
    std::vector<float> autoFifoBuffer;
    // Guarded by ringLock: prepare may come from a host thread while the timer drains or
    // snapshots the ring.
    std::vector<float> autoScratch;
    CompactRing autoRing; // grows to autoRingCapacity as it fills, then wraps
    size_t autoRingCapacity = 0;
    // While a background analysis reads the ring, the playing waits here in order and joins
    // the ring when it comes back; a ring that comes back after a prepare or a clear (a newer
    // generation) is dropped.
    bool autoRingLent = false;
    std::uint64_t autoRingGeneration = 0;
    std::vector<float> autoPlayedWhileLent;
    std::atomic<std::int64_t> autoTotalSamples{0};
    double lastAutoStartSeconds = 0.0;
    std::atomic<bool> autoRunning{false};
    LearnResult autoResult;
    bool hasAutoResult = false;
    // Atomic: the segments change on the message thread, the ring may be cleared elsewhere.
    std::atomic<std::uint32_t> contentVersionCounter{0};
    std::uint32_t analysisVersionCounter = 0; // message thread

    // Recursive: the timer's steps take it and call each other.
    mutable juce::CriticalSection ringLock;
    AnalysisFunction autoAnalysis;
    std::shared_ptr<DeliveryGate> deliveryGate;
    std::thread autoThread;

    JUCE_DECLARE_NON_COPYABLE(LearnCaptureService)
};

} // namespace tavelorn::learn
