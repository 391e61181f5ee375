/*
 * Runs each host block through input guarding, analysis and the dry path, then a user-ordered
 * chain of six module cases, a chain-order fade, an optional mono fold-down, the post-mix taps,
 * smoothed output gain and clip detection. Parameters are read through atomic pointers cached once
 * at construction from the value tree state. Each block loads them once into a RawValues record,
 * and the module switches and the per-engine records are derived from it. The chain order reaches
 * the audio thread as a packed atomic integer that takeChainOrder picks up, with a fade across two
 * blocks. The session state holds the parameter tree with learned profile data and, sometimes, the
 * analysis; restoring reapplies these to the engines.
 */
#include "PluginProcessor.h"

#include "EngineRecords.h"
#include "ModuleTable.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "PluginState.h"
#include "ProcessorConstants.h"
#include "dsp/ChannelAverage.h"
#include "dsp/InputGuard.h"
#include "learn/LearnConstants.h"

namespace
{
namespace kp = tavelorn::k::processor;
namespace module = tavelorn::state::module;

bool on(const std::atomic<float>* value)
{
    // No null check: every pointer comes from cacheRawParameters, which asserts each lookup.
    return tavelorn::params::isOn(value->load());
}

// The waveform ring's note is the held note while voiced; the onset comes from the same
// note state for both rings, so they picture the same notes side by side.
int waveformNote(const tavelorn::dsp::NoteState& state)
{
    // -1 marks a block without a held note.
    return state.voiced ? state.note : -1;
}
} // namespace

TavelornAudioProcessor::TavelornAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    , parameters(*this, nullptr, tavelorn::state::stateType, tavelorn::params::createLayout())
    , postMixTap(kp::tapCapacitySamples)
    , postEqTap(kp::tapCapacitySamples)
    , monitorPostTap(kp::tapCapacitySamples)
{
    // Runs after the parameters member is built, so every ID in the layout can be looked up; the
    // pointers stay valid as long as the state owns its parameters.
    cacheRawParameters();
}

TavelornAudioProcessor::~TavelornAudioProcessor() = default;

void TavelornAudioProcessor::cacheRawParameters()
{
    namespace p = tavelorn::params;
    const auto find = [this](const juce::ParameterID& id)
    {
        auto* value = parameters.getRawParameterValue(id.getParamID());
        jassert(value != nullptr);
        return value;
    };
    raw.outputGain = find(p::outputGain);
    raw.bypass = find(p::bypass);
    raw.profileLowHz = find(p::profileLowHz);
    raw.profileRolloff = find(p::profileRolloff);
    raw.profileSubUpperHz = find(p::profileSubUpperHz);
    // Indexed by module id, one enabled pointer per module in the table.
    for (const auto& m : tavelorn::modules::table())
        raw.moduleEnabled[static_cast<size_t>(m.id)] = find(*m.enabled);
    const auto& fields = tavelorn::engines::rawFields();
    // engineValues is kept in step with rawFields by index; loadRawValues relies on the same
    // order.
    for (size_t i = 0; i < fields.size(); ++i)
        raw.engineValues[i] = find(*fields[i].id);
}

juce::AudioProcessorParameter* TavelornAudioProcessor::getBypassParameter() const
{
    // The host's bypass is this plug-in parameter, so a host-bypassed block still runs
    // processBlock with every module switched off and unity output gain.
    return parameters.getParameter(tavelorn::params::bypass.getParamID());
}

juce::AudioProcessorEditor* TavelornAudioProcessor::createEditor()
{
    return new TavelornAudioProcessorEditor(*this);
}

