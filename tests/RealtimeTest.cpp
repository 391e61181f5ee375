#include "Parameters.h"
#include "PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace tavelorn::test;
namespace p = tavelorn::params;

// Every switch on, every block size from 1 to the maximum, parameters, chain order and
// MONO changing between blocks, a manual capture recording and then the automatic capture
// collecting: processBlock must never touch the heap.
TEST(Realtime, ProcessBlockNeverAllocates)
{
    constexpr int maxBlock = 512;
    constexpr double rate = 48000.0;
    TavelornAudioProcessor processor;
    for (const auto* id : {&p::subEnabled, &p::harmEnabled, &p::satEnabled, &p::presenceEnabled,
                           &p::compEnabled, &p::wideEnabled})
        setPlain(processor, *id, 1.0f);
    // A learned cut on every note, so the presence EQ filters rather than passing through.
    tavelorn::sub::HarmCorrection cut;
    cut.valid = true;
    cut.values.fill(-2.0f);
    processor.presenceEq.setCorrectionCurve(cut);
    processor.prepareToPlay(rate, maxBlock);
    processor.learnCapture.stopTimer(); // drained below, outside the counted calls
    processor.learnCapture.recordNew();

    juce::AudioBuffer<float> buffer(2, maxBlock);
    juce::MidiBuffer midi;
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> blockSize(1, maxBlock);
    const char* orders[] = {"comp,sat", "", "sat,comp,wide,harm,eq", "wide,sat"};
    std::vector<float> tapReader(static_cast<size_t>(maxBlock));

    std::size_t allocations = 0;
    int samplePosition = 0;
    for (int block = 0; block < 4000; ++block)
    {
        const int n = blockSize(random);
        buffer.setSize(2, n, false, false, true);
        fillSine(buffer, rate, 55.0, 0.7f, samplePosition);
        samplePosition += n;

        if (block % 97 == 0)
            processor.setChainOrder(orders[(block / 97) % 4]);
        if (block % 50 == 0)
            setPlain(processor, p::outputGain, static_cast<float>(block % 36) - 24.0f);
        if (block % 333 == 0)
            setPlain(processor, p::bypass, (block / 333) % 2 == 0 ? 1.0f : 0.0f);
        processor.monoFoldDown = (block / 200) % 2 == 1;

        {
            const ScopedAllocationCounter counter;
            processor.processBlock(buffer, midi);
            allocations += counter.count();
        }
        processor.readPostMixTap(tapReader.data(), maxBlock);
        if (block % 40 == 0)
        {
            processor.learnCapture.drainNow();
            processor.learnCapture.drainAutoNow();
        }
        if (block == 2000) // the rest of the run feeds the automatic capture
        {
            EXPECT_GT(processor.learnCapture.capturedSeconds(), 5.0);
            processor.learnCapture.resetCapture();
        }
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_FALSE(processor.learnCapture.droppedAudio());
    EXPECT_TRUE(processor.learnCapture.autoCollecting());
    EXPECT_GT(processor.learnCapture.autoSeconds(), 0.0);
}

TEST(Realtime, AllocationCounterSeesHeapUse)
{
    const ScopedAllocationCounter counter;
    std::vector<float> standard(1000);
    const auto afterOperatorNew = counter.count();
    juce::HeapBlock<float> framework(100); // straight to malloc
    standard[0] = framework[0] = 1.0f;
    EXPECT_GE(afterOperatorNew, 1u);
#if !TAVELORN_SANITIZED_ALLOCATOR // sanitizer builds own malloc; there only new is counted
    EXPECT_GT(counter.count(), afterOperatorNew);
#endif
    EXPECT_EQ(standard[0], framework[0]);
}

} // namespace
