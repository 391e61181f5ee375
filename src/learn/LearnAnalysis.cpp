/*
 * Replays a recorded capture through pitch tracking, energy analysis and envelope following, block
 * by block, and turns what they report into a LearnResult. CaptureReplay owns one instance of each
 * component and resets them per segment. processBlock cleans a block, runs the tracker first so
 * the analyzer, the observations and the per-note spectra all see this block's pitch, and the
 * analyzer reports levels back through addLevels into the rolling store. finish runs once after
 * every replay and derives the note map, the level reference, the envelope template and the
 * comparison of spectral loudness against the three-harmonic model.
 */
#include "learn/LearnAnalysis.h"

#include "dsp/AnalysisConstants.h"
#include "dsp/EnergyAnalyzer.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/Loudness.h"
#include "dsp/Notes.h"
#include "dsp/PitchTracker.h"
#include "dsp/RealPowerSpectrum.h"
#include "learn/LearnConstants.h"
#include "monitor/MonitorRollingStore.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tavelorn::learn
{
namespace
{
namespace kl = k::learn;

constexpr int blockSize = kl::analysisBlockSamples;
// Spectrum frames are spectrumSize samples long and independent of the block size: a frame may
// gather samples from several blocks, and frames never overlap.
constexpr int frameSize = kl::spectrumSize;
constexpr int binCount = kl::spectrumBins;

// The symmetric Hann window (N - 1 in the denominator).
std::vector<float> hannWindow()
{
    std::vector<float> w(static_cast<size_t>(frameSize));
    // Dividing by frameSize - 1 makes the first and last weights both exactly 0.
    for (int i = 0; i < frameSize; ++i)
        w[static_cast<size_t>(i)] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / (frameSize - 1)));
    return w;
}

// The sum of squared window weights, used by levelsDb to undo the power the window removes from
// each frame.
double powerSum(const std::vector<float>& w)
{
    double sum = 0.0;
    for (const float v : w)
        sum += static_cast<double>(v) * v;
    return sum;
}

monitor::MonitorConfig storeConfig()
{
    monitor::MonitorConfig config;
    config.historySeconds = kl::storeHistorySeconds; // nothing of the capture expires
    return config;
}

/** Sums power spectra of non-overlapping frames per tracked note. */
class NoteSpectra
{
public:
    // power holds noteCount rows of binCount summed bin powers, all starting at zero, and frames
    // counts the frames added to each row.
    NoteSpectra(int noteCountIn, int midiLowIn)
        : noteCount(noteCountIn)
        , midiLow(midiLowIn)
        , window(hannWindow())
        , windowPower(powerSum(window))
        , frame(static_cast<size_t>(frameSize))
        , framePower(static_cast<size_t>(binCount))
        , power(static_cast<size_t>(noteCount * binCount), 0.0)
        , frames(static_cast<size_t>(noteCount), 0)
    {
    }

    /** A frame never spans segments: the unfinished one is dropped. */
    void startSegment() { fill = 0; }

    /** Each frame is credited to the note of the block it completes in. */
    void addBlock(const float* x, int n, const dsp::PitchTracker::Estimate& estimate)
    {
        // One estimate covers the whole block. With midiLow 12 and note 40 the row is 28; an
        // unvoiced estimate gives -1 - midiLow, which the range check below rejects as long as
        // midiLow is not negative.
        const int noteIndex = (estimate.voiced ? estimate.note : -1) - midiLow;
        for (int i = 0; i < n; ++i)
        {
            // fill persists across calls, so a frame keeps filling over consecutive blocks of the
            // same segment.
            frame[static_cast<size_t>(fill++)] = x[i];
            if (fill < frameSize)
                continue;
            fill = 0;
            // A frame without a note in range would be discarded after its transform.
            if (noteIndex >= 0 && noteIndex < noteCount)
                addFrame(noteIndex);
        }
    }

    int frameCount(int noteIndex) const { return frames[static_cast<size_t>(noteIndex)]; }

