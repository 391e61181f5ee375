/*
 * Tests how the processor and its state module save and load sessions. A full session is built and
 * saved to bytes: every parameter, the chain order, the preferences, the UI keys, an applied
 * learned profile and an analysis. It is then loaded into a fresh processor and compared, and a
 * frozen file checks that bytes of this layout still load and save again unchanged. Other tests
 * wrap hand-written XML into the binary form with blobOf to cover defaults, clamping, damaged or
 * non-finite values, foreign blobs and older layouts whose settings are carried over. The last
 * group drives the state module's getters, setters and session reading directly on bare trees.
 */
#include "PluginState.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "learn/LearnResultIo.h"
#include "sub/EnvelopeIo.h"
#include "sub/HarmCorrectionIo.h"
#include "support/LearnSamples.h"
#include "support/MessageLoop.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
namespace p = tavelorn::params;
using tavelorn::learn::LearnResult;
using tavelorn::test::goldenFile;
using tavelorn::test::sampleCorrection;
using tavelorn::test::sampleEnvelope;
using tavelorn::test::sampleResult;
using tavelorn::test::setPlain;

// Must stay positive and finite: the tests below show that a zero, negative or non-finite
// reference leaves the profile installed but not applied.
constexpr float sampleReference = 0.125f;

// Pairs a parameter with a value in the parameter's own units, the same units rawValue reads back.
struct PlainValue
{
    // Held by reference, so each id bound in a table row must outlive the table.
    const juce::ParameterID& id;
    float value;
};

// Every parameter away from its default, except "Harmonics Mode", which keeps its default
// "Natural": a stored "Natural" must not be taken for an older state's missing mode.
const PlainValue sessionValues[] = {
    {p::outputGain, -3.5f},
    {p::bypass, 1.0f},
    {p::profileLowHz, 45.0f},
    {p::profileRolloff, 24.0f},
    {p::profileSubUpperHz, 100.0f},
    {p::subEnabled, 1.0f},
    {p::subAmount, 120.0f},
    {p::subOctave, 2.0f},
    {p::subPhase, 90.0f},
    {p::subAttackMs, 20.0f},
    {p::subReleaseMs, 150.0f},
    {p::harmEnabled, 1.0f},
    {p::harmAmount, 75.0f},
    {p::harmMode, 0.0f},
    {p::harmAttackMs, 5.5f},
    {p::harmSustain, 70.0f},
    {p::satEnabled, 1.0f},
    {p::satType, 2.0f},
    {p::satAmount, 120.0f},
    {p::satRangeLoHz, 150.0f},
    {p::satRangeHiHz, 8000.0f},
    {p::presenceEnabled, 1.0f},
    {p::presenceAmount, 80.0f},
    {p::compEnabled, 1.0f},
    {p::compAmount, 90.0f},
    {p::compMode, 1.0f},
    {p::wideEnabled, 1.0f},
    {p::wideAmount, 110.0f},
    {p::wideRate, 60.0f},
    {p::wideDepth, 30.0f},
    {p::wideMode, 2.0f},
    {p::wideLowHz, 200.0f},
    {p::wideHighHz, 12000.0f},
};

// A property stored on the root of the state tree rather than as a parameter.
struct UiKey
{
    const char* key;
    juce::var value;
};

// "futureSetting" is unknown to the processor and is here to prove that unknown properties survive
// a load and a save. expectSession compares these values as text, so an int and a string with the
// same text count as equal.
const UiKey sessionUiKeys[] = {
    {"uiAutoRecord", 0},
    {"uiScalePct", 150},
    {"uiWindowW", 1200},
    {"uiWindowH", 800},
    {"uiSelectedTabId", "shape"},
    {"uiSelectedTab", 1},
    {"uiOctaveOffset", -1},
    {"uiMonitorPost", 0},
    {"uiLevelMode", 2},
    {"uiStripContrast", 3},
    {"futureSetting", "kept as it is"},
};

// The pointer is used without a check, so the id must name an existing parameter.
float rawValue(const TavelornAudioProcessor& processor, const juce::ParameterID& id)
{
    return processor.parameters.getRawParameterValue(id.getParamID())->load();
}

// A session touching everything the state carries.
void buildSession(TavelornAudioProcessor& processor)
{
    // Each row moves its parameter away from its default, so a load that fell back to defaults
    // would fail expectSession.
    for (const auto& v : sessionValues)
        setPlain(processor, v.id, v.value);
    // Only two stages are named, yet expectSession expects "sub,eq,harm,comp,wide,sat". Comp and
    // sat take the slots that sat and comp hold in the default "sub,eq,harm,sat,wide,comp" (fourth
    // and sixth), and the other stages keep their places.
    processor.setChainOrder("comp,sat");
    // expectSession checks both preferences on the processor and in the monitor store's config, so
    // a load must pass them on to the monitor as well.
    processor.setPreferredHistorySeconds(900.0f);
    processor.setPreferredAssumedSpl(98.0f);
    for (const auto& ui : sessionUiKeys)
        processor.parameters.state.setProperty(ui.key, ui.value, nullptr);
    // The positive reference makes this an applied profile, and the state tree then holds the
    // reference and the Base64 texts of the envelope and the correction.
    processor.applyLearnedProfile(sampleReference, sampleEnvelope(), sampleCorrection());
    processor.learnCapture.restoreAnalysis(sampleResult()); // as after a manual capture
}

