/*
 * Gathers audio from the audio thread for two captures: a manual one the user records in segments
 * and an automatic one held in a bounded ring and analysed in the background. The audio thread
 * writes into two lock-free FIFOs, the manual one only while armed. A timer on the message thread
 * drains both, appends to the current manual segment up to the length limit, writes into the ring,
 * and decides whether an automatic analysis is due. The manual capture moves through Idle,
 * Recording, Paused and Analyzed. The ring is lent whole to a worker thread and comes back through
 * the shared DeliveryGate, where a generation number discards rings that belong to an earlier
 * prepare or clear; ringLock guards the ring, the rate and the counters.
 */
#include "learn/LearnCaptureService.h"

#include "learn/LearnConstants.h"
#include "learn/MeasurementFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace tavelorn::learn
{
namespace
{
namespace kc = k::capture;

// Writes a whole block or nothing; returns whether it fitted.
bool writeFifo(juce::AbstractFifo& fifo, std::vector<float>& storage, const float* data, int n)
{
    // The free-space check makes writes all-or-nothing, so a block is never split and the reader
    // never sees half of one.
    if (fifo.getFreeSpace() < n)
        return false;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // A write that wraps gets two regions: with capacity 8, the write position at 6 and n = 4, it
    // writes 2 samples at 6 and 2 at 0.
    fifo.prepareToWrite(n, start1, size1, start2, size2);
    if (size1 > 0)
        std::memcpy(storage.data() + start1, data, static_cast<size_t>(size1) * sizeof(float));
    if (size2 > 0)
        std::memcpy(storage.data() + start2, data + size1,
                    static_cast<size_t>(size2) * sizeof(float));
    fifo.finishedWrite(size1 + size2);
    return true;
}

void readFifo(juce::AbstractFifo& fifo, const std::vector<float>& storage, float* dest, int n)
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // The caller passes an n no larger than getNumReady, and dest must hold n samples.
    fifo.prepareToRead(n, start1, size1, start2, size2);
    if (size1 > 0)
        std::memcpy(dest, storage.data() + start1, static_cast<size_t>(size1) * sizeof(float));
    if (size2 > 0)
        std::memcpy(dest + size1, storage.data() + start2,
                    static_cast<size_t>(size2) * sizeof(float));
    fifo.finishedRead(size1 + size2);
}

LearnResult analyzeInBackground(const CompactRing& ring, double rate,
                                const std::atomic<bool>& cancel)
{
    // The default analysis: adapts analyzeRing to the AnalysisFunction shape by passing the gate's
    // cancel flag by address.
    return analyzeRing(ring, rate, &cancel);
}
} // namespace

LearnCaptureService::LearnCaptureService(LearnConfig configIn)
    : config(configIn)
    , captureFifoBuffer(static_cast<size_t>(kc::fifoCapacitySamples), 0.0f)
    , drainScratch(static_cast<size_t>(kc::fifoCapacitySamples), 0.0f)
    // Sized here, not in prepare: the processor may push before the host prepares.
    , autoFifoBuffer(static_cast<size_t>(kc::fifoCapacitySamples), 0.0f)
    , autoScratch(static_cast<size_t>(kc::fifoCapacitySamples), 0.0f)
    , autoAnalysis(analyzeInBackground)
    , deliveryGate(std::make_shared<DeliveryGate>())
{
    // Worker threads and posted callbacks reach this object only through the gate's service
    // pointer, never directly.
    deliveryGate->service = this;
    startTimerHz(kc::drainRateHz);
}

LearnCaptureService::~LearnCaptureService()
{
    // Stopping the timer first means no new analysis can start. Clearing service under the lock
    // makes any delivery that is already running finish first, and any later delivery find null.
    stopTimer();
    {
        const std::lock_guard<std::mutex> hold(deliveryGate->lock);
        deliveryGate->service = nullptr;
    }
    // Asks a running analysis to return early so the join below does not wait for a full pass.
    deliveryGate->cancelled = true;
    // No code of ours may run on after the plug-in is gone: the host may unload it.
    waitForAutoAnalysisThread();
}

//==============================================================================
void LearnCaptureService::pushAudio(const float* data, int n)
{
    // Runs on the audio thread; a block that does not fit is lost whole and sets dropped.
    if (!armed.load(std::memory_order_relaxed) || data == nullptr || n <= 0)
        return;
    if (!writeFifo(captureFifo, captureFifoBuffer, data, n))
        dropped.store(true, std::memory_order_relaxed);
}