    /** The note's averaged spectrum in dB SPL, with full scale at offsetDb. */
    void levelsDb(int noteIndex, float offsetDb, float* out) const
    {
        // The mean power per frame, acc / count, is scaled by 2 / (frameSize * windowPower). count
        // is the divisor, so callers must first check that frameCount is positive; the power floor
        // keeps log10 finite for empty bins.
        const double norm = 2.0 / (frameSize * windowPower);
        const double count = frameCount(noteIndex);
        const double* acc = power.data() + static_cast<size_t>(noteIndex) * binCount;
        for (int b = 0; b < binCount; ++b)
            out[b] = static_cast<float>(
                10.0 * std::log10(acc[b] / count * norm + kl::spectrumPowerFloor) + offsetDb);
    }

private:
    // Windowing happens in place, which is safe because fill is already 0 and the next samples
    // overwrite the frame.
    void addFrame(int noteIndex)
    {
        for (int i = 0; i < frameSize; ++i)
            frame[static_cast<size_t>(i)] *= window[static_cast<size_t>(i)];
        spectrum.compute(frame.data(), framePower.data());
        double* acc = power.data() + static_cast<size_t>(noteIndex) * binCount;
        for (int b = 0; b < binCount; ++b)
            acc[b] += framePower[static_cast<size_t>(b)];
        ++frames[static_cast<size_t>(noteIndex)];
    }

    const int noteCount;
    const int midiLow;
    dsp::RealPowerSpectrum spectrum{kl::spectrumOrder};
    const std::vector<float> window;
    const double windowPower;
    std::vector<float> frame;
    std::vector<float> framePower;
    int fill = 0;
    std::vector<double> power; // noteCount x binCount
    std::vector<int> frames;
};

/** Replays a capture through the live analysis components, segment by segment. */
class CaptureReplay
{
public:
    // Members initialise in declaration order, so store is built before noteCount and noteCount
    // before spectra, both of which read it. The analyzer's callback captures this, so the object
    // must stay where it was constructed.
    CaptureReplay(double rate, const std::atomic<bool>* cancelFlag)
        : sampleRate(rate)
        , cancel(cancelFlag)
        , store(storeConfig())
        , noteCount(store.config().midiHigh - store.config().midiLow + 1)
        , step(observationStep(rate))
        , spectra(noteCount, store.config().midiLow)
    {
        tracker.prepare(rate);
        analyzer.prepare(rate);
        follower.prepare(rate, kl::followerLowpassHz, 0.0f, kl::followerAttackMs,
                         kl::followerReleaseMs);
        // Every window counts on the clock: the store's own gate decides what is kept.
        analyzer.onLevels = [this](const dsp::EnergyAnalyzer::Levels& levels)
        { addLevels(levels); };
    }

    /** False when cancelled. */
    bool replay(const CaptureSegment& segment)
    {
        // The whole segment is already in memory; each block is just a pointer into it.
        return replay(segment.samples.size(),
                      [&segment](size_t pos) { return segment.samples.data() + pos; });
    }

    /** False when cancelled. The ring is decoded a block at a time: its samples never exist
        as floats all at once. */
    bool replay(const CompactRing& ring)
    {
        // The reader moves forward on its own and ignores pos, which works because replay asks for
        // consecutive blocks in order.
        CompactRing::Reader reader(ring);
        std::array<float, blockSize> decoded{};
        return replay(ring.size(),
                      [&](size_t)
                      {
                          reader.read(decoded.data(), decoded.size());
                          return decoded.data();
                      });
    }

    /** Replays length samples, blockAt(pos) giving the block that starts at pos, in order. */
    template <typename BlockAt>
    bool replay(size_t length, BlockAt&& blockAt)
    {
        // Component state is reset for each segment, but the store, clockSeconds, levelPool, the
        // spectrum sums and the collected inputs carry over across segments.
        tracker.reset();
        analyzer.reset();
        follower.reset();
        estimate = {};
        spectra.startSegment();
        // With countdown at 0, the first sample of the segment brings it to -1, so every segment's
        // observations start at its first sample.
        countdown = 0;

        EnvelopeObservationInput input;
        // If the step comes out as 44 at 44100 Hz, rateHz is about 1002.3, not exactly 1000; the
        // extraction uses this true rate.
        input.rateHz = sampleRate / step;
        input.pitchFrameSeconds = tracker.frameLength() / tracker.analysisRateHz();
        input.envelope.reserve(length / static_cast<size_t>(step) + 1);
        input.pitchHz.reserve(length / static_cast<size_t>(step) + 1);
        // Only whole blocks are processed, so a tail shorter than blockSize is skipped. Writing
        // pos + blockSize <= length avoids unsigned underflow when length is smaller than a block.
        for (size_t pos = 0; pos + blockSize <= length; pos += blockSize)
        {
            // Cancellation is checked once per block, and a cancelled replay pushes no input.
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
                return false;
            processBlock(blockAt(pos), input);
        }
        // Every replayed segment adds one input, even when it held no whole block.
        inputs.push_back(std::move(input));
        return true;
    }

