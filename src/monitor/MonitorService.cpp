/*
 * Runs the monitor's timer: each tick drains the analysis chain's frame FIFO into the rolling
 * store and keeps the newest frame for the readout, while the reset and waveform calls pass on to
 * the store and both rings.
 */
#include "monitor/MonitorService.h"
#include "monitor/MonitorConstants.h"

namespace tavelorn::monitor
{
MonitorService::MonitorService(dsp::AnalysisChain& chain)
    : analysisChain(chain)
{
    startTimerHz(k::monitor::drainRateHz);
}

MonitorService::~MonitorService()
{
    stopTimer();
}

void MonitorService::drainFrames()
{
    // Reads repeat until one returns nothing, so a backlog larger than one 64-frame batch is
    // emptied within a single tick.
    for (;;)
    {
        const int read = analysisChain.readFrames(batch.data(), static_cast<int>(batch.size()));
        if (read <= 0)
            return;
        for (int i = 0; i < read; ++i)
        {
            const auto& frame = batch[static_cast<size_t>(i)];
            store.addFrame(frame);
            latestFrame = frame;
        }
    }
}

void MonitorService::prepareWaveforms(double sampleRate)
{
    for (auto* ring : {&inputWaveforms, &outputWaveforms})
        ring->prepare(sampleRate, k::monitor::waveformWindowMs, k::monitor::waveformMaxBuckets);
}

void MonitorService::resetMonitor()
{
    store.clear();
    inputWaveforms.requestReset();
    outputWaveforms.requestReset();
}

bool MonitorService::hasRecentSignal() const
{
    // Only the last frame read is judged, against the store's own gate.
    return latestFrame.totalDb > store.config().gateDb;
}

} // namespace tavelorn::monitor