// Checks every part buildSession set, on the processor, in its engines and in its state tree.
void expectSession(const TavelornAudioProcessor& processor)
{
    // The tolerance allows for float values passing through XML text.
    for (const auto& v : sessionValues)
        EXPECT_NEAR(rawValue(processor, v.id), v.value, 1e-3f) << v.id.getParamID();
    EXPECT_EQ(processor.chainOrderString(), "sub,eq,harm,comp,wide,sat");
    const auto& state = processor.parameters.state;
    EXPECT_EQ(state.getProperty("chainOrder").toString(), "sub,eq,harm,comp,wide,sat");
    EXPECT_FLOAT_EQ(processor.preferredHistorySeconds(), 900.0f);
    EXPECT_FLOAT_EQ(processor.preferredAssumedSpl(), 98.0f);
    // The loaded preferences must reach the monitor store, not only the processor's getters.
    EXPECT_FLOAT_EQ(processor.monitorService.store.config().historySeconds, 900.0f);
    EXPECT_FLOAT_EQ(processor.monitorService.store.config().assumedSplAt0Dbfs, 98.0f);
    for (const auto& ui : sessionUiKeys)
        EXPECT_EQ(state.getProperty(ui.key).toString(), ui.value.toString()) << ui.key;
    // A load turns the stored UI key into the capture's switch, so 0 must switch automatic
    // recording off.
    EXPECT_FALSE(processor.learnCapture.autoEnabledState()); // "uiAutoRecord" 0

    EXPECT_TRUE(processor.isLearnApplied());
    EXPECT_FLOAT_EQ(processor.subEngine.learnedReferenceValue(), sampleReference);
    EXPECT_TRUE(processor.presenceEq.hasCorrection());
    EXPECT_EQ(state.getProperty("learnAppliedEnvelope").toString(),
              tavelorn::sub::envelopeIo::toBase64(sampleEnvelope()));
    EXPECT_EQ(state.getProperty("learnAppliedHarm").toString(),
              tavelorn::sub::harmCorrectionIo::toBase64(sampleCorrection()));

    // ASSERT stops the test here so that analysis() is never read when no analysis is held.
    ASSERT_TRUE(processor.learnCapture.hasAnalysis());
    EXPECT_FALSE(processor.learnCapture.analysisIsAuto());
    // LearnResults are compared through their Base64 form, which covers every serialised field at
    // once.
    EXPECT_EQ(tavelorn::learn::learnResultIo::toBase64(processor.learnCapture.analysis()),
              tavelorn::learn::learnResultIo::toBase64(sampleResult()));
}

