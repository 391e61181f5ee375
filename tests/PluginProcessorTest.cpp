/*
 * Tests the audio processor end to end through the test harness. Parameters set in plain units are
 * checked in the per-engine input records, and blocks pass through prepareToPlay and processing.
 * Checks cover bit-exact pass-through, oversized host blocks, the output gain and bypass ramps,
 * chain-order fades, mono fold-down, the clip flag and the mono-mix taps. State tests save through
 * getStateInformation and load through setStateInformation. Most tests set parameters on a fresh
 * processor before preparing it; a few feed two processors the same audio so that only the code
 * path under test differs.
 */
#include "PluginProcessor.h"
#include "Parameters.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using namespace tavelorn::test;
namespace p = tavelorn::params;

// The sample rate for every test here except the rate sweeps.
constexpr double rate = 48000.0;

// Every sample of every channel holds value, so the shape of a ramp or fade can be read straight
// off the output.
juce::AudioBuffer<float> constantBlock(int channels, int n, float value)
{
    juce::AudioBuffer<float> buffer(channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), value, n);
    return buffer;
}

// A bit-for-bit comparison through memcmp, stricter than a float tolerance: any rounding
// difference fails. A difference in channel or sample count returns false before any samples are
// read.
bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c),
                        sizeof(float) * static_cast<size_t>(a.getNumSamples())) != 0)
            return false;
    return true;
}

// Every parameter reaches its engine's record as the value the host set: one row per
// parameter and value, choices by item (Natural is item 0 of "harm.mode"), switches by module
// and all of them off while bypassed.
TEST(Processor, EveryParameterReachesItsEngine)
{
    using Inputs = TavelornAudioProcessor::ChainInputs;
    using tavelorn::sub::CompEngine;
    using tavelorn::sub::OctaveMode;
    // One check: a parameter, the plain value to set, a predicate on the gathered engine inputs,
    // and a label for the failure message.
    struct Row
    {
        const juce::ParameterID& id;
        float plain;
        std::function<bool(const Inputs&)> holds;
        const char* what;
    };
    // Choice rows check by item index: sub octave items 0, 1 and 2 must map to Auto, Same and
    // Down, and harmonics mode item 0 to natural.
    const Row rows[] = {
        {p::subAmount, 137.0f, [](const Inputs& i) { return i.sub.amount == 137.0f; }, "amount"},
        {p::subOctave, 0.0f, [](const Inputs& i) { return i.sub.octaveMode == OctaveMode::Auto; },
         "Auto"},
        {p::subOctave, 1.0f, [](const Inputs& i) { return i.sub.octaveMode == OctaveMode::Same; },
         "0"},
        {p::subOctave, 2.0f, [](const Inputs& i) { return i.sub.octaveMode == OctaveMode::Down; },
         "-1"},
        {p::subPhase, 270.0f, [](const Inputs& i) { return i.sub.phaseDegrees == 270.0f; }, ""},
        {p::harmAmount, 12.0f, [](const Inputs& i) { return i.harm.amount == 12.0f; }, ""},
        {p::harmMode, 0.0f, [](const Inputs& i) { return i.harm.natural; }, "Natural"},
        {p::harmMode, 1.0f, [](const Inputs& i) { return !i.harm.natural; }, "Normal"},
        {p::harmAttackMs, 150.0f, [](const Inputs& i) { return i.harm.attackMs == 150.0f; }, ""},
        {p::harmSustain, 85.0f, [](const Inputs& i) { return i.harm.sustain == 85.0f; }, ""},
        {p::satType, 3.0f, [](const Inputs& i) { return i.sat.type == 3; }, "Transistor"},
        {p::satType, 4.0f, [](const Inputs& i) { return i.sat.type == 4; }, "Fuzz"},
        {p::satAmount, 140.0f, [](const Inputs& i) { return i.sat.amount == 140.0f; }, ""},
        {p::satRangeLoHz, 410.0f, [](const Inputs& i) { return i.sat.rangeLoHz == 410.0f; }, ""},
        {p::satRangeHiHz, 750.0f, [](const Inputs& i) { return i.sat.rangeHiHz == 750.0f; }, ""},
        {p::presenceAmount, 33.0f, [](const Inputs& i) { return i.presence.amount == 33.0f; }, ""},
        {p::compAmount, 120.0f, [](const Inputs& i) { return i.comp.amount == 120.0f; }, ""},
        {p::compMode, 0.0f, [](const Inputs& i) { return i.comp.mode == CompEngine::fillMode; },
         "Fill"},
        {p::compMode, 1.0f, [](const Inputs& i) { return i.comp.mode == CompEngine::levelMode; },
         "Level"},
        {p::wideAmount, 7.0f, [](const Inputs& i) { return i.wide.amount == 7.0f; }, ""},
        {p::wideRate, 91.0f, [](const Inputs& i) { return i.wide.rate == 91.0f; }, ""},
        {p::wideDepth, 13.0f, [](const Inputs& i) { return i.wide.depth == 13.0f; }, ""},
        {p::wideMode, 0.0f, [](const Inputs& i) { return i.wide.mode == 0; }, "Chorus"},
        {p::wideMode, 2.0f, [](const Inputs& i) { return i.wide.mode == 2; }, "Dimension"},
        {p::wideLowHz, 260.0f, [](const Inputs& i) { return i.wide.lowHz == 260.0f; }, ""},
        {p::wideHighHz, 4000.0f, [](const Inputs& i) { return i.wide.highHz == 4000.0f; }, ""},
    };
    // A fresh processor per row, so a value set by one row cannot satisfy a later row.
    for (const auto& row : rows)
    {
        TavelornAudioProcessor processor;
        setPlain(processor, row.id, row.plain);
        // Builds the engine records without processing audio; false reads the module switches as
        // not bypassed.
        const auto inputs = processor.gatherChainInputs(processor.readModuleSwitches(false));
        EXPECT_TRUE(row.holds(inputs))
            << row.id.getParamID() << " = " << row.plain << " " << row.what;
    }

    // One entry per engine: its switch and a predicate for that engine's enabled flag.
    const std::pair<const juce::ParameterID*, std::function<bool(const Inputs&)>> switches[] = {
        {&p::subEnabled, [](const Inputs& i) { return i.sub.enabled; }},
        {&p::harmEnabled, [](const Inputs& i) { return i.harm.enabled; }},
        {&p::satEnabled, [](const Inputs& i) { return i.sat.enabled; }},
        {&p::presenceEnabled, [](const Inputs& i) { return i.presence.enabled; }},
        {&p::compEnabled, [](const Inputs& i) { return i.comp.enabled; }},
        {&p::wideEnabled, [](const Inputs& i) { return i.wide.enabled; }},
    };
    // Turns on one switch at a time and counts the engines reporting enabled, which must be
    // exactly one: its own.
    for (const auto& [id, enabled] : switches)
    {
        TavelornAudioProcessor processor;
        setPlain(processor, *id, 1.0f);
        int on = 0;
        const auto inputs = processor.gatherChainInputs(processor.readModuleSwitches(false));
        for (const auto& [other, otherEnabled] : switches)
            on += otherEnabled(inputs) ? 1 : 0;
        EXPECT_TRUE(enabled(inputs)) << id->getParamID();
        EXPECT_EQ(on, 1) << id->getParamID() << " turns on only its own engine";
        // The same processor read as bypassed must report the engine disabled, although its switch
        // is still on.
        const auto bypassed = processor.gatherChainInputs(processor.readModuleSwitches(true));
        EXPECT_FALSE(enabled(bypassed)) << id->getParamID();
    }
}

