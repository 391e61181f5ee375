#pragma once

#include "dsp/AnalysisConstants.h"
#include "dsp/TransposedBiquad.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tavelorn::dsp
{
/** Follows the fundamental of a monophonic bass line. The input (mono, DC-free) is
    decimated to about 8 kHz; every hop a cumulative-mean-normalised difference search runs
    over the newest frame of about 100 ms, its integration window centred on the frame's
    middle, so an analysis describes the middle of its frame whatever the lag. Between
    analyses the last estimate stays current. Each instance belongs to one thread. */
class PitchTracker
{
public:
    struct Settings
    {
        float minHz = 20.0f;      // lowest frequency searched: longest lag and window
        float maxHz = 500.0f;     // highest frequency searched: shortest lag
        float threshold = 0.15f;  // normalised difference of the first-dip search
        float minRms = 0.00025f;  // frames quieter than this are unvoiced
        float hopSeconds = 0.05f; // time between analyses
    };

    struct Estimate
    {
        bool voiced = false;
        float frequencyHz = 0.0f; // 0 when unvoiced
        float midi = 0.0f;        // fractional MIDI note of frequencyHz
        int note = -1;            // MIDI note after the note hold; -1 when unvoiced
        float confidence = 0.0f;  // clarity x harmonic ratio x harmonicity x continuity, 0 ... 1
    };

    PitchTracker() = default;
    explicit PitchTracker(const Settings& fixedSettings);

    /** Owning thread, may allocate: stores the rate (<= 0 reads 48000) and reconfigures. */
    void prepare(double sampleRate);
    /** Owning thread, may allocate: derives sizes and filters from the rate, then resets. */
    void reconfigure();
    /** Owning thread: forgets all history; the estimate returns to its default. */
    void reset();

    /** Owning thread (the audio thread for the chain's tracker): feeds a block; runs zero or
        more analyses. Never allocates. */
    void processBlock(const float* samples, int numSamples);

    /** Owning thread: the estimate of the latest analysis. */
    Estimate getCurrent() const { return current; }

    // Timing, for callers that stamp the analyses: one analysis per hopSize() decimated
    // samples, i.e. per hopSize() * decimationFactor() input samples, over the newest
    // frameLength() decimated samples.
    int decimationFactor() const { return decimation; }
    double analysisRateHz() const { return decimatedRate; }
    int hopSize() const { return hopSamples; }
    int frameLength() const { return maxLag + windowSize; }
    std::uint32_t decimatedSamplesWritten() const { return writeCount; }

private:
    /** Filters samples from `from` on and keeps every decimation-th in the ring, until `to`
        or until an analysis is due; returns where it stopped. */
    int decimateIntoRing(const float* samples, int from, int to);
    void analyse();
    /** Copies the newest frame out of the ring; returns its summed power. */
    double copyFrame();
    /** Picks the part of the frame the search runs over: all of it, what follows a note that
        starts inside it, or what precedes a note that starts too late to be read. */
    void chooseSearchSpan(double framePower);
    void setSpan(int start, int end);
    /** The period, in decimated samples, of the previous reading when the engines followed
        it; 0 otherwise. */
    int followedPeriod() const;
    /** Where the frame stops repeating a period for good (on an onset block boundary), or 0
        when it repeats it to the end or never did. */
    int periodChangeStart(int period) const;
    /** The frame's summed power up to a sample on an onset block boundary (or its end). */
    double powerBefore(int sample, double framePower) const;
    double meanSquareBetween(int start, int end, double framePower) const;
    int spanLength() const { return spanMaxLag + spanWindow; }
    const float* spanData() const { return frame.data() + spanStart; }
    void publishUnvoiced();
    int slideToLocalMinimum(int lag) const;
    int moveOctaveUp(int lag) const;
    float refinedLag(int lag) const;
    /** The frame's amplitudes at whole multiples m of half a frequency f, for the m that the
        harmonics of f / 2, f and 2 f need (1 ... 6, then every harmonic of f up to the
        twelfth, which also covers 2 f), 0 at or above the analysis limit. One set of
        transforms serves the harmonic strengths of the three candidates, the harmonic power
        of f and the check for a frequency a whole number of times too low. */
    struct PartialGrid
    {
        static constexpr int harmonics = k::analysis::pitchHarmonicCount;
        static constexpr int checkedHarmonics = k::analysis::pitchSubharmonicCheckHarmonics;
        static_assert(checkedHarmonics >= 2 * harmonics, "2 f's harmonics are f's even ones");
        std::array<float, 2 * checkedHarmonics + 1> at{}; // index m: amplitude at m x f / 2

        static bool holds(int m) { return m <= harmonics || m % 2 == 0; }
        /** Summed amplitudes of the first harmonics of (step / 2) x f. */
        float strength(int step) const;
        /** Amplitude of harmonic k (1 ... checkedHarmonics) of f. */
        float harmonic(int k) const { return at[static_cast<size_t>(2 * k)]; }
        /** Summed power of the harmonics of f that are multiples of step (1: all of them). */
        float powerOnMultiplesOf(int step) const;
        /** Power on the first harmonics of f over the power half-way between them, in dB. */
        float contrastDb() const;
    };
    PartialGrid partialGrid(float hz) const;
    /** Goertzel amplitudes of the searched span at each frequency (all below the analysis
        limit), a few frequencies per pass so their recursions run side by side. */
    void amplitudesAt(const double* hz, float* amplitudes, int count) const;
    static float subharmonicCorrection(const PartialGrid& grid);
    /** 3 or 4 when the harmonics of a frequency lie on multiples of 3 and 4 alone (the
        common period of two notes a fourth apart): the multiple that gives the louder note.
        1 otherwise. */
    static float commonPeriodCorrection(const PartialGrid& grid);
    /** Whether f's fundamental is a component of its own an octave under a note at 2 f. */
    static bool fundamentalIsSubOctave(const PartialGrid& grid);
    /** Whether a reading (fractional MIDI note) continues a note: a pluck among the starts
        that placed the searched span, one of the two analyses before confident enough to
        follow, or one of them read the same. */
    bool readingIsSupported(float midi) const;

    using Filter = TransposedBiquad;

    const Settings settings{};
    double sampleRate = 48000.0;
    double decimatedRate = 8000.0;
    int decimation = 6;
    int decimationCounter = 0;
    Filter antiAlias1;
    Filter antiAlias2;
    std::array<float, k::analysis::pitchRingSamples> ring{};
    // Unsigned so it wraps instead of overflowing after days of running; the ring index
    // (AND 4095) stays continuous across the wrap.
    std::uint32_t writeCount = 0;
    int hopCounter = 0;
    int hopSamples = 400;
    int minLag = 10;
    int maxLag = 400;
    int windowSize = 400;
    int onsetBlockSamples = 80;
    // The part of the frame the current analysis searches (all of it unless a note starts
    // inside the frame), and whether a pluck was among the note starts that placed it.
    int spanStart = 0;
    int spanMaxLag = 400;
    int spanWindow = 400;
    bool spanPlacedByPluck = false;
    // Analyses since the last one whose frame held a pluck (0: this one's did), counted up to
    // one past the pluck's attack.
    static constexpr int pastAttack = k::analysis::pitchAttackAnalyses + 1;
    int analysesSincePluck = pastAttack;
    std::vector<float> frame;
    std::vector<double> powerAtBlockEnd; // the frame's summed power at each onset block's end
    std::vector<float> normalisedDifference;
    int lastNote = -1;
    int noteRepeats = 0;
    Estimate current;
    std::array<Estimate, 2> earlier{}; // the two analyses before the newest, newest first
};

/** How far a frame counts as a note by the share of its power on the harmonics of the found
    frequency (near 1 for a note, small for noise, whose power spreads over every frequency):
    0 up to pitchHarmonicityNone, 1 from pitchHarmonicityFull, linear between. Any thread. */
float harmonicityWeight(float harmonicShare);

/** How far a frame counts as a note by how far its first harmonics stand above what lies
    half-way between them, in dB (a note's partials are lines, low rumble fills the gaps as
    much as the lines): 0 up to pitchHarmonicContrastNoneDb, 1 from
    pitchHarmonicContrastFullDb, linear between. Any thread. */
float harmonicContrastWeight(float contrastDb);

/** Parabolic vertex offset through (-1, a), (0, b), (1, c), or 0 when the three points do
    not bracket a minimum (the curve is not convex, or the vertex lies more than one lag
    away). Any thread. */
float boundedParabolicOffset(float a, float b, float c);

} // namespace tavelorn::dsp