void LearnCaptureService::pushAutoAudio(const float* data, int n)
{
    if (data == nullptr || n <= 0)
        return;
    // A block that does not fit the automatic FIFO is lost without a flag.
    writeFifo(autoFifo, autoFifoBuffer, data, n);
}

bool LearnCaptureService::autoWanted() const
{
    // False while a manual recording is armed, so both captures are never wanted at once.
    return autoEnabled.load() && autoPermitted.load() && !armed.load();
}

void LearnCaptureService::setAutoCollecting(bool collecting)
{
    autoCollectingFlag.store(collecting);
}

//==============================================================================
void LearnCaptureService::prepare(double newSampleRate)
{
    // Taken under ringLock because the drain, autoSeconds and lending all read the rate and the
    // ring.
    const juce::ScopedLock hold(ringLock);
    currentSampleRate = newSampleRate;
    // For example, 180 seconds at 48000 Hz gives 8,640,000 samples; the lower bound of 1 keeps the
    // capacity positive at rate 0.
    const double ringSamples = static_cast<double>(config.maxSeconds) * newSampleRate;
    // Reserved, not filled: the ring's memory becomes resident only as playing fills it, so an
    // instance nobody plays through does not hold three minutes of audio.
    autoRingCapacity = static_cast<size_t>(std::max(1.0, ringSamples));
    startEmptyRing();
    lastAutoStartSeconds = 0.0;
}

// Called with ringLock held. A ring lent to a running analysis is not waited for: it is
// dropped when it comes back.
void LearnCaptureService::startEmptyRing()
{
    // Bumping the generation makes takeBackRing refuse a ring that was lent before this point.
    autoRing.reset(autoRingCapacity);
    autoTotalSamples = 0;
    autoRingLent = false;
    ++autoRingGeneration;
    autoPlayedWhileLent.clear();
}

double LearnCaptureService::sampleRate() const
{
    const juce::ScopedLock hold(ringLock);
    return currentSampleRate;
}

//==============================================================================
void LearnCaptureService::recordNew()
{
    if (captureState != CaptureState::Idle)
        return;
    // Empties the FIFO first, then sets up the segment and state, and arms last so the audio
    // thread pushes only once recording is ready.
    discardStaleManualAudio();
    recordedSegments.emplace_back();
    // The rate is pinned for the whole manual capture; limitSamples, seconds and analysis use it
    // from here on.
    manualCaptureRate = sampleRate();
    contentChanged();
    captureState = CaptureState::Recording;
    // Turns off automatic analysis while a manual capture exists.
    autoPermitted = false;
    limitHit = false;
    dropped = false;
    hasManualResult = false;
    armed = true;
}

void LearnCaptureService::pause()
{
    if (captureState != CaptureState::Recording)
        return;
    // Disarming before the drain, while the state is still Recording, lets drainNow append the
    // samples already queued; only then does the state become Paused.
    armed = false;
    drainNow();
    captureState = CaptureState::Paused;
}

void LearnCaptureService::resumeContinue()
{
    // Refused at another rate, so all segments share the pinned rate.
    if (captureState != CaptureState::Paused || limitReached() || captureAtOtherRate())
        return;
    discardStaleManualAudio();
    captureState = CaptureState::Recording;
    armed = true;
}

void LearnCaptureService::addSegment()
{
    const bool allowed =
        captureState == CaptureState::Paused || captureState == CaptureState::Analyzed;
    if (!allowed || limitReached() || segmentLimitReached() || captureAtOtherRate())
        return;
    discardStaleManualAudio();
    startSegment();
}

bool LearnCaptureService::segmentLimitReached() const
{
    return recordedSegments.size() >= static_cast<size_t>(measurementFile::maxSegments);
}

void LearnCaptureService::stopAndAnalyze()
{
    if (captureState != CaptureState::Recording && captureState != CaptureState::Paused)
        return;
    armed = false;
    // A paused capture was already drained when it paused. The analysis runs synchronously on the
    // calling thread with no cancel flag.
    if (captureState == CaptureState::Recording)
        drainNow();
    manualResult = analyzeCapture(recordedSegments, captureSampleRate());
    hasManualResult = true;
    analysisChanged();
    captureState = CaptureState::Analyzed;
}

void LearnCaptureService::resetCapture()
{
    armed = false;
    recordedSegments.clear();
    manualCaptureRate = 0.0;
    hasManualResult = false;
    manualResult = {};
    limitHit = false;
    dropped = false;
    captureState = CaptureState::Idle;
    // Turns automatic analysis back on.
    autoPermitted = true;
    clearAutoCapture();
    contentChanged();
    // A background analysis still running is left alone: it delivers afterwards.
}

