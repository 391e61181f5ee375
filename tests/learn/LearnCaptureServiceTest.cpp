#include "learn/LearnCaptureService.h"
#include "learn/MeasurementFile.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

namespace
{
using namespace tavelorn::learn;
using tavelorn::test::dispatchPendingMessages;

constexpr double rate = 48000.0;

// A service whose timer does not run: the tests drive its work themselves.
std::unique_ptr<LearnCaptureService> makeService(LearnConfig config = {}, double sampleRate = rate)
{
    auto service = std::make_unique<LearnCaptureService>(config);
    service->stopTimer();
    service->prepare(sampleRate);
    return service;
}

void pushManual(LearnCaptureService& service, int n, float value = 0.25f)
{
    const std::vector<float> block(static_cast<size_t>(n), value);
    service.pushAudio(block.data(), n);
}

std::int64_t capturedSamples(const LearnCaptureService& service)
{
    std::int64_t total = 0;
    for (const auto& segment : service.segments())
        total += static_cast<std::int64_t>(segment.samples.size());
    return total;
}

// A result the service counts as an analysis.
LearnResult usableResult()
{
    LearnResult result;
    result.seconds = 30.0;
    result.levelReference = 0.2f;
    result.notes.resize(37);
    return result;
}

// The automatic ring keeps whole numbers below 2^15 exactly: the rigs count their samples
// modulo 2^15 so that each one shows its place.
float countAt(std::int64_t n)
{
    return static_cast<float>(n % 32768);
}

// Each sample is the count after the one before it.
bool countsOn(const std::vector<float>& samples)
{
    return std::adjacent_find(samples.begin(), samples.end(),
                              [](float a, float b) {
                                  return b != countAt(static_cast<std::int64_t>(a) + 1);
                              }) == samples.end();
}

void finishAutoAnalysis(LearnCaptureService& service)
{
    service.waitForAutoAnalysisThread();
    dispatchPendingMessages();
}

TEST(LearnCaptureService, TimerRunsAt20HzFromConstruction)
{
    LearnCaptureService service(LearnConfig{});
    EXPECT_TRUE(service.isTimerRunning());
    EXPECT_EQ(service.getTimerInterval(), 50);
    EXPECT_EQ(service.state(), CaptureState::Idle);
    EXPECT_TRUE(service.autoWanted());
    EXPECT_FALSE(service.hasAnalysis());
}

//==============================================================================
// The state machine: every operation in every state.

// A small limit (4800 samples), so the limit states are quick to reach.
const LearnConfig smallLimit{0.1f, 512};

enum class Start
{
    idle,
    recording,
    paused,
    analyzed,
    pausedAtLimit,
    analyzedAtLimit
};

enum class Op
{
    recordNew,
    pause,
    resumeContinue,
    addSegment,
    stopAndAnalyze,
    resetCapture
};

void bringTo(LearnCaptureService& service, Start start)
{
    if (start == Start::idle)
        return;
    service.recordNew();
    const bool atLimit = start == Start::pausedAtLimit || start == Start::analyzedAtLimit;
    pushManual(service, atLimit ? 6000 : 480);
    service.drainNow();
    if (start == Start::paused)
        service.pause();
    if (start == Start::analyzed || start == Start::analyzedAtLimit)
        service.stopAndAnalyze();
}

void apply(LearnCaptureService& service, Op op)
{
    switch (op)
    {
    case Op::recordNew:
        service.recordNew();
        break;
    case Op::pause:
        service.pause();
        break;
    case Op::resumeContinue:
        service.resumeContinue();
        break;
    case Op::addSegment:
        service.addSegment();
        break;
    case Op::stopAndAnalyze:
        service.stopAndAnalyze();
        break;
    case Op::resetCapture:
        service.resetCapture();
        break;
    }
}

struct Transition
{
    Start start;
    Op op;
    CaptureState state;
    int segments;
    bool analysed;
};

constexpr auto Idle = CaptureState::Idle;
constexpr auto Recording = CaptureState::Recording;
constexpr auto Paused = CaptureState::Paused;
constexpr auto Analyzed = CaptureState::Analyzed;

const Transition transitions[] = {
    {Start::idle, Op::recordNew, Recording, 1, false},
    {Start::idle, Op::pause, Idle, 0, false},
    {Start::idle, Op::resumeContinue, Idle, 0, false},
    {Start::idle, Op::addSegment, Idle, 0, false},
    {Start::idle, Op::stopAndAnalyze, Idle, 0, false},
    {Start::idle, Op::resetCapture, Idle, 0, false},

    {Start::recording, Op::recordNew, Recording, 1, false},
    {Start::recording, Op::pause, Paused, 1, false},
    {Start::recording, Op::resumeContinue, Recording, 1, false},
    {Start::recording, Op::addSegment, Recording, 1, false},
    {Start::recording, Op::stopAndAnalyze, Analyzed, 1, true},
    {Start::recording, Op::resetCapture, Idle, 0, false},

    {Start::paused, Op::recordNew, Paused, 1, false},
    {Start::paused, Op::pause, Paused, 1, false},
    {Start::paused, Op::resumeContinue, Recording, 1, false},
    {Start::paused, Op::addSegment, Recording, 2, false},
    {Start::paused, Op::stopAndAnalyze, Analyzed, 1, true},
    {Start::paused, Op::resetCapture, Idle, 0, false},

    {Start::analyzed, Op::recordNew, Analyzed, 1, true},
    {Start::analyzed, Op::pause, Analyzed, 1, true},
    {Start::analyzed, Op::resumeContinue, Analyzed, 1, true},
    {Start::analyzed, Op::addSegment, Recording, 2, true},
    {Start::analyzed, Op::stopAndAnalyze, Analyzed, 1, true},
    {Start::analyzed, Op::resetCapture, Idle, 0, false},

    {Start::pausedAtLimit, Op::recordNew, Paused, 1, false},
    {Start::pausedAtLimit, Op::pause, Paused, 1, false},
    {Start::pausedAtLimit, Op::resumeContinue, Paused, 1, false},
    {Start::pausedAtLimit, Op::addSegment, Paused, 1, false},
    {Start::pausedAtLimit, Op::stopAndAnalyze, Analyzed, 1, true},
    {Start::pausedAtLimit, Op::resetCapture, Idle, 0, false},

    {Start::analyzedAtLimit, Op::recordNew, Analyzed, 1, true},
    {Start::analyzedAtLimit, Op::pause, Analyzed, 1, true},
    {Start::analyzedAtLimit, Op::resumeContinue, Analyzed, 1, true},
    {Start::analyzedAtLimit, Op::addSegment, Analyzed, 1, true},
    {Start::analyzedAtLimit, Op::stopAndAnalyze, Analyzed, 1, true},
    {Start::analyzedAtLimit, Op::resetCapture, Idle, 0, false},
};

TEST(LearnCaptureService, EveryOperationInEveryState)
{
    for (const auto& t : transitions)
    {
        const auto service = makeService(smallLimit);
        bringTo(*service, t.start);
        const bool limitBefore = service->limitReached();
        apply(*service, t.op);

        const auto label = ::testing::Message() << "start " << static_cast<int>(t.start) << ", op "
                                                << static_cast<int>(t.op);
        EXPECT_EQ(service->state(), t.state) << label;
        EXPECT_EQ(service->numSegments(), t.segments) << label;
        EXPECT_EQ(service->hasAnalysis(), t.analysed) << label;
        // The limit holds until a reset.
        EXPECT_EQ(service->limitReached(), limitBefore && t.op != Op::resetCapture) << label;
        // Only a capture that is recording takes audio; a capture of any kind keeps the
        // automatic one off until it is reset.
        const auto before = capturedSamples(*service);
        pushManual(*service, 100);
        service->drainNow();
        const bool recording = t.state == Recording;
        EXPECT_EQ(capturedSamples(*service) - before, recording ? 100 : 0) << label;
        EXPECT_EQ(service->autoWanted(), t.segments == 0) << label;
    }
}

TEST(LearnCaptureService, PauseMovesTheWaitingAudioIntoTheSegmentFirst)
{
    const auto service = makeService();
    service->recordNew();
    pushManual(*service, 1000);
    pushManual(*service, 234);
    service->pause();
    EXPECT_EQ(service->state(), CaptureState::Paused);
    EXPECT_EQ(capturedSamples(*service), 1234);
    EXPECT_DOUBLE_EQ(service->capturedSeconds(), 1234.0 / rate);

    // Continue writes on in the same segment; Add Segment opens a new one.
    service->resumeContinue();
    pushManual(*service, 66);
    service->pause();
    EXPECT_EQ(service->numSegments(), 1);
    EXPECT_EQ(service->segments()[0].samples.size(), 1300u);
    service->addSegment();
    pushManual(*service, 10);
    service->drainNow();
    ASSERT_EQ(service->numSegments(), 2);
    EXPECT_EQ(service->segments()[1].samples.size(), 10u);
}

// A capture never holds more segments than a measurement file: Add Segment is refused at the
// file's limit, so the capture can always be exported (at 65 segments the export failed).
TEST(LearnCaptureService, AddSegmentStopsAtWhatAMeasurementFileHolds)
{
    const auto service = makeService();
    service->recordNew();
    for (int segment = 1; segment <= measurementFile::maxSegments + 3; ++segment)
    {
        pushManual(*service, 100);
        service->pause();
        EXPECT_EQ(service->segmentLimitReached(), segment >= measurementFile::maxSegments);
        service->addSegment();
    }
    EXPECT_EQ(service->state(), CaptureState::Paused);
    ASSERT_EQ(service->numSegments(), measurementFile::maxSegments);
    EXPECT_TRUE(measurementFile::fitsInFile(service->segments()));

    auto tooMany = service->segments();
    tooMany.emplace_back();
    EXPECT_FALSE(measurementFile::fitsInFile(tooMany));
}

TEST(LearnCaptureService, CaptureStopsAtExactly180SecondsAndDiscardsTheRest)
{
    const auto service = makeService(LearnConfig{180.0f, 512});
    service->recordNew();
    const std::int64_t limit = 180 * 48000;
    constexpr int block = 700; // does not divide the limit: one drain straddles it
    std::vector<float> samples(block);
    std::int64_t pushed = 0;
    int blocksSinceDrain = 0;
    while (service->state() == CaptureState::Recording)
    {
        for (int i = 0; i < block; ++i)
            samples[static_cast<size_t>(i)] = static_cast<float>((pushed + i) % 1000) * 0.001f;
        service->pushAudio(samples.data(), block);
        pushed += block;
        if (++blocksSinceDrain == 30)
        {
            service->drainNow();
            blocksSinceDrain = 0;
        }
        ASSERT_LT(pushed, limit + 100000) << "the limit was never reached";
    }
    EXPECT_FALSE(service->droppedAudio());
    EXPECT_EQ(service->state(), CaptureState::Paused);
    EXPECT_TRUE(service->limitReached());
    const auto& captured = service->segments()[0].samples;
    ASSERT_EQ(static_cast<std::int64_t>(captured.size()), limit);
    EXPECT_DOUBLE_EQ(service->capturedSeconds(), 180.0);
    // The last kept sample is the 8640000th of the stream, in order.
    EXPECT_FLOAT_EQ(captured.back(), static_cast<float>((limit - 1) % 1000) * 0.001f);

    // No more audio goes in; Continue and Add Segment refuse; Stop & Analyze works.
    pushManual(*service, 512);
    service->drainNow();
    service->resumeContinue();
    service->addSegment();
    EXPECT_EQ(service->state(), CaptureState::Paused);
    EXPECT_EQ(static_cast<std::int64_t>(service->segments()[0].samples.size()), limit);
    service->stopAndAnalyze();
    EXPECT_EQ(service->state(), CaptureState::Analyzed);
    EXPECT_DOUBLE_EQ(service->analysis().seconds, 180.0);
    EXPECT_TRUE(service->limitReached());
    service->resetCapture();
    EXPECT_FALSE(service->limitReached());
}

TEST(LearnCaptureService, FullFifoLosesWholeBlocksAndSaysSo)
{
    const auto service = makeService();
    service->recordNew();
    for (int i = 0; i < 33; ++i) // 32767 samples fit: the 33rd block of 1000 does not
        pushManual(*service, 1000);
    EXPECT_TRUE(service->droppedAudio());
    service->drainNow();
    EXPECT_EQ(capturedSamples(*service), 32000);
    EXPECT_TRUE(service->droppedAudio()); // stays until a new capture
    service->stopAndAnalyze();
    EXPECT_TRUE(service->droppedAudio());
    service->resetCapture();
    EXPECT_FALSE(service->droppedAudio());
}

TEST(LearnCaptureService, StopRightAfterRecordNewAnalysesNothing)
{
    const auto service = makeService();
    service->recordNew();
    service->stopAndAnalyze();
    EXPECT_EQ(service->state(), CaptureState::Analyzed);
    EXPECT_TRUE(service->hasAnalysis());
    EXPECT_FALSE(service->analysisIsAuto());
    EXPECT_FALSE(service->analysis().hasData());
}

TEST(LearnCaptureService, StaleAudioDoesNotOpenTheNextCapture)
{
    const auto service = makeService();
    service->recordNew();
    service->resetCapture();
    pushManual(*service, 500); // a block that was on its way as the capture was reset
    service->recordNew();
    EXPECT_EQ(capturedSamples(*service), 0);
    service->drainNow();
    EXPECT_EQ(capturedSamples(*service), 0);
}

TEST(LearnCaptureService, ImportWithoutSegmentsKeepsTheAutoCapture)
{
    const auto service = makeService();
    CaptureSegment empty;
    service->importCapture({empty, empty}, usableResult(), rate);
    EXPECT_EQ(service->state(), CaptureState::Idle);
    EXPECT_EQ(service->numSegments(), 0);
    EXPECT_TRUE(service->autoWanted());
    EXPECT_TRUE(service->hasAnalysis());
    EXPECT_FALSE(service->analysisIsAuto());

    // A result without data is kept but not counted.
    service->importCapture({}, LearnResult{}, rate);
    EXPECT_FALSE(service->hasAnalysis());
}

TEST(LearnCaptureService, ImportRebuildsTheOverviewAndReadsTheLimit)
{
    const auto service = makeService(smallLimit);
    CaptureSegment imported;
    imported.samples.assign(5000, 0.5f); // overview missing: rebuilt on import
    CaptureSegment empty;
    service->importCapture({imported, empty}, usableResult(), rate);
    EXPECT_EQ(service->state(), CaptureState::Analyzed);
    ASSERT_EQ(service->numSegments(), 1);
    EXPECT_EQ(service->segments()[0].peakMax.size(), 5000u / 512u);
    EXPECT_TRUE(service->limitReached()); // 5000 samples is past the 4800 limit
    EXPECT_FALSE(service->autoWanted());
    service->addSegment();
    EXPECT_EQ(service->state(), CaptureState::Analyzed);

    imported.samples.assign(100, 0.5f);
    service->importCapture({imported}, usableResult(), rate);
    EXPECT_FALSE(service->limitReached());
}

//==============================================================================
// The automatic capture.

// Feeds the automatic capture at 1 kHz (a small ring) and runs the timer's steps.
struct AutoRig
{
    static constexpr double autoRate = 1000.0;
    std::unique_ptr<LearnCaptureService> service = makeService(LearnConfig{}, autoRate);
    std::int64_t pushed = 0;
    std::vector<double> startedAtSeconds;
    std::vector<std::vector<float>> snapshots; // what each analysis read

