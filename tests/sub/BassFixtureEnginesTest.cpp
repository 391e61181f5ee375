#include "dsp/AnalysisChain.h"
#include "dsp/Biquad.h"
#include "dsp/PlaybackProfile.h"
#include "dsp/Smoothing.h"
#include "sub/HarmEngine.h"
#include "sub/SubConstants.h"
#include "sub/SubEngine.h"
#include "support/FixtureReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
using namespace tavelorn;
using namespace tavelorn::test;

constexpr int block = 64;
constexpr double twoPi = 6.283185307179586;
constexpr double skipAfterOnsetS = 0.06; // the tracker and the engines need to settle

// What the two engines added to one recording, and how close they came to a click.
struct Rendered
{
    double rate = 48000.0;
    std::vector<float> input;
    std::vector<float> sub;
    std::vector<float> harm;
    float worstSubStepRatio = 0.0f; // largest step / what the gains and glides allow
    float worstHarmStepRatio = 0.0f;
};

// The steps a sum of sines may take per sample: each voice moves by at most its gain ceiling
// times its phase step at the highest frequency it may be at, plus its fastest gain rise.
float allowedStep(const std::vector<std::pair<float, float>>& ceilingAndHz, double rate,
                  float gainUpCoef)
{
    float allowed = 0.0f;
    for (const auto& [ceiling, hz] : ceilingAndHz)
        allowed += ceiling * (static_cast<float>(twoPi * hz / rate) + gainUpCoef);
    return allowed + 1e-6f;
}

void trackStep(const float* added, int n, float& previous, float allowed, float& worstRatio)
{
    for (int i = 0; i < n; ++i)
    {
        worstRatio = std::max(worstRatio, std::abs(added[i] - previous) / allowed);
        previous = added[i];
    }
}

Rendered render(const std::vector<float>& input, double rate, const dsp::PlaybackProfile& profile)
{
    Rendered r;
    r.rate = rate;
    r.input = input;
    r.sub.assign(input.size(), 0.0f);
    r.harm.assign(input.size(), 0.0f);

    dsp::AnalysisChain chain;
    sub::SubEngine subEngine;
    sub::HarmEngine harmEngine;
    chain.prepare(rate, block);
    subEngine.prepare(rate, block);
    harmEngine.prepare(rate, block);

    sub::SubEngine::Params subParams; // the parameter defaults, switched on
    subParams.enabled = true;
    sub::HarmEngine::Params harmParams;
    harmParams.enabled = true;

    const sub::SubConfig cfg;
    const float subUp = dsp::smoothingCoef(cfg.gainUpMs, rate);
    const float harmUp = dsp::smoothingCoef(harmParams.attackMs, rate);
    juce::AudioBuffer<float> in(1, block);
    juce::AudioBuffer<float> subOut(1, block);
    juce::AudioBuffer<float> harmOut(1, block);
    float subPrevious = 0.0f;
    float harmPrevious = 0.0f;
    float lastUnison = 0.0f;
    float lastDown = 0.0f;
    float lastH2 = 0.0f;
    float lastH3 = 0.0f;

    for (size_t start = 0; start + block <= input.size(); start += block)
    {
        in.copyFrom(0, 0, input.data() + start, block);
        chain.process(in);
        const auto note = chain.currentNoteState();
        const float* mono = chain.lastMonoBlock();

        subOut.clear();
        subEngine.process(subOut, mono, block, note, note.onsetSample, profile, subParams);
        const auto& partials = chain.latestPartialLevels();
        harmParams.fundamentalDb = partials.fundamentalDb;
        harmParams.harmonic2Db = partials.harmonic2Db;
        harmParams.harmonic3Db = partials.harmonic3Db;
        harmOut.clear();
        harmEngine.process(harmOut, mono, block, note, note.onsetSample, profile, harmParams);

        // A voice glides between its old and new pitch, and a releasing one keeps its old.
        const auto s = subEngine.snapshot();
        const float unison = std::max(lastUnison, s.unisonHz);
        const float down = std::max(lastDown, s.octaveDownHz);
        lastUnison = s.unisonHz > 0.0f ? s.unisonHz : lastUnison;
        lastDown = s.octaveDownHz > 0.0f ? s.octaveDownHz : lastDown;
        const auto h = harmEngine.snapshot();
        const float h2 = std::max(lastH2, h.voiceHz[0]);
        const float h3 = std::max(lastH3, h.voiceHz[1]);
        lastH2 = h.voiceHz[0] > 0.0f ? h.voiceHz[0] : lastH2;
        lastH3 = h.voiceHz[1] > 0.0f ? h.voiceHz[1] : lastH3;

        const float maxGain = cfg.maxGain;
        trackStep(subOut.getReadPointer(0), block, subPrevious,
                  allowedStep({{maxGain, unison}, {maxGain, down}}, rate, subUp),
                  r.worstSubStepRatio);
        trackStep(
            harmOut.getReadPointer(0), block, harmPrevious,
            allowedStep({{maxGain * k::harm::recipes[0], h2}, {maxGain * k::harm::recipes[1], h3}},
                        rate, harmUp),
            r.worstHarmStepRatio);
        std::copy_n(subOut.getReadPointer(0), block, r.sub.begin() + static_cast<long>(start));
        std::copy_n(harmOut.getReadPointer(0), block, r.harm.begin() + static_cast<long>(start));
    }
    return r;
}

