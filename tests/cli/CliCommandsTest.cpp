/*
 * Runs the command-line tool end to end: each test writes WAV or state inputs into a fresh
 * temporary folder, calls runCli with arguments, and checks the exit status, the text on standard
 * output or error, and the files left behind. Render results are compared sample by sample against
 * the input, against a gain, or against a second render; track output is parsed as CSV rows;
 * analyze output is compared with analyzeRecording run in-process on the same fixture. The CliTest
 * fixture creates the folder in SetUp and deletes it recursively in TearDown, so no test sees
 * another's files.
 */
#include "Parameters.h"
#include "PluginProcessor.h"
#include "cli/AnalyzeCommand.h"
#include "cli/CliTestSupport.h"
#include "cli/TrackCommand.h"
#include "learn/MeasurementFile.h"
#include "support/FixtureReader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tavelorn::test;

// A bass line both channels share, with a quieter second channel so that a stereo render
// shows any channel mix-up.
juce::AudioBuffer<float> bassLine(int channels, double rate, double seconds)
{
    // The length is truncated, e.g. 48000 Hz for 1.3 s gives 62400 samples.
    const int length = static_cast<int>(rate * seconds);
    juce::AudioBuffer<float> audio(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            // The pitch drops halfway through, from 55 Hz to 41.2 Hz, so a tracker or renderer
            // meets a note change.
            const double hz = t < seconds / 2 ? 55.0 : 41.2;
            // Channel 0 has amplitude 0.5 and every other channel 0.3, so swapped channels show up
            // as a level difference.
            audio.setSample(
                c, i, static_cast<float>((c == 0 ? 0.5 : 0.3) * std::sin(2.0 * M_PI * hz * t)));
        }
    return audio;
}

// Reads b at a's channel and sample counts, so b must be at least that large; callers either
// assert the sizes first or compare renders of the same input.
float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max(largest, std::abs(a.getSample(c, i) - b.getSample(c, i)));
    return largest;
}

class CliTest : public ::testing::Test
{
protected:
    // Declared before folder so that it is constructed first; folder's initialiser reads it, and
    // reordering these two members would read an unconstructed object.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    // An ASSERT in SetUp stops the test before its body runs if the directory cannot be created.
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
    // Gives the full path string of a file in the test folder, in the form runCli takes as an
    // argument.
    juce::String path(const char* name) const
    {
        return folder.getChildFile(name).getFullPathName();
    }
};

TEST_F(CliTest, ParamsListsTheLayoutInHostOrder)
{
    const auto run = runCli({"params"});
    ASSERT_EQ(run.status, 0) << run.err;
    juce::StringArray lines;
    lines.addLines(juce::String(run.out));
    lines.removeEmptyStrings();
    TavelornAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // One line per parameter; the loop then checks that line i starts with index i and the ID of
    // parameter i, so the listing must follow the processor's host order.
    ASSERT_EQ(lines.size(), 33);
    for (int i = 0; i < lines.size(); ++i)
    {
        // Every parameter must carry an ID, otherwise the cast yields null and the test stops.
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[i]);
        ASSERT_NE(withId, nullptr);
        EXPECT_TRUE(lines[i].startsWith(juce::String(i) + "\t" + withId->getParameterID() + "\t"))
            << lines[i];
    }
    // Fields are tab-separated: index, ID, name, range, default, unit; choice parameters name
    // their labels in the range and default fields and leave the unit empty.
    EXPECT_EQ(lines[0], "0\tglobal.outputGain\tOutput\t-24 to 12\t0\tdB");
    EXPECT_EQ(lines[7], "7\tsub.octave\tSub Octave\t0 to 2 (Auto, 0, -1)\t0 (Auto)\t");
    EXPECT_EQ(lines[30], "30\twide.mode\tWide Mode\t0 to 2 (Chorus, Ensemble, Dimension)\t1 "
                         "(Ensemble)\t");
}

