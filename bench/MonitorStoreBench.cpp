#include "monitor/MonitorRollingStore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
using tavelorn::dsp::AnalysisFrame;
using tavelorn::monitor::MonitorRollingStore;

constexpr double frameSeconds = 0.085;
constexpr float fullHistorySeconds = 900.0f; // the longest history the panel offers

// A bass line of notes 24 ... 50 held for 2 ... 12 frames each, with random levels and
// confidences, one frame per analysis window of audible time.
class FrameSource
{
public:
    AnalysisFrame next()
    {
        if (--framesLeft <= 0)
        {
            note = noteDist(random);
            framesLeft = lengthDist(random);
        }
        clock += frameSeconds;
        AnalysisFrame frame;
        frame.activeSeconds = clock;
        frame.voiced = true;
        frame.note = note;
        frame.midi = static_cast<float>(note);
        frame.confidence = confidenceDist(random);
        frame.totalDb = levelDist(random);
        frame.subDb = frame.totalDb - 3.0f;
        frame.lowDb = frame.totalDb - 8.0f;
        frame.midDb = frame.totalDb - 20.0f;
        frame.fundamentalDb = frame.totalDb - 2.0f;
        frame.harmonic2Db = frame.totalDb - 9.0f;
        frame.harmonic3Db = frame.totalDb - 15.0f;
        return frame;
    }

private:
    std::mt19937 random{42};
    std::uniform_int_distribution<int> noteDist{24, 50};
    std::uniform_int_distribution<int> lengthDist{2, 12};
    std::uniform_real_distribution<float> confidenceDist{0.5f, 1.0f};
    std::uniform_real_distribution<float> levelDist{-40.0f, -10.0f};
    double clock = 0.0;
    int note = 24;
    int framesLeft = 0;
};

MonitorRollingStore fullStore()
{
    MonitorRollingStore store;
    store.setHistorySeconds(fullHistorySeconds);
    FrameSource source;
    const int frames = static_cast<int>(fullHistorySeconds / frameSeconds);
    for (int i = 0; i < frames; ++i)
        store.addFrame(source.next());
    return store;
}

// The panel's refresh: the per-note map over a full 15-minute history.
void BM_ComputeMapFullHistory(benchmark::State& state)
{
    const auto store = fullStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.computeMap());
    state.counters["frames"] = static_cast<double>(store.frameCount());
}
BENCHMARK(BM_ComputeMapFullHistory)->Unit(benchmark::kMicrosecond);

// Steady state of the service's drain: every frame added expires about one old frame.
void BM_AddFrameFullHistory(benchmark::State& state)
{
    auto store = fullStore();
    FrameSource source;
    std::vector<AnalysisFrame> frames(4096);
    for (auto& frame : frames)
        frame = source.next();
    // Continue the clock from where the full store ended.
    const double offset = fullHistorySeconds;
    for (auto& frame : frames)
        frame.activeSeconds += offset;

    size_t i = 0;
    for (auto _ : state)
    {
        auto frame = frames[i % frames.size()];
        frame.activeSeconds += static_cast<double>(i / frames.size()) * 4096 * frameSeconds;
        store.addFrame(frame);
        ++i;
    }
    state.counters["frames"] = static_cast<double>(store.frameCount());
}
BENCHMARK(BM_AddFrameFullHistory);
} // namespace
