/*
 * Turns each input block into a sanitised, DC-free mono mix, runs the pitch tracker on it, then
 * runs the energy analyzer at the note frequency just found, and copies the mix into two audio
 * taps. The analyzer reports its levels through onWindow, which advances the active-time clock,
 * stores the partial levels and queues a frame for the monitor. prepare must run before process,
 * because it sizes the mono buffer and installs that callback.
 */
#include "AnalysisChain.h"
#include "dsp/AnalysisConstants.h"
#include "dsp/ChannelAverage.h"
#include "dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavelorn::dsp
{
namespace
{
namespace ka = k::analysis;

// Non-finite samples read as silence and absurd ones are clamped, so that neither the DC
// blocker nor the filters downstream are left holding them.
float sanitised(float x)
{
    if (!std::isfinite(x))
        return 0.0f;
    return std::clamp(x, -ka::maxInputMagnitude, ka::maxInputMagnitude);
}

// sanitised over a block, four lanes at a time with the same results.
void sanitiseBlock(float* x, int n)
{
    // A NaN fails both comparisons and an infinity exceeds the largest float, so the mask zeroes
    // both, while finite values are clamped: 20 becomes 16 and -3 stays -3.
    const Float4 largest = splat(std::numeric_limits<float>::max());
    const Float4 high = splat(ka::maxInputMagnitude);
    const Float4 low = splat(-ka::maxInputMagnitude);
    int i = 0;
    for (; i + laneCount <= n; i += laneCount)
    {
        const Float4 v = load4(x + i);
        const Int4 finite = (v >= -largest) & (v <= largest);
        store4(x + i, finite ? atMost(atLeast(v, low), high) : Float4{});
    }
    for (; i < n; ++i)
        x[i] = sanitised(x[i]);
}
} // namespace

AnalysisChain::AnalysisChain() = default;

void AnalysisChain::prepare(double sampleRate, int maxBlockSize)
{
    // The capacity here is the longest block process will accept.
    monoBlock.assign(static_cast<size_t>(std::max(0, maxBlockSize)), 0.0f);
    // The taps are sized once; a later prepare keeps what the readers have not taken yet.
    for (auto* tap : {&audioTap1, &audioTap2})
        tap->prepare();
    tracker.prepare(sampleRate);
    analyzer.prepare(sampleRate);
    analyzer.onLevels = [this](const EnergyAnalyzer::Levels& levels) { onWindow(levels); };
    reset();
}

void AnalysisChain::reset()
{
    tracker.reset();
    analyzer.reset();
    dcPreviousInput = 0.0f;
    dcPreviousOutput = 0.0f;
    estimate = {};
    partialLevels = {};
}

void AnalysisChain::process(const juce::AudioBuffer<float>& input)
{
    const int n = input.getNumSamples();
    if (n <= 0 || n > static_cast<int>(monoBlock.size()))
        return;

    mixToMono(input, n);

    const bool wasVoiced = estimate.voiced;
    const int previousNote = estimate.note;
    tracker.processBlock(monoBlock.data(), n);
    estimate = tracker.getCurrent();
    // Example: a voiced note 40 follows an unvoiced block, or note 40 becomes note 43, and either
    // gives 0; note 40 again, or any unvoiced estimate, gives -1.
    onsetSample = estimate.voiced && (!wasVoiced || estimate.note != previousNote) ? 0 : -1;

    // A frequency of 0 tells the analyzer there is no note to measure partials for.
    analyzer.setNoteFrequency(estimate.voiced ? estimate.frequencyHz : 0.0f);
    analyzer.processBlock(monoBlock.data(), n);

    audioTap1.writeSamples(monoBlock.data(), n);
    audioTap2.writeSamples(monoBlock.data(), n);
}

void AnalysisChain::mixToMono(const juce::AudioBuffer<float>& input, int numSamples)
{
    float* mono = monoBlock.data();
    averageChannels(input, 0, numSamples, mono);
    sanitiseBlock(mono, numSamples);

    // The DC blocker is a recursion: locals keep it in registers.
    float previousInput = dcPreviousInput;
    float previousOutput = dcPreviousOutput;
    for (int i = 0; i < numSamples; ++i)
    {
        const float m = mono[i];
        // First-order DC blocker, y = x - previous x + pole times previous y. With a constant
        // input of 1 after silence it gives 1, then 0.9993, 0.9986 and so on, decaying towards 0,
        // so the offset is removed.
        const float y = (m - previousInput) + ka::dcBlockerPole * previousOutput;
        mono[i] = y;
        previousInput = m;
        previousOutput = y;
    }
    dcPreviousInput = previousInput;
    dcPreviousOutput = previousOutput;
}

void AnalysisChain::onWindow(const EnergyAnalyzer::Levels& levels)
{
    // Only windows louder than the gate add to the clock, so silence does not advance it.
    if (levels.totalDb > ka::activeGateDb)
        activeClockSeconds += levels.seconds;

    const AnalysisFrame frame{activeClockSeconds, estimate.voiced,      estimate.frequencyHz,
                              estimate.midi,      estimate.note,        estimate.confidence,
                              levels.totalDb,     levels.subDb,         levels.lowDb,
                              levels.midDb,       levels.fundamentalDb, levels.harmonic2Db,
                              levels.harmonic3Db};
    partialLevels = {levels.fundamentalDb, levels.harmonic2Db, levels.harmonic3Db};

    // When the FIFO is full the frame is dropped, and the audio thread never waits for the reader.
    if (frameFifo.getFreeSpace() < 1)
        return;
    const auto scope = frameFifo.write(1);
    // A write of one slot lands in either the first or the second region, never in both.
    frames[static_cast<size_t>(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] =
        frame;
}

NoteState AnalysisChain::currentNoteState() const
{
    NoteState state;
    static_cast<PitchTracker::Estimate&>(state) = estimate;
    state.onsetSample = onsetSample;
    return state;
}

int AnalysisChain::readFrames(AnalysisFrame* dest, int max)
{
    // Reads no more than is ready and no more than max; a negative max reads nothing.
    const auto scope = frameFifo.read(std::clamp(frameFifo.getNumReady(), 0, std::max(0, max)));
    for (int i = 0; i < scope.blockSize1; ++i)
        dest[i] = frames[static_cast<size_t>(scope.startIndex1 + i)];
    for (int i = 0; i < scope.blockSize2; ++i)
        dest[scope.blockSize1 + i] = frames[static_cast<size_t>(scope.startIndex2 + i)];
    return scope.blockSize1 + scope.blockSize2;
}

} // namespace tavelorn::dsp