// Returns the bytes a host would keep for this processor.
juce::MemoryBlock saved(TavelornAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

void load(TavelornAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    // setStateInformation takes the size as an int.
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

// The callers dereference the result directly, so they rely on the blob being in JUCE's
// XML-in-binary form.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
}

// Wraps hand-written XML the way a saved session is stored. A parse failure is reported as a test
// failure and gives an empty blob.
juce::MemoryBlock blobOf(const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    const auto xml = juce::parseXML(xmlText);
    EXPECT_NE(xml, nullptr);
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    return blob;
}

// Round trip: a second processor must end up holding exactly the first one's session.
TEST(ProcessorState, SaveThenLoadRestoresTheWholeSession)
{
    TavelornAudioProcessor original;
    buildSession(original);
    const auto blob = saved(original);

    TavelornAudioProcessor restored;
    // A fresh processor starts with no applied profile, so the checks after the load prove that
    // the load installed it.
    EXPECT_FALSE(restored.isLearnApplied());
    load(restored, blob);
    expectSession(restored);
    // Loaded and saved again, the state is the same, unknown properties included.
    EXPECT_TRUE(xmlOf(saved(restored))->isEquivalentTo(xmlOf(blob).get(), true));
}

// state-v1.bin was written by DISABLED_WriteFrozenSession. This test fails if a change stops
// sessions saved by this layout from loading.
TEST(ProcessorState, FrozenSessionOfThisVersionStillLoads)
{
    juce::MemoryBlock frozen;
    ASSERT_TRUE(goldenFile("state-v1.bin").loadFileAsData(frozen));
    TavelornAudioProcessor restored;
    load(restored, frozen);
    expectSession(restored);
    // Attribute order is ignored here; the PluginState test further down checks the bytes exactly.
    EXPECT_TRUE(xmlOf(saved(restored))->isEquivalentTo(xmlOf(frozen).get(), true));
}

TEST(ProcessorState, SavedStateHoldsTheDocumentedProperties)
{
    TavelornAudioProcessor processor;
    buildSession(processor);
    const auto xml = xmlOf(saved(processor));
    ASSERT_NE(xml, nullptr);
    // The saved XML carries the layout version as a root attribute.
    EXPECT_EQ(xml->getIntAttribute("stateVersion"), 1);
    // 33 is the number of rows in sessionValues, one PARAM element per parameter, so adding a
    // parameter means updating both.
    EXPECT_EQ(xml->getNumChildElements(), 33);
    // Parameter elements are found by their "id" attribute, and the value is written in plain
    // units (120, not normalised).
    EXPECT_EQ(xml->getChildByAttribute("id", "sat.amount")->getDoubleAttribute("value"), 120.0);
    EXPECT_FLOAT_EQ(static_cast<float>(xml->getDoubleAttribute("learnAppliedReference")),
                    sampleReference);
    EXPECT_EQ(xml->getStringAttribute("learnAnalysis"),
              tavelorn::learn::learnResultIo::toBase64(sampleResult()));
    // Saving works on a copy: the version is not written into the live tree.
    EXPECT_FALSE(processor.parameters.state.hasProperty("stateVersion"));
    // The analysis, like the version, is added only to the saved copy and never to the live tree.
    EXPECT_FALSE(processor.parameters.state.hasProperty("learnAnalysis"));
}

// Fills the automatic ring with 21 s and lets a quick stand-in analysis deliver a usable
// result, as the background analysis would after 20 s of playing.
void produceAutoAnalysis(TavelornAudioProcessor& processor)
{
    // Feeds more than 20 s of audio into the automatic capture and runs the analysis in a stub
    // that returns sampleResult at once, so the capture ends up holding an automatic analysis.
    auto& capture = processor.learnCapture;
    // Stops the capture's timer so that only the explicit calls below move audio and start the
    // analysis.
    capture.stopTimer();
    // Sets the 48 kHz rate that the loop's 21 * 48000 sample count assumes.
    processor.prepareToPlay(48000.0, 512);
    // Ignores the ring, the rate and the cancel flag and returns the sample result.
    capture.setAutoAnalysis([](const tavelorn::learn::CompactRing&, double,
                               const std::atomic<bool>&) { return sampleResult(); });
    const std::vector<float> block(16384, 0.25f);
    // 21 * 48000 = 1,008,000 samples in blocks of 16384 takes 62 blocks (1,015,808 samples), just
    // over 21 s.
    for (int pushed = 0; pushed < 21 * 48000; pushed += static_cast<int>(block.size()))
    {
        capture.pushAutoAudio(block.data(), static_cast<int>(block.size()));
        // Each block is moved into the ring before the next one is pushed.
        capture.drainAutoNow();
    }
    capture.maybeStartAutoAnalysis();
    // Waits for the analysis thread, then dispatches pending messages so that a result handed over
    // through the message loop reaches the capture before the asserts.
    capture.waitForAutoAnalysisThread();
    tavelorn::test::dispatchPendingMessages();
}

// An automatic analysis is written only while a learned profile is applied, and it is dropped from
// the save again after a revert.
TEST(ProcessorState, AutomaticAnalysisIsSavedOnlyWhileAProfileIsApplied)
{
    TavelornAudioProcessor processor;
    produceAutoAnalysis(processor);
    ASSERT_TRUE(processor.learnCapture.hasAnalysis());
    ASSERT_TRUE(processor.learnCapture.analysisIsAuto());
    // With no profile applied, the automatic analysis is left out of the save.
    EXPECT_FALSE(xmlOf(saved(processor))->hasAttribute("learnAnalysis"));

    processor.applyLearnedProfile(sampleReference, sampleEnvelope(), sampleCorrection());
    const auto applied = saved(processor);
    EXPECT_EQ(xmlOf(applied)->getStringAttribute("learnAnalysis"),
              tavelorn::learn::learnResultIo::toBase64(sampleResult()));

    processor.revertLearnedProfile();
    EXPECT_FALSE(xmlOf(saved(processor))->hasAttribute("learnAnalysis"));

    // Loaded elsewhere, the saved automatic analysis comes back as the manual one.
    TavelornAudioProcessor restored;
    // The blob saved while the profile was applied carries the analysis, and a fresh processor
    // takes it in as a manual one.
    load(restored, applied);
    EXPECT_TRUE(restored.learnCapture.hasAnalysis());
    EXPECT_FALSE(restored.learnCapture.analysisIsAuto());
}

// The save reads the analysis from the capture, so one that the load restored and resetCapture
// then dropped must not come back from the tree.
TEST(ProcessorState, AnalysisGoneFromTheServiceIsNotSavedAgain)
{
    TavelornAudioProcessor processor;
    buildSession(processor);
    load(processor, saved(processor));
    processor.learnCapture.resetCapture();
    EXPECT_FALSE(xmlOf(saved(processor))->hasAttribute("learnAnalysis"));
}

// Applying and reverting a profile must change the engines and the state tree together.
TEST(ProcessorState, ApplyAndRevertKeepTheEnginesAndTheTreeInStep)
{
    TavelornAudioProcessor processor;
    const auto& state = processor.parameters.state;
    processor.applyLearnedProfile(sampleReference, sampleEnvelope(), sampleCorrection());
    EXPECT_TRUE(processor.isLearnApplied());
    EXPECT_TRUE(processor.presenceEq.hasCorrection());
    EXPECT_FLOAT_EQ(static_cast<float>(state.getProperty("learnAppliedReference")),
                    sampleReference);

    processor.revertLearnedProfile();
    EXPECT_FALSE(processor.isLearnApplied());
    EXPECT_FALSE(processor.presenceEq.hasCorrection());
    // A revert stores a reference of 0 and empty texts rather than removing the keys, the same
    // form clearAppliedProfile writes.
    EXPECT_EQ(static_cast<double>(state.getProperty("learnAppliedReference")), 0.0);
    EXPECT_EQ(state.getProperty("learnAppliedEnvelope").toString(), "");
    EXPECT_EQ(state.getProperty("learnAppliedHarm").toString(), "");

    // Saved reverted, the state loads into a processor with a profile and removes it.
    const auto reverted = saved(processor);
    TavelornAudioProcessor other;
    other.applyLearnedProfile(sampleReference, sampleEnvelope(), sampleCorrection());
    // A stored empty profile is applied on load as well, so it removes the profile this processor
    // held before.
    load(other, reverted);
    EXPECT_FALSE(other.isLearnApplied());
    EXPECT_FALSE(other.presenceEq.hasCorrection());
}

// Only a finite reference greater than zero counts as applied. The correction is installed for
// every value listed, yet the stored reference stays 0.
TEST(ProcessorState, ProfileWithoutAPositiveReferenceInstallsButIsNotApplied)
{
    for (const float reference : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity()})
    {
        TavelornAudioProcessor processor;
        processor.applyLearnedProfile(reference, sampleEnvelope(), sampleCorrection());
        EXPECT_FALSE(processor.isLearnApplied()) << reference;
        EXPECT_TRUE(processor.presenceEq.hasCorrection()) << reference;
        EXPECT_EQ(
            static_cast<double>(processor.parameters.state.getProperty("learnAppliedReference")),
            0.0)
            << reference;
    }
}