void LearnCaptureService::startSegment()
{
    recordedSegments.emplace_back();
    contentChanged();
    captureState = CaptureState::Recording;
    armed = true;
}

// Not recording, nothing may sit in the manual FIFO; a block the audio thread wrote just as
// the last recording stopped must not open the next one.
void LearnCaptureService::discardStaleManualAudio()
{
    // None of the callers is in Recording state, so drainNow reads the FIFO and discards what it
    // read.
    drainNow();
}

void LearnCaptureService::clearAutoCapture()
{
    const juce::ScopedLock hold(ringLock);
    // A lent ring cannot be cleared here; starting a fresh ring bumps the generation so the lent
    // one is dropped when it returns.
    if (autoRingLent)
        startEmptyRing();
    else
        autoRing.clear(); // keeps the reserve
    autoTotalSamples = 0;
    lastAutoStartSeconds = 0.0;
    hasAutoResult = false;
    autoResult = {};
    analysisChanged();
}

//==============================================================================
void LearnCaptureService::importCapture(const std::vector<CaptureSegment>& imported,
                                        const LearnResult& result, double captureRate)
{
    // Replaces the manual capture. A rate that is not finite or not positive falls back to the
    // current rate, and empty segments are skipped.
    recordedSegments.clear();
    const bool rateUsable = std::isfinite(captureRate) && captureRate > 0.0;
    manualCaptureRate = rateUsable ? captureRate : sampleRate();
    for (const auto& segment : imported)
    {
        if (segment.samples.empty())
            continue;
        auto& kept = recordedSegments.emplace_back();
        kept.append(segment.samples.data(), static_cast<int>(segment.samples.size()),
                    config.peakBlock);
    }
    const bool kept = !recordedSegments.empty();
    if (!kept)
        manualCaptureRate = 0.0;
    // If the supplied result is not usable, the kept segments are analysed again at the capture's
    // rate.
    if (kept && !result.isUsable())
        restoreAnalysis(analyzeCapture(recordedSegments, manualCaptureRate));
    else
        restoreAnalysis(result);
    captureState = kept ? CaptureState::Analyzed : CaptureState::Idle;
    // An imported capture counts as manual and blocks automatic analysis; an empty import allows
    // it again.
    autoPermitted = !kept;
    limitHit = capturedSamples() >= limitSamples();
    armed = false;
}

void LearnCaptureService::restoreAnalysis(const LearnResult& result)
{
    manualResult = result;
    // A result that is not usable is stored but is not reported as available.
    hasManualResult = result.isUsable();
    analysisChanged();
}

void LearnCaptureService::setAutoEnabled(bool enabled)
{
    autoEnabled = enabled;
}

//==============================================================================
std::int64_t LearnCaptureService::capturedSamples() const
{
    std::int64_t total = 0;
    for (const auto& segment : recordedSegments)
        total += static_cast<std::int64_t>(segment.samples.size());
    return total;
}

// Counted in samples, so the limit lands on the exact sample whatever rounding the seconds
// would carry.
std::int64_t LearnCaptureService::limitSamples() const
{
    // For example, 180 seconds at 44100 Hz gives a limit of 7,938,000 samples.
    return static_cast<std::int64_t>(static_cast<double>(config.maxSeconds) * captureSampleRate());
}

double LearnCaptureService::captureSampleRate() const
{
    // The pinned capture rate wins over the host's current rate; with nothing pinned, the current
    // rate is used.
    return manualCaptureRate > 0.0 ? manualCaptureRate : sampleRate();
}

bool LearnCaptureService::captureAtOtherRate() const
{
    // An exact comparison: any change of host rate after the capture started blocks resuming or
    // adding segments.
    return manualCaptureRate > 0.0 && manualCaptureRate != sampleRate();
}

double LearnCaptureService::capturedSeconds() const
{
    const double rate = captureSampleRate();
    double total = 0.0;
    for (const auto& segment : recordedSegments)
        total += segment.seconds(rate);
    return total;
}

double LearnCaptureService::autoSeconds() const
{
    const juce::ScopedLock hold(ringLock);
    if (currentSampleRate <= 0.0)
        return 0.0;
    // autoTotalSamples counts every sample drained, but the ring holds at most its capacity: a
    // total of 10,000,000 with a capacity of 8,640,000 at 48000 Hz reads as 180 seconds.
    const auto held = std::min<std::int64_t>(autoTotalSamples.load(),
                                             static_cast<std::int64_t>(autoRingCapacity));
    return static_cast<double>(held) / currentSampleRate;
}