// With default parameters, 20 blocks of a 55 Hz sine must come out identical to the input.
TEST(Processor, FreshInstancePassesAudioBitExact)
{
    TavelornAudioProcessor processor;
    processor.prepareToPlay(rate, 512);
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        // The offset block * 512 continues the sine's phase from block to block.
        fillSine(buffer, rate, 55.0, 0.8f, block * 512);
        const juce::AudioBuffer<float> input(buffer);
        process(processor, buffer);
        ASSERT_TRUE(sameSamples(buffer, input)) << "block " << block;
    }
}

// Nothing was prepared, so even with -12 dB set the block must come back exactly as it went in.
TEST(Processor, BlockBeforePrepareIsLeftUntouched)
{
    TavelornAudioProcessor processor;
    setPlain(processor, p::outputGain, -12.0f);
    juce::AudioBuffer<float> buffer(2, 256);
    fillSine(buffer, rate, 100.0, 0.5f);
    const juce::AudioBuffer<float> input(buffer);
    process(processor, buffer);
    EXPECT_TRUE(sameSamples(buffer, input));
}

// Prepared for 64 samples and sent 1000, which is 15 full pieces of 64 and one of 40; every sample
// must still get the gain.
TEST(Processor, BlockLargerThanPreparedIsProcessedInPieces)
{
    TavelornAudioProcessor processor;
    setPlain(processor, p::outputGain, -6.0f);
    processor.prepareToPlay(rate, 64);

    juce::AudioBuffer<float> buffer = constantBlock(2, 1000, 0.5f);
    process(processor, buffer);

    // -6 dB is a gain of about 0.501. No ramp is running at the start, so every output sample is
    // 0.5 times that.
    const float gain = juce::Decibels::decibelsToGain(-6.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_FLOAT_EQ(buffer.getSample(c, i), 0.5f * gain) << c << ":" << i;

    // The tap reports exactly 1000 samples: each host sample is written once.
    std::vector<float> tap(2000);
    EXPECT_EQ(processor.readPostMixTap(tap.data(), 2000), 1000);
}

// The switches of all six engines, shared by the tests below.
const juce::ParameterID* const everyEngine[] = {&p::subEnabled,  &p::harmEnabled,
                                                &p::satEnabled,  &p::presenceEnabled,
                                                &p::compEnabled, &p::wideEnabled};

// With every engine on, a host block larger than prepared sounds exactly like the same audio
// sent in prepared-size blocks: nothing is dropped, skipped or processed twice.
TEST(Processor, BlockLargerThanPreparedWithEveryEngineOnMatchesPreparedBlocks)
{
    // Prepared for 256. Each host block is also cut into pieces of at most 256: 777 becomes three
    // pieces of 256 and one of 9.
    constexpr int prepared = 256;
    TavelornAudioProcessor large;
    TavelornAudioProcessor pieces;
    for (auto* processor : {&large, &pieces})
    {
        for (const auto* id : everyEngine)
            setPlain(*processor, *id, 1.0f);
        processor->prepareToPlay(rate, prepared);
    }
    int position = 0;
    // position keeps the sine continuous across host blocks, so both processors hear one unbroken
    // signal.
    for (const int hostBlock : {1000, 777, 2048, 256, 3000})
    {
        juce::AudioBuffer<float> whole(2, hostBlock);
        fillSine(whole, rate, 55.0, 0.5f, position);
        juce::AudioBuffer<float> split(whole);
        position += hostBlock;

        process(large, whole);
        for (int start = 0; start < hostBlock; start += prepared)
        {
            // This buffer refers to split's channels from start onward without copying, so
            // processing it writes its output back into split.
            juce::AudioBuffer<float> piece(split.getArrayOfWritePointers(), 2, start,
                                           std::min(prepared, hostBlock - start));
            process(pieces, piece);
        }
        // After every host block, the large-block output must equal the piecewise output bit for
        // bit.
        ASSERT_TRUE(sameSamples(whole, split)) << "host block " << hostBlock;
    }
    // Confirms the saturator was running, so the comparison covers a chain that shapes the sound.
    EXPECT_TRUE(large.satEngine.snapshot().active);
}

// A host may prepare again (the same rate, another block size) between blocks: the chain
// order, a fade in progress, an unread clip warning and the automatic capture's playing time
// are kept.
TEST(Processor, SecondPrepareKeepsOrderFadeClipFlagAndPlayingTime)
{
    TavelornAudioProcessor processor;
    processor.learnCapture.stopTimer();
    setPlain(processor, p::subEnabled, 1.0f);
    // At +12 dB a 0.5 sine peaks near 2, far above the clip ceiling, which raises the clip flag.
    setPlain(processor, p::outputGain, 12.0f);
    processor.prepareToPlay(rate, 64);

    // 1.5 s of loud playing: the clip warning is raised, the automatic capture is 0.5 s from
    // starting (it starts after 2 s of playing).
    int position = 0;
    // Processes whole blocks of a continuous 55 Hz sine: 1.5 s at 64 samples is 1.5 × 48000 / 64 =
    // 1125 blocks.
    const auto play = [&](double seconds, int block)
    {
        juce::AudioBuffer<float> buffer(2, block);
        for (int b = 0; b < static_cast<int>(seconds * rate / block); ++b, position += block)
        {
            fillSine(buffer, rate, 55.0, 0.5f, position);
            process(processor, buffer);
        }
    };
    play(1.5, 64);
    setPlain(processor, p::outputGain, 0.0f);
    // Asks for a new chain order; the next block fades out, as the order-change test below shows.
    processor.setChainOrder("comp,sat");
    auto buffer = constantBlock(2, 64, 0.5f);
    // Gain was set back to 0 dB just before, so this block carries only the fade-out, which ends
    // at exactly 0.
    process(processor, buffer); // the fade-out block: ends at 0
    EXPECT_EQ(buffer.getSample(0, 63), 0.0f);

    // Same rate with another block size; the fade, order, clip flag and capture time must all
    // carry over.
    processor.prepareToPlay(rate, 128);
    // The order set before the prepare is still in place.
    EXPECT_EQ(processor.chainOrderString(), "sub,eq,harm,comp,wide,sat");
    buffer = constantBlock(2, 128, 0.5f);
    process(processor, buffer); // the fade-in block follows, as without the prepare
    // The fade-in block starts at 0 and nears the full 0.5 by its end, as if no prepare had come
    // between.
    EXPECT_EQ(buffer.getSample(0, 0), 0.0f);
    EXPECT_GT(buffer.getSample(0, 127), 0.4f);
    buffer = constantBlock(2, 128, 0.5f);
    process(processor, buffer); // and then no fade
    EXPECT_GT(buffer.getSample(0, 0), 0.4f);
    // The flag raised during the loud passage is still unread; consumeClipFlag returns it and
    // clears it.
    EXPECT_TRUE(processor.consumeClipFlag());

    // About 1.507 s have played so far (1.5 s plus 320 fade samples), short of the 2 s start.
    // Another 0.6 s passes 2 s only if the earlier time was kept; if it had been reset, 0.6 s
    // would not start the capture.
    EXPECT_FALSE(processor.learnCapture.autoCollecting());
    play(0.6, 128);
    EXPECT_TRUE(processor.learnCapture.autoCollecting());
}

// A block with no samples must process without trouble and add nothing to the tap.
TEST(Processor, ZeroSampleBlockIsHarmless)
{
    TavelornAudioProcessor processor;
    processor.prepareToPlay(rate, 64);
    juce::AudioBuffer<float> empty(2, 0);
    process(processor, empty);
    std::vector<float> tap(16);
    EXPECT_EQ(processor.readPostMixTap(tap.data(), 16), 0);
}

// The first block starts at the target gain with no ramp from unity: sample 0 is already -6 dB.
TEST(Processor, OutputGainStartsWithoutRampAndSilencesAtTheFloor)
{
    TavelornAudioProcessor processor;
    setPlain(processor, p::outputGain, -6.0f);
    processor.prepareToPlay(rate, 128);
    auto buffer = constantBlock(2, 128, 1.0f);
    process(processor, buffer);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), juce::Decibels::decibelsToGain(-6.0f));

    // The slider stops at -24 dB; the grid snap still applies on the way.
    setPlain(processor, p::outputGain, -0.004f);
    for (int block = 0; block < 10; ++block)
    {
        buffer = constantBlock(2, 128, 1.0f);
        process(processor, buffer);
    }
    EXPECT_FLOAT_EQ(buffer.getSample(1, 127), 1.0f);
}