// Each stored reference is rejected: infinities, NaN, "1e999" (beyond the float range), a
// non-number and a negative value. The stored analysis is rejected too because its levelReference
// is infinite.
TEST(ProcessorState, NonFiniteStoredNumbersNeverReachTheEngines)
{
    auto badResult = sampleResult();
    badResult.levelReference = std::numeric_limits<float>::infinity();
    const auto badAnalysis = tavelorn::learn::learnResultIo::toBase64(badResult);
    for (const char* reference : {"inf", "-inf", "nan", "1e999", "bogus", "-0.5"})
    {
        TavelornAudioProcessor processor;
        // The state is built as raw XML text, so the reference reaches the reader exactly as
        // written.
        load(processor, blobOf(juce::String("<TavelornState learnAppliedReference=\"") + reference +
                               "\" learnAnalysis=\"" + badAnalysis + "\"/>"));
        EXPECT_FALSE(processor.isLearnApplied()) << reference;
        EXPECT_EQ(processor.subEngine.learnedReferenceValue(), 0.0f) << reference;
        EXPECT_FALSE(processor.learnCapture.hasAnalysis()) << reference;
    }
}

// A processor holding a profile and an analysis loads a state whose three learned texts are
// damaged. It must end up with none of them, and must not keep the old ones.
TEST(ProcessorState, DamagedLearnedTextsLeaveNothingLearned)
{
    TavelornAudioProcessor processor;
    processor.applyLearnedProfile(sampleReference, sampleEnvelope(), sampleCorrection());
    processor.learnCapture.restoreAnalysis(sampleResult());
    load(processor, blobOf("<TavelornState learnAppliedHarm=\"%%%\" learnAppliedEnvelope=\"AQ\" "
                           "learnAnalysis=\"not base64\"/>"));
    EXPECT_FALSE(processor.isLearnApplied());
    EXPECT_FALSE(processor.presenceEq.hasCorrection());
    EXPECT_FALSE(processor.learnCapture.hasAnalysis());
}

// A blob whose root is not this plugin's state is ignored as a whole, so the profile applied
// before the load stays.
TEST(ProcessorState, ForeignBlobKeepsTheLearnedProfile)
{
    TavelornAudioProcessor processor;
    processor.applyLearnedProfile(sampleReference, sampleEnvelope(), sampleCorrection());
    juce::MemoryBlock foreign;
    // Only the tag differs from this plugin's state; the element has no attributes or children.
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("OtherPluginState"), foreign);
    load(processor, foreign);
    EXPECT_TRUE(processor.isLearnApplied());
    EXPECT_TRUE(processor.presenceEq.hasCorrection());
    EXPECT_EQ(processor.parameters.state.getProperty("learnAppliedHarm").toString(),
              tavelorn::sub::harmCorrectionIo::toBase64(sampleCorrection()));
}

// The switch reads the state on every load: off when stored as "0", back on when the key is
// absent.
TEST(ProcessorState, AutoRecordSwitchFollowsTheState)
{
    TavelornAudioProcessor processor;
    load(processor, blobOf("<TavelornState uiAutoRecord=\"0\"/>"));
    EXPECT_FALSE(processor.learnCapture.autoEnabledState());
    // An absent key means on, even straight after a load that switched it off.
    load(processor, blobOf("<TavelornState/>")); // absent: on
    EXPECT_TRUE(processor.learnCapture.autoEnabledState());
}

// After a full session, loading an empty state must reset every part to its default, not keep what
// the processor held before.
TEST(ProcessorState, MissingPropertiesTakeTheirDefaults)
{
    TavelornAudioProcessor processor;
    buildSession(processor);
    load(processor, blobOf("<TavelornState/>"));
    EXPECT_EQ(processor.chainOrderString(), "sub,eq,harm,sat,wide,comp");
    EXPECT_EQ(processor.parameters.state.getProperty("chainOrder").toString(),
              "sub,eq,harm,sat,wide,comp");
    EXPECT_FLOAT_EQ(processor.preferredHistorySeconds(), 300.0f);
    EXPECT_FLOAT_EQ(processor.preferredAssumedSpl(), 105.0f);
    EXPECT_FALSE(processor.isLearnApplied());
    EXPECT_FALSE(processor.learnCapture.hasAnalysis());
    // Every parameter without an element takes its default.
    EXPECT_FLOAT_EQ(rawValue(processor, p::satAmount), 50.0f);
    EXPECT_FLOAT_EQ(rawValue(processor, p::wideMode), 1.0f);
}

// Values outside a parameter's range are clamped on load: 900 for sat.amount gives its top of 150,
// and -80 dB output gain gives its floor of -24.
TEST(ProcessorState, HandEditedValuesOutsideTheirRangeAreClamped)
{
    TavelornAudioProcessor processor;
    load(processor, blobOf("<TavelornState><PARAM id=\"sat.amount\" value=\"900\"/>"
                           "<PARAM id=\"global.outputGain\" value=\"-80\"/></TavelornState>"));
    EXPECT_FLOAT_EQ(rawValue(processor, p::satAmount), 150.0f);
    EXPECT_FLOAT_EQ(rawValue(processor, p::outputGain), -24.0f);
}

