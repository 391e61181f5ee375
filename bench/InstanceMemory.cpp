// One instance's resident memory, as a host sees it: the process's own footprint is read first
// (the framework started, the bass lines loaded), then one processor is created, prepared and
// fed the bass lines, looped, until its automatic capture ring is full and an analysis of the
// whole ring has come back. The capture is drained and analysed as the message thread would do
// it; while an analysis runs the playing goes on at real-time pace, so the playing kept aside
// meanwhile is what a host would make it hold. Prints the instance's peak over the process's
// own: idle after preparing, and over the whole run.
//   TavelornInstanceMemory [RATE_HZ] [editor]   (48000 by default)
// With "editor" (needs a display, e.g. xvfb-run) the window is open at full size on the
// Monitor tab and painted whole before and after the playing, as a host that shows it would.
// At another rate than the bass lines' own they are resampled, linearly: what fills the
// memory is how long the playing lasts, not how clean it is.

#include "PluginProcessor.h"
#include "learn/LearnConstants.h"
#include "support/EditorOpening.h"
#include "support/FixtureReader.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace
{
constexpr int blockSize = 512;
constexpr double drainSeconds = 0.05; // the capture service's timer runs at 20 Hz
// Enough for the automatic capture to start, fill its ring and analyse it, with the pauses
// of the bass lines in between.
constexpr double maxPlayingSeconds = 600.0;

// A field of /proc/self/status in kB (VmRSS, VmHWM), 0 when unreadable.
long statusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

// Lets the peak start again from what is resident now (Linux 4.0 and later).
void restartPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double megabytes(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

struct BassLines
{
    juce::AudioBuffer<float> samples; // one channel
    double sampleRate = 48000.0;
};

BassLines bassLines()
{
    BassLines all;
    const auto files = tavelorn::test::fixturesDirectory().getChildFile("bass").findChildFiles(
        juce::File::findFiles, false, "*.wav");
    for (const auto& file : files)
    {
        const auto recording = tavelorn::test::readMonoWav(file);
        if (!recording.hasData())
            continue;
        const int start = all.samples.getNumSamples();
        all.samples.setSize(1, start + recording.samples.getNumSamples(), true);
        all.samples.copyFrom(0, start, recording.samples, 0, 0, recording.samples.getNumSamples());
        all.sampleRate = recording.sampleRate;
    }
    return all;
}

// The lines at the played rate, looped, sample by sample.
struct LinePlayer
{
    const BassLines& lines;
    double step = 1.0; // line samples per played sample
    double position = 0.0;

    float next()
    {
        const int length = lines.samples.getNumSamples();
        const int a = static_cast<int>(position);
        const int b = a + 1 == length ? 0 : a + 1;
        const auto fraction = static_cast<float>(position - a);
        const float* x = lines.samples.getReadPointer(0);
        position += step;
        if (position >= length)
            position -= length;
        return x[a] + fraction * (x[b] - x[a]);
    }
};

// Holds the playing back to real time while an analysis runs.
struct RealTimePace
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point startedAt;
    double playedSeconds = 0.0;

    void start()
    {
        startedAt = Clock::now();
        playedSeconds = 0.0;
    }
    void keep(double seconds)
    {
        playedSeconds += seconds;
        std::this_thread::sleep_until(startedAt +
                                      std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(playedSeconds)));
    }
};

void paintWhole(juce::Component& editor)
{
    tavelorn::test::dispatchPendingMessages();
    [[maybe_unused]] const auto picture = editor.createComponentSnapshot(editor.getLocalBounds());
}

/** Plays until an analysis of the full ring has been delivered; returns the seconds played,
    or 0 when that never happened. */
double playUntilTheFullRingIsAnalysed(TavelornAudioProcessor& processor, const BassLines& lines,
                                      double rate)
{
    auto& capture = processor.learnCapture;
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    LinePlayer player{lines, lines.sampleRate / rate};
    RealTimePace pace;
    const double blockSeconds = blockSize / rate;
    double sinceDrain = 0.0;
    bool fullRingAnalysing = false;
    for (double played = 0.0; played < maxPlayingSeconds; played += blockSeconds)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float x = player.next();
            block.setSample(0, i, x);
            block.setSample(1, i, x);
        }
        processor.processBlock(block, midi);
        if (capture.autoAnalysisRunning())
            pace.keep(blockSeconds);
        sinceDrain += blockSeconds;
        if (sinceDrain < drainSeconds)
            continue;

        sinceDrain = 0.0;
        capture.drainAutoNow();
        const bool wasRunning = capture.autoAnalysisRunning();
        tavelorn::test::dispatchPendingMessages(); // a finished analysis is delivered here
        if (wasRunning && !capture.autoAnalysisRunning() && fullRingAnalysing)
            return played;
        const bool ringFull = capture.autoSeconds() >= tavelorn::k::capture::maxSeconds;
        capture.maybeStartAutoAnalysis();
        if (!wasRunning && capture.autoAnalysisRunning())
        {
            pace.start();
            fullRingAnalysing = ringFull;
        }
    }
    return 0.0;
}
} // namespace

int main(int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const double rate = argc > 1 ? std::atof(argv[1]) : 48000.0;
    const bool withEditor = argc > 2 && std::string(argv[2]) == "editor";
    const auto lines = bassLines();
    if (rate <= 0.0 || lines.samples.getNumSamples() == 0)
    {
        std::cerr << "usage: TavelornInstanceMemory [RATE_HZ] [editor] (the bass fixtures must "
                     "be readable)\n";
        return 2;
    }

    // Freed memory the allocator still holds would be reused by the instance unseen.
    malloc_trim(0);
    const long own = statusKb("VmRSS");
    restartPeak();
    auto processor = std::make_unique<TavelornAudioProcessor>();
    processor->prepareToPlay(rate, blockSize);
    std::unique_ptr<TavelornAudioProcessorEditor> editor;
    if (withEditor)
    {
        editor = tavelorn::test::openFullSizeEditor(*processor, 100, tavelorn::ui::Tab::Monitor);
        paintWhole(*editor);
    }
    const long idlePeak = statusKb("VmHWM");
    const double played = playUntilTheFullRingIsAnalysed(*processor, lines, rate);
    if (editor != nullptr)
        paintWhole(*editor);
    const long runPeak = statusKb("VmHWM");
    editor.reset();
    processor.reset();

    if (played <= 0.0)
    {
        std::cerr << "the automatic capture never analysed a full ring\n";
        return 1;
    }
    std::printf("%.0f Hz, %s: %.0f s played until the full ring was analysed\n", rate,
                withEditor ? "window open" : "no window", played);
    std::printf("process's own %.1f MB; instance's peak over it: idle %.1f MB, playing %.1f MB\n",
                megabytes(own), megabytes(idlePeak - own), megabytes(runPeak - own));
    return 0;
}
