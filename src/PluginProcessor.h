#pragma once

#include "ChainOrder.h"
#include "EngineRecords.h"
#include "dsp/AnalysisChain.h"
#include "dsp/DryPath.h"
#include "dsp/MonoTap.h"
#include "dsp/PlaybackProfile.h"
#include "learn/AutoCaptureGate.h"
#include "learn/LearnCaptureService.h"
#include "learn/LearnConstants.h"
#include "monitor/MonitorService.h"
#include "sat/SatEngine.h"
#include "sub/CompEngine.h"
#include "sub/HarmEngine.h"
#include "sub/NoteLevel.h"
#include "sub/PresenceEqEngine.h"
#include "sub/SubEngine.h"
#include "wide/WideEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <vector>

/** The plug-in: analyses the dry input, runs the six engines in the user's chain order,
    folds to mono on request, feeds the editor's taps and applies the output stage. */
class TavelornAudioProcessor : public juce::AudioProcessor
{
public:
    TavelornAudioProcessor();
    ~TavelornAudioProcessor() override;

    const juce::String getName() const override { return "Tavelorn"; }
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& dest) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    /** Message thread (one reader per tap): copy up to maxSamples of the tap's mono signal,
        oldest first, and consume them. Returns the count copied. */
    int readPostMixTap(float* dest, int maxSamples) { return postMixTap.read(dest, maxSamples); }
    int readPostEqTap(float* dest, int maxSamples) { return postEqTap.read(dest, maxSamples); }
    int readMonitorPostTap(float* dest, int maxSamples)
    {
        return monitorPostTap.read(dest, maxSamples);
    }

    /** Message thread: whether an output peak passed the clip ceiling since the last call. */
    bool consumeClipFlag() { return clipFlag.exchange(false); }

    /** Any thread: the playback profile from its three parameters, read afresh. */
    tavelorn::dsp::PlaybackProfile currentProfile() const;

    /** Message thread: parses, stores the normalised text in the state tree and hands the
        order to the audio thread, which takes it at its next block. */
    void setChainOrder(const juce::String& order);
    /** Any thread: the requested order, which the audio thread may not have applied yet. */
    juce::String chainOrderString() const;

    /** Message thread: the monitor's history length and assumed SPL at 0 dBFS, kept in the
        state tree so they travel with the session. */
    float preferredHistorySeconds() const;
    void setPreferredHistorySeconds(float seconds);
    float preferredAssumedSpl() const;
    void setPreferredAssumedSpl(float spl);

    /** Any thread: whether a learned level reference is applied to the sub engine. */
    bool isLearnApplied() const { return subEngine.learnedReferenceValue() > 0.0f; }
    /** Message thread: hands a learned profile to the sub engine, the harmonics engine and the
        presence EQ and stores it in the state tree, so the two stay in step. A reference that
        is not positive installs the envelope and the correction but reads as not applied. */
    void applyLearnedProfile(float reference, const tavelorn::sub::EnvelopeTemplate& envelope,
                             const tavelorn::sub::HarmCorrection& correction);
    /** Message thread: removes the learned profile from the engines and the state tree. */
    void revertLearnedProfile();

    juce::AudioProcessorValueTreeState parameters;
    /** Runs first in every block on the unprocessed input; the editor and the monitor read
        its FIFOs, the engines its note state. */
    tavelorn::dsp::AnalysisChain analysisChain;
    /** Drains the analysis frames into the note store for the processor's whole life; its
        waveform rings are fed here with the dry input and the processed mix. */
    tavelorn::monitor::MonitorService monitorService{analysisChain};
    /** The chain's sub and harmonics engines; the editor reads their snapshots, the learned
        profile goes in through their setters. */
    tavelorn::sub::SubEngine subEngine;
    tavelorn::sub::HarmEngine harmEngine;
    // The full-range envelope and level reference the sub and the harmonics both follow,
    // once per block for the two.
    tavelorn::sub::NoteLevel noteLevel;
    /** The chain's presence EQ (its correction goes in through its setters) and compressor;
        the editor reads their snapshots. */
    tavelorn::sub::PresenceEqEngine presenceEq;
    tavelorn::sub::CompEngine compEngine;

    // The engines; the editor reads their snapshot().
    tavelorn::wide::WideEngine wideEngine;
    tavelorn::sat::SatEngine satEngine;
    /** Records the dry input for the learn feature: fed every block (manual capture while
        armed, automatic collection while the gate is open); the editor drives its state
        machine and the state persistence saves its analysis. */
    tavelorn::learn::LearnCaptureService learnCapture{tavelorn::learn::LearnConfig{
        tavelorn::k::capture::maxSeconds, tavelorn::k::capture::peakBlockSamples}};

    /** Held down by the editor's MONO audition (relaxed; read once per block). */
    std::atomic<bool> monoFoldDown{false};

    // The hand-over from the parameters to the engines, as the audio thread makes it at the
    // start of every block: which modules are on (all off while bypassed) and each engine's
    // record from the current raw values. Read-only; tests check the hand-over through it.
    using ModuleSwitches = std::array<bool, tavelorn::state::module::count>;
    ModuleSwitches readModuleSwitches(bool bypassed) const;
    /** What the engines get in one block besides the buffer. */
    struct ChainInputs
    {
        const float* mono = nullptr; // the dry mono block, not the processed buffer
        tavelorn::dsp::NoteState note;
        tavelorn::dsp::PlaybackProfile profile;
        tavelorn::sub::SubEngine::Params sub;
        tavelorn::sub::HarmEngine::Params harm;
        tavelorn::sub::PresenceEqEngine::Params presence;
        tavelorn::sub::CompEngine::Params comp;
        tavelorn::wide::WideEngine::Params wide;
        tavelorn::sat::SatEngine::Params sat;
    };
    ChainInputs gatherChainInputs(const ModuleSwitches& switches) const;