bool TavelornAudioProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();
    // Input and output must match and be mono or stereo; any other layout is refused.
    return in == out &&
           (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

//==============================================================================
void TavelornAudioProcessor::prepareToPlay(double newSampleRate, int maximumBlockSize)
{
    // The member keeps a positive rate for the dry path, the gain smoother and the automatic
    // capture.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kp::fallbackSampleRate;
    // At least 1, so the scratch buffer and the sub-block size are never zero.
    const int maxBlock = juce::jmax(1, maximumBlockSize);
    const int channels = getTotalNumInputChannels();

    analysisChain.prepare(newSampleRate, maxBlock);
    subEngine.prepare(newSampleRate, maxBlock);
    harmEngine.prepare(newSampleRate, maxBlock);
    noteLevel.prepare(subEngine.config(), newSampleRate, maxBlock);
    presenceEq.prepare(newSampleRate, channels);
    compEngine.prepare(newSampleRate, channels);

    postMixTap.prepare();
    postEqTap.prepare();
    monitorPostTap.prepare();
    // Sized to the largest block, so writePostMix can average into it without allocating on the
    // audio thread.
    postMonoScratch.assign(static_cast<size_t>(maxBlock), 0.0f);

    wideEngine.prepare(newSampleRate, maxBlock);
    satEngine.prepare(newSampleRate, maxBlock, kp::satChannels);
    monitorService.prepareWaveforms(newSampleRate);
    learnCapture.prepare(newSampleRate);

    dryPath.prepare(sampleRate, maxBlock, channels);

    outputGainSmoother.reset(sampleRate, kp::outputGainRampSeconds);
    // Starts at the current target with no ramp, so the first block does not fade in.
    outputGainSmoother.setCurrentAndTargetValue(outputGainTarget(false));

    // The dry path's delay is the latency reported to the host.
    setLatencySamples(dryPath.latencySamples());
    // A positive value marks the processor as prepared and bounds the sub-blocks processBlock
    // cuts.
    preparedBlockSize = maxBlock;
}

void TavelornAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Nothing is sized before the first prepare: leave the host's audio as it is.
    if (preparedBlockSize <= 0)
        return;

    const int total = buffer.getNumSamples();
    if (total <= preparedBlockSize)
    {
        processSubBlock(buffer);
        return;
    }

    // A host that sends more than it announced gets its block in prepared-size pieces,
    // so every stage sees a block it has memory for and no audio is dropped.
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        // For example, with 512 prepared and 1200 sent the pieces are 512, 512 and 176 samples.
        const int n = juce::jmin(preparedBlockSize, total - start);
        // The piece refers to the host's channel data at the offset without copying, so the
        // processing lands in the host buffer.
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                       start, n);
        processSubBlock(piece);
    }
}

void TavelornAudioProcessor::processSubBlock(juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    if (n <= 0)
        return;

    const int inputChannels = getTotalNumInputChannels();
    // Output channels without a matching input may hold stale data; they are zeroed.
    for (int c = inputChannels; c < buffer.getNumChannels(); ++c)
        buffer.clear(c, 0, n);
    // One NaN would otherwise stay in every filter and follower state until a reload.
    tavelorn::dsp::guardInput(buffer, inputChannels, n);

    // Runs first: the later stages read its mono block, note state and partial levels.
    analysisChain.process(buffer);
    noteLevel.update(analysisChain.lastMonoBlock(), n);
    feedLearnCapture(n);
    pushInputWaveform(n);
    // Runs before the chain changes the buffer.
    dryPath.process(buffer);

    // The parameters are read once per block: the switches and the records come from the
    // same values.
    const bool bypassed = on(raw.bypass);
    const auto values = loadRawValues();
    const ModuleSwitches switches = tavelorn::engines::switchesFrom(values, bypassed);
    // With no module on, an order change is taken without a fade.
    const bool anyOn = std::any_of(switches.begin(), switches.end(), [](bool b) { return b; });
    takeChainOrder(anyOn);
    runChain(buffer, n, chainInputsFrom(values, switches));
    // Comes after the chain, so the fade covers whatever order ran this block.
    applyChainFade(buffer, n);
    applyMonoFoldDown(buffer, n);

    // The taps see the mix before output gain, so the output control does not move them.
    writePostMix(buffer, n);

    applyOutputGain(buffer, n, bypassed);
    // Last, so the flag reflects what actually leaves the plug-in.
    detectClipping(buffer, n);
}

bool TavelornAudioProcessor::transportPlaying()
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            return position->getIsPlaying();
    // With no play head or no position, the transport counts as playing, so the capture is not
    // held back.
    return true;
}

// The manual capture takes every block while armed; the automatic one only once the bass has
// been playing for a while, and only while the capture service wants it.
void TavelornAudioProcessor::feedLearnCapture(int numSamples)
{
    const float* mono = analysisChain.lastMonoBlock();
    learnCapture.pushAudio(mono, numSamples);

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = juce::jmax(peak, std::abs(mono[i]));
    // Active only while playing and the block's mono peak exceeds the capture threshold.
    const bool active = transportPlaying() && peak > tavelorn::k::capture::activePeak;

    const bool collecting =
        autoCapture.update(learnCapture.autoWanted(), active, numSamples, sampleRate);
    if (collecting)
        learnCapture.pushAutoAudio(mono, numSamples);
    // Tells the capture service, every block, whether the automatic capture is collecting.
    learnCapture.setAutoCollecting(collecting);
}