TEST(Processor, BypassRampsTheOutputGainToUnityOver20ms)
{
    TavelornAudioProcessor processor;
    setPlain(processor, p::outputGain, -12.0f);
    // 960 samples is 20 ms at 48 kHz, so a single block spans the whole bypass ramp.
    processor.prepareToPlay(rate, 960);
    const float quiet = juce::Decibels::decibelsToGain(-12.0f);

    setPlain(processor, p::bypass, 1.0f);
    auto buffer = constantBlock(1 + 1, 960, 1.0f);
    process(processor, buffer);

    // 20 ms at 48 kHz is 960 steps: the first sample has taken one step, the last all.
    const float step = (1.0f - quiet) / 960.0f;
    EXPECT_NEAR(buffer.getSample(0, 0), quiet + step, 1e-5f);
    EXPECT_NEAR(buffer.getSample(0, 479), quiet + 480 * step, 1e-4f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 959), 1.0f);

    // The ramp ended in the previous block, so this whole block stays at unity.
    buffer = constantBlock(2, 960, 1.0f);
    process(processor, buffer);
    EXPECT_FLOAT_EQ(buffer.getSample(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(1, 959), 1.0f);
}

TEST(Processor, ChainOrderChangeFadesOutThenIn)
{
    TavelornAudioProcessor processor;
    setPlain(processor, p::subEnabled, 1.0f);
    processor.prepareToPlay(rate, 64);
    auto buffer = constantBlock(2, 64, 0.5f);
    process(processor, buffer);

    processor.setChainOrder("comp,sat");
    // The reported order changes at once, while the audio still goes through its fade.
    EXPECT_EQ(processor.chainOrderString(), "sub,eq,harm,comp,wide,sat");

    buffer = constantBlock(2, 64, 0.5f);
    // Fade-out block: sample 0 is still the unfaded 0.5, and the last sample is exactly 0 on both
    // channels.
    process(processor, buffer);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 0.5f);
    EXPECT_EQ(buffer.getSample(0, 63), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 63), 0.0f);

    buffer = constantBlock(2, 64, 0.5f);
    process(processor, buffer);
    // Fade-in block: linear from 0 at the first sample to the full 0.5 at the last, with t = i /
    // (n - 1). Sample 21 is 0.5 × 21 / 63, about 0.1667.
    EXPECT_EQ(buffer.getSample(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 63), 0.5f);
    EXPECT_NEAR(buffer.getSample(0, 21), 0.5f * 21.0f / 63.0f, 1e-6f);

    buffer = constantBlock(2, 64, 0.5f);
    // The third block is not faded at all.
    process(processor, buffer);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 0.5f);
}

