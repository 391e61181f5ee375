#include "Parameters.h"
#include "PluginProcessor.h"
#include "dsp/InputGuard.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace tavelorn::test;
namespace p = tavelorn::params;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

const juce::ParameterID* const engineSwitches[] = {&p::subEnabled,  &p::harmEnabled,
                                                   &p::satEnabled,  &p::presenceEnabled,
                                                   &p::compEnabled, &p::wideEnabled};

bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(c, i)))
                return false;
    return true;
}

TEST(InputGuard, ReplacesOnlyWhatNoFilterCanRecoverFrom)
{
    struct Case
    {
        float in;
        float out;
        int changed;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0},     {-1.0f, -1.0f, 0},       {1000.0f, 1000.0f, 0},
        {nan, 0.0f, 1},      {inf, 0.0f, 1},          {-inf, 0.0f, 1},
        {1e30f, 1000.0f, 1}, {-2000.0f, -1000.0f, 1}, {1e-40f, 1e-40f, 0},
    };
    // At every place of a block whose length is not a multiple of four: the first samples
    // are checked four at a time, the last ones alone.
    constexpr int length = 13;
    for (const auto& c : cases)
        for (int at = 0; at < length; ++at)
        {
            juce::AudioBuffer<float> buffer(2, length);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.25f, length);
            buffer.setSample(0, at, c.in);
            EXPECT_EQ(tavelorn::dsp::guardInput(buffer, 2, length), c.changed) << c.in << at;
            for (int i = 0; i < length; ++i)
            {
                EXPECT_EQ(buffer.getSample(0, i), i == at ? c.out : 0.25f) << c.in << at;
                EXPECT_EQ(buffer.getSample(1, i), 0.25f);
            }
        }
}

// A burst of NaN and infinities in the middle of a bass note, with no engine, each engine
// alone and all of them on: the output is finite again within 100 ms of clean input and the
// pitch tracker finds the note again.
TEST(NonFiniteInput, OutputRecoversAndTrackingResumes)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    std::vector<std::vector<const juce::ParameterID*>> configurations{{}};
    for (const auto* id : engineSwitches)
        configurations.push_back({id});
    configurations.emplace_back(std::begin(engineSwitches), std::end(engineSwitches));

    for (const auto& switches : configurations)
    {
        TavelornAudioProcessor processor;
        for (const auto* id : switches)
            setPlain(processor, *id, 1.0f);
        processor.prepareToPlay(rate, block);
        SCOPED_TRACE(switches.empty()
                         ? juce::String("none")
                         : (switches.size() > 1 ? juce::String("all") : switches[0]->getParamID()));

        int position = 0;
        const auto run = [&](int blocks, bool poisoned)
        {
            bool finite = true;
            for (int b = 0; b < blocks; ++b, position += block)
            {
                juce::AudioBuffer<float> buffer(2, block);
                fillSine(buffer, rate, 55.0, 0.5f, position);
                if (poisoned)
                    for (int i = 0; i < block; i += 3)
                        buffer.setSample(i % 2, i, i % 9 == 0 ? nan : (i % 2 == 0 ? inf : -inf));
                process(processor, buffer);
                finite = finite && allFinite(buffer);
            }
            return finite;
        };

        run(190, false); // about a second of the note
        run(10, true);   // about 50 ms of damage
        const int blocksIn100ms = static_cast<int>(0.1 * rate) / block + 1;
        run(blocksIn100ms, false);
        EXPECT_TRUE(run(100, false)) << "output still not finite 100 ms after clean input";
        const auto note = processor.analysisChain.currentNoteState();
        EXPECT_TRUE(note.voiced);
        EXPECT_EQ(note.note, 33);
    }
}