    AutoRig()
    {
        service->setAutoAnalysis(
            [this](const CompactRing& ring, double, const std::atomic<bool>&)
            {
                snapshots.push_back(ring.decoded());
                return usableResult();
            });
    }

    // One 100 ms tick of playing, counted sample by sample.
    void tick()
    {
        std::vector<float> block(100);
        for (auto& x : block)
            x = countAt(pushed++);
        service->pushAutoAudio(block.data(), 100);
        service->drainAutoNow();
        const bool wasRunning = service->autoAnalysisRunning();
        service->maybeStartAutoAnalysis();
        if (!wasRunning && service->autoAnalysisRunning())
        {
            startedAtSeconds.push_back(service->autoSeconds());
            finishAutoAnalysis(*service);
        }
    }
};

TEST(LearnCaptureService, AutoAnalysesFirstAt20SecondsThenEvery15ThenBackToBack)
{
    AutoRig rig;
    for (int i = 0; i < 2000; ++i) // 200 s of playing
        rig.tick();

    const std::vector<double> spaced{20, 35, 50, 65, 80, 95, 110, 125, 140, 155, 170, 180};
    ASSERT_GT(rig.startedAtSeconds.size(), spaced.size());
    for (size_t i = 0; i < spaced.size(); ++i)
        EXPECT_DOUBLE_EQ(rig.startedAtSeconds[i], spaced[i]) << i;
    // Once the ring is full, every tick after a delivery starts the next one.
    EXPECT_EQ(rig.startedAtSeconds.size(), spaced.size() + 200);
    EXPECT_DOUBLE_EQ(rig.service->autoSeconds(), 180.0);
    EXPECT_TRUE(rig.service->hasAnalysis());
    EXPECT_TRUE(rig.service->analysisIsAuto());

    // The first analysis reads the first 20 s; the last the whole ring, oldest first.
    const auto& first = rig.snapshots.front();
    ASSERT_EQ(first.size(), 20000u);
    EXPECT_EQ(first.front(), 0.0f);
    EXPECT_EQ(first.back(), 19999.0f);
    EXPECT_TRUE(countsOn(first));
    const auto& last = rig.snapshots.back();
    ASSERT_EQ(last.size(), 180000u);
    EXPECT_EQ(last.back(), countAt(rig.pushed - 1));
    EXPECT_EQ(last.front(), countAt(rig.pushed - 180000));
    EXPECT_TRUE(countsOn(last));
}

TEST(LearnCaptureService, NoAutoAnalysisWhileAManualResultOrNoAutoRec)
{
    AutoRig rig;
    rig.service->restoreAnalysis(usableResult());
    EXPECT_EQ(rig.service->state(), CaptureState::Idle);
    EXPECT_TRUE(rig.service->autoWanted()); // the collection goes on ...
    for (int i = 0; i < 300; ++i)
        rig.tick();
    EXPECT_TRUE(rig.startedAtSeconds.empty()); // ... but is not analysed

    rig.service->resetCapture();
    EXPECT_FALSE(rig.service->hasAnalysis());
    EXPECT_EQ(rig.service->autoSeconds(), 0.0);
    rig.service->setAutoEnabled(false);
    EXPECT_FALSE(rig.service->autoWanted());
    for (int i = 0; i < 300; ++i)
        rig.tick();
    EXPECT_TRUE(rig.startedAtSeconds.empty());

    rig.service->setAutoEnabled(true);
    rig.tick();
    EXPECT_EQ(rig.startedAtSeconds.size(), 1u);
}

TEST(LearnCaptureService, OneBackgroundAnalysisAtATimeDeliveredOnTheMessageThread)
{
    AutoRig rig;
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    std::thread::id analysisThread;
    rig.service->setAutoAnalysis(
        [&](const CompactRing&, double, const std::atomic<bool>& cancel)
        {
            analysisThread = std::this_thread::get_id();
            ++runs;
            while (!release && !cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return usableResult();
        });
    for (int i = 0; i < 200; ++i)
    {
        rig.service->pushAutoAudio(std::vector<float>(100, 0.1f).data(), 100);
        rig.service->drainAutoNow();
        rig.service->maybeStartAutoAnalysis();
    }
    ASSERT_TRUE(rig.service->autoAnalysisRunning());
    while (runs == 0)
        std::this_thread::yield();
    for (int i = 0; i < 400; ++i) // 40 s more: still the one analysis
    {
        rig.service->pushAutoAudio(std::vector<float>(100, 0.1f).data(), 100);
        rig.service->drainAutoNow();
        rig.service->maybeStartAutoAnalysis();
    }
    EXPECT_EQ(runs, 1);

    release = true;
    rig.service->waitForAutoAnalysisThread();
    EXPECT_NE(analysisThread, std::this_thread::get_id());
    // Finished, but the result only counts once the message thread has taken it.
    EXPECT_TRUE(rig.service->autoAnalysisRunning());
    EXPECT_FALSE(rig.service->hasAnalysis());
    EXPECT_GE(dispatchPendingMessages(), 1);
    EXPECT_FALSE(rig.service->autoAnalysisRunning());
    EXPECT_TRUE(rig.service->analysisIsAuto());
}

// An analysis that holds on until released and notes what it was given.
struct HeldAnalysis
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    size_t size = 0;
    size_t reserved = 0;
    bool inOrder = false;
    float first = -1.0f;

    LearnCaptureService::AnalysisFunction function()
    {
        return [this](const CompactRing& ring, double, const std::atomic<bool>& cancel)
        {
            const auto samples = ring.decoded();
            size = samples.size();
            reserved = ring.reservedSamples();
            first = samples.front();
            inOrder = countsOn(samples);
            started = true;
            while (!release && !cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return usableResult();
        };
    }
};

TEST(LearnCaptureService, TheAnalysisReadsTheRingItselfWhileThePlayingWaitsInOrder)
{
    // The ring is lent to the analysis, not copied: the analysis gets the ring's own buffer
    // (its whole reserve, where a copy would hold only what was played), oldest first even
    // after the ring wrapped. What is played meanwhile joins the ring in order when it comes
    // home, so the automatic capture never exists twice in memory and loses nothing.
    AutoRig rig;
    const auto play100ms = [&]
    {
        std::vector<float> block(100);
        for (auto& x : block)
            x = countAt(rig.pushed++);
        rig.service->pushAutoAudio(block.data(), 100);
        rig.service->drainAutoNow();
    };
    const auto playWhileHeld = [&](HeldAnalysis& held)
    {
        rig.service->setAutoAnalysis(held.function());
        while (!rig.service->autoAnalysisRunning())
        {
            play100ms();
            rig.service->maybeStartAutoAnalysis();
        }
        while (!held.started)
            std::this_thread::yield();
        for (int i = 0; i < 50; ++i) // 5 s of playing while the analysis runs
            play100ms();
        EXPECT_TRUE(rig.service->autoSnapshot().empty()); // the ring is away
        held.release = true;
        finishAutoAnalysis(*rig.service);
    };
    const auto expectRingHoldsTheNewest = [&](size_t count)
    {
        const auto snapshot = rig.service->autoSnapshot();
        ASSERT_EQ(snapshot.size(), 1u);
        const auto& samples = snapshot[0].samples;
        ASSERT_EQ(samples.size(), count);
        EXPECT_EQ(samples.front(), countAt(rig.pushed - static_cast<std::int64_t>(count)));
        EXPECT_EQ(samples.back(), countAt(rig.pushed - 1));
        EXPECT_TRUE(countsOn(samples));
    };

    HeldAnalysis atTwentySeconds;
    playWhileHeld(atTwentySeconds);
    EXPECT_EQ(atTwentySeconds.size, 20000u);
    // The ring's own reserve (three minutes), where a copy would hold only what was played.
    EXPECT_GE(atTwentySeconds.reserved, 180000u);
    EXPECT_TRUE(atTwentySeconds.inOrder);
    expectRingHoldsTheNewest(25000);

    rig.service->setAutoAnalysis([](const CompactRing&, double, const std::atomic<bool>&)
                                 { return usableResult(); });
    for (int i = 0; i < 1800; ++i) // past the ring's length: it has wrapped
        rig.tick();
    HeldAnalysis wrapped;
    playWhileHeld(wrapped);
    EXPECT_EQ(wrapped.size, 180000u);
    EXPECT_TRUE(wrapped.inOrder);
    EXPECT_EQ(wrapped.first, countAt(rig.pushed - 50 * 100 - 180000));
    expectRingHoldsTheNewest(180000);
    for (int i = 0; i < 7; ++i) // and it goes on filling where it left off
        rig.tick();
    expectRingHoldsTheNewest(180000);
}

TEST(LearnCaptureService, ResetDuringAnAnalysisIsFollowedByItsDelivery)
{
    AutoRig rig;
    for (int i = 0; i < 200; ++i)
    {
        rig.service->pushAutoAudio(std::vector<float>(100, 0.1f).data(), 100);
        rig.service->drainAutoNow();
    }
    rig.service->maybeStartAutoAnalysis();
    ASSERT_TRUE(rig.service->autoAnalysisRunning());
    rig.service->resetCapture();
    EXPECT_TRUE(rig.service->autoAnalysisRunning());
    finishAutoAnalysis(*rig.service);
    EXPECT_TRUE(rig.service->analysisIsAuto());
    EXPECT_EQ(rig.service->autoSeconds(), 0.0);
}

TEST(LearnCaptureService, AutoAudioBeforePrepareWaitsInItsFifo)
{
    LearnCaptureService service(LearnConfig{});
    service.stopTimer();
    const std::vector<float> block(1000, 0.3f);
    for (int i = 0; i < 40; ++i) // the FIFO holds 32 of these blocks, the rest is lost
        service.pushAutoAudio(block.data(), 1000);
    service.drainAutoNow(); // no ring yet: nothing is read
    EXPECT_EQ(service.autoSeconds(), 0.0);
    service.prepare(8000.0);
    service.drainAutoNow();
    EXPECT_DOUBLE_EQ(service.autoSeconds(), 32000.0 / 8000.0);
    const auto snapshot = service.autoSnapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].samples.size(), 32000u);
}