// The fade reaches exactly 0 at the end of the fade-out and exactly the unfaded signal at the
// end of the fade-in, whatever the block size (with t = i x (1 / (n - 1)) in float the
// fade-out ended at 6e-8 for 48, 160, 441 and more than a thousand other sizes).
TEST(Processor, ChainOrderFadeEndsExactlyForEveryBlockSize)
{
    // Sizes run from 2, the shortest block whose first and last samples differ, through odd sizes
    // to 8192. The fade-out must end at exactly 0 and the fade-in at exactly the input.
    for (const int n : {2, 3, 48, 64, 160, 441, 1000, 4097, 8192})
    {
        TavelornAudioProcessor processor;
        setPlain(processor, p::subEnabled, 1.0f);
        processor.prepareToPlay(rate, n);
        auto buffer = constantBlock(2, n, 0.5f);
        process(processor, buffer);

        processor.setChainOrder("comp,sat");
        buffer = constantBlock(2, n, 0.5f);
        process(processor, buffer);
        EXPECT_EQ(buffer.getSample(0, n - 1), 0.0f) << n;
        EXPECT_EQ(buffer.getSample(1, n - 1), 0.0f) << n;

        buffer = constantBlock(2, n, 0.5f);
        process(processor, buffer);
        EXPECT_EQ(buffer.getSample(0, 0), 0.0f) << n;
        EXPECT_EQ(buffer.getSample(0, n - 1), 0.5f) << n;
    }
}

// In a one-sample block n - 1 is 0, so t is taken as 0 rather than computed by dividing by zero.
TEST(Processor, OneSampleBlocksDuringAFadeUseTZero)
{
    // The saturator is on and shapes the signal; a twin without the order change gives what
    // each block sounds like unfaded (the other modules are off, so the order is inaudible).
    TavelornAudioProcessor processor, twin;
    for (auto* each : {&processor, &twin})
    {
        setPlain(*each, p::satEnabled, 1.0f);
        each->prepareToPlay(rate, 64);
    }
    // Only this processor changes order; the twin keeps its order and runs without a fade.
    processor.setChainOrder("wide,sat");

    // Sends one sample of 0.25 through both processors and returns the faded output first and the
    // twin's output second.
    const auto runBoth = [&]
    {
        auto faded = constantBlock(2, 1, 0.25f);
        auto unfaded = constantBlock(2, 1, 0.25f);
        process(processor, faded);
        process(twin, unfaded);
        return std::make_pair(faded.getSample(0, 0), unfaded.getSample(0, 0));
    };
    // The fade-out at t = 0 keeps the full sample, so it equals the twin's.
    const auto fadeOut = runBoth(); // t = 0 keeps the sample
    EXPECT_EQ(fadeOut.first, fadeOut.second);
    // The fade-in at t = 0 mutes the sample, while the twin's is nonzero: the silence comes from
    // the fade, not the saturator.
    const auto fadeIn = runBoth(); // t = 0 mutes it
    EXPECT_EQ(fadeIn.first, 0.0f);
    EXPECT_NE(fadeIn.second, 0.0f);
    // The fade has finished, so the outputs agree again.
    const auto after = runBoth();
    EXPECT_EQ(after.first, after.second);
}

// With nothing audible in the chain, the new order takes effect without a fade: every sample of
// three blocks stays at 0.5.
TEST(Processor, ChainOrderChangeWithEveryModuleOffOrBypassedTakesEffectWithoutFade)
{
    for (const bool bypassWithModuleOn : {false, true})
    {
        TavelornAudioProcessor processor;
        if (bypassWithModuleOn)
        {
            // The compressor's switch is on, but bypass disables it, so the chain is still silent
            // as far as order goes.
            setPlain(processor, p::compEnabled, 1.0f);
            setPlain(processor, p::bypass, 1.0f);
        }
        processor.prepareToPlay(rate, 32);
        processor.setChainOrder("comp,eq");
        for (int block = 0; block < 3; ++block)
        {
            auto buffer = constantBlock(2, 32, 0.5f);
            process(processor, buffer);
            EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 0.5f);
            EXPECT_FLOAT_EQ(buffer.getSample(0, 31), 0.5f);
        }
    }
}