//==============================================================================
// States written by older layouts.

juce::String paramElement(const char* id, double value)
{
    // juce::String(double) writes the number as text, for example 40.0 as "40".
    return juce::String("<PARAM id=\"") + id + "\" value=\"" + juce::String(value) + "\"/>";
}

// A state without a harm.mode element gets "Normal" (1). A stored mode, including "Natural" (0),
// is kept as stored.
TEST(ProcessorState, HarmonicsModeOfOlderStatesIsNormal)
{
    struct Case
    {
        const char* what;
        juce::String children;
        float mode;
    };
    const Case cases[] = {
        {"no mode element", paramElement("harm.amount", 40.0), 1.0f},
        {"stored Natural", paramElement("harm.mode", 0.0), 0.0f},
        {"stored Normal", paramElement("harm.mode", 1.0), 1.0f},
    };
    for (const auto& c : cases)
    {
        TavelornAudioProcessor processor;
        load(processor, blobOf("<TavelornState>" + c.children + "</TavelornState>"));
        EXPECT_EQ(rawValue(processor, p::harmMode), c.mode) << c.what;
    }
}

TEST(ProcessorState, LegacySaturatorSettingsCarryOver)
{
    struct Case
    {
        const char* what;
        juce::String children;
        bool satOn;
        float satType;
        float satAmount;
    };
    // Builds the three parameter elements that an older layout used for its saturator settings.
    const auto legacy = [](double advanced, double type, double drive)
    {
        return paramElement("harm.advEnabled", advanced) + paramElement("harm.type", type) +
               paramElement("harm.drive", drive);
    };
    const auto amount70 = paramElement("sat.amount", 70.0);
    // Per the rows: the saturator is switched on only when advanced is on and the type or the
    // drive is nonzero. A nonzero drive replaces sat.amount, a zero drive leaves it as stored, and
    // a type beyond the list (9) becomes the last type, 4. A later duplicate element overrides an
    // earlier one, and an advanced element without a value counts as off.
    const Case cases[] = {
        {"type only", legacy(1, 3, 0) + amount70, true, 3.0f, 70.0f},
        {"type and drive", legacy(1, 2, 45) + amount70, true, 2.0f, 45.0f},
        {"drive only", legacy(1, 0, 130), true, 0.0f, 130.0f},
        {"nothing to carry", legacy(1, 0, 0) + amount70, false, 0.0f, 70.0f},
        {"advanced off", legacy(0, 4, 120) + amount70, false, 0.0f, 70.0f},
        {"type beyond the list", legacy(1, 9, 0), true, 4.0f, 50.0f},
        {"later element wins", legacy(1, 3, 0) + paramElement("harm.advEnabled", 0.0), false, 0.0f,
         50.0f},
        {"advanced without a value",
         "<PARAM id=\"harm.advEnabled\"/>" + paramElement("harm.type", 3.0), false, 0.0f, 50.0f},
    };
    for (const auto& c : cases)
    {
        TavelornAudioProcessor processor;
        load(processor, blobOf("<TavelornState>" + c.children + "</TavelornState>"));
        // The enabled switch is read as a bool through the 0.5 threshold.
        EXPECT_EQ(rawValue(processor, p::satEnabled) > 0.5f, c.satOn) << c.what;
        EXPECT_FLOAT_EQ(rawValue(processor, p::satType), c.satType) << c.what;
        EXPECT_FLOAT_EQ(rawValue(processor, p::satAmount), c.satAmount) << c.what;
        // The legacy elements are read, never kept as parameters.
        EXPECT_EQ(processor.parameters.getParameter("harm.advEnabled"), nullptr);
    }
}

// An old session is carried over once: what the user changes after opening it is what the
// next load gives, and the legacy elements are not saved again.
TEST(ProcessorState, LegacySaturatorSettingsAreCarriedOverOnlyOnce)
{
    // An older session with all three legacy settings on. Each case changes one of the
    // carried-over settings after opening.
    const auto old = blobOf("<TavelornState>" + paramElement("harm.advEnabled", 1.0) +
                            paramElement("harm.type", 3.0) + paramElement("harm.drive", 120.0) +
                            "</TavelornState>");
    struct Case
    {
        const char* what;
        const juce::ParameterID& id;
        float changedTo;
    };
    const Case cases[] = {{"saturator off", p::satEnabled, 0.0f},
                          {"type changed", p::satType, 1.0f},
                          {"amount changed", p::satAmount, 20.0f}};
    for (const auto& c : cases)
    {
        TavelornAudioProcessor opened;
        load(opened, old);
        // The carry-over has switched the saturator on, so each change below moves a value away
        // from what the carry-over produced.
        ASSERT_EQ(rawValue(opened, p::satEnabled), 1.0f);
        setPlain(opened, c.id, c.changedTo);
        const auto resaved = saved(opened);
        // The saved state no longer carries the legacy element, so the carry-over cannot run on
        // the next load and undo the change.
        EXPECT_FALSE(xmlOf(resaved)->toString().contains("harm.advEnabled")) << c.what;

        TavelornAudioProcessor reopened;
        load(reopened, resaved);
        EXPECT_EQ(rawValue(reopened, c.id), c.changedTo) << c.what;
        // A second save and load keeps the change too.
        TavelornAudioProcessor third;
        load(third, saved(reopened));
        EXPECT_EQ(rawValue(third, c.id), c.changedTo) << c.what;
    }
}