    // The order matters: the level reference must exist before the envelope template is extracted,
    // and compareModels reads notes. levelPool is moved from here, so finish is meant to be called
    // once.
    LearnResult finish(double seconds)
    {
        LearnResult result;
        result.seconds = seconds;
        result.midiLow = store.config().midiLow;
        result.notes = store.computeMap();
        result.observedRange =
            monitor::MonitorRollingStore::observedRange(result.notes, result.midiLow);
        result.referencePresenceDb =
            monitor::MonitorRollingStore::referencePresenceDb(result.notes);
        result.levelReference = levelReferenceOf(std::move(levelPool));
        result.envelope =
            extractEnvelopeTemplate(inputs, result.levelReference, EnvelopeExtractionConfig{});
        compareModels(result);
        return result;
    }

private:
    void addLevels(const dsp::EnergyAnalyzer::Levels& levels)
    {
        // The clock adds up every window's seconds across segments, so activeSeconds keeps rising
        // from one segment to the next.
        clockSeconds += levels.seconds;
        dsp::AnalysisFrame frame;
        frame.activeSeconds = clockSeconds;
        // estimate was set in processBlock before the analyzer ran, so this frame carries the
        // pitch of the block that produced these levels.
        frame.voiced = estimate.voiced;
        frame.frequencyHz = estimate.frequencyHz;
        frame.midi = estimate.midi;
        frame.note = estimate.note;
        frame.confidence = estimate.confidence;
        frame.totalDb = levels.totalDb;
        frame.subDb = levels.subDb;
        frame.lowDb = levels.lowDb;
        frame.midDb = levels.midDb;
        frame.fundamentalDb = levels.fundamentalDb;
        frame.harmonic2Db = levels.harmonic2Db;
        frame.harmonic3Db = levels.harmonic3Db;
        store.addFrame(frame);
    }

    // Imported captures may hold anything: the components get what the live chain would
    // give them, non-finite samples as 0 and the rest within the chain's clamp.
    const float* sanitised(const float* in)
    {
        constexpr float limit = k::analysis::maxInputMagnitude;
        for (int i = 0; i < blockSize; ++i)
            block[static_cast<size_t>(i)] =
                std::isfinite(in[i]) ? std::clamp(in[i], -limit, limit) : 0.0f;
        return block.data();
    }

    void processBlock(const float* in, EnvelopeObservationInput& input)
    {
        // The tracker runs first so the estimate and f0 below belong to this block, not the
        // previous one.
        const float* x = sanitised(in);
        tracker.processBlock(x, blockSize);
        estimate = tracker.getCurrent();
        const float f0 = estimate.voiced ? estimate.frequencyHz : 0.0f;
        analyzer.setNoteFrequency(f0);
        analyzer.processBlock(x, blockSize);
        follower.processInto(x, envelope.data(), blockSize);

        // Only every levelPoolStride-th value above the floor is pooled, so quiet stretches do not
        // drag the 80th percentile down.
        for (int i = 0; i < blockSize; i += kl::levelPoolStride)
            if (envelope[static_cast<size_t>(i)] > kl::levelPoolFloor)
                levelPool.push_back(envelope[static_cast<size_t>(i)]);

        // Observations come every step samples and the countdown carries over between blocks. With
        // step 48 and 64-sample blocks, a block records at i = 0 and 48, leaves countdown at 33,
        // and the next block records at i = 33.
        for (int i = 0; i < blockSize; ++i)
            if (--countdown <= 0)
            {
                countdown = step;
                input.envelope.push_back(envelope[static_cast<size_t>(i)]);
                // f0 is per block, so every observation within a block repeats the same pitch.
                input.pitchHz.push_back(f0);
            }

        spectra.addBlock(x, blockSize, estimate);
    }