TEST_F(CliTest, RenderWithEveryEngineOffGivesTheInputBack)
{
    struct Case
    {
        int channels;
        double rate;
        const char* block;
    };
    // Covers mono and stereo, three rates, and block sizes down to a single sample.
    for (const auto& c : {Case{1, 48000.0, "512"}, Case{2, 44100.0, "64"}, Case{2, 96000.0, "1"}})
    {
        // The one-sample case gets 0.2 s, the others 1.3 s; 62400 samples in 512-sample blocks and
        // 57330 in 64-sample blocks both end on a partial block.
        const auto input = bassLine(c.channels, c.rate, juce::String(c.block) == "1" ? 0.2 : 1.3);
        // Written as 32-bit float so that a bit-exact comparison with the input is possible after
        // reading the output back.
        ASSERT_TRUE(writeWav(folder.getChildFile("in.wav"), input, c.rate, 32));
        const auto run = runCli({"render", path("in.wav"), path("out.wav"), "--block", c.block});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("no clipping"), std::string::npos) << run.out;

        const auto output = readWav(folder.getChildFile("out.wav"));
        EXPECT_EQ(output.sampleRate, c.rate);
        EXPECT_EQ(output.bitsPerSample, 32u);
        EXPECT_TRUE(output.floatingPoint);
        ASSERT_EQ(output.audio.getNumChannels(), c.channels);
        ASSERT_EQ(output.audio.getNumSamples(), input.getNumSamples());
        // Exactly zero: with every engine off a render must pass each sample through unchanged, at
        // every rate, channel count and block size.
        EXPECT_EQ(largestDifference(output.audio, input), 0.0f) << c.channels << " " << c.rate;
    }
}