TEST(LearnCaptureService, AutoRingFillsThenKeepsTheNewestInOrder)
{
    // A one-second ring at 1 kHz, fed a ramp in pieces that do not divide it: before it is
    // full the snapshot is everything so far, after it the newest thousand samples, oldest
    // first; after a reset, it fills again from nothing.
    LearnConfig config;
    config.maxSeconds = 1.0f;
    LearnCaptureService service(config);
    service.stopTimer();
    service.prepare(1000.0);
    float next = 0.0f;
    const auto feed = [&](int count)
    {
        std::vector<float> block(static_cast<size_t>(count));
        for (auto& v : block)
            v = next++;
        service.pushAutoAudio(block.data(), count);
        service.drainAutoNow();
    };
    const auto expectNewest = [&](size_t count)
    {
        const auto snapshot = service.autoSnapshot();
        ASSERT_EQ(snapshot.size(), 1u);
        const auto& samples = snapshot[0].samples;
        ASSERT_EQ(samples.size(), count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(samples[i], next - static_cast<float>(count - i)) << i;
    };

    feed(700);
    expectNewest(700);
    EXPECT_DOUBLE_EQ(service.autoSeconds(), 0.7);
    feed(700);
    expectNewest(1000);
    feed(333);
    expectNewest(1000);
    EXPECT_DOUBLE_EQ(service.autoSeconds(), 1.0);

    service.resetCapture();
    EXPECT_TRUE(service.autoSnapshot().empty());
    feed(250);
    expectNewest(250);
}

TEST(LearnCaptureService, PrepareFromAHostThreadIsSafeAgainstTheTimer)
{
    const auto service = makeService(LearnConfig{}, 8000.0);
    service->setAutoAnalysis([](const CompactRing&, double, const std::atomic<bool>&)
                             { return LearnResult{}; });
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                service->prepare(i % 2 == 0 ? 4000.0 : 8000.0);
            done = true;
        });
    const std::vector<float> block(2000, 0.2f);
    int ticks = 0;
    while (!done || ticks < 10)
    {
        service->pushAutoAudio(block.data(), 2000);
        service->timerCallback();
        const auto snapshot = service->autoSnapshot();
        const double seconds = service->autoSeconds();
        EXPECT_LE(seconds, 180.0);
        if (!snapshot.empty())
        {
            EXPECT_GT(snapshot[0].samples.size(), 0u);
        }
        ++ticks;
    }
    host.join();
    finishAutoAnalysis(*service);
}

