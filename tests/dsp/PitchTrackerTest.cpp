#include "dsp/PitchTracker.h"
#include "dsp/AnalysisConstants.h"
#include "dsp/Notes.h"
#include "support/FixtureReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace
{
using tavelorn::dsp::PitchTracker;
using Estimate = PitchTracker::Estimate;

constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Feeds a tone hop by hop and returns the estimate after every analysis.
struct ToneFeeder
{
    PitchTracker& tracker;
    double rate;
    double phase = 0.0;

    std::vector<Estimate> feed(double hz, int analyses, float peak = 0.5f, int blockSize = 0)
    {
        const int hop = tracker.hopSize() * tracker.decimationFactor();
        const int block = blockSize > 0 ? blockSize : hop;
        std::vector<float> samples(static_cast<size_t>(hop));
        std::vector<Estimate> estimates;
        for (int a = 0; a < analyses; ++a)
        {
            for (auto& s : samples)
            {
                s = peak * static_cast<float>(std::sin(phase));
                phase += twoPi * hz / rate;
            }
            for (int start = 0; start < hop; start += block)
                tracker.processBlock(samples.data() + start, std::min(block, hop - start));
            estimates.push_back(tracker.getCurrent());
        }
        return estimates;
    }
};

// Feeds a 48 kHz signal hop by hop, sampleAt(n) giving the sample n samples after the first one
// of this call, and returns the estimate after every analysis.
template <typename SampleAt>
std::vector<Estimate> feedAnalyses(PitchTracker& tracker, int analyses, SampleAt sampleAt)
{
    const int hop = tracker.hopSize() * tracker.decimationFactor();
    std::vector<float> samples(static_cast<size_t>(hop));
    std::vector<Estimate> estimates;
    int n = 0;
    for (int a = 0; a < analyses; ++a)
    {
        for (auto& s : samples)
            s = static_cast<float>(sampleAt(n++));
        tracker.processBlock(samples.data(), hop);
        estimates.push_back(tracker.getCurrent());
    }
    return estimates;
}

bool isDefault(const Estimate& e)
{
    return !e.voiced && e.frequencyHz == 0.0f && e.midi == 0.0f && e.note == -1 &&
           e.confidence == 0.0f;
}

TEST(PitchTracker, DerivesItsSizesFromTheRate)
{
    struct Case
    {
        double rate;
        int decimation;
        double analysisRate;
        int hop;
        int frame;
    };
    for (const Case c : {Case{48000.0, 6, 8000.0, 400, 800}, Case{44100.0, 5, 8820.0, 441, 882},
                         Case{96000.0, 12, 8000.0, 400, 800}, Case{0.0, 6, 8000.0, 400, 800},
                         Case{8000.0, 1, 8000.0, 400, 800}, Case{4000.0, 1, 4000.0, 200, 400}})
    {
        PitchTracker tracker;
        tracker.prepare(c.rate);
        EXPECT_EQ(tracker.decimationFactor(), c.decimation) << c.rate;
        EXPECT_DOUBLE_EQ(tracker.analysisRateHz(), c.analysisRate) << c.rate;
        EXPECT_EQ(tracker.hopSize(), c.hop) << c.rate;
        EXPECT_EQ(tracker.frameLength(), c.frame) << c.rate;
    }
}

TEST(PitchTracker, SilenceIsUnvoiced)
{
    PitchTracker tracker;
    tracker.prepare(48000.0);
    ToneFeeder feeder{tracker, 48000.0};
    for (const auto& e : feeder.feed(55.0, 4, 0.0f))
        EXPECT_TRUE(isDefault(e));
    // Below the RMS gate (0.00025) a tone is silence too.
    for (const auto& e : feeder.feed(55.0, 4, 0.0003f))
        EXPECT_TRUE(isDefault(e));
}

TEST(PitchTracker, FollowsASteadyBassNoteAtCommonRates)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        PitchTracker tracker;
        tracker.prepare(rate);
        ToneFeeder feeder{tracker, rate};
        const auto estimates = feeder.feed(55.0, 6);
        // The first frame is half silence; the first voiced analysis takes the note at once.
        const auto firstVoiced = std::find_if(estimates.begin(), estimates.end(),
                                              [](const Estimate& e) { return e.voiced; });
        ASSERT_NE(firstVoiced, estimates.end());
        EXPECT_EQ(firstVoiced->note, 33) << rate;
        for (size_t i = 1; i < estimates.size(); ++i)
        {
            const auto& e = estimates[i];
            ASSERT_TRUE(e.voiced) << rate << " analysis " << i;
            // 0.1 % is under 2 cents.
            EXPECT_NEAR(e.frequencyHz, 55.0f, 0.055f) << rate;
            EXPECT_NEAR(e.midi, 33.0f, 0.02f) << rate;
            EXPECT_EQ(e.note, 33) << rate;
            // A pure tone's half-frequency comb also holds the tone, so the harmonic ratio
            // stays a little under 1.
            EXPECT_GT(e.confidence, 0.8f) << rate;
        }
    }
}

