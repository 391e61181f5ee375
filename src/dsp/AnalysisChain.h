#pragma once

#include "dsp/AnalysisConstants.h"
#include "dsp/EnergyAnalyzer.h"
#include "dsp/MonoTap.h"
#include "dsp/PitchTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace tavelorn::dsp
{
/** One analysis window as the monitor receives it: the active-time clock at the window's
    end, the pitch estimate current then, and the window's seven levels. */
struct AnalysisFrame
{
    double activeSeconds = 0.0;
    bool voiced = false;
    float frequencyHz = 0.0f;
    float midi = 0.0f;
    int note = -1;
    float confidence = 0.0f;
    float totalDb = -120.0f;
    float subDb = -120.0f;
    float lowDb = -120.0f;
    float midDb = -120.0f;
    float fundamentalDb = -120.0f;
    float harmonic2Db = -120.0f;
    float harmonic3Db = -120.0f;
};

/** The current estimate plus where a note started in the last block: onsetSample is 0 when
    the estimate became voiced or its note changed while voiced, else -1. */
struct NoteState : PitchTracker::Estimate
{
    int onsetSample = -1;
};

/** The processor's front-end analysis of the unprocessed input, run first in every block:
    mono mix, DC blocker, pitch tracker and energy analyzer. Publishes the block's mono mix,
    the note state and partial levels (audio thread), and one frame per energy window and
    the mono signal twice through lock-free FIFOs for the monitor and the editor. */
class AnalysisChain
{
public:
    /** The fundamental, second and third harmonic levels of the last completed window. */
    struct PartialLevels
    {
        float fundamentalDb = -120.0f;
        float harmonic2Db = -120.0f;
        float harmonic3Db = -120.0f;
    };

    AnalysisChain();

    /** While no block runs, may allocate: sizes the mono buffer for blocks of up to
        maxBlockSize samples, prepares the tracker and analyzer and resets. The frame FIFO,
        the taps and the active-time clock keep their contents. */
    void prepare(double sampleRate, int maxBlockSize);
    /** While no block runs: forgets the analysis history (not the clock, FIFOs or taps). */
    void reset();

    /** Audio thread: analyses one block. A block longer than the prepared maximum is
        skipped whole and leaves everything as it was. */
    void process(const juce::AudioBuffer<float>& input);

    /** Audio thread, after process: the estimate and this block's onset. */
    NoteState currentNoteState() const;
    /** Audio thread, after process. */
    const PartialLevels& latestPartialLevels() const { return partialLevels; }
    /** Audio thread, after process: the block's DC-free mono mix (valid until the next
        process; as many samples as that block had). */
    const float* lastMonoBlock() const { return monoBlock.data(); }

    /** The monitor's thread (single reader): up to max frames in order; returns the count. */
    int readFrames(AnalysisFrame* dest, int max);
    /** The monitor panel's thread (single reader): up to max mono samples from tap 1. */
    int readAudioTap(float* dest, int max) { return audioTap1.read(dest, max); }
    /** The setup panel's thread (single reader): up to max mono samples from tap 2. */
    int readAudioTap2(float* dest, int max) { return audioTap2.read(dest, max); }

    /** Audio thread: seconds of audible input seen so far (windows above the gate). */
    double activeSeconds() const { return activeClockSeconds; }

private:
    void mixToMono(const juce::AudioBuffer<float>& input, int numSamples);
    void onWindow(const EnergyAnalyzer::Levels& levels);

    PitchTracker tracker;
    EnergyAnalyzer analyzer;
    std::vector<float> monoBlock;
    float dcPreviousInput = 0.0f;
    float dcPreviousOutput = 0.0f;
    double activeClockSeconds = 0.0;
    PitchTracker::Estimate estimate;
    int onsetSample = -1;
    juce::AbstractFifo frameFifo{k::analysis::frameFifoCapacity};
    std::array<AnalysisFrame, k::analysis::frameFifoCapacity> frames{};
    PartialLevels partialLevels;
    MonoTap audioTap1{k::analysis::audioTapCapacitySamples};
    MonoTap audioTap2{k::analysis::audioTapCapacitySamples};
};

} // namespace tavelorn::dsp
