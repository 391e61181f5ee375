/*
 * Tests the setup tab's panel against a live processor. PanelFixture prepares a
 * TavelornAudioProcessor at 48 kHz with 256-sample blocks, then builds the panel over it and gives
 * it the 900-wide Setup tab's bounds. Tests either act through the panel (moveChainSlot, button
 * onClick, setState, refresh) and read the result back from the processor's parameters, state
 * properties and monoFoldDown flag, or set parameters and read the panel's child components.
 * SubSection's static text builders are checked with hand-built engine snapshots. The last test
 * plays a recorded bass through every engine and saves snapshots of the tab.
 */
#include "ui/SubSupportPanel.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "dsp/Notes.h"
#include "sub/HarmCorrectionIo.h"
#include "sub/SubDecision.h"
#include "support/FixtureReader.h"
#include "support/ImageChecks.h"
#include "support/ProcessorHarness.h"
#include "ui/TavelornLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using tavelorn::ui::SubSupportPanel;
namespace params = tavelorn::params;
using tavelorn::test::setPlain;

// Used both to prepare the processor and to generate test tones, so a tone's frequency maps onto
// the FFT bins the panel computes.
constexpr double rate = 48000.0;
// Samples per processed buffer; also the maximum block size handed to the processor when
// preparing.
constexpr int block = 256;
// Components keep their alpha in 8 bits.
constexpr float alphaStep = 1.0f / 255.0f;

/** A prepared processor and a setup panel laid out as the Setup tab of a 900-wide editor. */
struct PanelFixture
{
    // The processor is prepared before the panel is made, so the panel is built over a processor
    // that already has its rate and block size.
    PanelFixture()
    {
        prepare(rate);
        panel = std::make_unique<SubSupportPanel>(processor);
        panel->setLookAndFeel(&lookAndFeel);
        // The layout test's expected rectangles all follow from these 900 x 1092 bounds.
        panel->setBounds(0, 0, 900, 1092);
    }
    /** As a host does: the rate first, then prepare. */
    void prepare(double sampleRate)
    {
        // Buffer details are set first and prepareToPlay second, the order the doc comment above
        // gives for hosts.
        processor.setRateAndBufferSizeDetails(sampleRate, block);
        processor.prepareToPlay(sampleRate, block);
    }

    // Detaches the look-and-feel and destroys the panel while the processor and look-and-feel
    // still exist. ClosingWhileMonoIsHeldRestoresStereo builds a new panel after destroying one,
    // so this still has a panel to reset.
    ~PanelFixture()
    {
        panel->setLookAndFeel(nullptr);
        panel.reset();
    }

    // Each block's starting sample, b * block, goes to fillSine so the tone continues across
    // buffers; it always uses the 48 kHz rate, even after prepare was called with another rate.
    void playSine(int blocks, double hz = 110.0, float peak = 0.5f)
    {
        juce::AudioBuffer<float> buffer(2, block);
        for (int b = 0; b < blocks; ++b)
        {
            tavelorn::test::fillSine(buffer, rate, hz, peak, b * block);
            tavelorn::test::process(processor, buffer);
        }
    }

    TavelornAudioProcessor processor;
    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    std::unique_ptr<SubSupportPanel> panel;
};

// A fresh processor's chain order; sub is always first, and only the five modules after it appear
// as slots in the chain row.
const char* const defaultOrder = "sub,eq,harm,sat,wide,comp";

// Each case builds its own fixture, so every move starts from defaultOrder and no case sees
// another case's swap.
TEST(SubSupportPanel, ChainRowMovesAreSwapsWithinTheFiveSlots)
{
    struct Case
    {
        int slot;
        int direction;
        const char* order;
    };
    // Slot indices count only the five movable modules. Case {1,-1} and case {0,+1} name the same
    // swap from either side, so both give the same order.
    const Case cases[] = {
        {1, -1, "sub,harm,eq,sat,wide,comp"}, // the second slot left swaps the first two
        {0, +1, "sub,harm,eq,sat,wide,comp"},
        {2, +1, "sub,eq,harm,wide,sat,comp"},
        {4, -1, "sub,eq,harm,sat,comp,wide"},
        {0, -1, defaultOrder}, // past the left end
        {4, +1, defaultOrder}, // past the right end
    };
    for (const auto& c : cases)
    {
        PanelFixture f;
        f.panel->moveChainSlot(c.slot, c.direction);
        EXPECT_EQ(f.processor.chainOrderString(), c.order) << c.slot << " " << c.direction;
        // A move that happens is stored at once; one past an end writes nothing.
        const bool moved = juce::String(c.order) != defaultOrder;
        // The chainOrder state property is empty on a fresh processor and only gets written by a
        // move that changes the order; an out-of-range move leaves it empty.
        EXPECT_EQ(f.processor.parameters.state.getProperty("chainOrder").toString(),
                  moved ? juce::String(c.order) : juce::String());
    }
}