// A 10 ms burst of infinities in a held bass note, with no engine, each engine alone and all
// of them on: silence replaces it, so no spike reaches the output (an infinity read as
// +60 dBFS came out at 1000 and more) and a second later the level is that of a clean run
// (the compressor had come out 2.6 dB louder).
TEST(NonFiniteInput, InfinitiesNeverReachTheOutputNorMoveTheLevelAfter)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    constexpr int length = 563 * block; // about 3 s
    constexpr int burstStart = 48000, burstLength = 480;
    constexpr int laterStart = burstStart + 48000, laterLength = 24000;
    std::vector<std::vector<const juce::ParameterID*>> configurations{{}};
    for (const auto* id : engineSwitches)
        configurations.push_back({id});
    configurations.emplace_back(std::begin(engineSwitches), std::end(engineSwitches));

    const auto render = [&](const std::vector<const juce::ParameterID*>& switches, bool burst)
    {
        TavelornAudioProcessor processor;
        for (const auto* id : switches)
            setPlain(processor, *id, 1.0f);
        processor.prepareToPlay(rate, block);
        juce::AudioBuffer<float> output(2, length);
        for (int start = 0; start < length; start += block)
        {
            juce::AudioBuffer<float> buffer(2, block);
            fillSine(buffer, rate, 55.0, 0.3f, start);
            for (int i = 0; i < block; ++i)
                if (burst && start + i >= burstStart && start + i < burstStart + burstLength)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample(c, i, (i + c) % 2 == 0 ? inf : -inf);
            process(processor, buffer);
            for (int c = 0; c < 2; ++c)
                output.copyFrom(c, start, buffer, c, 0, block);
        }
        return output;
    };
    const auto rmsDb = [](const juce::AudioBuffer<float>& buffer, int start, int n)
    { return juce::Decibels::gainToDecibels(buffer.getRMSLevel(0, start, n), -200.0f); };

    for (const auto& switches : configurations)
    {
        SCOPED_TRACE(switches.empty()
                         ? juce::String("none")
                         : (switches.size() > 1 ? juce::String("all") : switches[0]->getParamID()));
        const auto clean = render(switches, false);
        const auto burst = render(switches, true);
        ASSERT_TRUE(allFinite(burst));
        const float cleanPeak = clean.getMagnitude(0, length);
        // The note restarting after the gap may overshoot a little; a spike is 60 dB.
        EXPECT_LE(burst.getMagnitude(0, length), 2.0f * cleanPeak) << "clean peak " << cleanPeak;
        EXPECT_NEAR(rmsDb(burst, laterStart, laterLength), rmsDb(clean, laterStart, laterLength),
                    1.0);
    }
}

// What a host may do to a plug-in, all at once: odd rates and maximum block sizes, blocks of
// every size up to the maximum (0 and 1 included), automation on every parameter, chain-order
// changes, bypass and MONO, state saved and restored between blocks, damaged input samples.
TEST(HostTorture, EverythingAtOnceStaysFiniteBoundedAndAllocationFree)
{
    const double rates[] = {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
    const int maxBlocks[] = {1, 13, 256, 4096, 8192};
    const char* orders[] = {"", "comp,sat", "sat,comp,wide,harm,eq", "wide , sat", "eq,wide"};
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);

    for (const double rate : rates)
        for (const int maxBlock : maxBlocks)
        {
            TavelornAudioProcessor processor;
            processor.prepareToPlay(rate, maxBlock);
            const auto& parameters = processor.getParameters();
            juce::AudioBuffer<float> buffer(2, maxBlock);
            juce::MidiBuffer midi;
            std::uniform_int_distribution<int> blockSize(0, maxBlock);
            std::size_t allocations = 0;
            float peak = 0.0f;
            bool finite = true;
            int position = 0;

            for (int call = 0; call < 300; ++call)
            {
                if (call % 4 == 0)
                    for (auto* parameter : parameters)
                        parameter->setValueNotifyingHost(unit(random));
                if (call % 37 == 0)
                    processor.setChainOrder(orders[(call / 37) % 5]);
                processor.monoFoldDown = unit(random) < 0.2f;
                if (call % 50 == 25)
                {
                    juce::MemoryBlock state;
                    processor.getStateInformation(state);
                    processor.setStateInformation(state.getData(),
                                                  static_cast<int>(state.getSize()));
                }

                const int n = call % 17 == 0 ? 0 : (call % 19 == 0 ? 1 : blockSize(random));
                buffer.setSize(2, n, false, false, true);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                    {
                        const double t = static_cast<double>(position + i) / rate;
                        float x = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 41.2 * t));
                        x += 0.5f * (2.0f * unit(random) - 1.0f); // full-scale noise on top
                        buffer.setSample(c, i, x);
                    }
                if (call % 61 == 0 && n > 0)
                    buffer.setSample(0, n / 2, nan);
                position += n;

                {
                    const ScopedAllocationCounter counter;
                    processor.processBlock(buffer, midi);
                    allocations += counter.count();
                }
                finite = finite && allFinite(buffer);
                for (int c = 0; c < 2 && n > 0; ++c)
                    peak = std::max(peak, buffer.getMagnitude(c, 0, n));
            }
            SCOPED_TRACE(juce::String(rate) + " Hz, max block " + juce::String(maxBlock));
            EXPECT_TRUE(finite);
            EXPECT_EQ(allocations, 0u);
            // Input peaks near 1; the largest lifts (output +12 dB, compressor +9 dB with its
            // level match, added sub and harmonics) stay far below this.
            EXPECT_LT(peak, 64.0f);
        }
}

} // namespace