TEST_F(CliTest, RenderAppliesSettingsAsPlainValues)
{
    const auto input = bassLine(2, 48000.0, 1.0);
    ASSERT_TRUE(writeWav(folder.getChildFile("in.wav"), input, 48000.0));
    // The output gain is set before prepare, so it holds from the first sample without a ramp.
    const auto run = runCli({"render", path("in.wav"), path("out.wav"), "--set",
                             "global.outputGain=-6", "--set=sub.amount=120"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto output = readWav(folder.getChildFile("out.wav"));
    // -6 dB is a gain of about 0.501; every 97th sample must equal the input times it, so the
    // sub.amount setting must leave the output untouched here.
    const float gain = juce::Decibels::decibelsToGain(-6.0f, -100.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); i += 97)
            ASSERT_FLOAT_EQ(output.audio.getSample(c, i), input.getSample(c, i) * gain);
}

TEST_F(CliTest, RenderReportsClippingOfAHotOutput)
{
    auto input = bassLine(1, 48000.0, 0.5);
    // With +6 dB of output gain, about 1.995 times, the 0.95 peak becomes about 1.9, well above
    // full scale.
    input.applyGain(1.9f); // peak 0.95
    ASSERT_TRUE(writeWav(folder.getChildFile("in.wav"), input, 48000.0));
    const auto run =
        runCli({"render", path("in.wav"), path("out.wav"), "--set", "global.outputGain=6"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("CLIPPED"), std::string::npos) << run.out;
}

TEST_F(CliTest, RenderWithAStateEqualsRenderWithTheSameSettings)
{
    const auto input = bassLine(2, 48000.0, 2.0);
    ASSERT_TRUE(writeWav(folder.getChildFile("in.wav"), input, 48000.0));
    {
        TavelornAudioProcessor source;
        source.parameters.getParameter("sat.enabled")->setValueNotifyingHost(1.0f);
        auto* type = source.parameters.getParameter("sat.type");
        // The saturator type is given as the plain value 2 and converted to the 0 to 1 range the
        // host setter expects.
        type->setValueNotifyingHost(type->convertTo0to1(2.0f));
        juce::MemoryBlock blob;
        source.getStateInformation(blob);
        ASSERT_TRUE(
            folder.getChildFile("state.bin").replaceWithData(blob.getData(), blob.getSize()));
    }
    // A render driven by the saved state and one driven by the same values through --set must be
    // bit-identical.
    ASSERT_EQ(
        runCli({"render", path("in.wav"), path("a.wav"), "--state", path("state.bin")}).status, 0);
    ASSERT_EQ(runCli({"render", path("in.wav"), path("b.wav"), "--set", "sat.enabled=1", "--set",
                      "sat.type=2"})
                  .status,
              0);
    const auto a = readWav(folder.getChildFile("a.wav"));
    const auto b = readWav(folder.getChildFile("b.wav"));
    // Guards against a trivial pass: if the saturator did nothing, both renders would equal the
    // input and still match.
    EXPECT_GT(largestDifference(a.audio, input), 1e-3f); // the saturator acted
    EXPECT_EQ(largestDifference(a.audio, b.audio), 0.0f);
}

// Every failure says what is wrong, exits non-zero and leaves no output file behind; an
// output that existed before stays as it was.
TEST_F(CliTest, FailuresExitNonZeroAndLeaveNoOutput)
{
    ASSERT_TRUE(writeWav(folder.getChildFile("in.wav"), bassLine(1, 48000.0, 0.3), 48000.0));
    // A three-channel 16-bit file, valid as a WAV but with a channel count the renderer refuses.
    ASSERT_TRUE(writeWav(folder.getChildFile("three.wav"), bassLine(3, 48000.0, 0.3), 48000.0, 16));
    ASSERT_TRUE(folder.getChildFile("noise.wav").replaceWithText("not a wave file"));

    struct Case
    {
        juce::StringArray args;
        int status;
        const char* says;
    };
    const juce::String in = path("in.wav");
    const juce::String out = path("out.wav");
    // Status 1 marks a file that cannot be read or written, status 2 a bad command line; range
    // errors quote the allowed range in the same words as the params listing.
    const std::vector<Case> cases{
        {{"render", path("missing.wav"), out}, 1, "no such file"},
        {{"render", path("noise.wav"), out}, 1, "not a readable"},
        {{"render", path("three.wav"), out}, 1, "unsupported channel count 3"},
        {{"render", in, out, "--set", "sub.amout=50"}, 2, "unknown parameter ID \"sub.amout\""},
        {{"render", in, out, "--set", "sub.amount=151"}, 2, "0 to 150"},
        {{"render", in, out, "--set", "sub.octave=3"}, 2, "0 to 2 (Auto, 0, -1)"},
        {{"render", in, out, "--set", "sub.amount"}, 2, "ID=VALUE"},
        {{"render", in, out, "--set", "sub.amount=lots"}, 2, "not a number"},
        {{"render", in, out, "--block", "0"}, 2, "--block"},
        {{"render", in, out, "--state", path("missing.bin")}, 1, "state file"},
        {{"render", in, out, "--bogus", "1"}, 2, "unknown option --bogus"},
        {{"render", in}, 2, "usage"},
        {{"analyze", path("missing.wav"), "--json", out}, 1, "no such file"},
        {{"track", path("noise.wav"), "--csv", out}, 1, "not a readable"},
        {{"params", "extra"}, 2, "no arguments"},
        {{"frobnicate"}, 2, "unknown command"},
    };
    for (const auto& c : cases)
    {
        const auto run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.joinIntoString(" ");
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // No failing case may leave out.wav behind, not even a partial one.
        EXPECT_FALSE(folder.getChildFile("out.wav").exists()) << c.args.joinIntoString(" ");
    }

    ASSERT_TRUE(folder.getChildFile("out.wav").replaceWithText("keep me"));
    // A failure must also leave a file that already existed at the output path unchanged.
    EXPECT_EQ(runCli({"render", in, out, "--set", "sub.amount=999"}).status, 2);
    EXPECT_EQ(folder.getChildFile("out.wav").loadFileAsString(), "keep me");
    // The four files are in.wav, three.wav, noise.wav and out.wav; a fifth would be a leftover
    // temporary.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 4); // no temporary left
}

TEST_F(CliTest, RenderIntoAMissingDirectoryFails)
{
    ASSERT_TRUE(writeWav(folder.getChildFile("in.wav"), bassLine(1, 48000.0, 0.3), 48000.0));
    // The subfolder is never created, so the output path names a directory that does not exist.
    const auto run = runCli({"render", path("in.wav"), path("nowhere/out.wav")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no such directory"), std::string::npos) << run.err;
}

TEST_F(CliTest, TrackFollowsASteadyNoteAndSaysSilenceIsUnvoiced)
{
    const double rate = 48000.0;
    // Two seconds: the first second is a 55 Hz sine at 0.5, the second is silence from clear().
    juce::AudioBuffer<float> audio(1, static_cast<int>(rate * 2.0));
    audio.clear();
    for (int i = 0; i < audio.getNumSamples() / 2; ++i)
        audio.setSample(0, i, 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 55.0 * i / rate)));
    ASSERT_TRUE(writeWav(folder.getChildFile("in.wav"), audio, rate));
    const auto run = runCli({"track", path("in.wav")});
    ASSERT_EQ(run.status, 0) << run.err;

    juce::StringArray lines;
    lines.addLines(juce::String(run.out));
    lines.removeEmptyStrings();
    ASSERT_EQ(lines[0], "time_s,frequency_hz,voiced,midi,note,confidence");
    // One analysis every 50 ms (400 decimated samples at 8 kHz).
    ASSERT_EQ(lines.size() - 1, 40);
    for (int row = 1; row < lines.size(); ++row)
    {
        juce::StringArray cells;
        cells.addTokens(lines[row], ",", "");
        ASSERT_EQ(cells.size(), 6) << lines[row];
        const double time = cells[0].getDoubleValue();
        // Row n is stamped n times 0.05 s, so the first row reports 0.05 s, not zero.
        EXPECT_NEAR(time, 0.05 * row, 1e-9);
        if (time > 0.2 && time < 0.95) // the tracker's window lies inside the note
        {
            // Column 2 is the voiced flag, column 1 the frequency and column 4 the note, which is
            // 33 for 55 Hz and -1 when unvoiced.
            EXPECT_EQ(cells[2], "1") << lines[row];
            EXPECT_NEAR(cells[1].getDoubleValue(), 55.0, 0.5) << lines[row];
            EXPECT_EQ(cells[4], "33") << lines[row];
        }
        if (time > 1.2) // the window holds silence only
        {
            EXPECT_EQ(cells[2], "0") << lines[row];
            EXPECT_EQ(cells[4], "-1") << lines[row];
        }
    }
}

TEST_F(CliTest, TrackCsvFileEqualsStandardOutput)
{
    ASSERT_TRUE(writeWav(folder.getChildFile("in.wav"), bassLine(2, 44100.0, 1.0), 44100.0));
    const auto printed = runCli({"track", path("in.wav")});
    ASSERT_EQ(runCli({"track", path("in.wav"), "--csv", path("t.csv")}).status, 0);
    // The file must hold exactly the bytes printed to standard output, header included.
    EXPECT_EQ(folder.getChildFile("t.csv").loadFileAsString().toStdString(), printed.out);
}

TEST_F(CliTest, AnalyzeWritesTheLearnResultOfTheWholeFile)
{
    const auto fixture = fixturesDirectory().getChildFile("bass/dev01_acoustic_walk.wav");
    const auto recording = readMonoWav(fixture);
    // A missing fixture fails the test instead of skipping it.
    if (!recording.hasData())
        FAIL() << "bass fixture missing from tests/fixtures/bass";
    const auto run = runCli({"analyze", fixture.getFullPathName(), "--json", path("learn.json")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("notes observed"), std::string::npos);

    const auto json = juce::JSON::parse(folder.getChildFile("learn.json"));
    ASSERT_TRUE(json.isObject());
    // The reference result comes from running analyzeRecording in-process on the same samples the
    // command read.
    const auto expected = tavelorn::cli::analyzeRecording(recording.samples, recording.sampleRate);
    const auto& result = expected.result;
    EXPECT_DOUBLE_EQ(static_cast<double>(json["seconds"]), result.seconds);
    // With midiLow 12 and 37 entries, the notes array spans MIDI 12 to 48; entry i is MIDI 12 + i,
    // so A1 (MIDI 33) sits at index 21.
    EXPECT_EQ(static_cast<int>(json["midiLow"]), 12);
    EXPECT_EQ(static_cast<int>(json["observedRange"][0]), result.observedRange.first);
    EXPECT_EQ(static_cast<int>(json["observedRange"][1]), result.observedRange.second);
    EXPECT_NEAR(static_cast<double>(json["levelReference"]), result.levelReference, 1e-6);
    EXPECT_TRUE(static_cast<bool>(json["hasData"]));
    // The envelope must hold three curves.
    EXPECT_EQ(json["envelope"]["curves"].size(), 3);
    EXPECT_TRUE(json["modelCompared"].isBool());
    EXPECT_NEAR(static_cast<double>(json["phonSpreadBefore"]), expected.table.phonSpreadBefore,
                1e-4);

    const auto* notes = json["notes"].getArray();
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->size(), 37);
    int observed = 0;
    for (int i = 0; i < notes->size(); ++i)
    {
        const auto& note = notes->getReference(i);
        const auto& stats = result.notes[static_cast<size_t>(i)];
        EXPECT_EQ(static_cast<int>(note["midi"]), 12 + i);
        EXPECT_EQ(static_cast<bool>(note["observed"]), stats.observed);
        EXPECT_NEAR(static_cast<double>(note["medianDb"]), stats.medianDb, 1e-4);
        EXPECT_NEAR(static_cast<double>(note["harmCorrection"]),
                    expected.table.notes[static_cast<size_t>(i)].harmCorrection, 1e-5);
        // Each note entry must carry these fields; only presence is checked, not values.
        for (const char* field :
             {"seconds", "confidence", "p10Db", "p90Db", "h1Db", "h2Db", "h3Db", "phon", "name"})
            EXPECT_TRUE(note.hasProperty(field)) << field;
        observed += stats.observed ? 1 : 0;
    }
    // The walk covers MIDI 28 to 49; most of its notes are held long enough to count.
    EXPECT_GE(observed, 8);
    EXPECT_EQ(notes->getReference(33 - 12)["name"].toString(), "A1");
}

TEST_F(CliTest, AnalyzeWritesAMeasurementFileThePluginImports)
{
    const auto fixture = fixturesDirectory().getChildFile("bass/dev06_slap2_staccato_run.wav");
    const auto recording = readMonoWav(fixture);
    if (!recording.hasData())
        FAIL() << "bass fixture missing from tests/fixtures/bass";
    const auto run = runCli({"analyze", fixture.getFullPathName(), "--tlmeas", path("m.tlmeas")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("notes observed"), std::string::npos);

    const auto loaded = tavelorn::learn::measurementFile::load(folder.getChildFile("m.tlmeas"));
    ASSERT_TRUE(loaded.ok);
    EXPECT_DOUBLE_EQ(loaded.sampleRate, recording.sampleRate);
    // The whole recording comes back as a single segment with every sample kept.
    ASSERT_EQ(loaded.segments.size(), 1u);
    EXPECT_EQ(static_cast<int>(loaded.segments[0].samples.size()),
              recording.samples.getNumSamples());
    const auto expected = tavelorn::cli::analyzeRecording(recording.samples, recording.sampleRate);
    // Seconds are compared within 1e-3 rather than exactly.
    EXPECT_NEAR(loaded.result.seconds, expected.result.seconds, 1e-3);
    EXPECT_EQ(loaded.result.observedRange, expected.result.observedRange);
}

TEST_F(CliTest, AnalyzeLeavesNoMeasurementFileWhenItFails)
{
    const auto fixture = fixturesDirectory().getChildFile("bass/dev06_slap2_staccato_run.wav");
    // Only existence is checked here, since the recording itself is never read by the test.
    if (!fixture.existsAsFile())
        FAIL() << "bass fixture missing from tests/fixtures/bass";
    // The JSON cannot be written (its folder does not exist): the measurement goes too.
    const auto run = runCli({"analyze", fixture.getFullPathName(), "--tlmeas", path("m.tlmeas"),
                             "--json", path("missing-folder/learn.json")});
    // The failed JSON write ends the run with status 1, and the measurement file written alongside
    // is removed rather than left in place.
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(folder.getChildFile("m.tlmeas").exists());

    const auto unwritable =
        runCli({"analyze", fixture.getFullPathName(), "--tlmeas", path("missing-folder/m.tlmeas")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("measurement file"), std::string::npos);
}

} // namespace