// Writes the committed frozen session; run by hand only when the state layout changes on
// purpose (older frozen sessions stay and keep being tested).
TEST(ProcessorState, DISABLED_WriteFrozenSession)
{
    // Overwrites the committed frozen file with a freshly built session, so running it changes
    // what both frozen-session tests check.
    TavelornAudioProcessor processor;
    buildSession(processor);
    const auto blob = saved(processor);
    ASSERT_TRUE(goldenFile("state-v1.bin").replaceWithData(blob.getData(), blob.getSize()));
}

//==============================================================================
// The state module on its own: the typed access to each key and the reading of stored bytes.

namespace st = tavelorn::state;
using tavelorn::ui::Tab;

// A bare state tree of the plugin's type, with no properties and no children.
juce::ValueTree emptyTree()
{
    return juce::ValueTree(st::stateType);
}

// One row per getter: what it gives on an empty tree, and what a hand-edited value stored
// under its key gives (no damage case when damaged is void). Values are compared as vars.
struct Reading
{
    const char* what;
    // Converts the getter's result to a var so that every row can be compared with ==.
    juce::var (*read)(const juce::ValueTree&);
    juce::var empty;
    // The key under which the damaged value is stored.
    const juce::Identifier& key;
    // Void means the row has no damage case.
    juce::var damaged;
    juce::var damagedReads;
};

// Turns a size into "WxH" text so it can be compared as one var.
juce::String sizeText(juce::Point<int> size)
{
    return juce::String(size.x) + "x" + juce::String(size.y);
}

const juce::String defaultOrder = "sub,eq,harm,sat,wide,comp";

// Per the rows, "lenient" differs by key. An octave of 5 reads 1 while the default is 0, the text
// "0" reads as false, "Shape" with a capital letter gives the default Monitor tab, and a broken
// chain order gives the whole default order.
const Reading readings[] = {
    {"scale", [](const juce::ValueTree& t) { return juce::var(st::uiScalePct(t)); }, 100,
     st::key::uiScalePct, 175, 100},
    {"window", [](const juce::ValueTree& t) { return juce::var(sizeText(st::uiWindowSize(t))); },
     "0x0", st::key::uiWindowW, "wide", "0x0"},
    {"tab", [](const juce::ValueTree& t) { return juce::var(int(st::uiSelectedTab(t))); },
     int(Tab::Monitor), st::key::uiSelectedTabId, "Shape", int(Tab::Monitor)},
    {"octave", [](const juce::ValueTree& t) { return juce::var(st::uiOctaveOffset(t)); }, 0,
     st::key::uiOctaveOffset, 5, 1},
    {"post", [](const juce::ValueTree& t) { return juce::var(st::uiMonitorPost(t)); }, true,
     st::key::uiMonitorPost, "0", false},
    {"level mode", [](const juce::ValueTree& t) { return juce::var(int(st::uiLevelMode(t))); },
     int(st::LevelMode::Loudness), st::key::uiLevelMode, 9, int(st::LevelMode::Loudness)},
    {"contrast", [](const juce::ValueTree& t) { return juce::var(st::uiStripContrast(t)); }, 1,
     st::key::uiStripContrast, -3, 1},
    {"auto record", [](const juce::ValueTree& t) { return juce::var(st::uiAutoRecord(t)); }, true,
     st::key::uiAutoRecord, "yes", true},
    {"chain order",
     [](const juce::ValueTree& t) { return juce::var(st::chainOrderToString(st::chainOrder(t))); },
     defaultOrder, st::key::chainOrder, "bogus,,sub", defaultOrder},
    {"history",
     [](const juce::ValueTree& t) { return juce::var(st::prefHistorySeconds(t)); },
     300.0,
     st::key::prefHistorySeconds,
     {},
     {}},
    {"assumed SPL",
     [](const juce::ValueTree& t) { return juce::var(st::prefAssumedSplAt0Dbfs(t)); },
     105.0,
     st::key::prefAssumedSplAt0Dbfs,
     {},
     {}},
    {"reference",
     [](const juce::ValueTree& t) { return juce::var(st::appliedReference(t)); },
     0.0,
     st::key::learnAppliedReference,
     {},
     {}},
    {"envelope", [](const juce::ValueTree& t) { return juce::var(st::appliedEnvelope(t).valid); },
     false, st::key::learnAppliedEnvelope, "AQ", false},
    {"correction",
     [](const juce::ValueTree& t) { return juce::var(st::appliedHarmCorrection(t).valid); }, false,
     st::key::learnAppliedHarm, "%%%", false},
    {"analysis", [](const juce::ValueTree& t) { return juce::var(st::learnAnalysis(t).hasData()); },
     false, st::key::learnAnalysis, "not base64", false},
};

TEST(PluginState, EmptyTreeReadsTheDefaultsAndDamagedValuesReadLeniently)
{
    for (const auto& r : readings)
    {
        // Every getter is read on an empty tree first, so every key has a default when absent.
        EXPECT_EQ(r.read(emptyTree()), r.empty) << r.what;
        // Rows without a damage case stop here.
        if (r.damaged.isVoid())
            continue;
        auto tree = emptyTree();
        tree.setProperty(r.key, r.damaged, nullptr);
        EXPECT_EQ(r.read(tree), r.damagedReads) << r.what;
    }
}