TEST(SubSupportPanel, ChainRowShowsTheOrderAndDisablesTheEndButtons)
{
    PanelFixture f;
    // Labels follow defaultOrder without sub: slot 0 is EQ and slot 4 is COMP.
    const char* expected[] = {"EQ", "HARM", "SAT", "WIDE", "COMP"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(f.panel->getSlotLabel(i).getText(), expected[i]);
        // Only the first slot's "<" and the last slot's ">" are disabled, because those are the
        // moves that would go past an end.
        EXPECT_EQ(f.panel->getSlotLeftButton(i).isEnabled(), i > 0) << i;
        EXPECT_EQ(f.panel->getSlotRightButton(i).isEnabled(), i < 4) << i;
        EXPECT_TRUE(f.panel->getSlotLeftButton(i).isVisible());
        EXPECT_EQ(f.panel->getSlotLeftButton(i).getButtonText(), "<");
        EXPECT_EQ(f.panel->getSlotRightButton(i).getButtonText(), ">");
    }
    // The buttons are wired: "<" on the second slot moves HARM before EQ.
    f.panel->getSlotLeftButton(1).onClick();
    EXPECT_EQ(f.processor.chainOrderString(), "sub,harm,eq,sat,wide,comp");
    EXPECT_EQ(f.panel->getSlotLabel(0).getText(), "HARM");
    EXPECT_EQ(f.panel->getSlotLabel(1).getText(), "EQ");
}

TEST(SubSupportPanel, ChainRowDimsModulesThatAreOff)
{
    PanelFixture f;
    // Every module starts off, so every label, SUB's included, is drawn at 0.35 alpha, within one
    // 8-bit alpha step.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(f.panel->getSlotLabel(i).getAlpha(), 0.35f, alphaStep);
    EXPECT_NEAR(f.panel->getSubSlotLabel().getAlpha(), 0.35f, alphaStep);

    setPlain(f.processor, params::harmEnabled, 1.0f);
    setPlain(f.processor, params::subEnabled, 1.0f);
    // refreshChainRow is called after the parameter changes, and only then are the alphas read. EQ
    // in slot 0 stays dim because only HARM and SUB were switched on.
    f.panel->refreshChainRow();
    EXPECT_FLOAT_EQ(f.panel->getSlotLabel(1).getAlpha(), 1.0f); // HARM
    EXPECT_NEAR(f.panel->getSlotLabel(0).getAlpha(), 0.35f, alphaStep);
    EXPECT_FLOAT_EQ(f.panel->getSubSlotLabel().getAlpha(), 1.0f);
}

// A generating snapshot detecting 55 Hz (A1) with the octave below at 27.5 Hz (A0). An output gain
// of 0.5 is about -6.02 dB and prints as "-6.0 dB"; a confidence of 0.87 prints as 87%. The mix
// argument decides how the generated note is worded.
tavelorn::sub::SubEngine::Snapshot subPlaying(float mix)
{
    tavelorn::sub::SubEngine::Snapshot s;
    s.active = true;
    s.detectedHz = 55.0f;
    s.unisonHz = 55.0f;
    s.octaveDownHz = 27.5f;
    s.octaveMix = mix;
    s.outputGain = 0.5f;
    s.confidence = 0.87f;
    s.reason = tavelorn::sub::SubReason::None;
    return s;
}