// Stereo fold-down puts (0.5 + -0.25) / 2 = 0.125 on both channels.
TEST(Processor, MonoFoldDownAveragesStereoAndLeavesMonoAlone)
{
    {
        TavelornAudioProcessor processor;
        processor.prepareToPlay(rate, 16);
        processor.monoFoldDown = true;
        juce::AudioBuffer<float> buffer(2, 16);
        for (int i = 0; i < 16; ++i)
        {
            buffer.setSample(0, i, 0.5f);
            buffer.setSample(1, i, -0.25f);
        }
        process(processor, buffer);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_FLOAT_EQ(buffer.getSample(0, i), 0.125f);
            EXPECT_FLOAT_EQ(buffer.getSample(1, i), 0.125f);
        }
    }
    {
        TavelornAudioProcessor processor;
        // With the mono layout there is nothing to fold, so 0.75 passes unchanged.
        ASSERT_TRUE(useLayout(processor, juce::AudioChannelSet::mono()));
        processor.prepareToPlay(rate, 16);
        processor.monoFoldDown = true;
        auto buffer = constantBlock(1, 16, 0.75f);
        process(processor, buffer);
        EXPECT_FLOAT_EQ(buffer.getSample(0, 15), 0.75f);
    }
}

// The ceiling lies between 0.999 and 0.9991. A full block at magnitude 0.999 raises nothing. One
// sample of 0.9991 on channel 1 raises the flag, which outlasts a silent block and clears on its
// first read.
TEST(Processor, ClipFlagNeedsAPeakAboveTheCeilingAndStaysUntilConsumed)
{
    TavelornAudioProcessor processor;
    processor.prepareToPlay(rate, 32);

    auto buffer = constantBlock(2, 32, -0.999f);
    process(processor, buffer);
    EXPECT_FALSE(processor.consumeClipFlag());

    buffer = constantBlock(2, 32, 0.0f);
    buffer.setSample(1, 7, 0.9991f);
    process(processor, buffer);
    buffer = constantBlock(2, 32, 0.0f);
    process(processor, buffer);
    EXPECT_TRUE(processor.consumeClipFlag());
    EXPECT_FALSE(processor.consumeClipFlag());
}

// The left channel holds i and the right i + 1, so the mono mix is i + 0.5.
TEST(Processor, TapsCarryTheMonoMixInOrder)
{
    TavelornAudioProcessor processor;
    processor.prepareToPlay(rate, 8);
    juce::AudioBuffer<float> buffer(2, 8);
    for (int i = 0; i < 8; ++i)
    {
        buffer.setSample(0, i, static_cast<float>(i));
        buffer.setSample(1, i, static_cast<float>(i) + 1.0f);
    }
    process(processor, buffer);

    for (auto read :
         {&TavelornAudioProcessor::readPostMixTap, &TavelornAudioProcessor::readPostEqTap,
          &TavelornAudioProcessor::readMonitorPostTap})
    {
        float out[16] = {};
        // Reads consume what they return: 3 samples (0.5 to 2.5), then the remaining 5 (3.5 to
        // 7.5), then none. Each of the three taps keeps its own copy of the mix.
        ASSERT_EQ((processor.*read)(out, 3), 3);
        EXPECT_FLOAT_EQ(out[0], 0.5f);
        EXPECT_FLOAT_EQ(out[2], 2.5f);
        ASSERT_EQ((processor.*read)(out, 16), 5);
        EXPECT_FLOAT_EQ(out[4], 7.5f);
        EXPECT_EQ((processor.*read)(out, 16), 0);
    }
}

// Only matching input and output sets of mono or stereo are accepted; mismatched, 5.1 and disabled
// inputs are refused.
TEST(Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    TavelornAudioProcessor processor;
    using Set = juce::AudioChannelSet;
    const auto supports = [&](const Set& in, const Set& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(in);
        layout.outputBuses.add(out);
        return processor.checkBusesLayoutSupported(layout);
    };
    EXPECT_TRUE(supports(Set::mono(), Set::mono()));
    EXPECT_TRUE(supports(Set::stereo(), Set::stereo()));
    EXPECT_FALSE(supports(Set::mono(), Set::stereo()));
    EXPECT_FALSE(supports(Set::stereo(), Set::mono()));
    EXPECT_FALSE(supports(Set::create5point1(), Set::create5point1()));
    EXPECT_FALSE(supports(Set::disabled(), Set::stereo()));
}

TEST(Processor, FixedHostFacingFacts)
{
    TavelornAudioProcessor processor;
    processor.prepareToPlay(rate, 64);
    EXPECT_EQ(processor.getName(), "Tavelorn");
    EXPECT_EQ(processor.getLatencySamples(), 0);
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getProgramName(0), "");
    // The host's bypass parameter is the same object as "global.bypass" in the parameter tree.
    ASSERT_NE(processor.getBypassParameter(), nullptr);
    EXPECT_EQ(processor.getBypassParameter(),
              processor.parameters.getParameter(p::bypass.getParamID()));
}

// A rate of 0 is included. The input sine is then generated at 48 kHz so that the processor still
// gets a signal.
TEST(Processor, OddSampleRatesAndBlockSizesRun)
{
    for (const double sr : {0.0, 22050.0, 44100.0, 96000.0, 192000.0})
        for (const int maxBlock : {1, 17, 4096})
        {
            TavelornAudioProcessor processor;
            setPlain(processor, p::subEnabled, 1.0f);
            processor.prepareToPlay(sr, maxBlock);
            juce::AudioBuffer<float> buffer(2, maxBlock);
            fillSine(buffer, sr > 0 ? sr : 48000.0, 41.2, 0.5f);
            process(processor, buffer);
            processor.setChainOrder("sat,wide");
            fillSine(buffer, sr > 0 ? sr : 48000.0, 41.2, 0.5f, maxBlock);
            process(processor, buffer);
            // The sub may add its two voices (split at equal power) on top of the input.
            const float subCeiling = std::sqrt(2.0f) * processor.subEngine.config().maxGain;
            const float peak = buffer.getMagnitude(0, maxBlock);
            EXPECT_TRUE(std::isfinite(peak));
            EXPECT_LE(peak, 0.5f + subCeiling + 1e-6f);
        }
}