// One row per setter: what it stores in an empty tree, key by key in the order written and with
// the value type saved sessions hold, and what the getter then reads.
struct Writing
{
    const char* what;
    void (*write)(juce::ValueTree&);
    // The properties the setter must leave, in the order it writes them and with their exact var
    // types.
    std::vector<std::pair<juce::Identifier, juce::var>> stored;
    juce::var (*read)(const juce::ValueTree&);
    juce::var reads;
};

const auto sampleEnvelopeText = tavelorn::sub::envelopeIo::toBase64(sampleEnvelope());
const auto sampleCorrectionText = tavelorn::sub::harmCorrectionIo::toBase64(sampleCorrection());

// Per the rows, a window size is written as width then height, the Setup tab as the id "shape"
// plus index 1, and the monitor switch as the int 0 while auto record is the bool false. Float
// preferences are stored as doubles, and a cleared profile as 0 and two empty texts.
const Writing writings[] = {
    {"scale",
     [](juce::ValueTree& t) { st::setUiScalePct(t, 150); },
     {{st::key::uiScalePct, 150}},
     [](const juce::ValueTree& t) { return juce::var(st::uiScalePct(t)); },
     150},
    {"window",
     [](juce::ValueTree& t) {
         st::setUiWindowSize(t, {1200, 800});
     },
     {{st::key::uiWindowW, 1200}, {st::key::uiWindowH, 800}},
     [](const juce::ValueTree& t) { return juce::var(sizeText(st::uiWindowSize(t))); },
     "1200x800"},
    {"tab",
     [](juce::ValueTree& t) { st::setUiSelectedTab(t, Tab::Setup); },
     {{st::key::uiSelectedTabId, "shape"}, {st::key::uiSelectedTab, 1}},
     [](const juce::ValueTree& t) { return juce::var(int(st::uiSelectedTab(t))); },
     int(Tab::Setup)},
    {"octave",
     [](juce::ValueTree& t) { st::setUiOctaveOffset(t, -1); },
     {{st::key::uiOctaveOffset, -1}},
     [](const juce::ValueTree& t) { return juce::var(st::uiOctaveOffset(t)); },
     -1},
    {"post",
     [](juce::ValueTree& t) { st::setUiMonitorPost(t, false); },
     {{st::key::uiMonitorPost, 0}},
     [](const juce::ValueTree& t) { return juce::var(st::uiMonitorPost(t)); },
     false},
    {"level mode",
     [](juce::ValueTree& t) { st::setUiLevelMode(t, st::LevelMode::Level); },
     {{st::key::uiLevelMode, 2}},
     [](const juce::ValueTree& t) { return juce::var(int(st::uiLevelMode(t))); },
     int(st::LevelMode::Level)},
    {"contrast",
     [](juce::ValueTree& t) { st::setUiStripContrast(t, 3); },
     {{st::key::uiStripContrast, 3}},
     [](const juce::ValueTree& t) { return juce::var(st::uiStripContrast(t)); },
     3},
    {"auto record",
     [](juce::ValueTree& t) { st::setUiAutoRecord(t, false); },
     {{st::key::uiAutoRecord, false}},
     [](const juce::ValueTree& t) { return juce::var(st::uiAutoRecord(t)); },
     false},
    {"chain order",
     [](juce::ValueTree& t) { st::setChainOrder(t, st::parseChainOrder("comp,sat")); },
     {{st::key::chainOrder, "sub,eq,harm,comp,wide,sat"}},
     [](const juce::ValueTree& t) { return juce::var(st::chainOrderToString(st::chainOrder(t))); },
     "sub,eq,harm,comp,wide,sat"},
    {"history",
     [](juce::ValueTree& t) { st::setPrefHistorySeconds(t, 900.0f); },
     {{st::key::prefHistorySeconds, 900.0}},
     [](const juce::ValueTree& t) { return juce::var(st::prefHistorySeconds(t)); },
     900.0},
    {"assumed SPL",
     [](juce::ValueTree& t) { st::setPrefAssumedSplAt0Dbfs(t, 98.0f); },
     {{st::key::prefAssumedSplAt0Dbfs, 98.0}},
     [](const juce::ValueTree& t) { return juce::var(st::prefAssumedSplAt0Dbfs(t)); },
     98.0},
    {"applied profile",
     [](juce::ValueTree& t)
     { st::setAppliedProfile(t, sampleReference, sampleEnvelope(), sampleCorrection()); },
     {{st::key::learnAppliedReference, double(sampleReference)},
      {st::key::learnAppliedEnvelope, sampleEnvelopeText},
      {st::key::learnAppliedHarm, sampleCorrectionText}},
     [](const juce::ValueTree& t)
     {
         // Joins reference, envelope and correction with "|" so that the whole profile can be
         // compared as one var.
         return juce::var(juce::String(st::appliedReference(t)) + "|" +
                          tavelorn::sub::envelopeIo::toBase64(st::appliedEnvelope(t)) + "|" +
                          tavelorn::sub::harmCorrectionIo::toBase64(st::appliedHarmCorrection(t)));
     },
     juce::String(sampleReference) + "|" + sampleEnvelopeText + "|" + sampleCorrectionText},
    {"profile cleared",
     [](juce::ValueTree& t) { st::clearAppliedProfile(t); },
     {{st::key::learnAppliedReference, 0.0},
      {st::key::learnAppliedEnvelope, ""},
      {st::key::learnAppliedHarm, ""}},
     [](const juce::ValueTree& t)
     { return juce::var(st::appliedReference(t) > 0.0f || st::appliedHarmCorrection(t).valid); },
     false},
};