TEST(PitchTracker, NewNoteNeedsTwoAnalysesWhileFrequencyFollowsAtOnce)
{
    PitchTracker tracker;
    tracker.prepare(48000.0);
    ToneFeeder feeder{tracker, 48000.0};
    feeder.feed(tavelorn::dsp::midiToFreq(33.0f), 6);

    const auto estimates = feeder.feed(tavelorn::dsp::midiToFreq(40.0f), 4);
    // The first analysis holds a frame of both notes and may round either way; from the
    // second on the frame is all new and its frequency is the new note's at once.
    EXPECT_NEAR(estimates[1].midi, 40.0f, 0.05f);
    const bool mixedFrameRoundsTo40 = std::lround(estimates[0].midi) == 40;
    // The held note moves at the second analysis in a row that rounds to 40, never before.
    const int expectedNotes[2][4] = {{33, 33, 40, 40},  // the mixed frame rounds to 33
                                     {33, 40, 40, 40}}; // it already rounds to 40
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(estimates[i].note, expectedNotes[mixedFrameRoundsTo40 ? 1 : 0][i]) << i;
    EXPECT_EQ(estimates[0].note, 33) << "one analysis does not move the held note";
}

TEST(PitchTracker, DoesNotReportTonesOutsideItsSearchRange)
{
    for (const double hz : {1000.0, 12.0})
    {
        PitchTracker tracker;
        tracker.prepare(48000.0);
        ToneFeeder feeder{tracker, 48000.0};
        for (const auto& e : feeder.feed(hz, 6))
        {
            if (!e.voiced)
                continue;
            EXPECT_GE(e.frequencyHz, 19.0f) << hz;
            EXPECT_LE(e.frequencyHz, 510.0f) << hz;
            EXPECT_GT(std::abs(std::log2(e.frequencyHz / hz)), 0.05) << hz;
        }
    }
}

TEST(PitchTracker, ParabolicRefinementStaysBetweenTheNeighbours)
{
    using tavelorn::dsp::boundedParabolicOffset;
    // A lag left on a slope after the octave move: the raw vertex would be 10.5 lags away.
    EXPECT_EQ(boundedParabolicOffset(0.20f, 0.30f, 0.41f), 0.0f);
    // Concave or flat: no vertex.
    EXPECT_EQ(boundedParabolicOffset(0.3f, 0.5f, 0.3f), 0.0f);
    EXPECT_EQ(boundedParabolicOffset(0.3f, 0.3f, 0.3f), 0.0f);
    // A proper minimum: the vertex of the parabola through the three points.
    EXPECT_FLOAT_EQ(boundedParabolicOffset(0.5f, 0.1f, 0.3f), 0.2f / 1.2f);
    EXPECT_FLOAT_EQ(boundedParabolicOffset(0.3f, 0.1f, 0.5f), -0.2f / 1.2f);
    EXPECT_EQ(boundedParabolicOffset(0.2f, 0.1f, 0.2f), 0.0f);
}

