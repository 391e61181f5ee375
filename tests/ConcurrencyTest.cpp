/*
 * Exercises the processor across threads. One thread plays 3000 blocks through processBlock while
 * the test thread repeatedly reads every tap and snapshot. It also swaps learned curves and
 * envelopes, changes the chain order, MONO and a parameter, until the audio thread signals it has
 * finished. The two helpers build valid learned records with every value set to one constant.
 * prepareToPlay runs before the audio thread starts, and the thread is joined before the result is
 * checked.
 */
#include "Parameters.h"
#include "PluginProcessor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace tavelorn::test;
namespace p = tavelorn::params;

tavelorn::sub::HarmCorrection cutCurve(float value)
{
    tavelorn::sub::HarmCorrection correction;
    correction.valid = true;
    // Every value in the curve is the same, so the record is valid but carries no shape.
    correction.values.fill(value);
    return correction;
}

tavelorn::sub::EnvelopeTemplate envelope(float level)
{
    tavelorn::sub::EnvelopeTemplate t;
    t.valid = true;
    for (auto& curve : t.curves)
    {
        curve.valid = true;
        curve.points.fill(level);
    }
    return t;
}

// Everything the editor and the host do on their threads while the audio thread plays: read
// the taps and snapshots, drain the frames into the monitor store, take waveform snapshots,
// swap learned data, change the chain order, MONO and parameters. Under the thread sanitizer
// this must produce no report; in every build the output stays finite.
TEST(Concurrency, EditorAndHostWorkWhileTheAudioThreadPlays)
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;
    TavelornAudioProcessor processor;
    // Sub, harm, sat, presence, comp and wide are switched on, so those engines run during the
    // test.
    for (const auto* id : {&p::subEnabled, &p::harmEnabled, &p::satEnabled, &p::presenceEnabled,
                           &p::compEnabled, &p::wideEnabled})
        setPlain(processor, *id, 1.0f);
    processor.prepareToPlay(rate, block);

    std::atomic<bool> finished{false};
    std::atomic<bool> finite{true};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, block);
            juce::MidiBuffer midi;
            // 3000 blocks of 128 samples: 384000 samples, 8 seconds at 48 kHz.
            for (int b = 0; b < 3000; ++b)
            {
                // The tone steps every 400 blocks through 55, 110 and 165 Hz.
                fillSine(buffer, rate, 55.0 * (1 + (b / 400) % 3), 0.6f, b * block);
                processor.processBlock(buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        if (!std::isfinite(buffer.getSample(c, i)))
                            finite = false;
            }
            finished = true;
        });

    std::vector<float> scratch(8192);
    const char* orders[] = {"comp,sat", "", "wide,eq,sat"};
    // The number of rounds depends on thread timing; the loop only ends when the audio thread has
    // finished.
    for (int round = 0; !finished; ++round)
    {
        processor.readPostMixTap(scratch.data(), 8192);
        processor.readPostEqTap(scratch.data(), 8192);
        processor.readMonitorPostTap(scratch.data(), 8192);
        processor.analysisChain.readAudioTap(scratch.data(), 8192);
        processor.analysisChain.readAudioTap2(scratch.data(), 8192);
        processor.monitorService.drainFrames();
        [[maybe_unused]] const auto map = processor.monitorService.store.computeMap();
        [[maybe_unused]] const auto in = processor.monitorService.inputWaveforms.snapshot();
        [[maybe_unused]] const auto out = processor.monitorService.outputWaveforms.snapshot();
        [[maybe_unused]] const auto sub = processor.subEngine.snapshot();
        [[maybe_unused]] const auto harm = processor.harmEngine.snapshot();
        [[maybe_unused]] const auto eq = processor.presenceEq.snapshot();
        [[maybe_unused]] const auto comp = processor.compEngine.snapshot();
        [[maybe_unused]] const auto wide = processor.wideEngine.snapshot();
        [[maybe_unused]] const auto sat = processor.satEngine.snapshot();
        processor.consumeClipFlag();

        // Rounds divisible by several of 3, 7 and 11 do each of those steps in turn; round 0 and
        // round 21 set the learned data and then clear it within the same round.
        if (round % 3 == 0)
        {
            processor.subEngine.setLearnedEnvelope(envelope(0.5f + 0.01f * (round % 10)));
            processor.harmEngine.setCorrectionCurve(cutCurve(1.5f));
            processor.presenceEq.setCorrectionCurve(cutCurve(-2.0f));
            processor.subEngine.setLearnedReference(0.1f);
        }
        if (round % 7 == 0)
        {
            processor.subEngine.clearLearnedEnvelope();
            processor.harmEngine.clearCorrectionCurve();
            processor.presenceEq.clearCorrectionCurve();
            processor.monitorService.inputWaveforms.requestReset();
        }
        if (round % 11 == 0)
            processor.setChainOrder(orders[(round / 11) % 3]);
        // MONO is held in every fifth round and released in the others.
        processor.monoFoldDown = round % 5 == 0;
        setPlain(processor, p::subAmount, static_cast<float>(round % 150));
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_TRUE(finite);
}

} // namespace