TEST(PluginState, SettersStoreTheSavedFormAndGettersReadItBack)
{
    for (const auto& w : writings)
    {
        auto tree = emptyTree();
        w.write(tree);
        // ASSERT keeps the index below within the bounds of stored.
        ASSERT_EQ(tree.getNumProperties(), static_cast<int>(w.stored.size())) << w.what;
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto& [key, value] = w.stored[static_cast<size_t>(i)];
            // The order of the properties is part of the saved form, so it is checked too.
            EXPECT_EQ(tree.getPropertyName(i), key) << w.what;
            // equalsWithSameType tells an int 0 from a bool false, which a plain == would not.
            EXPECT_TRUE(tree.getProperty(key).equalsWithSameType(value))
                << w.what << ": " << key.toString() << " = " << tree.getProperty(key).toString();
        }
        EXPECT_EQ(w.read(tree), w.reads) << w.what;
    }
}

TEST(PluginState, OlderSessionIsReadAndCarriedOver)
{
    const auto older = blobOf("<TavelornState uiSelectedTab=\"2\" futureSetting=\"kept\">" +
                              paramElement("harm.advEnabled", 1.0) +
                              paramElement("harm.type", 3.0) + paramElement("harm.drive", 120.0) +
                              paramElement("sub.amount", 80.0) + "</TavelornState>");
    // readSession returns nothing if the bytes are not a session. Otherwise it returns the tree
    // plus what the older elements said.
    const auto session = st::readSession(older.getData(), static_cast<int>(older.getSize()));
    ASSERT_TRUE(session.has_value());
    // Only this layout's elements stay in the tree; what the older ones said comes aside.
    ASSERT_EQ(session->tree.getNumChildren(), 1);
    EXPECT_EQ(session->tree.getChild(0).getProperty("id").toString(), "sub.amount");
    EXPECT_EQ(session->tree.getProperty("futureSetting").toString(), "kept");
    // No harm.mode element was present, which is what makes the carry-over choose "Normal".
    EXPECT_FALSE(session->older.sawHarmMode);
    EXPECT_TRUE(session->older.advancedEnabled);
    EXPECT_EQ(session->older.type, 3.0);
    EXPECT_EQ(session->older.drive, 120.0);
    // The third tab of the older layout now lives on the Monitor tab.
    EXPECT_EQ(st::uiSelectedTab(session->tree), Tab::Monitor);

    TavelornAudioProcessor processor;
    // The carry-over runs after replaceState, which sets the parameters from the tree, so the
    // carried-over values are set last.
    processor.parameters.replaceState(session->tree);
    st::carryOverOlderSettings(processor.parameters, session->older);
    EXPECT_EQ(rawValue(processor, p::harmMode), 1.0f); // "Normal", as older sessions sounded
    EXPECT_EQ(rawValue(processor, p::satEnabled), 1.0f);
    EXPECT_EQ(rawValue(processor, p::satType), 3.0f);
    EXPECT_EQ(rawValue(processor, p::satAmount), 120.0f);
    EXPECT_EQ(rawValue(processor, p::subAmount), 80.0f);

    // The tab as the layouts before the two tabs stored it: an index only, or the older keys.
    struct TabCase
    {
        juce::var key;
        juce::var index;
        Tab tab;
    };
    // Rows: an index alone, a key alone, a key with an index, and an unknown key with an index.
    // "presence" with index 1 gives Monitor, so a known key wins over the index, and an unknown
    // key falls back to the index.
    const TabCase tabs[] = {{{}, 1, Tab::Setup},
                            {"sub", {}, Tab::Setup},
                            {"presence", 1, Tab::Monitor},
                            {"bogus", 1, Tab::Setup}};
    for (const auto& c : tabs)
    {
        auto tree = emptyTree();
        if (!c.key.isVoid())
            tree.setProperty(st::key::uiSelectedTabId, c.key, nullptr);
        if (!c.index.isVoid())
            tree.setProperty(st::key::uiSelectedTab, c.index, nullptr);
        EXPECT_EQ(st::uiSelectedTab(tree), c.tab) << c.key.toString() << " " << c.index.toString();
    }
}

// Saved bytes are what hosts keep in their projects: a session of this version, loaded and
// saved again, gives back the very bytes it came from, and the module's own reading and writing
// keep the tree and the analysis.
TEST(PluginState, FrozenSessionIsSavedAgainByteForByte)
{
    juce::MemoryBlock frozen;
    ASSERT_TRUE(goldenFile("state-v1.bin").loadFileAsData(frozen));
    TavelornAudioProcessor restored;
    load(restored, frozen);
    // Byte equality is stricter than the XML equivalence checked earlier: it also fixes attribute
    // order and formatting.
    EXPECT_EQ(saved(restored), frozen);

    const auto session = st::readSession(frozen.getData(), static_cast<int>(frozen.getSize()));
    ASSERT_TRUE(session.has_value());
    const auto analysis = st::learnAnalysis(session->tree);
    EXPECT_EQ(tavelorn::learn::learnResultIo::toBase64(analysis),
              tavelorn::learn::learnResultIo::toBase64(sampleResult()));
    juce::MemoryBlock written;
    // Writing the copy of the tree with the analysis gives back the frozen bytes without going
    // through a processor.
    st::writeSession(session->tree.createCopy(), &analysis, written);
    EXPECT_EQ(written, frozen);

    // Without an analysis to keep, the stored one is left out.
    st::writeSession(session->tree.createCopy(), nullptr, written);
    EXPECT_FALSE(xmlOf(written)->hasAttribute("learnAnalysis"));
    EXPECT_EQ(xmlOf(written)->getIntAttribute("stateVersion"), st::defaults::stateVersion);
}

} // namespace