TEST(PitchTracker, WriteCountIsUnsignedSoItWrapsInsteadOfOverflowing)
{
    PitchTracker tracker;
    static_assert(std::is_unsigned_v<decltype(tracker.decimatedSamplesWritten())>);
    static_assert(std::numeric_limits<decltype(tracker.decimatedSamplesWritten())>::max() %
                          tavelorn::k::analysis::pitchRingSamples ==
                      tavelorn::k::analysis::pitchRingSamples - 1,
                  "the ring index runs on across the wrap");
    tracker.prepare(48000.0);
    ToneFeeder feeder{tracker, 48000.0};
    feeder.feed(55.0, 3);
    EXPECT_EQ(tracker.decimatedSamplesWritten(), 3u * 400u);
}

TEST(PitchTracker, OneSampleBlocksGiveTheSameEstimates)
{
    PitchTracker whole;
    PitchTracker single;
    whole.prepare(48000.0);
    single.prepare(48000.0);
    ToneFeeder a{whole, 48000.0};
    ToneFeeder b{single, 48000.0};
    const auto big = a.feed(73.4, 5);
    const auto small = b.feed(73.4, 5, 0.5f, 1);
    for (size_t i = 0; i < big.size(); ++i)
    {
        EXPECT_EQ(big[i].frequencyHz, small[i].frequencyHz);
        EXPECT_EQ(big[i].note, small[i].note);
    }
}

TEST(PitchTracker, SurvivesBadInputAndRecovers)
{
    PitchTracker tracker;
    tracker.prepare(48000.0);
    ToneFeeder feeder{tracker, 48000.0};
    feeder.feed(55.0, 4);

    // A burst of NaN and infinities straight into the tracker, then DC.
    std::vector<float> bad(4800, std::numeric_limits<float>::quiet_NaN());
    for (size_t i = 0; i < bad.size(); i += 3)
        bad[i] = (i % 2 == 0) ? std::numeric_limits<float>::infinity()
                              : -std::numeric_limits<float>::infinity();
    tracker.processBlock(bad.data(), static_cast<int>(bad.size()));
    EXPECT_FALSE(std::isnan(tracker.getCurrent().frequencyHz));
    const std::vector<float> dc(9600, 1.0f);
    tracker.processBlock(dc.data(), static_cast<int>(dc.size()));
    EXPECT_FALSE(std::isnan(tracker.getCurrent().frequencyHz));

    // Clean input again: tracked once the frame (100 ms) no longer holds the bad stretch.
    const auto estimates = feeder.feed(55.0, 4);
    EXPECT_TRUE(estimates[2].voiced);
    EXPECT_NEAR(estimates[2].frequencyHz, 55.0f, 0.1f);
    EXPECT_NEAR(estimates[3].frequencyHz, 55.0f, 0.1f);
}

TEST(PitchTracker, FullScaleSquareWaveReadsItsFundamental)
{
    PitchTracker tracker;
    tracker.prepare(48000.0);
    const int hop = tracker.hopSize() * tracker.decimationFactor();
    std::vector<float> square(static_cast<size_t>(hop * 6));
    const int period = 48000 / 60; // 60 Hz
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (static_cast<int>(i) % period) < period / 2 ? 1.0f : -1.0f;
    tracker.processBlock(square.data(), static_cast<int>(square.size()));
    const auto e = tracker.getCurrent();
    ASSERT_TRUE(e.voiced);
    EXPECT_NEAR(e.frequencyHz, 60.0f, 0.1f);
}

TEST(PitchTracker, BandLimitedNoiseIsNotConfident)
{
    // White noise through the decimation filter still shows dips in the difference
    // function, so it may voice; its confidence stays low.
    PitchTracker tracker;
    tracker.prepare(48000.0);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> samples(2400);
    for (int a = 0; a < 20; ++a)
    {
        for (auto& s : samples)
            s = noise(random);
        tracker.processBlock(samples.data(), static_cast<int>(samples.size()));
        EXPECT_LT(tracker.getCurrent().confidence, 0.7f);
    }
}

// Low rumble: white noise through two one-pole low-passes at 150 Hz, which holds most of its
// power where bass notes are.
struct Rumble
{
    explicit Rumble(unsigned seed)
        : random(seed)
    {
    }

    float next()
    {
        stage1 = (1.0f - pole) * noise(random) + pole * stage1;
        stage2 = (1.0f - pole) * stage1 + pole * stage2;
        return stage2;
    }