//==============================================================================
void LearnCaptureService::timerCallback()
{
    // Draining comes before the check, so an analysis that starts sees the latest audio.
    drainNow();
    drainAutoNow();
    maybeStartAutoAnalysis();
}

void LearnCaptureService::drainNow()
{
    const juce::ScopedLock hold(ringLock);
    const int ready = captureFifo.getNumReady();
    if (ready <= 0)
        return;
    // The FIFO is always emptied in full, even when nothing will be kept.
    readFifo(captureFifo, captureFifoBuffer, drainScratch.data(), ready);
    if (captureState != CaptureState::Recording || recordedSegments.empty())
        return;

    // Whatever goes past the limit is discarded: with a limit of 1000, 990 captured and 32 ready,
    // 10 samples are appended and 22 dropped.
    const auto room = std::max<std::int64_t>(0, limitSamples() - capturedSamples());
    const int allowed = static_cast<int>(std::min<std::int64_t>(room, ready));
    if (allowed > 0)
    {
        recordedSegments.back().append(drainScratch.data(), allowed, config.peakBlock);
        contentChanged();
    }
    if (allowed < ready)
    {
        // Reaching the limit stops the audio thread's pushes and pauses the capture with limitHit
        // set.
        armed = false;
        captureState = CaptureState::Paused;
        limitHit = true;
    }
}

void LearnCaptureService::drainAutoNow()
{
    const juce::ScopedLock hold(ringLock);
    const int ready = autoFifo.getNumReady();
    if (ready <= 0 || autoRingCapacity == 0)
        return;
    readFifo(autoFifo, autoFifoBuffer, autoScratch.data(), ready);
    // While the ring is lent, new audio goes to a side buffer and joins the ring when it comes
    // back.
    if (autoRingLent)
        keepWhileLent(autoScratch.data(), static_cast<size_t>(ready));
    else
        autoRing.write(autoScratch.data(), static_cast<size_t>(ready));
    // The total keeps counting while the ring is lent, so autoDue and autoSeconds see the playing
    // continue.
    autoTotalSamples += ready;
}

// Called with ringLock held. Only the newest ring's worth can matter when the ring comes
// home, however long the analysis took.
void LearnCaptureService::keepWhileLent(const float* data, size_t count)
{
    // With a capacity of 100, a buffer of 90 and 30 new samples, the buffer grows to 120 and its
    // oldest 20 are erased.
    autoPlayedWhileLent.insert(autoPlayedWhileLent.end(), data, data + count);
    if (autoPlayedWhileLent.size() > autoRingCapacity)
        autoPlayedWhileLent.erase(autoPlayedWhileLent.begin(),
                                  autoPlayedWhileLent.end() -
                                      static_cast<std::ptrdiff_t>(autoRingCapacity));
}

// Called with ringLock held. The ring is handed over whole: the analysis reads the very
// blocks the playing filled, so the automatic capture never exists twice in memory.
CompactRing LearnCaptureService::lendRing()
{
    // While lent is set, the drain writes to the side buffer and autoSnapshot returns nothing.
    autoRingLent = true;
    CompactRing lent = std::move(autoRing);
    autoRing = CompactRing{}; // holds nothing and takes nothing until the ring comes home
    return lent;
}

void LearnCaptureService::takeBackRing(CompactRing ring, std::uint64_t generation)
{
    const juce::ScopedLock hold(ringLock);
    if (!autoRingLent || generation != autoRingGeneration)
        return; // prepared or cleared meanwhile: this ring belongs to the past
    autoRing = std::move(ring);
    autoRingLent = false;
    // The samples that played while the ring was away are written after its older content, oldest
    // first.
    autoRing.write(autoPlayedWhileLent.data(), autoPlayedWhileLent.size());
    autoPlayedWhileLent.clear();
}

std::vector<CaptureSegment> LearnCaptureService::autoSnapshot() const
{
    const juce::ScopedLock hold(ringLock);
    std::vector<CaptureSegment> snapshot;
    const auto total = autoTotalSamples.load();
    // Returns nothing while the ring is lent or holds no samples.
    if (total <= 0 || autoRingLent || autoRing.size() == 0)
        return snapshot;
    snapshot.push_back(CaptureSegment::adopt(autoRing.decoded(), config.peakBlock));
    return snapshot;
}