private:
    struct RawParams
    {
        std::atomic<float>* outputGain = nullptr;
        std::atomic<float>* bypass = nullptr;
        std::atomic<float>* profileLowHz = nullptr;
        std::atomic<float>* profileRolloff = nullptr;
        std::atomic<float>* profileSubUpperHz = nullptr;
        // Each module's switch, by module number, and the engines' values in the order of
        // engines::rawFields().
        std::array<std::atomic<float>*, tavelorn::state::module::count> moduleEnabled{};
        std::array<std::atomic<float>*, tavelorn::engines::rawFieldCount> engineValues{};
    };

    void cacheRawParameters();
    // Loading a session: the stored learned data handed to the engines and the capture.
    void restoreLearnedData();
    // Stores the order's text in the state tree and hands the order to the audio thread.
    void storeChainOrder(const tavelorn::state::ChainOrder& order);
    void processSubBlock(juce::AudioBuffer<float>& buffer);
    bool transportPlaying();
    void feedLearnCapture(int numSamples);
    void pushInputWaveform(int numSamples);
    void writePostMix(const juce::AudioBuffer<float>& buffer, int numSamples);
    void takeChainOrder(bool anyModuleOn);
    /** Audio thread: the engines' parameter values through the cached pointers. */
    tavelorn::engines::RawValues loadRawValues() const;
    ChainInputs chainInputsFrom(const tavelorn::engines::RawValues& values,
                                const ModuleSwitches& switches) const;
    void runChain(juce::AudioBuffer<float>& buffer, int numSamples, const ChainInputs& inputs);
    void applyChainFade(juce::AudioBuffer<float>& buffer, int numSamples);
    void applyMonoFoldDown(juce::AudioBuffer<float>& buffer, int numSamples) const;
    float outputGainTarget(bool bypassed) const;
    void applyOutputGain(juce::AudioBuffer<float>& buffer, int numSamples, bool bypassed);
    void detectClipping(const juce::AudioBuffer<float>& buffer, int numSamples);

    tavelorn::learn::AutoCaptureGate autoCapture;
    double sampleRate = 48000.0;
    int preparedBlockSize = 0; // 0 until the first prepareToPlay
    tavelorn::dsp::DryPath dryPath;
    std::atomic<bool> clipFlag{false};
    RawParams raw;

    std::atomic<int> chainOrderPacked{
        tavelorn::state::packChainOrder(tavelorn::state::defaultChainOrder)};
    tavelorn::state::ChainOrder appliedChainOrder = tavelorn::state::defaultChainOrder;
    int appliedChainPacked = tavelorn::state::packChainOrder(tavelorn::state::defaultChainOrder);
    int chainFadeState = 0; // 0 idle, 1 fade-out block, 2 fade-in block

    tavelorn::dsp::MonoTap postMixTap;
    tavelorn::dsp::MonoTap postEqTap;
    tavelorn::dsp::MonoTap monitorPostTap;
    std::vector<float> postMonoScratch;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother{1.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavelornAudioProcessor)
};