void TavelornAudioProcessor::pushInputWaveform(int numSamples)
{
    const auto state = analysisChain.currentNoteState();
    monitorService.inputWaveforms.pushBlock(analysisChain.lastMonoBlock(), numSamples,
                                            state.onsetSample, waveformNote(state));
}

// The two post-mix taps and the output waveform take the same channel average: it is
// computed once.
void TavelornAudioProcessor::writePostMix(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (static_cast<int>(postMonoScratch.size()) < numSamples)
    {
        postMixTap.writeChannelAverage(buffer, numSamples);
        monitorPostTap.writeChannelAverage(buffer, numSamples);
        return;
    }

    float* mono = postMonoScratch.data();
    tavelorn::dsp::averageChannels(buffer, 0, numSamples, mono);

    postMixTap.writeSamples(mono, numSamples);
    monitorPostTap.writeSamples(mono, numSamples);
    const auto state = analysisChain.currentNoteState();
    monitorService.outputWaveforms.pushBlock(mono, numSamples, state.onsetSample,
                                             waveformNote(state));
}

tavelorn::engines::RawValues TavelornAudioProcessor::loadRawValues() const
{
    tavelorn::engines::RawValues v;
    for (size_t m = 0; m < v.enabled.size(); ++m)
        v.enabled[m] = raw.moduleEnabled[m]->load();
    const auto& fields = tavelorn::engines::rawFields();
    for (size_t i = 0; i < fields.size(); ++i)
        v.*fields[i].value = raw.engineValues[i]->load();
    return v;
}

TavelornAudioProcessor::ModuleSwitches
TavelornAudioProcessor::readModuleSwitches(bool bypassed) const
{
    return tavelorn::engines::switchesFrom(loadRawValues(), bypassed);
}

// chainFadeState 0 means no fade, 1 marks a block faded out, 2 a block faded in; the state-2 block
// also adopts any order requested since.
void TavelornAudioProcessor::takeChainOrder(bool anyModuleOn)
{
    const int requested = chainOrderPacked.load(std::memory_order_relaxed);
    // The block after a fade-out switches to fade-in and takes the latest request.
    if (chainFadeState == 1)
    {
        appliedChainPacked = requested;
        appliedChainOrder = tavelorn::state::unpackChainOrder(requested);
        chainFadeState = 2;
    }
    if (requested != appliedChainPacked)
    {
        // With every module off the order makes no audible difference: no fade needed.
        if (anyModuleOn)
            chainFadeState = 1;
        appliedChainPacked = requested;
        appliedChainOrder = tavelorn::state::unpackChainOrder(requested);
    }
}

TavelornAudioProcessor::ChainInputs
TavelornAudioProcessor::gatherChainInputs(const ModuleSwitches& switches) const
{
    return chainInputsFrom(loadRawValues(), switches);
}

TavelornAudioProcessor::ChainInputs
TavelornAudioProcessor::chainInputsFrom(const tavelorn::engines::RawValues& values,
                                        const ModuleSwitches& switches) const
{
    ChainInputs inputs;
    inputs.mono = analysisChain.lastMonoBlock();
    inputs.note = analysisChain.currentNoteState();
    inputs.profile = currentProfile();
    const auto records = tavelorn::engines::recordsFrom(values, switches);
    inputs.sub = records.sub;
    inputs.harm = records.harm;
    // The harmonic record's partial levels come from the analysis, not from parameters, and
    // overwrite those fields.
    const auto& partials = analysisChain.latestPartialLevels();
    inputs.harm.fundamentalDb = partials.fundamentalDb;
    inputs.harm.harmonic2Db = partials.harmonic2Db;
    inputs.harm.harmonic3Db = partials.harmonic3Db;
    inputs.presence = records.presence;
    inputs.comp = records.comp;
    inputs.wide = records.wide;
    inputs.sat = records.sat;
    return inputs;
}