    // Loudness of each note's averaged spectrum against the three-harmonic model at the
    // note's median partial levels, both at the store's assumed level of full scale.
    void compareModels(LearnResult& result) const
    {
        const float offset = store.config().assumedSplAt0Dbfs;
        std::vector<float> freqs(static_cast<size_t>(binCount));
        for (int b = 0; b < binCount; ++b)
            freqs[static_cast<size_t>(b)] = static_cast<float>(b * sampleRate / frameSize);

        result.modelSone.assign(static_cast<size_t>(noteCount), 0.0f);
        std::vector<float> levels(static_cast<size_t>(binCount));
        std::vector<ModelDeviation> deviations;
        for (int i = 0; i < noteCount; ++i)
        {
            // Notes with no frames keep modelSone 0 and never reach levelsDb, which divides by the
            // frame count.
            if (spectra.frameCount(i) <= 0)
                continue;
            spectra.levelsDb(i, offset, levels.data());
            const float sone =
                dsp::loudnessModel::loudnessSone(levels.data(), freqs.data(), binCount);
            result.modelSone[static_cast<size_t>(i)] = sone;
            const auto& note = result.notes[static_cast<size_t>(i)];
            // The model needs the note's median partial levels, so only observed notes are
            // compared.
            if (!note.observed)
                continue;
            const float f0 = dsp::midiToFreq(static_cast<float>(result.midiLow + i));
            const float model =
                dsp::complexSone(f0, note.h1Db + offset, note.h2Db + offset, note.h3Db + offset);
            // Deviations are pushed in ascending note order, which the tie-break in
            // summarizeModelDeviations relies on.
            deviations.push_back(
                {result.midiLow + i, std::abs(dsp::phonFromSone(sone) - dsp::phonFromSone(model))});
        }
        summarizeModelDeviations(deviations, result);
    }

    const double sampleRate;
    const std::atomic<bool>* const cancel;
    monitor::MonitorRollingStore store;
    const int noteCount;
    const int step; // input samples per observation
    dsp::PitchTracker tracker;
    dsp::EnergyAnalyzer analyzer;
    dsp::EnvelopeFollower follower;
    NoteSpectra spectra;
    dsp::PitchTracker::Estimate estimate;
    double clockSeconds = 0.0; // runs on across segments
    int countdown = 0;
    std::array<float, blockSize> block{};
    std::array<float, blockSize> envelope{};
    std::vector<float> levelPool;
    std::vector<EnvelopeObservationInput> inputs;
};
} // namespace

int observationStep(double sampleRate)
{
    // Truncating division; the lower bound of 1 keeps the step positive at rates below
    // kl::observationRateHz, since callers divide by it.
    return std::max(1, static_cast<int>(sampleRate / kl::observationRateHz));
}

// The pool is taken by value because nth_element reorders it. With 11 values the rank is trunc(10
// * 0.8) = 8, which is the ninth smallest.
float levelReferenceOf(std::vector<float> pool)
{
    if (pool.empty())
        return 0.0f;
    const auto rank = static_cast<std::ptrdiff_t>(static_cast<double>(pool.size() - 1) *
                                                  kl::levelReferencePercentile);
    std::nth_element(pool.begin(), pool.begin() + rank, pool.end());
    return pool[static_cast<size_t>(rank)];
}

void summarizeModelDeviations(const std::vector<ModelDeviation>& deviations, LearnResult& result)
{
    // All model fields are reset first, so an empty list never leaves values from an earlier
    // result.
    result.modelDeviationMeanPhon = 0.0f;
    result.modelDeviationMaxPhon = 0.0f;
    result.modelDeviationMaxNote = -1;
    result.modelCompared = !deviations.empty();
    if (deviations.empty())
        return;
    double sum = 0.0;
    for (const auto& d : deviations)
    {
        sum += d.phon;
        // Strictly larger: on equal deviations the lower note, met first, stays named.
        if (result.modelDeviationMaxNote < 0 || d.phon > result.modelDeviationMaxPhon)
        {
            result.modelDeviationMaxPhon = d.phon;
            result.modelDeviationMaxNote = d.note;
        }
    }
    result.modelDeviationMeanPhon =
        static_cast<float>(sum / static_cast<double>(deviations.size()));
}

LearnResult analyzeCapture(const std::vector<CaptureSegment>& segments, double sampleRate,
                           const std::atomic<bool>* cancel)
{
    // A non-positive rate yields a default result, whose hasData() is false.
    if (sampleRate <= 0.0)
        return {};

    const juce::ScopedNoDenormals noDenormals;
    CaptureReplay replay(sampleRate, cancel);
    double seconds = 0.0;
    for (const auto& segment : segments)
    {
        if (!replay.replay(segment))
            return {};
        // Durations include any partial final block that replay skipped.
        seconds += segment.seconds(sampleRate);
    }
    return replay.finish(seconds);
}

LearnResult analyzeRing(const CompactRing& ring, double sampleRate, const std::atomic<bool>* cancel)
{
    if (sampleRate <= 0.0)
        return {};
    const juce::ScopedNoDenormals noDenormals;
    CaptureReplay replay(sampleRate, cancel);
    if (!replay.replay(ring))
        return {};
    // The ring counts as one segment lasting its whole size.
    return replay.finish(static_cast<double>(ring.size()) / sampleRate);
}

} // namespace tavelorn::learn