TEST(SubSupportPanel, NoteReadoutTexts)
{
    // A snapshot that detects a pitch but is not active shows only the detected note, with no
    // Generated part.
    auto inactive = subPlaying(0.5f);
    inactive.active = false;
    tavelorn::sub::SubEngine::Snapshot silent;
    const juce::String added = "    Added: -6.0 dB    Confidence 87%";
    struct Case
    {
        const char* name;
        tavelorn::sub::SubEngine::Snapshot snapshot;
        int octaveOffset;
        juce::String text;
    };
    // A mix of 0.01 reads as unison only, 0.99 as the octave below only, and 0.5 as both with the
    // mix percentage. An octaveOffset of 1 raises the note names (A1 becomes A2) but leaves the Hz
    // values unchanged.
    const Case cases[] = {
        {"no pitch", silent, 0, "Detected: -"},
        {"not generating", inactive, 0, "Detected: A1 / 55.0 Hz"},
        {"mix 0.01", subPlaying(0.01f), 0,
         "Detected: A1 / 55.0 Hz   ->   Generated: A1 / 55.0 Hz (0 oct)" + added},
        {"mix 0.5", subPlaying(0.5f), 0,
         "Detected: A1 / 55.0 Hz   ->   Generated: A1 + A0 (-1 mix 50%)" + added},
        {"mix 0.99", subPlaying(0.99f), 0,
         "Detected: A1 / 55.0 Hz   ->   Generated: A0 / 27.5 Hz (-1 oct)" + added},
        {"octave naming", subPlaying(0.99f), 1,
         "Detected: A2 / 55.0 Hz   ->   Generated: A1 / 27.5 Hz (-1 oct)" + added},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavelorn::ui::SubSection::noteReadoutText(c.snapshot, c.octaveOffset), c.text)
            << c.name;
}