    std::mt19937 random;
    std::normal_distribution<float> noise{0.0f, 0.3f};
    const float pole = static_cast<float>(std::exp(-twoPi * 150.0 / 48000.0));
    float stage1 = 0.0f;
    float stage2 = 0.0f;
};

// The difference search finds "periods" in rumble, and now and then one analysis of it looks
// like a low note. A note starts with a pluck, goes on from an analysis the engines followed,
// or reads the same pitch again; a reading that does none of these counts half, so rumble's
// chance readings stay under what the engines act on: 67 of these 3200 analyses were
// confident before, 12 with it.
TEST(PitchTracker, LowRumbleIsNotConfident)
{
    int analyses = 0;
    int confident = 0;
    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        PitchTracker tracker;
        tracker.prepare(48000.0);
        Rumble rumble(seed);
        std::vector<float> samples(2400);
        for (int a = 0; a < 400; ++a)
        {
            for (auto& s : samples)
                s = rumble.next();
            tracker.processBlock(samples.data(), static_cast<int>(samples.size()));
            const auto e = tracker.getCurrent();
            confident += e.voiced && e.confidence >= 0.4f ? 1 : 0;
            ++analyses;
        }
    }
    EXPECT_LE(confident, analyses / 200) << "confident analyses of " << analyses;
}

// A note coming out of rumble is followed at once when it is plucked, and from the second
// reading of it when it swells in without a pluck.
TEST(PitchTracker, NoteOutOfRumbleIsFollowed)
{
    struct Case
    {
        const char* name;
        int swellAnalyses;  // 0: the note starts at full level
        int firstConfident; // the first analysis after the note's start the engines follow
    };
    // The swell's first reading follows one of the rumble, so it only counts once repeated.
    for (const Case c : {Case{"plucked", 0, 0}, Case{"swelling in over 300 ms", 6, 2}})
    {
        PitchTracker tracker;
        tracker.prepare(48000.0);
        Rumble rumble(3);
        feedAnalyses(tracker, 20, [&](int) { return rumble.next(); });

        const double hz = tavelorn::dsp::midiToFreq(28.0f);
        const int swellSamples = c.swellAnalyses * tracker.hopSize() * tracker.decimationFactor();
        const auto estimates = feedAnalyses(
            tracker, 12,
            [&](int n)
            {
                const float level =
                    swellSamples > 0 ? std::min(1.0f, static_cast<float>(n) / swellSamples) : 1.0f;
                const double phase = twoPi * hz * n / 48000.0;
                return rumble.next() + level * static_cast<float>(0.3 * std::sin(phase) +
                                                                  0.2 * std::sin(2.0 * phase) +
                                                                  0.1 * std::sin(3.0 * phase));
            });
        for (int a = c.firstConfident; a < 12; ++a)
        {
            const auto& e = estimates[static_cast<size_t>(a)];
            EXPECT_NEAR(e.frequencyHz, hz, 0.01 * hz) << c.name << ", analysis " << a;
            EXPECT_GE(e.confidence, 0.4f) << c.name << ", analysis " << a;
        }
    }
}

// A fingered note in a run rises a few times over the note still ringing, less than a pluck
// out of silence does. Found all the same, the analysis 70 ms after its start hears it alone:
// its reading has a lone note's confidence (about 0.5 with the 30 ms of the old note in the
// search), and the held note moves at the next analysis.
TEST(PitchTracker, ASofterNoteStartStillLeavesTheOldNoteOutOfTheSearch)
{
    const double oldHz = 55.0;  // A1, ringing on at a fifth of its level
    const double newHz = 58.27; // A#1, starting at 3 times the old level: 9 times the power
    PitchTracker tracker;
    tracker.prepare(48000.0);
    const int newStart = 7 * tracker.hopSize() * tracker.decimationFactor() - 70 * 48;
    const auto estimates = feedAnalyses(
        tracker, 9,
        [&](int n)
        {
            const double t = n / 48000.0;
            const bool newNote = n >= newStart;
            double x = (newNote ? 0.04 : 0.2) *
                       (std::sin(twoPi * oldHz * t) + 0.5 * std::sin(twoPi * 2 * oldHz * t) +
                        0.3 * std::sin(twoPi * 3 * oldHz * t));
            if (newNote)
            {
                const double tn = (n - newStart) / 48000.0;
                x += 0.6 * (std::sin(twoPi * newHz * tn) + 0.5 * std::sin(twoPi * 2 * newHz * tn) +
                            0.3 * std::sin(twoPi * 3 * newHz * tn));
            }
            return x;
        });
    EXPECT_NEAR(estimates[6].frequencyHz, newHz, 0.002 * newHz) << "70 ms after the start";
    EXPECT_GE(estimates[6].confidence, 0.9f) << "70 ms after the start";
    EXPECT_EQ(estimates[6].note, 33) << "one reading does not move the held note";
    EXPECT_EQ(estimates[7].note, 34) << "the held note moves at the second";
}