// Energy of x in the sub band (25-80 Hz, fourth-order slopes) over [from, to).
double subBandEnergy(const std::vector<float>& x, double rate, size_t from, size_t to)
{
    std::array<dsp::Biquad, 4> band;
    band[0].highpass(rate, 25.0f, 0.70710677f);
    band[1].highpass(rate, 25.0f, 0.70710677f);
    band[2].lowpass(rate, 80.0f, 0.70710677f);
    band[3].lowpass(rate, 80.0f, 0.70710677f);
    double energy = 0.0;
    // Run in from a little earlier so the filters have settled.
    const size_t runIn = std::min(from, static_cast<size_t>(rate * 0.1));
    for (size_t i = from - runIn; i < to; ++i)
    {
        float y = x[i];
        for (auto& f : band)
            y = f.process(y);
        if (i >= from)
            energy += static_cast<double>(y) * y;
    }
    return energy;
}

// Power of x at hz over [from, to) (Goertzel).
double partialPower(const std::vector<float>& x, double rate, double hz, size_t from, size_t to)
{
    const double coeff = 2.0 * std::cos(twoPi * hz / rate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

double gainDb(double before, double after)
{
    return 10.0 * std::log10(std::max(after, 1e-30) / std::max(before, 1e-30));
}

struct ZoneFigures
{
    int notes = 0;
    int notesWithSub = 0; // more than 1 dB added in the sub band
    double subDb = 0.0;
    double h2Db = 0.0;
    double h3Db = 0.0;
};

std::vector<float> sum(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> out(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = a[i] + b[i];
    return out;
}

// Runs both engines with their default settings over the recordings, once per profile preset,
// and measures per note zone what they add: sub-band energy (25-80 Hz) and the energy at the
// note's 2nd and 3rd harmonics. Nothing may click: no step in either engine's added signal
// larger than its voices' gains, pitches and gain rise allow.
TEST(BassFixtures, EnginesAddByZoneWithoutClicks)
{
    const auto dir = fixturesDirectory().getChildFile("bass");
    if (!dir.isDirectory())
        FAIL() << "no bass fixtures at " << dir.getFullPathName();
    auto wavs = dir.findChildFiles(juce::File::findFiles, false, "*.wav");
    wavs.sort();
    ASSERT_FALSE(wavs.isEmpty());

    std::printf("%-16s %-11s %5s %9s %8s %8s %8s\n", "profile", "zone", "notes", "with sub",
                "sub dB", "H2 dB", "H3 dB");
    for (const auto& preset : dsp::profilePresets)
    {
        const dsp::PlaybackProfile profile{preset.lowHz, preset.rolloff, preset.subUpperHz};
        std::map<int, ZoneFigures> zones;
        float worstSub = 0.0f;
        float worstHarm = 0.0f;
        for (const auto& wav : wavs)
        {
            const auto recording = readMonoWav(wav);
            ASSERT_TRUE(recording.hasData()) << wav.getFileName();
            const double rate = recording.sampleRate;
            const float* mono = recording.samples.getReadPointer(0);
            const std::vector<float> samples(mono, mono + recording.samples.getNumSamples());
            const auto regions = readGroundTruth(wav.withFileExtension("csv"));
            ASSERT_FALSE(regions.empty()) << wav.getFileName();

            const auto r = render(samples, rate, profile);
            worstSub = std::max(worstSub, r.worstSubStepRatio);
            worstHarm = std::max(worstHarm, r.worstHarmStepRatio);
            const auto withSub = sum(r.input, r.sub);
            const auto withHarm = sum(r.input, r.harm);

            for (const auto& region : regions)
            {
                if (region.kind != "note")
                    continue;
                const auto from =
                    static_cast<size_t>((region.onsetSeconds + skipAfterOnsetS) * rate);
                const auto to =
                    std::min(static_cast<size_t>(region.offsetSeconds * rate), r.input.size());
                if (from + static_cast<size_t>(0.05 * rate) > to)
                    continue; // too short to measure
                auto& z = zones[static_cast<int>(
                    dsp::zoneForFrequency(static_cast<float>(region.f0Hz), profile))];
                const double sub = gainDb(subBandEnergy(r.input, rate, from, to),
                                          subBandEnergy(withSub, rate, from, to));
                ++z.notes;
                z.notesWithSub += sub > 1.0 ? 1 : 0;
                z.subDb += sub;
                z.h2Db += gainDb(partialPower(r.input, rate, 2.0 * region.f0Hz, from, to),
                                 partialPower(withHarm, rate, 2.0 * region.f0Hz, from, to));
                z.h3Db += gainDb(partialPower(r.input, rate, 3.0 * region.f0Hz, from, to),
                                 partialPower(withHarm, rate, 3.0 * region.f0Hz, from, to));
            }
        }

        for (const auto& [zone, z] : zones)
            std::printf("%-16s %-11s %5d %9d %8.1f %8.1f %8.1f\n", preset.name,
                        zone == 0   ? "too low"
                        : zone == 1 ? "direct sub"
                        : zone == 2 ? "octave down"
                                    : "out of scope",
                        z.notes, z.notesWithSub, z.subDb / z.notes, z.h2Db / z.notes,
                        z.h3Db / z.notes);
        std::printf("%-16s worst step / allowed: sub %.2f, harmonics %.2f\n", preset.name, worstSub,
                    worstHarm);

        EXPECT_LE(worstSub, 1.0f) << preset.name;
        EXPECT_LE(worstHarm, 1.0f) << preset.name;
        // Notes the system plays an octave too high for its sub band get the octave below;
        // notes below the system's range get no sub at all (it could not play it).
        const auto tooLow = zones.find(static_cast<int>(dsp::NoteZone::TooLow));
        const auto octaveDown = zones.find(static_cast<int>(dsp::NoteZone::OctaveDown));
        ASSERT_NE(octaveDown, zones.end()) << preset.name;
        EXPECT_GT(octaveDown->second.subDb / octaveDown->second.notes, 6.0) << preset.name;
        if (tooLow != zones.end())
        {
            EXPECT_LT(tooLow->second.subDb / tooLow->second.notes, 1.0) << preset.name;
        }
    }
}

} // namespace