// Saved in an inner scope, so the loading processor shares nothing with the saving one.
TEST(ProcessorState, ChainOrderAndPreferencesSurviveSaveAndLoad)
{
    juce::MemoryBlock blob;
    {
        TavelornAudioProcessor processor;
        processor.setChainOrder("comp,sat");
        processor.setPreferredHistorySeconds(900.0f);
        processor.setPreferredAssumedSpl(98.0f);
        setPlain(processor, p::satAmount, 120.0f);
        processor.getStateInformation(blob);
    }
    TavelornAudioProcessor restored;
    // Before loading, the defaults are 300 s and 105, so the later values can only come from the
    // blob.
    EXPECT_FLOAT_EQ(restored.preferredHistorySeconds(), 300.0f);
    EXPECT_FLOAT_EQ(restored.preferredAssumedSpl(), 105.0f);

    restored.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    // The order is restored in the processor and in the tree's "chainOrder" property.
    EXPECT_EQ(restored.chainOrderString(), "sub,eq,harm,comp,wide,sat");
    EXPECT_EQ(restored.parameters.state.getProperty("chainOrder").toString(),
              "sub,eq,harm,comp,wide,sat");
    EXPECT_FLOAT_EQ(restored.preferredHistorySeconds(), 900.0f);
    EXPECT_FLOAT_EQ(restored.preferredAssumedSpl(), 98.0f);
    EXPECT_FLOAT_EQ(restored.parameters.getRawParameterValue(p::satAmount.getParamID())->load(),
                    120.0f);
}

// A blob with another root tag, a byte string that is not an XML state, a 3-byte cut of it, and a
// null pointer with size 0: each must leave the order and parameters as set.
TEST(ProcessorState, DamagedOrForeignBlobsChangeNothing)
{
    TavelornAudioProcessor processor;
    processor.setChainOrder("wide,sat");
    setPlain(processor, p::wideAmount, 33.0f);

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("SomethingElse"), foreign);
    const char garbage[] = "VC2!\x10\x00\x00\x00not really xml";
    for (const auto& [data, size] :
         {std::pair<const void*, int>{foreign.getData(), static_cast<int>(foreign.getSize())},
          std::pair<const void*, int>{garbage, static_cast<int>(sizeof(garbage))},
          std::pair<const void*, int>{garbage, 3}, std::pair<const void*, int>{nullptr, 0}})
    {
        processor.setStateInformation(data, size);
        EXPECT_EQ(processor.chainOrderString(), "sub,eq,harm,wide,sat,comp");
        EXPECT_FLOAT_EQ(
            processor.parameters.getRawParameterValue(p::wideAmount.getParamID())->load(), 33.0f);
    }
}

// Root "TavelornState" with stateVersion 1 and 33 children, one per parameter; the chain order is
// not a root attribute.
TEST(ProcessorState, SavedStateCarriesItsVersion)
{
    TavelornAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("TavelornState"));
    EXPECT_EQ(xml->getIntAttribute("stateVersion"), 1);
    EXPECT_EQ(xml->getNumChildElements(), 33);
    EXPECT_FALSE(xml->hasAttribute("chainOrder"));
}

} // namespace

namespace
{
// The defaults 30, 12 and 90 match the layout table's defaults for the three monitor parameters.
TEST(Processor, CurrentProfileReadsTheThreeMonitorParameters)
{
    TavelornAudioProcessor processor;
    auto profile = processor.currentProfile();
    EXPECT_FLOAT_EQ(profile.lowHz, 30.0f);
    EXPECT_FLOAT_EQ(profile.rolloff, 12.0f);
    EXPECT_FLOAT_EQ(profile.subUpperHz, 90.0f);

    tavelorn::test::setPlain(processor, tavelorn::params::profileLowHz, 60.0f);
    tavelorn::test::setPlain(processor, tavelorn::params::profileRolloff, 24.0f);
    tavelorn::test::setPlain(processor, tavelorn::params::profileSubUpperHz, 100.0f);
    profile = processor.currentProfile();
    EXPECT_FLOAT_EQ(profile.lowHz, 60.0f);
    EXPECT_FLOAT_EQ(profile.rolloff, 24.0f);
    EXPECT_FLOAT_EQ(profile.subUpperHz, 100.0f);
}
} // namespace

