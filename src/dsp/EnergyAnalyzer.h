#pragma once

#include "dsp/FloatLanes.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>

namespace tavelorn::dsp
{
/** Measures, over fixed windows of about 85 ms, the full-band level, three band levels and
    the levels of the tracked fundamental and its second and third harmonics, and reports
    each window through onLevels. Each instance belongs to one thread. */
class EnergyAnalyzer
{
public:
    /** One window's levels in dB (mean square, floor -120). */
    struct Levels
    {
        float totalDb = -120.0f;       // unfiltered
        float subDb = -120.0f;         // 25-80 Hz
        float lowDb = -120.0f;         // 80-250 Hz
        float midDb = -120.0f;         // 250-800 Hz
        float fundamentalDb = -120.0f; // at the note frequency
        float harmonic2Db = -120.0f;   // at twice the note frequency
        float harmonic3Db = -120.0f;   // at three times the note frequency
        double seconds = 0.0;          // the window's duration
    };

    /** A single-frequency DFT bin run sample by sample. */
    struct Goertzel
    {
        float coeff = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;

        void setFrequency(float hz, double sampleRate);
        void resetState();
        void push(float x);
        /** Mean square of the sine the bin has seen over n samples. */
        float meanSquare(int n) const;
    };

    /** Called on the processing thread at the end of every window; may be empty. */
    std::function<void(const Levels&)> onLevels;

    /** Owning thread, may allocate: sets the window length and the band filters, resets. */
    void prepare(double sampleRate);
    /** Owning thread: restarts the window; the note frequency is kept. */
    void reset();
    /** Owning thread: follows the note; moves of 1 % or less keep the bins running, hz <= 0
        stops feeding them. */
    void setNoteFrequency(float hz);
    /** Owning thread (the audio thread for the chain's analyzer): never allocates. */
    void processBlock(const float* samples, int numSamples);

    int windowSamples() const { return windowLength; }
    float noteFrequency() const { return noteHz; }

private:
    /** The bands' sums over count samples, and the note's bins as well when withBins: in one
        loop, so that the bands' and the bins' recursions run side by side. */
    template <bool withBins>
    void accumulate(const float* samples, int count);
    void emitWindow();
    void resetBins();
    void resetFilters();

    enum Band
    {
        total,
        sub,
        low,
        mid,
        bandCount
    };

    double sampleRate = 48000.0;
    int windowLength = 4080;
    int windowCount = 0;
    // The three bands side by side, lanes (sub, low, mid, unused): each band's high-pass,
    // then its low-pass.
    BiquadLanes highPasses;
    BiquadLanes lowPasses;
    std::array<double, bandCount> sumSquares{};
    float noteHz = 0.0f;
    std::array<Goertzel, 3> bins{};
    int binCount = 0;
};

/** Any thread: 10 log10 of a mean square, floored at -120 dB. */
float toDb(double meanSquare);

} // namespace tavelorn::dsp