// In a legato line the next note starts at the level of the last one, with no rise in
// power to find it by; the waveform stops repeating the old period there. With 60 ms of the
// new note in the frame the analysis reads it alone; with 20 ms, too little to read, it reads
// the old note from the part before. Either way the reading has the confidence the engines
// follow, and the analysis after reads the new note. (A picked note's harmonics, which tell
// the change within a few milliseconds; a nearly pure tone a tone apart may go unnoticed
// and then reads as before.)
TEST(PitchTracker, ALegatoNoteChangeIsFoundWhereThePeriodStopsRepeating)
{
    const double oldHz = 65.41; // C2
    const double newHz = 73.42; // D2
    constexpr std::array<double, 6> harmonics{0.2, 0.16, 0.12, 0.1, 0.06, 0.04};
    for (const double msOfNewNote : {60.0, 20.0})
    {
        PitchTracker tracker;
        tracker.prepare(48000.0);
        const int change = 7 * tracker.hopSize() * tracker.decimationFactor() -
                           static_cast<int>(msOfNewNote * 48.0);
        double phase = 0.0;
        const auto estimates =
            feedAnalyses(tracker, 8,
                         [&](int n)
                         {
                             double x = 0.0;
                             for (size_t k = 0; k < harmonics.size(); ++k)
                                 x += harmonics[k] * std::sin(static_cast<double>(k + 1) * phase);
                             phase += twoPi * (n < change ? oldHz : newHz) / 48000.0;
                             return x;
                         });
        const double expectedHz = msOfNewNote > 50.0 ? newHz : oldHz;
        EXPECT_NEAR(estimates[6].frequencyHz, expectedHz, 0.005 * expectedHz)
            << msOfNewNote << " ms of the new note";
        EXPECT_GE(estimates[6].confidence, 0.4f) << msOfNewNote << " ms of the new note";
        EXPECT_NEAR(estimates[7].frequencyHz, newHz, 0.005 * newHz)
            << msOfNewNote << " ms of the new note";
    }
}

// A soft slap on a low D (36.7 Hz, after silence) reads 43 Hz in the analysis 50 ms into it,
// and the next one's best lag still differs from its copy by a third: the attack's period is
// not steady yet. That analysis stays silent instead of reading 39.9 Hz, so the held note is
// the played one from the first clear reading, 150 ms in, where the sharp readings had held a
// wrong note one analysis longer.
TEST(PitchTracker, ASlappedAttackStaysSilentUntilItsFirstClearReading)
{
    const auto recording = tavelorn::test::readMonoWav(
        tavelorn::test::fixturesDirectory().getChildFile("bass-holdout/hold06_slap2_low_soft.wav"));
    ASSERT_TRUE(recording.hasData());
    PitchTracker tracker;
    tracker.prepare(recording.sampleRate);
    const int hop = tracker.hopSize() * tracker.decimationFactor();
    const auto analysisAt = [&](double seconds)
    {
        const int end = static_cast<int>(std::lround(seconds * recording.sampleRate));
        return end / hop - 1; // the analysis made when this many samples have arrived
    };
    std::vector<Estimate> estimates;
    const float* x = recording.samples.getReadPointer(0);
    for (int start = 0; start + hop <= analysisAt(0.65) * hop + 2 * hop; start += hop)
    {
        tracker.processBlock(x + start, hop);
        estimates.push_back(tracker.getCurrent());
    }
    const auto& unclear = estimates[static_cast<size_t>(analysisAt(0.60))];
    const auto& clear = estimates[static_cast<size_t>(analysisAt(0.65))];
    EXPECT_FALSE(unclear.voiced) << "100 ms into the slap, reading " << unclear.frequencyHz;
    ASSERT_TRUE(clear.voiced);
    EXPECT_NEAR(tavelorn::dsp::freqToMidi(clear.frequencyHz), 26.0f, 0.5f);
    EXPECT_EQ(clear.note, 26) << "the held note, 150 ms into the slap";
}