void LearnCaptureService::maybeStartAutoAnalysis()
{
    // A thread whose delivery could not be posted will never clear the flag itself, nor
    // bring the ring home.
    if (deliveryGate->undelivered.exchange(false))
    {
        CompactRing ring;
        std::uint64_t generation = 0;
        {
            const std::lock_guard<std::mutex> hold(deliveryGate->lock);
            ring = std::move(deliveryGate->returnedRing);
            generation = deliveryGate->returnedGeneration;
        }
        takeBackRing(std::move(ring), generation);
        autoRunning = false;
    }
    if (autoDue())
        runAutoAnalysis();
}

bool LearnCaptureService::autoDue() const
{
    // The cheap flag checks run without the lock. autoSeconds takes ringLock again, which is
    // allowed because juce::CriticalSection is re-entrant.
    if (!autoEnabled || !autoPermitted || hasManualResult || autoRunning)
        return false;
    const juce::ScopedLock hold(ringLock);
    const double seconds = autoSeconds();
    if (seconds < kc::autoFirstAnalysisSeconds)
        return false;
    const bool ringFull = autoTotalSamples.load() >= static_cast<std::int64_t>(autoRingCapacity);
    // Due on the first run after a prepare or clear, after autoAnalysisSpacingSeconds more held
    // audio, or when the ring is full. Once the ring is full the held seconds stop growing, so
    // ringFull alone makes it due whenever no analysis is running.
    return lastAutoStartSeconds <= 0.0 ||
           seconds - lastAutoStartSeconds >= kc::autoAnalysisSpacingSeconds || ringFull;
}

//==============================================================================
void LearnCaptureService::setAutoAnalysis(AnalysisFunction analysis)
{
    // Takes effect at the next runAutoAnalysis, which copies the function.
    autoAnalysis = std::move(analysis);
}

void LearnCaptureService::waitForAutoAnalysisThread()
{
    if (autoThread.joinable())
        autoThread.join();
}

void LearnCaptureService::runAutoAnalysis()
{
    // The exchange ensures only one caller starts a thread.
    if (autoRunning.exchange(true))
        return;
    // The previous thread has delivered (autoRunning was clear) and is ending.
    waitForAutoAnalysisThread();

    auto ring = std::make_shared<CompactRing>();
    std::uint64_t generation = 0;
    double rate = 0.0;
    {
        const juce::ScopedLock hold(ringLock);
        // The start point is recorded before lending, under the same lock as the generation and
        // the rate.
        lastAutoStartSeconds = autoSeconds();
        *ring = lendRing();
        generation = autoRingGeneration;
        rate = currentSampleRate;
    }

    // The thread touches no member: it owns the lent ring, puts it in the gate when done and
    // hands the result back through the gate, on the message thread.
    auto gate = deliveryGate;
    // The function is copied so that a setAutoAnalysis call during the run does not affect the
    // thread.
    auto analysis = autoAnalysis;
    try
    {
        autoThread = std::thread(
            [gate, ring, generation, rate, analysis]
            {
                // gate->cancelled is set by the destructor so the analysis can return early.
                auto result = analysis(*ring, rate, gate->cancelled);
                {
                    // The ring goes into the gate before anything is posted, so either the
                    // delivery or maybeStartAutoAnalysis can retrieve it.
                    const std::lock_guard<std::mutex> hold(gate->lock);
                    gate->returnedRing = std::move(*ring);
                    gate->returnedGeneration = generation;
                }
                const bool posted = juce::MessageManager::callAsync(
                    [gate, delivered = std::move(result)]
                    {
                        // The lock is held for the whole delivery, which is what deliverAutoResult
                        // needs to read the returned ring and what makes the destructor wait for a
                        // delivery in progress.
                        const std::lock_guard<std::mutex> alive(gate->lock);
                        if (gate->service != nullptr)
                            gate->service->deliverAutoResult(delivered);
                    });
                if (!posted)
                    gate->undelivered = true;
            });
    }
    catch (const std::system_error&)
    {
        // std::thread throws std::system_error when it cannot start a thread; the ring then comes
        // back at once.
        takeBackRing(std::move(*ring), generation);
        autoRunning = false; // no thread: try again at a later tick
    }
}

// Called with the gate's lock held.
void LearnCaptureService::deliverAutoResult(const LearnResult& result)
{
    // A ring from an older generation is dropped by takeBackRing, but its result is still stored.
    // autoRunning is cleared last, so the next run's join only waits for a thread that has already
    // delivered.
    takeBackRing(std::move(deliveryGate->returnedRing), deliveryGate->returnedGeneration);
    autoResult = result;
    hasAutoResult = result.isUsable();
    analysisChanged();
    autoRunning = false;
}

} // namespace tavelorn::learn