namespace
{
// Found by fuzzing the state loader: a stored chain order holding bytes that are not UTF-8
// once crashed the text splitter. The session must load, keep a valid order and play.
TEST(HostileState, MalformedTextInAStoredSessionLoadsSafely)
{
    const auto file = juce::File(TAVELORN_FIXTURES_DIR).getChildFile("state-malformed-utf8.bin");
    juce::MemoryBlock blob;
    ASSERT_TRUE(file.loadFileAsData(blob));

    TavelornAudioProcessor processor;
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_EQ(processor.chainOrderString(), "sub,eq,harm,sat,wide,comp");

    processor.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    tavelorn::test::fillSine(buffer, 48000.0, 55.0, 0.5f);
    tavelorn::test::process(processor, buffer);
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    EXPECT_GT(saved.getSize(), 0u);
}
} // namespace

namespace
{
// Also found by fuzzing: text whose multibyte sequences are cut made the framework's XML
// reader run past the end of the blob. Such a blob is refused and the session stays as it was.
TEST(HostileState, CutMultibyteTextIsRefusedAndChangesNothing)
{
    const auto file = juce::File(TAVELORN_FIXTURES_DIR).getChildFile("state-truncated-utf8.bin");
    juce::MemoryBlock blob;
    ASSERT_TRUE(file.loadFileAsData(blob));

    TavelornAudioProcessor processor;
    processor.setChainOrder("comp,sat");
    tavelorn::test::setPlain(processor, tavelorn::params::wideAmount, 33.0f);
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_EQ(processor.chainOrderString(), "sub,eq,harm,comp,wide,sat");
    EXPECT_FLOAT_EQ(
        processor.parameters.getRawParameterValue(tavelorn::params::wideAmount.getParamID())
            ->load(),
        33.0f);
}
} // namespace

namespace
{
// Also found by fuzzing: the framework's XML reader loops for ever on a processing
// instruction followed by text inside an element. Such a blob is refused at once and the
// session stays as it was; the one declaration a saved session starts with still loads.
TEST(HostileState, StrayProcessingInstructionIsRefusedAndChangesNothing)
{
    const auto blobOf = [](const juce::String& xml)
    {
        juce::MemoryOutputStream out;
        out.write("VC2!", 4);
        const auto text = xml.toStdString();
        out.writeInt(static_cast<int>(text.size()));
        out.write(text.data(), text.size());
        return out.getMemoryBlock();
    };
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const struct
    {
        const char* what;
        juce::String xml;
        bool loads;
    } cases[] = {
        {"declaration, then the session",
         declaration + " <TavelornState chainOrder=\"sub,wide,comp,sat,harm,eq\"/>", true},
        {"no declaration", "<TavelornState chainOrder=\"sub,wide,comp,sat,harm,eq\"/>", true},
        {"an instruction and text inside",
         declaration +
             "<TavelornState chainOrder=\"sub,wide,comp,sat,harm,eq\"><?x?>text</TavelornState>",
         false},
        {"a second declaration", declaration + declaration + "<TavelornState/>", false},
        {"an unclosed declaration",
         "<?xml <TavelornState chainOrder=\"sub,wide,comp,sat,harm,eq\"/>", false},
    };
    for (const auto& c : cases)
    {
        TavelornAudioProcessor processor;
        processor.setChainOrder("comp,wide");
        const auto blob = blobOf(c.xml);
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        const bool loaded = processor.chainOrderString() == "sub,wide,comp,sat,harm,eq";
        EXPECT_EQ(loaded, c.loads) << c.what << ": " << processor.chainOrderString();
    }
}
} // namespace