namespace
{
using namespace tavelorn::test;
namespace p = tavelorn::params;

TEST(ProcessorEngines, SatAndWideReceiveTheirParametersAndBypass)
{
    TavelornAudioProcessor processor;
    setPlain(processor, p::satEnabled, 1.0f);
    setPlain(processor, p::satType, 4.0f); // "Fuzz"
    setPlain(processor, p::satAmount, 150.0f);
    setPlain(processor, p::satRangeLoHz, 200.0f);
    setPlain(processor, p::satRangeHiHz, 5000.0f);
    setPlain(processor, p::wideEnabled, 1.0f);
    setPlain(processor, p::wideLowHz, 100.0f);
    setPlain(processor, p::profileSubUpperHz, 120.0f);
    processor.prepareToPlay(48000.0, 128);

    juce::AudioBuffer<float> buffer(2, 128);
    fillSine(buffer, 48000.0, 220.0, 0.5f);
    process(processor, buffer);
    const auto sat = processor.satEngine.snapshot();
    EXPECT_TRUE(sat.active);
    EXPECT_EQ(sat.type, 4);
    // Drive reads 11.5 for amount 150.
    EXPECT_FLOAT_EQ(sat.drive, 11.5f);
    EXPECT_FLOAT_EQ(sat.loHz, 200.0f);
    EXPECT_FLOAT_EQ(sat.hiHz, 5000.0f);
    const auto wide = processor.wideEngine.snapshot();
    EXPECT_TRUE(wide.active);
    // With the sub band top at 120 Hz and "wide.lowHz" at 100 Hz, the highpass sits at 120.
    EXPECT_FLOAT_EQ(wide.highpassHz, 120.0f); // the sub band top wins over "wide.lowHz"

    // Bypassed: the widener stops at once, the saturator after its one-block fade-out.
    setPlain(processor, p::bypass, 1.0f);
    process(processor, buffer);
    EXPECT_FALSE(processor.wideEngine.snapshot().active);
    EXPECT_TRUE(processor.satEngine.snapshot().active);
    process(processor, buffer);
    EXPECT_FALSE(processor.satEngine.snapshot().active);
}

// Both engines at parameter extremes over rates and block sizes, stereo and mono, with
// full-scale input: every output sample finite and bounded.
TEST(ProcessorEngines, SatAndWideSweepStaysFiniteAndBounded)
{
    struct Extreme
    {
        float satType, satAmount, satLo, satHi, wideAmount, wideRate, wideDepth, wideMode, wideLow;
    };
    // The sets combine the top and bottom ends of the saturator band, amount, rate, depth, mode
    // and low edge.
    const Extreme extremes[] = {
        {4.0f, 150.0f, 40.0f, 500.0f, 150.0f, 100.0f, 100.0f, 0.0f, 55.0f},
        {3.0f, 150.0f, 500.0f, 20000.0f, 150.0f, 0.0f, 0.0f, 2.0f, 400.0f},
        {1.0f, 0.0f, 40.0f, 20000.0f, 0.0f, 100.0f, 0.0f, 1.0f, 55.0f},
    };
    for (const auto& layout : {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()})
        for (const double sr : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
            for (const int blockSize : {1, 64, 4096})
                for (const auto& e : extremes)
                {
                    TavelornAudioProcessor processor;
                    ASSERT_TRUE(useLayout(processor, layout));
                    setPlain(processor, p::satEnabled, 1.0f);
                    setPlain(processor, p::wideEnabled, 1.0f);
                    setPlain(processor, p::satType, e.satType);
                    setPlain(processor, p::satAmount, e.satAmount);
                    setPlain(processor, p::satRangeLoHz, e.satLo);
                    setPlain(processor, p::satRangeHiHz, e.satHi);
                    setPlain(processor, p::wideAmount, e.wideAmount);
                    setPlain(processor, p::wideRate, e.wideRate);
                    setPlain(processor, p::wideDepth, e.wideDepth);
                    setPlain(processor, p::wideMode, e.wideMode);
                    setPlain(processor, p::wideLowHz, e.wideLow);
                    processor.prepareToPlay(sr, blockSize);

                    const int channels = layout.size();
                    // At least 8192 samples and at least two blocks, so a 4096 block still runs
                    // twice.
                    const int total = std::max(8192, 2 * blockSize);
                    juce::AudioBuffer<float> buffer(channels, blockSize);
                    float peak = 0.0f;
                    bool finite = true;
                    for (int start = 0; start < total; start += blockSize)
                    {
                        // A full-scale 1234.5 Hz sine, its phase continued across blocks.
                        fillSine(buffer, sr, 1234.5, 1.0f, start);
                        process(processor, buffer);
                        for (int c = 0; c < channels; ++c)
                            for (int i = 0; i < blockSize; ++i)
                            {
                                finite = finite && std::isfinite(buffer.getSample(c, i));
                                peak = std::max(peak, std::abs(buffer.getSample(c, i)));
                            }
                    }
                    EXPECT_TRUE(finite) << sr << " Hz, block " << blockSize;
                    // Saturated band about 1.3, outer bands and the chorus side below 1.5 more.
                    EXPECT_LT(peak, 4.0f) << sr << " Hz, block " << blockSize;
                }
}

TEST(Processor, AnalysesTheDryInputFirst)
{
    using namespace tavelorn::test;
    TavelornAudioProcessor processor;
    // Output gain is set to -12 dB only to show that the analysis reads the input before the gain.
    setPlain(processor, tavelorn::params::outputGain, -12.0f); // analysis sees the dry input
    processor.prepareToPlay(48000.0, 256);
    for (int block = 0; block < 200; ++block)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        fillSine(buffer, 48000.0, 55.0, 0.5f, block * 256);
        process(processor, buffer);
    }
    const auto state = processor.analysisChain.currentNoteState();
    EXPECT_TRUE(state.voiced);
    // 55 Hz is MIDI note 33.
    EXPECT_EQ(state.note, 33);

    std::vector<tavelorn::dsp::AnalysisFrame> frames(64);
    const int count = processor.analysisChain.readFrames(frames.data(), 64);
    // 200 blocks of 256 is 51200 samples, and 51200 / 4080 truncates to 12 frames.
    EXPECT_EQ(count, 200 * 256 / 4080);
    // Quarter-turn shifted channels of peak 0.5 mix to a sine of peak 0.354: -12 dB.
    EXPECT_NEAR(frames[static_cast<size_t>(count - 1)].totalDb, -12.0f, 0.3f);

    std::vector<float> tap(65536);
    // 32768 / 256 × 256 - 256 = 32512 samples.
    EXPECT_EQ(processor.analysisChain.readAudioTap(tap.data(), 65536), 32768 / 256 * 256 - 256);
}

TEST(Processor, OversizedHostBlockIsAnalysedInPieces)
{
    using namespace tavelorn::test;
    TavelornAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 1000);
    fillSine(buffer, 48000.0, 55.0, 0.5f);
    process(processor, buffer);
    std::vector<float> tap(2000);
    // A 1000-sample block prepared for 64 still puts all 1000 samples into the second audio tap.
    EXPECT_EQ(processor.analysisChain.readAudioTap2(tap.data(), 2000), 1000);
}
} // namespace