//==============================================================================
// The service can go while its background analysis runs.

// Storage the service is built in, so that after its destruction the memory can be marked
// and checked: a late delivery that reached the dead service would write into it.
struct alignas(LearnCaptureService) ServiceStorage
{
    unsigned char bytes[sizeof(LearnCaptureService)];
};

TEST(LearnCaptureService, DestroyedWhileAnalysingDropsTheLateDelivery)
{
    auto storage = std::make_unique<ServiceStorage>();
    auto* service = new (storage->bytes) LearnCaptureService(LearnConfig{});
    service->stopTimer();
    service->prepare(1000.0);

    std::atomic<bool> started{false};
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    service->setAutoAnalysis(
        [&started, sawCancel](const CompactRing&, double, const std::atomic<bool>& cancel)
        {
            started = true;
            // Slow: runs until told to stop, or for two seconds at most.
            for (int i = 0; i < 2000 && !cancel; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *sawCancel = cancel.load();
            return usableResult();
        });
    const std::vector<float> block(1000, 0.2f);
    for (int i = 0; i < 25; ++i)
    {
        service->pushAutoAudio(block.data(), 1000);
        service->drainAutoNow();
    }
    service->maybeStartAutoAnalysis();
    ASSERT_TRUE(service->autoAnalysisRunning());
    while (!started)
        std::this_thread::yield();

    service->~LearnCaptureService(); // waits for the thread
    EXPECT_TRUE(*sawCancel);
    std::memset(storage->bytes, 0xA5, sizeof(storage->bytes));

    EXPECT_GE(dispatchPendingMessages(), 1); // the delivery runs ...
    for (const auto byte : storage->bytes)   // ... and leaves the dead service alone
        ASSERT_EQ(byte, 0xA5);
}

TEST(LearnCaptureService, DestroyedWhileTheRealAnalysisRuns)
{
    // The real analysis of 60 s, cancelled part-way by the destruction: it sees the flag and
    // gives up (a default result), so the destruction does not wait for a full analysis.
    auto service = std::make_unique<LearnCaptureService>(LearnConfig{});
    service->stopTimer();
    service->prepare(48000.0);
    std::atomic<bool> started{false};
    auto gaveUp = std::make_shared<std::atomic<bool>>(false);
    service->setAutoAnalysis(
        [&started, gaveUp](const CompactRing& ring, double ringRate,
                           const std::atomic<bool>& cancel)
        {
            started = true;
            auto result = analyzeRing(ring, ringRate, &cancel);
            *gaveUp = cancel.load() && !result.hasData();
            return result;
        });
    std::vector<float> block(4800);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.5f * static_cast<float>(std::sin(0.0072 * static_cast<double>(i)));
    for (int i = 0; i < 600; ++i)
    {
        service->pushAutoAudio(block.data(), 4800);
        service->drainAutoNow();
    }
    service->maybeStartAutoAnalysis();
    ASSERT_TRUE(service->autoAnalysisRunning());
    while (!started)
        std::this_thread::yield();
    service.reset();
    EXPECT_TRUE(*gaveUp);
    dispatchPendingMessages();
}

} // namespace