TEST(SubSupportPanel, StatusReadoutTexts)
{
    auto learned = subPlaying(0.5f);
    learned.envelopeActive = true;
    tavelorn::sub::SubEngine::Snapshot belowRange;
    belowRange.reason = tavelorn::sub::SubReason::BelowRange;
    struct Case
    {
        const char* name;
        bool subOn;
        tavelorn::sub::SubEngine::Snapshot snapshot;
        juce::String text;
    };
    // With SUB switched off, the off message wins whatever the snapshot holds. With it on, a
    // snapshot's envelopeActive selects the learned-shape text, and a BelowRange reason selects
    // that reason's text.
    const Case cases[] = {
        {"off, playing", false, learned, "SUB is off - enable SUB in the top bar"},
        {"off, silent", false, {}, "SUB is off - enable SUB in the top bar"},
        {"learned shape", true, learned, "Envelope: learned note shape (from capture)"},
        {"following", true, subPlaying(0.5f), "Envelope: following the source contour"},
        {"reason", true, belowRange, "Below playback range - no sub synthesis"},
        {"no reason", true, subPlaying(0.5f), "Envelope: following the source contour"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavelorn::ui::SubSection::statusReadoutText(c.subOn, c.snapshot), c.text)
            << c.name;
    // An inactive snapshot with no reason gives an empty status line, unlike the active "no
    // reason" case above it.
    tavelorn::sub::SubEngine::Snapshot none;
    none.reason = tavelorn::sub::SubReason::None;
    EXPECT_EQ(tavelorn::ui::SubSection::statusReadoutText(true, none), "");
}

TEST(SubSupportPanel, ModuleSwitchGreysItsControls)
{
    PanelFixture f;
    // refresh(true) is what updates the readouts and the controls' enabled state and alpha; with
    // every module off, every module's controls are disabled at 0.4 alpha.
    f.panel->refresh(true);
    EXPECT_EQ(f.panel->getStatusReadout().getText(), "SUB is off - enable SUB in the top bar");
    EXPECT_EQ(f.panel->getNoteReadout().getText(), "Detected: -");
    for (int m = 0; m < SubSupportPanel::moduleCount; ++m)
        for (auto* control : f.panel->moduleControls(static_cast<SubSupportPanel::Module>(m)))
        {
            EXPECT_FALSE(control->isEnabled()) << m;
            EXPECT_NEAR(control->getAlpha(), 0.4f, alphaStep) << m;
        }

    setPlain(f.processor, params::subEnabled, 1.0f);
    setPlain(f.processor, params::wideEnabled, 1.0f);
    f.panel->refresh(true);
    for (auto* control : f.panel->moduleControls(SubSupportPanel::subModule))
    {
        EXPECT_TRUE(control->isEnabled());
        EXPECT_FLOAT_EQ(control->getAlpha(), 1.0f);
    }
    // The mono button is checked after WIDE is switched on.
    EXPECT_TRUE(f.panel->getMonoButton().isEnabled());
    for (auto* control : f.panel->moduleControls(SubSupportPanel::harmModule))
        EXPECT_FALSE(control->isEnabled());
    EXPECT_NE(f.panel->getStatusReadout().getText(), "SUB is off - enable SUB in the top bar");
}

// Each mode box lists its choice parameter's own items, in order, and follows the parameter.
TEST(SubSupportPanel, ModeBoxesListTheirParametersChoices)
{
    PanelFixture f;
    std::vector<juce::ComboBox*> boxes;
    for (int m = 0; m < SubSupportPanel::moduleCount; ++m)
        for (auto* control : f.panel->moduleControls(static_cast<SubSupportPanel::Module>(m)))
            if (auto* box = dynamic_cast<juce::ComboBox*>(control))
                boxes.push_back(box);
    // Five combo boxes across all modules' controls, one for each choice parameter listed below.
    ASSERT_EQ(boxes.size(), 5u);

    for (const auto* id : {&params::subOctave, &params::harmMode, &params::satType,
                           &params::compMode, &params::wideMode})
    {
        const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(
            f.processor.parameters.getParameter(id->getParamID()));
        ASSERT_NE(choice, nullptr) << id->getParamID();
        const int last = choice->choices.size() - 1;
        // Setting each parameter to its last choice, not the default, makes the box's shown text
        // prove it follows the parameter.
        setPlain(f.processor, *id, static_cast<float>(last));
        int listing = 0;
        for (const auto* box : boxes)
        {
            juce::StringArray items;
            for (int i = 0; i < box->getNumItems(); ++i)
                items.add(box->getItemText(i));
            // A box is matched to a parameter by an identical item list in the same order; listing
            // == 1 requires exactly one such box per parameter.
            if (items != choice->choices)
                continue;
            ++listing;
            EXPECT_EQ(box->getText(), choice->choices[last]) << id->getParamID();
        }
        EXPECT_EQ(listing, 1) << id->getParamID();
    }
}

bool outputIsMono(PanelFixture& f)
{
    juce::AudioBuffer<float> buffer(2, block);
    // No start offset is given. The input is stereo because the channels differ, so the output
    // counts as mono only if every sample pair agrees within 1e-6.
    tavelorn::test::fillSine(buffer, rate, 220.0, 0.5f); // channels a quarter turn apart
    tavelorn::test::process(f.processor, buffer);
    for (int i = 0; i < block; ++i)
        if (std::abs(buffer.getSample(0, i) - buffer.getSample(1, i)) > 1e-6f)
            return false;
    return true;
}

TEST(SubSupportPanel, MonoIsHeldOnlyWhileTheButtonIsDown)
{
    PanelFixture f;
    auto& mono = f.panel->getMonoButton();
    EXPECT_FALSE(outputIsMono(f));
    // setState stands in for the mouse. buttonDown starts the fold-down, and both buttonOver
    // (released over the button) and buttonNormal (dragged off) end it.
    mono.setState(juce::Button::buttonDown);
    EXPECT_TRUE(f.processor.monoFoldDown.load());
    EXPECT_TRUE(outputIsMono(f));
    mono.setState(juce::Button::buttonOver); // released over the button
    EXPECT_FALSE(f.processor.monoFoldDown.load());
    EXPECT_FALSE(outputIsMono(f));
    mono.setState(juce::Button::buttonDown);
    mono.setState(juce::Button::buttonNormal); // dragged off while held
    EXPECT_FALSE(f.processor.monoFoldDown.load());
    EXPECT_FALSE(outputIsMono(f));
}

TEST(SubSupportPanel, ClosingWhileMonoIsHeldRestoresStereo)
{
    PanelFixture f;
    f.panel->getMonoButton().setState(juce::Button::buttonDown);
    ASSERT_TRUE(f.processor.monoFoldDown.load());
    f.panel->setLookAndFeel(nullptr);
    // Destroying the panel while the button is held must clear monoFoldDown, or the processor
    // would stay folded to mono with no button left to release it.
    f.panel.reset();
    EXPECT_FALSE(f.processor.monoFoldDown.load());
    EXPECT_FALSE(outputIsMono(f));
    f.panel = std::make_unique<SubSupportPanel>(f.processor); // for the fixture's teardown
}

float plainValue(TavelornAudioProcessor& p, const juce::ParameterID& id)
{
    // The raw parameter value is the plain, unnormalised value, so the tests compare against
    // milliseconds, percent and choice indices directly.
    return p.parameters.getRawParameterValue(id.getParamID())->load();
}

TEST(SubSupportPanel, ResetRestoresTheHarmonicsShapeButNotTheAmount)
{
    PanelFixture f;
    setPlain(f.processor, params::harmMode, 1.0f);
    setPlain(f.processor, params::harmAttackMs, 50.0f);
    setPlain(f.processor, params::harmSustain, 80.0f);
    setPlain(f.processor, params::harmAmount, 120.0f);
    // Reset returns the mode to index 0, attack to 2 ms and sustain to 50, and leaves the 120
    // amount as it was.
    f.panel->getResetButton().onClick();
    EXPECT_FLOAT_EQ(plainValue(f.processor, params::harmMode), 0.0f);
    EXPECT_NEAR(plainValue(f.processor, params::harmAttackMs), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(plainValue(f.processor, params::harmSustain), 50.0f);
    EXPECT_FLOAT_EQ(plainValue(f.processor, params::harmAmount), 120.0f);
}

TEST(SubSupportPanel, CaptionedSlidersShowThePanelsValueTexts)
{
    PanelFixture f;
    setPlain(f.processor, params::harmAttackMs, 12.34f);
    setPlain(f.processor, params::harmSustain, 66.0f);
    setPlain(f.processor, params::satRangeLoHz, 90.0f);
    setPlain(f.processor, params::satRangeHiHz, 2500.0f);
    // Converts a frequency to the name of its nearest MIDI note. For 90 Hz, 69 + 12 * log2(90 /
    // 440) is about 41.53, which rounds to 42 and is named F#2.
    const auto noteOf = [](float hz)
    {
        return juce::String(tavelorn::dsp::midiNoteName(
            static_cast<int>(std::lround(tavelorn::dsp::freqToMidi(hz))), 0));
    };
    struct Case
    {
        juce::Slider& slider;
        juce::String text;
    };
    // Attack prints one decimal (12.34 becomes "12.3 ms"), sustain prints a whole percent, and the
    // band edges print whole Hz followed by the nearest note name.
    const Case cases[] = {
        {f.panel->getAttackSlider(), "12.3 ms"},
        {f.panel->getSustainSlider(), "66 %"},
        {f.panel->getBandLowSlider(), "90 Hz " + noteOf(90.0f)},
        {f.panel->getBandHighSlider(), "2500 Hz " + noteOf(2500.0f)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.slider.getTextFromValue(c.slider.getValue()), c.text);
    EXPECT_EQ(noteOf(90.0f), "F#2");
    // Typed values still go through the parameter.
    EXPECT_NEAR(f.panel->getBandLowSlider().getValueFromText("120 Hz"), 120.0, 1e-3);
    EXPECT_NEAR(f.panel->getAttackSlider().getValueFromText("7.5 ms"), 7.5, 1e-3);
}

TEST(SubSupportPanel, CurveCacheFollowsTheAppliedCorrection)
{
    PanelFixture f;
    f.panel->refresh(true);
    // With no learnAppliedHarm property, the curve cache is invalid.
    EXPECT_FALSE(f.panel->getCurveCache().valid);

    tavelorn::sub::HarmCorrection correction;
    correction.valid = true;
    for (size_t n = 0; n < correction.values.size(); ++n)
        correction.values[n] = n % 2 == 0 ? -2.0f : 1.0f;
    const auto text = tavelorn::sub::harmCorrectionIo::toBase64(correction);
    // Expectations use the decoded values, not the originals, so any rounding in the base64 round
    // trip cannot fail the comparison.
    const auto decoded = tavelorn::sub::harmCorrectionIo::fromBase64(text);
    f.processor.parameters.state.setProperty("learnAppliedHarm", text, nullptr);
    f.panel->refresh(true);
    const auto& cache = f.panel->getCurveCache();
    ASSERT_TRUE(cache.valid);
    for (size_t n = 0; n < cache.cutDb.size(); ++n)
        EXPECT_FLOAT_EQ(cache.cutDb[n], std::max(0.0f, -decoded.values[n])) << n;
    EXPECT_GT(cache.cutDb[0], 1.9f);
    EXPECT_EQ(cache.cutDb[1], 0.0f); // boosts are no cut

    // An undecodable property invalidates a cache that was valid, rather than keeping the last
    // curve.
    f.processor.parameters.state.setProperty("learnAppliedHarm", "not a blob", nullptr);
    f.panel->refresh(true);
    EXPECT_FALSE(f.panel->getCurveCache().valid);
}

TEST(SubSupportPanel, TapsAreDrainedWhileHiddenButSpectraWaitForShowing)
{
    PanelFixture f;
    f.playSine(40);
    // refresh(false) empties the three audio taps, so each later read returns 0 samples. It
    // computes no spectrum (binHz stays 0) and writes no compressor history.
    f.panel->refresh(false);
    float scratch[16];
    EXPECT_EQ(f.processor.readPostMixTap(scratch, 16), 0);
    EXPECT_EQ(f.processor.readPostEqTap(scratch, 16), 0);
    EXPECT_EQ(f.processor.analysisChain.readAudioTap2(scratch, 16), 0);
    EXPECT_EQ(f.panel->getInputFft().binHz(), 0.0f);
    EXPECT_EQ(f.panel->getCompHistoryPos(), 0);

    f.panel->refresh(true);
    // refresh(true) fills the spectra: 48000 / 8192 is about 5.86 Hz per bin, so the 110 Hz tone
    // peaks near bin 18.8, and the check allows two bins either way.
    EXPECT_FLOAT_EQ(f.panel->getInputFft().binHz(), static_cast<float>(rate / 8192.0));
    // The 110 Hz tone dominates every spectrum.
    for (const auto* fft :
         {&f.panel->getInputFft(), &f.panel->getOutputFft(), &f.panel->getPostEqFft()})
    {
        const auto& db = fft->spectrum();
        const auto peak = std::max_element(db.begin(), db.end()) - db.begin();
        EXPECT_NEAR(static_cast<float>(peak) * fft->binHz(), 110.0f, 2.0f * fft->binHz());
    }
    // A single visible refresh advances the compressor history by exactly one entry.
    EXPECT_EQ(f.panel->getCompHistoryPos(), 1);
}

TEST(SubSupportPanel, LayoutFollowsTheSectionStack)
{
    PanelFixture f;
    // The viewport sits at (10, 32) and is 880 x 1052, leaving 8 pixels below it inside the
    // 1092-high panel.
    EXPECT_EQ(f.panel->getViewport().getBounds(), juce::Rectangle<int>(10, 32, 880, 1052));
    EXPECT_EQ(f.panel->getSectionsContent().getWidth(), 868);
    EXPECT_EQ(f.panel->getSectionsContent().getHeight(), 1052);
    EXPECT_EQ(f.panel->getSectionBounds(SubSupportPanel::subModule),
              juce::Rectangle<int>(0, 4, 868, 200));
    // Sections stack from y 4 with 8-pixel gaps: 4 + (200 + 165 + 150 + 175 + 155) + 5 * 8 = 889
    // is where the sixth, WIDE, begins.
    EXPECT_EQ(f.panel->getSectionBounds(SubSupportPanel::wideModule),
              juce::Rectangle<int>(0, 4 + 200 + 165 + 150 + 175 + 155 + 5 * 8, 868, 155));
    // Chain row: "<" of the first slot after CHAIN, IN, arrow, SUB and arrow.
    auto& firstLeft = f.panel->getSlotLeftButton(0);
    // The first "<" starts at x 152 (10 + 52 + 22 + 14 + 40 + 14), after CHAIN, IN, an arrow, SUB
    // and another arrow.
    EXPECT_EQ(f.panel->getLocalArea(&firstLeft, firstLeft.getLocalBounds()),
              juce::Rectangle<int>(10 + 52 + 22 + 14 + 40 + 14, 10, 15, 14));
}

TEST(SubSupportPanel, SetupTabWithABassPlayingThroughEveryEngine)
{
    const auto wav =
        tavelorn::test::fixturesDirectory().getChildFile("bass/dev01_acoustic_walk.wav");
    const auto recording = tavelorn::test::readMonoWav(wav);
    if (!recording.hasData())
        FAIL() << "fixture missing: " << wav.getFullPathName();

    PanelFixture f;
    // The processor is prepared again at the recording's own rate, so tick timing and FFT bins
    // follow that rate and not 48 kHz.
    f.prepare(recording.sampleRate);
    for (const auto* id : {&params::subEnabled, &params::harmEnabled, &params::satEnabled,
                           &params::presenceEnabled, &params::compEnabled, &params::wideEnabled})
        setPlain(f.processor, *id, 1.0f);
    // An applied capture that asks for a cut on every note: the EQ cuts, the curve shows.
    tavelorn::sub::HarmCorrection correction;
    correction.valid = true;
    for (size_t n = 0; n < correction.values.size(); ++n)
        correction.values[n] = -1.0f - 1.5f * static_cast<float>(n % 12) / 11.0f;
    // The curve goes to the EQ directly and to the learnAppliedHarm property, so the audio and the
    // panel's cache hold the same correction.
    f.processor.presenceEq.setCorrectionCurve(correction);
    f.processor.parameters.state.setProperty(
        "learnAppliedHarm", tavelorn::sub::harmCorrectionIo::toBase64(correction), nullptr);

    // Play in real-time-sized blocks, ticking the panel at 30 Hz, until at least 8 s have
    // passed and the harmonics are being added on a sounding note.
    const int ticks = static_cast<int>(recording.sampleRate / 30.0);
    const int total = recording.samples.getNumSamples();
    juce::AudioBuffer<float> buffer(2, block);
    int sinceTick = 0;
    int pos = 0;
    for (; pos + block <= total; pos += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, recording.samples, 0, pos, block);
        tavelorn::test::process(f.processor, buffer);
        sinceTick += block;
        if (sinceTick >= ticks)
        {
            sinceTick -= ticks;
            f.panel->refresh(true);
            // The loop stops only after 8 seconds, at a tick where HARM and SUB are generating and
            // the compressor sees more than -70 dB.
            if (pos > 8.0 * recording.sampleRate && f.processor.harmEngine.snapshot().active &&
                f.processor.subEngine.snapshot().active &&
                f.processor.compEngine.snapshot().levelDb > -70.0f)
                break;
        }
    }
    // A loop that ran through the whole recording without breaking leaves pos + block past total,
    // so this fails with the message.
    ASSERT_LT(pos + block, total) << "no moment with every engine working";
    f.panel->refresh(true);

    // What each plot draws from is live.
    EXPECT_TRUE(f.panel->getNoteReadout().getText().contains("Generated: "));
    EXPECT_TRUE(f.processor.satEngine.snapshot().active);
    EXPECT_TRUE(f.processor.wideEngine.snapshot().active);
    EXPECT_LT(f.processor.wideEngine.snapshot().correlation, 1.0f);
    EXPECT_TRUE(f.panel->getCurveCache().valid);
    const auto& history = f.panel->getCompHistory();
    EXPECT_GT(*std::max_element(history.begin(), history.end()), 0.0f);
    for (const auto* fft :
         {&f.panel->getInputFft(), &f.panel->getOutputFft(), &f.panel->getPostEqFft()})
    {
        const auto& db = fft->spectrum();
        EXPECT_GT(*std::max_element(db.begin(), db.end()), -60.0f);
    }

    auto& content = f.panel->getSectionsContent();
    const auto sections = content.createComponentSnapshot(content.getLocalBounds());
    const auto tab = f.panel->createComponentSnapshot(f.panel->getLocalBounds());
    tavelorn::test::saveSnapshot(sections, "setup-sections-bass.png");
    tavelorn::test::saveSnapshot(tab, "setup-tab-bass.png");
    EXPECT_FALSE(tavelorn::test::isBlank(sections));
}

} // namespace