void TavelornAudioProcessor::runChain(juce::AudioBuffer<float>& buffer, int numSamples,
                                      const ChainInputs& in)
{
    // Modules run in the applied order; a value matching no case is skipped.
    for (const int m : appliedChainOrder)
    {
        switch (m)
        {
        case module::eq:
            presenceEq.process(buffer, numSamples, in.note, in.profile, in.presence);
            // The post-EQ tap is written right after the EQ, wherever it sits in the order.
            postEqTap.writeChannelAverage(buffer, numSamples);
            break;
        case module::wide:
            wideEngine.process(buffer, numSamples, in.profile, in.wide);
            break;
        case module::sat:
            satEngine.process(buffer, numSamples, in.sat);
            break;
        case module::sub:
            subEngine.process(buffer, in.mono, noteLevel, numSamples, in.note, in.note.onsetSample,
                              in.profile, in.sub);
            break;
        case module::harm:
            harmEngine.process(buffer, noteLevel, numSamples, in.note, in.note.onsetSample,
                               in.profile, in.harm);
            break;
        case module::comp:
            compEngine.process(buffer, numSamples, in.comp);
            break;
        default:
            break;
        }
    }
}

void TavelornAudioProcessor::applyChainFade(juce::AudioBuffer<float>& buffer, int numSamples)
{
    // State 0: no order change is pending and the block passes untouched.
    if (chainFadeState == 0)
        return;

    // i / (n - 1), not i x (1 / (n - 1)): the product misses 1 by a rounding step for many
    // block sizes, and the fade-out's last sample must be multiplied by exactly 0.
    const float last = static_cast<float>(juce::jmax(1, numSamples - 1));
    const bool fadeOut = chainFadeState == 1;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* samples = buffer.getWritePointer(c);
        for (int i = 0; i < numSamples; ++i)
        {
            // For n = 4, last is 3 and t runs 0, 1/3, 2/3, 1, so a fade-out scales by 1, 2/3, 1/3,
            // 0; for n = 1, last is 1 and t is 0.
            const float t = static_cast<float>(i) / last;
            samples[i] *= fadeOut ? 1.0f - t : t;
        }
    }
    // A fade-out block leaves state 1 in place; takeChainOrder moves it to 2 at the next block.
    if (chainFadeState == 2)
        chainFadeState = 0;
}

void TavelornAudioProcessor::applyMonoFoldDown(juce::AudioBuffer<float>& buffer,
                                               int numSamples) const
{
    if (!monoFoldDown.load(std::memory_order_relaxed) || buffer.getNumChannels() < 2)
        return;

    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    for (int i = 0; i < numSamples; ++i)
    {
        // Both channels get the average of the two; with fewer than two channels nothing is
        // folded.
        const float mid = 0.5f * (left[i] + right[i]);
        left[i] = mid;
        right[i] = mid;
    }
}

float TavelornAudioProcessor::outputGainTarget(bool bypassed) const
{
    if (bypassed)
        return 1.0f;
    const float db = tavelorn::params::snapToDbGrid(raw.outputGain->load());
    // Levels at or below the silence floor give a gain of zero.
    return juce::Decibels::decibelsToGain(db, kp::outputSilenceFloorDb);
}

void TavelornAudioProcessor::applyOutputGain(juce::AudioBuffer<float>& buffer, int numSamples,
                                             bool bypassed)
{
    // The target is set each block; the smoother ramps over outputGainRampSeconds.
    outputGainSmoother.setTargetValue(outputGainTarget(bypassed));
    outputGainSmoother.applyGain(buffer, numSamples);
}

void TavelornAudioProcessor::detectClipping(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (buffer.getMagnitude(c, 0, numSamples) > subEngine.config().clipThreshold)
            clipFlag.store(true, std::memory_order_relaxed);
}

//==============================================================================
tavelorn::dsp::PlaybackProfile TavelornAudioProcessor::currentProfile() const
{
    // Fields in the order low frequency, rolloff, sub upper frequency.
    return {raw.profileLowHz->load(), raw.profileRolloff->load(), raw.profileSubUpperHz->load()};
}

void TavelornAudioProcessor::setChainOrder(const juce::String& order)
{
    storeChainOrder(tavelorn::state::parseChainOrder(order));
}

void TavelornAudioProcessor::storeChainOrder(const tavelorn::state::ChainOrder& order)
{
    tavelorn::state::setChainOrder(parameters.state, order);
    // The tree is for the session; the audio thread only reads the packed atomic.
    chainOrderPacked.store(tavelorn::state::packChainOrder(order), std::memory_order_relaxed);
}