// Only a pluck opens an attack. Rumble as strong as the note it lies over rises four times in
// a block now and then and stops repeating the note's period, which also mark a note start;
// the note's readings there are no clearer than elsewhere and stay a note for the engines.
TEST(PitchTracker, ANoteUnderRumbleStaysVoiced)
{
    PitchTracker tracker;
    tracker.prepare(48000.0);
    Rumble rumble(11);
    const double hz = 55.0;
    const auto estimates = feedAnalyses(tracker, 12,
                                        [&](int n)
                                        {
                                            const double t = n / 48000.0;
                                            return 0.1 * (std::sin(twoPi * hz * t) +
                                                          0.5 * std::sin(twoPi * 2 * hz * t)) +
                                                   2.0 * rumble.next();
                                        });
    for (size_t a = 0; a < estimates.size(); ++a)
    {
        EXPECT_TRUE(estimates[a].voiced) << "analysis " << a;
        EXPECT_EQ(estimates[a].note, 33) << "analysis " << a;
    }
}

// A slap that lands in the last few milliseconds of the frame is too young to read, and
// mixed in, its attack takes the frame's power off the harmonics of both notes: the note that
// was sounding read with no confidence at all. The frame still tells that note, with the
// confidence the engines follow; the next one reads the slap.
TEST(PitchTracker, ANoteStartingAtTheFrameEndIsReadFromTheNextAnalysis)
{
    const double popHz = 110.0;
    const double slapHz = 55.0;
    for (const double msBeforeAnalysis : {10.0, 20.0})
    {
        PitchTracker tracker;
        tracker.prepare(48000.0);
        const auto slapStart = 7 * tracker.hopSize() * tracker.decimationFactor() -
                               static_cast<int>(msBeforeAnalysis * 48.0);
        const auto estimates = feedAnalyses(tracker, 8,
                                            [&](int n)
                                            {
                                                const double t = n / 48000.0;
                                                double x = 0.05 * std::sin(twoPi * popHz * t) +
                                                           0.02 * std::sin(twoPi * 2 * popHz * t);
                                                if (n >= slapStart)
                                                {
                                                    const double ts = (n - slapStart) / 48000.0;
                                                    x += 0.5 * std::sin(twoPi * slapHz * ts) +
                                                         0.25 * std::sin(twoPi * 3 * slapHz * ts);
                                                }
                                                return x;
                                            });
        for (int a = 6; a < 8; ++a)
        {
            const auto& e = estimates[static_cast<size_t>(a)];
            const double expectedHz = a == 6 ? popHz : slapHz;
            EXPECT_NEAR(e.frequencyHz, expectedHz, 0.01 * expectedHz)
                << msBeforeAnalysis << " ms, analysis " << a;
            EXPECT_GE(e.confidence, 0.4f) << msBeforeAnalysis << " ms, analysis " << a;
        }
    }
}

