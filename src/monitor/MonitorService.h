#pragma once

#include "dsp/AnalysisChain.h"
#include "monitor/MonitorConstants.h"
#include "monitor/MonitorRollingStore.h"
#include "monitor/NoteWaveformRing.h"

#include <juce_events/juce_events.h>

#include <array>

namespace tavelorn::monitor
{
/** Builds the monitor's history in the background: twenty times a second, for as long as
    the processor lives and whether or not an editor is open, it moves the analysis chain's
    frames into the rolling store. Also owns the two note waveform rings the processor feeds
    and remembers the last frame for the live readout. */
class MonitorService : public juce::Timer
{
public:
    /** Message thread: starts the timer. */
    explicit MonitorService(dsp::AnalysisChain& chain);
    ~MonitorService() override;

    /** Message thread: the timer's work, callable directly. Reads the frame FIFO until it is
        empty and adds each frame, in order, to the store. */
    void drainFrames();
    void timerCallback() override { drainFrames(); }

    /** While no block runs (the processor's prepare): both rings keep 400 ms in 128 buckets
        at this rate. */
    void prepareWaveforms(double sampleRate);

    /** Message thread: empties the store now; the rings empty at the next audio block. */
    void resetMonitor();

    /** Message thread: whether the last frame read was above the gate. */
    bool hasRecentSignal() const;
    /** Message thread: the last frame read (default until one arrives). */
    dsp::AnalysisFrame lastFrame() const { return latestFrame; }

    /** Message thread only. */
    MonitorRollingStore store;
    /** Written by the audio thread (the dry mono input), read by the message thread. */
    NoteWaveformRing inputWaveforms;
    /** Written by the audio thread (the processed mono mix), read by the message thread. */
    NoteWaveformRing outputWaveforms;

private:
    dsp::AnalysisChain& analysisChain;
    dsp::AnalysisFrame latestFrame;
    std::array<dsp::AnalysisFrame, k::monitor::drainBatchFrames> batch{};

    JUCE_DECLARE_NON_COPYABLE(MonitorService)
};

} // namespace tavelorn::monitor