juce::String TavelornAudioProcessor::chainOrderString() const
{
    // Built from the atomic, so it reflects the order last stored.
    return tavelorn::state::chainOrderToString(
        tavelorn::state::unpackChainOrder(chainOrderPacked.load(std::memory_order_relaxed)));
}

float TavelornAudioProcessor::preferredHistorySeconds() const
{
    return tavelorn::state::prefHistorySeconds(parameters.state);
}

void TavelornAudioProcessor::setPreferredHistorySeconds(float seconds)
{
    tavelorn::state::setPrefHistorySeconds(parameters.state, seconds);
    // Both the tree and the monitor store change, so the session and the live history agree.
    monitorService.store.setHistorySeconds(seconds);
}

float TavelornAudioProcessor::preferredAssumedSpl() const
{
    return tavelorn::state::prefAssumedSplAt0Dbfs(parameters.state);
}

void TavelornAudioProcessor::setPreferredAssumedSpl(float spl)
{
    tavelorn::state::setPrefAssumedSplAt0Dbfs(parameters.state, spl);
    monitorService.store.setAssumedSplAt0Dbfs(spl);
}

//==============================================================================
void TavelornAudioProcessor::getStateInformation(juce::MemoryBlock& dest)
{
    // A manual analysis always travels with the session; an automatic one only while the
    // profile learned from it is applied.
    const bool keepAnalysis =
        learnCapture.hasAnalysis() && (!learnCapture.analysisIsAuto() || isLearnApplied());
    // copyState gives writeSession a copy of the tree; the analysis pointer is null when it is not
    // kept.
    tavelorn::state::writeSession(parameters.copyState(),
                                  keepAnalysis ? &learnCapture.analysis() : nullptr, dest);
}

void TavelornAudioProcessor::restoreLearnedData()
{
    namespace state = tavelorn::state;
    const auto& tree = parameters.state;
    // An absent or damaged text decodes to an empty record, which leaves nothing learned.
    subEngine.setLearnedReference(state::appliedReference(tree));
    subEngine.setLearnedEnvelope(state::appliedEnvelope(tree));
    // One correction curve is shared by the harmonic engine and the presence EQ.
    const auto correction = state::appliedHarmCorrection(tree);
    harmEngine.setCorrectionCurve(correction);
    presenceEq.setCorrectionCurve(correction);
    learnCapture.restoreAnalysis(state::learnAnalysis(tree));
}

void TavelornAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    namespace state = tavelorn::state;
    auto session = state::readSession(data, sizeInBytes);
    // An unreadable session leaves the current state untouched.
    if (!session)
        return;

    // The tree is replaced first; every later step reads from the restored tree.
    parameters.replaceState(session->tree);
    state::carryOverOlderSettings(parameters, session->older);
    restoreLearnedData();
    // Copies the restored order to the atomic the audio thread reads.
    storeChainOrder(state::chainOrder(parameters.state));
    // The automatic capture and the monitor store are set from the restored preferences.
    learnCapture.setAutoEnabled(state::uiAutoRecord(parameters.state));
    monitorService.store.setHistorySeconds(preferredHistorySeconds());
    monitorService.store.setAssumedSplAt0Dbfs(preferredAssumedSpl());
}

void TavelornAudioProcessor::applyLearnedProfile(float reference,
                                                 const tavelorn::sub::EnvelopeTemplate& envelope,
                                                 const tavelorn::sub::HarmCorrection& correction)
{
    subEngine.setLearnedReference(reference);
    subEngine.setLearnedEnvelope(envelope);
    harmEngine.setCorrectionCurve(correction);
    presenceEq.setCorrectionCurve(correction);
    // The tree keeps what the engine holds, so a reference it refused is stored as none.
    tavelorn::state::setAppliedProfile(parameters.state, subEngine.learnedReferenceValue(),
                                       envelope, correction);
}

void TavelornAudioProcessor::revertLearnedProfile()
{
    // Clears each learned item in the engines and in the tree, in the same places
    // applyLearnedProfile sets them.
    subEngine.setLearnedReference(0.0f);
    subEngine.clearLearnedEnvelope();
    harmEngine.clearCorrectionCurve();
    presenceEq.clearCorrectionCurve();
    tavelorn::state::clearAppliedProfile(parameters.state);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host's entry point; the host owns the processor it returns.
    return new TavelornAudioProcessor();
}