// A slapped note can carry content between and below its harmonics, so that the waveform
// repeats only every two or three periods and the difference search settles there. The note
// played is still the one heard: its own harmonics hold nearly all of the power. The partial
// amplitudes are like those measured on slapped notes of the development recordings, as
// multiples of the frequency the search settled on.
TEST(PitchTracker, ContentBelowTheFundamentalDoesNotPullTheNoteDown)
{
    struct Case
    {
        const char* what;
        double noteHz;
        int periods; // the true note is this multiple of the lowest partial
        std::array<double, 9> partials;
    };
    const Case cases[] = {
        {"D2 with content an octave below", 73.42, 2, {0.030, 0.050, 0.020, 0.090, 0.005, 0.050}},
        {"A2 with content an octave below", 110.0, 2, {0.035, 0.030, 0.008, 0.065, 0.004, 0.036}},
        // Up to the note's own third harmonic: without one, the note would be just two
        // partials an octave apart, as a pop over its thump is.
        {"F2 with content a twelfth below",
         87.31,
         3,
         {0.001, 0.010, 0.040, 0.010, 0.003, 0.049, 0.0, 0.003, 0.030}},
        // A slapped pop whose thump an octave below is louder than the pop's own fundamental
        // but has no odd harmonics of its own; the same with a third harmonic is a low note.
        {"A2 pop over a thump an octave below", 110.0, 2, {0.45, 0.20, 0.0, 0.70, 0.0, 0.40}},
        // Later in the pop the thump fades towards its second harmonic's level, with nothing odd.
        {"A2 pop over a fading thump", 110.0, 2, {0.45, 0.10, 0.003, 0.55, 0.0, 0.35}},
        {"A1 with its own third harmonic", 55.0, 1, {0.45, 0.20, 0.25, 0.70, 0.0, 0.40}},
    };
    for (const auto& c : cases)
    {
        PitchTracker tracker;
        tracker.prepare(48000.0);
        const double lowest = c.noteHz / c.periods;
        const auto last =
            feedAnalyses(tracker, 12,
                         [&](int n)
                         {
                             const double t = n / 48000.0;
                             double x = 0.0;
                             for (size_t k = 0; k < c.partials.size(); ++k)
                                 x += c.partials[k] *
                                      std::sin(twoPi * static_cast<double>(k + 1) * lowest * t);
                             return x;
                         })
                .back();
        ASSERT_TRUE(last.voiced) << c.what;
        EXPECT_NEAR(last.frequencyHz, c.noteHz, 0.01 * c.noteHz) << c.what;
        EXPECT_EQ(last.note, static_cast<int>(std::lround(
                                 tavelorn::dsp::freqToMidi(static_cast<float>(c.noteHz)))))
            << c.what;
    }
}

// Two notes a fourth apart repeat together every three periods of the lower and four of the
// upper, far under any bass note: the reading is the louder of the two.
TEST(PitchTracker, TwoNotesAFourthApartReadAsTheLouderNote)
{
    struct Case
    {
        double lowerLevel;
        double upperLevel;
        double expectedHz;
    };
    const double lowerHz = 65.41; // C2
    const double upperHz = 87.31; // F2
    for (const Case c : {Case{0.4, 0.25, lowerHz}, Case{0.25, 0.4, upperHz}})
    {
        PitchTracker tracker;
        tracker.prepare(48000.0);
        const auto last =
            feedAnalyses(tracker, 10,
                         [&](int n)
                         {
                             const double t = n / 48000.0;
                             double x = 0.0;
                             for (int k = 1; k <= 4; ++k)
                                 x += (c.lowerLevel * std::sin(twoPi * k * lowerHz * t) +
                                       c.upperLevel * std::sin(twoPi * k * upperHz * t)) /
                                      k;
                             return x;
                         })
                .back();
        EXPECT_NEAR(last.frequencyHz, c.expectedHz, 0.01 * c.expectedHz)
            << c.lowerLevel << " / " << c.upperLevel;
    }
}

TEST(PitchTracker, HarmonicityWeightRisesFromNoiseToNote)
{
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.2f, 0.0f},  {0.35f, 0.0f},
                                             {0.5f, 0.5f}, {0.65f, 1.0f}, {0.95f, 1.0f},
                                             {1.3f, 1.0f}};
    for (const auto& [share, weight] : cases)
        EXPECT_NEAR(tavelorn::dsp::harmonicityWeight(share), weight, 1e-6f) << share;
}

TEST(PitchTracker, HarmonicContrastWeightRisesFromRumbleToNote)
{
    const std::pair<float, float> cases[] = {
        {-8.0f, 0.0f}, {2.0f, 0.0f}, {5.0f, 0.5f}, {8.0f, 1.0f}, {19.0f, 1.0f}};
    for (const auto& [contrastDb, weight] : cases)
        EXPECT_NEAR(tavelorn::dsp::harmonicContrastWeight(contrastDb), weight, 1e-6f) << contrastDb;
}

} // namespace