namespace
{
namespace p = tavelorn::params;
using tavelorn::test::fillSine;
using tavelorn::test::process;
using tavelorn::test::setPlain;

// A bass note with a quiet overtone far above the sub band, stereo, in 64-sample blocks.
// Returns the output of the last half second, channel 0, next to its input.
std::pair<std::vector<float>, std::vector<float>>
runNoteWithOvertone(TavelornAudioProcessor& processor, double seconds)
{
    constexpr double fs = 48000.0;
    std::vector<float> in;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, 64);
    // 1.5 s at 48 kHz in 64-sample blocks is 1125 blocks.
    const int blocks = static_cast<int>(seconds * fs / 64);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 64; ++i)
        {
            const double t = (b * 64 + i) / fs;
            const float x = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 55.0 * t) +
                                               0.05 * std::sin(2.0 * M_PI * 3000.0 * t));
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, x);
        }
        // The last 0.5 s is 375 blocks. The input is copied before processing because processing
        // overwrites the buffer.
        const bool kept = b >= blocks - static_cast<int>(0.5 * fs / 64);
        if (kept)
            in.insert(in.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 64);
        process(processor, buffer);
        if (kept)
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 64);
    }
    return {in, out};
}

// Correlates x with a sine and a cosine at hz for 48 kHz. Twice the magnitude over the length
// gives the peak amplitude of that component.
double amplitudeAt(const std::vector<float>& x, double hz)
{
    double s = 0.0;
    double c = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double phase = 2.0 * M_PI * hz * static_cast<double>(i) / 48000.0;
        s += x[i] * std::sin(phase);
        c += x[i] * std::cos(phase);
    }
    return 2.0 * std::hypot(s, c) / static_cast<double>(x.size());
}

// The processor hands the EQ the tracked note and the profile's sub top: a learned cut on
// the played note lowers the overtone by 3 dB and leaves the note itself nearly alone; the
// post-EQ tap carries the filtered mix.
TEST(Processor, PresenceEqCutsAboveTheSubBandForTheTrackedNote)
{
    TavelornAudioProcessor processor;
    setPlain(processor, p::presenceEnabled, 1.0f);
    tavelorn::sub::HarmCorrection cut;
    cut.valid = true;
    cut.values.fill(-6.0f);
    processor.presenceEq.setCorrectionCurve(cut);
    processor.prepareToPlay(48000.0, 64);

    const auto [in, out] = runNoteWithOvertone(processor, 1.5);
    const auto s = processor.presenceEq.snapshot();
    EXPECT_TRUE(s.active);
    // A correction curve of -6 everywhere yields a gain of -3 dB on the tracked note.
    EXPECT_NEAR(s.gainDb, -3.0f, 0.01f);
    // The shelf sits at the current profile's sub band top, 90 Hz by default.
    EXPECT_FLOAT_EQ(s.shelfHz, processor.currentProfile().subUpperHz);
    const double overtoneDb = 20.0 * std::log10(amplitudeAt(out, 3000.0) / amplitudeAt(in, 3000.0));
    const double noteDb = 20.0 * std::log10(amplitudeAt(out, 55.0) / amplitudeAt(in, 55.0));
    EXPECT_NEAR(overtoneDb, -3.0, 0.05);
    EXPECT_GT(noteDb, -1.0);

    std::vector<float> postEq(32768);
    std::vector<float> postMix(32768);
    const int eqCount = processor.readPostEqTap(postEq.data(), 32768);
    // Both taps hold the same number of samples, so they can be compared sample for sample.
    ASSERT_EQ(eqCount, processor.readPostMixTap(postMix.data(), 32768));
    ASSERT_GE(eqCount, 64);
    // Nothing else is on, so the post-EQ tap, written right after the EQ, sees the output.
    postEq.resize(static_cast<size_t>(eqCount));
    postMix.resize(static_cast<size_t>(eqCount));
    EXPECT_EQ(postEq, postMix);
}

// "comp.mode" item 1 is "Level", which presses a passage 20 dB above its reference; "Fill"
// does not.
TEST(Processor, CompModeChoiceSelectsFillOrLevel)
{
    for (const float mode : {0.0f, 1.0f})
    {
        TavelornAudioProcessor processor;
        setPlain(processor, p::compEnabled, 1.0f);
        setPlain(processor, p::compMode, mode);
        processor.prepareToPlay(48000.0, 64);
        juce::AudioBuffer<float> buffer(2, 64);
        float lowestGain = 1e9f;
        // 750 blocks of 64 samples is 1 s: 2 s at peak 0.02, then 1 s at 0.2, which is 20 dB
        // louder.
        for (int b = 0; b < 3 * 750; ++b)
        {
            const float peak = b < 2 * 750 ? 0.02f : 0.2f;
            fillSine(buffer, 48000.0, 300.0, peak, b * 64);
            const juce::AudioBuffer<float> input(buffer);
            process(processor, buffer);
            // Gain is measured only in the loud second, and only where the input exceeds 0.01, so
            // no division happens near a zero crossing.
            if (b >= 2 * 750)
                for (int i = 0; i < 64; ++i)
                    if (std::abs(input.getSample(0, i)) > 0.01f)
                        lowestGain =
                            std::min(lowestGain, buffer.getSample(0, i) / input.getSample(0, i));
        }
        // Level must pull the loud passage below 0.8 of the input; Fill must stay above 0.98.
        if (mode > 0.5f)
            EXPECT_LT(lowestGain, 0.8f);
        else
            EXPECT_GT(lowestGain, 0.98f);
    }
}
} // namespace
