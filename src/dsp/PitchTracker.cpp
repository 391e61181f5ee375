#include "PitchTracker.h"

#include "Notes.h"
#include "dsp/AnalysisConstants.h"
#include "dsp/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavelorn::dsp
{
namespace
{
namespace ka = k::analysis;
constexpr std::uint32_t ringMask = ka::pitchRingSamples - 1;
static_assert((ka::pitchRingSamples & ringMask) == 0, "the ring index is a bit mask");

// Sum of term(j) for j < n. Eight running sums keep the additions independent, so a loop
// over samples vectorises without reordering a single sum. Always inlined, so that it takes
// the vector width of the function that calls it.
template <typename Term>
[[gnu::always_inline]] inline float laneSum(int n, Term term)
{
    constexpr int lanes = 8;
    std::array<float, lanes> sums{};
    int j = 0;
    for (; j + lanes <= n; j += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            sums[static_cast<size_t>(lane)] += term(j + lane);
    float total =
        ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
    for (; j < n; ++j)
        total += term(j);
    return total;
}

// Sum of squared differences of two runs of n samples.
[[gnu::always_inline]] inline float squaredDistance(const float* a, const float* b, int n)
{
    return laneSum(n,
                   [a, b](int j)
                   {
                       const float d = a[j] - b[j];
                       return d * d;
                   });
}

// Summed power of two runs of n samples.
float powerOfBoth(const float* a, const float* b, int n)
{
    return laneSum(n, [a, b](int j) { return a[j] * a[j] + b[j] * b[j]; });
}

// The squared distance between a window of the span and its copy lag samples later (the two
// placed about the span's middle), for every lag from 1 to maxLag, into distances[lag]. This
// is most of the tracker's work: its eight-wide sums fill one 32-byte vector where the
// processor has it.
TAVELORN_ALSO_FOR_AVX2
void distancesByLag(const float* span, int maxLag, int window, float* distances)
{
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        const int start = (maxLag - lag) / 2;
        distances[lag] = squaredDistance(span + start, span + start + lag, window);
    }
}

// The Goertzel power of n samples at goertzelLanes frequencies (given by their coefficients
// 2 cos w), the recursions side by side in vectors of four, each lane the same arithmetic as
// on its own. Each recursion waits on its last step, so a pass of sixteen costs little more
// than one of four, and sixteen cover every partial a grid asks for in one pass.
constexpr int goertzelVectors = 4;
constexpr int goertzelLanes = 4 * goertzelVectors;
TAVELORN_ALSO_FOR_AVX2
void goertzelPowers(const float* x, int n, const double* coeff, double* power)
{
    std::array<Double4, goertzelVectors> c;
    std::memcpy(c.data(), coeff, sizeof c);
    std::array<Double4, goertzelVectors> s1{};
    std::array<Double4, goertzelVectors> s2{};
    for (int i = 0; i < n; ++i)
    {
        const double xi = x[i];
        const Double4 in{xi, xi, xi, xi};
        for (size_t v = 0; v < goertzelVectors; ++v)
        {
            const Double4 s = in + c[v] * s1[v] - s2[v];
            s2[v] = s1[v];
            s1[v] = s;
        }
    }
    std::array<Double4, goertzelVectors> out;
    for (size_t v = 0; v < goertzelVectors; ++v)
        out[v] = s1[v] * s1[v] + s2[v] * s2[v] - c[v] * s1[v] * s2[v];
    std::memcpy(power, out.data(), sizeof out);
}

int roundHalfAwayFromZero(float x)
{
    return static_cast<int>(std::round(x));
}
} // namespace

float boundedParabolicOffset(float a, float b, float c)
{
    const float den = 2.0f * (a - 2.0f * b + c);
    // A vertex only exists between the neighbours when the parabola opens upwards; after
    // the octave move the lag may sit on a slope, where the formula would jump far away.
    if (!(den > 1e-12f))
        return 0.0f;
    const float offset = (a - c) / den;
    return std::abs(offset) <= 1.0f ? offset : 0.0f;
}

PitchTracker::PitchTracker(const Settings& fixedSettings)
    : settings(fixedSettings)
{
}

void PitchTracker::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    reconfigure();
}

void PitchTracker::reconfigure()
{
    decimation = std::max(1, static_cast<int>(std::floor(sampleRate / ka::pitchTargetRateHz)));
    decimatedRate = sampleRate / decimation;

    const double cutoff =
        std::min(ka::pitchAntiAliasMaxHz, ka::pitchAntiAliasRateFraction * decimatedRate);
    const auto design =
        juce::dsp::IIR::Coefficients<float>::makeLowPass(sampleRate, static_cast<float>(cutoff));
    antiAlias1 = Filter::fromNormalised(design->getRawCoefficients());
    antiAlias2 = antiAlias1;

    minLag = std::max(2, static_cast<int>(std::floor(decimatedRate / settings.maxHz)));
    maxLag = static_cast<int>(std::ceil(decimatedRate / settings.minHz));
    windowSize = maxLag;
    onsetBlockSamples =
        std::max(1, static_cast<int>(std::lround(decimatedRate * ka::pitchOnsetBlockSeconds)));
    setSpan(0, frameLength());
    hopSamples =
        std::max(ka::pitchMinHopSamples,
                 static_cast<int>(decimatedRate * static_cast<double>(settings.hopSeconds)));
    jassert(frameLength() <= ka::pitchRingSamples);

    frame.assign(static_cast<size_t>(frameLength()), 0.0f);
    powerAtBlockEnd.assign(static_cast<size_t>(frameLength() / onsetBlockSamples), 0.0);
    normalisedDifference.assign(static_cast<size_t>(maxLag + 1), 1.0f);
    reset();
}

void PitchTracker::reset()
{
    antiAlias1.reset();
    antiAlias2.reset();
    ring.fill(0.0f);
    writeCount = 0;
    hopCounter = 0;
    decimationCounter = 0;
    lastNote = -1;
    noteRepeats = 0;
    current = {};
    earlier = {};
    analysesSincePluck = pastAttack;
}

void PitchTracker::processBlock(const float* samples, int numSamples)
{
    if (frame.empty())
        return; // not prepared: nothing is sized yet

    for (int i = 0; i < numSamples;)
    {
        i = decimateIntoRing(samples, i, numSamples);
        if (hopCounter >= hopSamples)
        {
            hopCounter = 0;
            analyse();
        }
    }
}

int PitchTracker::decimateIntoRing(const float* samples, int from, int to)
{
    // Local copies keep the filters' recursions in registers, where the ring's stores would
    // otherwise send them through memory at every sample.
    Filter first = antiAlias1;
    Filter second = antiAlias2;
    int counter = decimationCounter;
    std::uint32_t written = writeCount;
    int hop = hopCounter;
    int i = from;
    while (i < to && hop < hopSamples)
    {
        const float y = second.process(first.process(samples[i++]));
        if (++counter < decimation)
            continue;
        counter = 0;

        float kept = y;
        if (!std::isfinite(kept))
        {
            // A non-finite input would stay in the filters' state for good.
            first.reset();
            second.reset();
            kept = 0.0f;
        }
        ring[written++ & ringMask] = kept;
        ++hop;
    }
    antiAlias1 = first;
    antiAlias2 = second;
    decimationCounter = counter;
    writeCount = written;
    hopCounter = hop;
    return i;
}

double PitchTracker::copyFrame()
{
    // One pass: the frame, its power (summed in order, sample by sample) and that sum at
    // the end of each onset block.
    const int n = frameLength();
    const auto start = writeCount - static_cast<std::uint32_t>(n);
    double sumSquares = 0.0;
    int i = 0;
    const auto copyUpTo = [&](int end)
    {
        for (; i < end; ++i)
        {
            const float x = ring[(start + static_cast<std::uint32_t>(i)) & ringMask];
            frame[static_cast<size_t>(i)] = x;
            sumSquares += static_cast<double>(x) * x;
        }
    };
    for (size_t b = 0; b < powerAtBlockEnd.size(); ++b)
    {
        copyUpTo(static_cast<int>(b + 1) * onsetBlockSamples);
        powerAtBlockEnd[b] = sumSquares;
    }
    copyUpTo(n);
    return sumSquares;
}

void PitchTracker::chooseSearchSpan(double framePower)
{
    const int n = frameLength();
    const int shortestSpan =
        2 *
        static_cast<int>(std::ceil(decimatedRate / static_cast<double>(ka::pitchOnsetLowestHz)));
    int newestRoomyStart = 0; // the newest note start that leaves room for a search after it
    int lateStart = 0;        // the first one after it that does not
    bool plucked = false;     // one of them rose as far as a pluck does
    double loudestBefore = powerAtBlockEnd.empty() ? 0.0 : powerAtBlockEnd[0];
    for (size_t b = 1; b < powerAtBlockEnd.size(); ++b)
    {
        const double power = powerAtBlockEnd[b] - powerAtBlockEnd[b - 1];
        const int blockStart = static_cast<int>(b) * onsetBlockSamples;
        const bool roomy = n - blockStart >= shortestSpan;
        if (power > ka::pitchOnsetPowerRise * loudestBefore && (roomy || lateStart == 0))
        {
            (roomy ? newestRoomyStart : lateStart) = blockStart;
            plucked = plucked || power > ka::pitchPluckPowerRise * loudestBefore;
        }
        loudestBefore = std::max(loudestBefore, power);
    }
    spanPlacedByPluck = plucked;
    analysesSincePluck = plucked ? 0 : std::min(analysesSincePluck + 1, pastAttack);

    // A note that rose too little to be found by its power (the next note of a fast run, a
    // legato line) still shows where the frame stops repeating the period read last.
    // (A start by power too late to be read is that note's attack already.)
    if (const int period = followedPeriod(); period > 0 && lateStart == 0)
    {
        const int changeStart = periodChangeStart(period);
        // Two periods of the note before must fit after it, or a lower note could not be
        // read there.
        const bool roomy = n - changeStart >= std::max(shortestSpan, 2 * period);
        if (changeStart > newestRoomyStart)
            (roomy ? newestRoomyStart : lateStart) = changeStart;
    }

    // Mixed in, the attack of a note too young to be read pulls the reading off both notes;
    // what sounded before it is what most of the frame holds (unless that was silence).
    const bool searchBeforeStart = lateStart - newestRoomyStart >= shortestSpan &&
                                   meanSquareBetween(newestRoomyStart, lateStart, framePower) >=
                                       settings.minRms * settings.minRms;
    setSpan(newestRoomyStart, searchBeforeStart ? lateStart : n);
}

int PitchTracker::followedPeriod() const
{
    const auto& previous = earlier[0];
    if (!(previous.confidence >= ka::pitchFollowedConfidence) || !(previous.frequencyHz > 0.0f))
        return 0;
    return static_cast<int>(std::lround(decimatedRate / previous.frequencyHz));
}

int PitchTracker::periodChangeStart(int period) const
{
    // Per onset block, the power of the difference from one period earlier over the power of
    // both: near 0 while the note repeats, near 1 once another note sounds. The change is the
    // block from which every block differs, after one that still repeated.
    const int blocks = static_cast<int>(powerAtBlockEnd.size());
    int changeBlock = 0;
    bool repeatedBefore = false;
    for (int b = (period + onsetBlockSamples - 1) / onsetBlockSamples; b < blocks; ++b)
    {
        const float* now = frame.data() + b * onsetBlockSamples;
        const float* then = now - period;
        const float both = powerOfBoth(now, then, onsetBlockSamples);
        const float share =
            both > 0.0f ? squaredDistance(now, then, onsetBlockSamples) / both : 0.0f;
        if (share < ka::pitchPeriodChangeShare)
        {
            changeBlock = 0;
            repeatedBefore = repeatedBefore || share < ka::pitchPeriodRepeatShare;
        }
        else if (changeBlock == 0 && repeatedBefore)
            changeBlock = b;
    }
    return changeBlock * onsetBlockSamples;
}

void PitchTracker::setSpan(int start, int end)
{
    // The whole frame comes out as maxLag and windowSize: the window is as long as the
    // longest lag.
    spanStart = start;
    const int length = end - start;
    spanMaxLag = std::min(maxLag, length / 2);
    spanWindow = length - spanMaxLag;
}

double PitchTracker::powerBefore(int sample, double framePower) const
{
    if (sample <= 0)
        return 0.0;
    if (sample >= frameLength())
        return framePower;
    return powerAtBlockEnd[static_cast<size_t>(sample / onsetBlockSamples) - 1];
}

double PitchTracker::meanSquareBetween(int start, int end, double framePower) const
{
    return (powerBefore(end, framePower) - powerBefore(start, framePower)) / (end - start);
}

void PitchTracker::publishUnvoiced()
{
    current = {};
    lastNote = -1;
    noteRepeats = 0;
}

void PitchTracker::analyse()
{
    earlier[1] = earlier[0];
    earlier[0] = current;
    const double framePower = copyFrame();
    chooseSearchSpan(framePower);
    const double meanSquare = meanSquareBetween(spanStart, spanStart + spanLength(), framePower);
    if (std::sqrt(meanSquare) < settings.minRms)
    {
        publishUnvoiced();
        return;
    }

    // Cumulative-mean-normalised difference, with the first dip under the threshold and
    // the global minimum over the searched lags. The window and its lagged copy sit
    // symmetrically about the middle of the span for every lag: anchored at the oldest
    // samples, the search read audio 50-70 ms old, so the analysis 60 ms into a legato note
    // still heard the note before it (and the held note, which needs two analyses in a row,
    // trailed the playing by one more analysis).
    float* nd = normalisedDifference.data();
    nd[0] = 0.0f;
    distancesByLag(spanData(), spanMaxLag, spanWindow, nd);
    float runningSum = 0.0f;
    float bestValue = 1.0f;
    int bestLag = -1;
    int firstDip = -1;
    for (int lag = 1; lag <= spanMaxLag; ++lag)
    {
        const float d = nd[lag];
        runningSum += d;
        nd[lag] = runningSum > 0.0f ? d * static_cast<float>(lag) / runningSum : 1.0f;
        if (lag < minLag)
            continue;
        if (nd[lag] < bestValue)
        {
            bestValue = nd[lag];
            bestLag = lag;
        }
        if (firstDip < 0 && lag > minLag && nd[lag] < settings.threshold && nd[lag] <= nd[lag - 1])
            firstDip = lag;
    }

    const int candidate = firstDip >= 0 ? firstDip : bestLag;
    if (candidate < minLag || candidate > spanMaxLag || !(bestValue < ka::pitchUnvoicedMinimum))
    {
        publishUnvoiced();
        return;
    }

    const int lag = moveOctaveUp(slideToLocalMinimum(candidate));
    if (analysesSincePluck <= ka::pitchAttackAnalyses &&
        nd[lag] >= ka::pitchAttackUnclearDifference)
    {
        publishUnvoiced(); // a pluck's attack, still ringing off its note
        return;
    }
    float frequency = static_cast<float>(decimatedRate) / refinedLag(lag);
    auto partials = partialGrid(frequency);
    float multiple = subharmonicCorrection(partials);
    if (multiple == 1.0f && frequency < ka::pitchBelowEveryBassHz)
        multiple = commonPeriodCorrection(partials);
    if (multiple > 1.0f && multiple * frequency <= settings.maxHz)
    {
        frequency *= multiple;
        partials = partialGrid(frequency);
    }
    const float clarity = std::clamp(1.0f - nd[lag], 0.0f, 1.0f);

    float harmonicPower = 0.0f;
    for (int k = 1; k <= PartialGrid::harmonics; ++k)
        harmonicPower += 0.5f * partials.harmonic(k) * partials.harmonic(k);
    const float harmonicWeight = harmonicityWeight(static_cast<float>(harmonicPower / meanSquare)) *
                                 harmonicContrastWeight(partials.contrastDb());
    const float strength = partials.strength(2);
    const float rival = std::max(partials.strength(1), partials.strength(4));
    const float harmonicRatio = rival > 1e-9f ? std::min(1.0f, strength / rival) : 1.0f;

    const float midi = freqToMidi(frequency);
    const int rounded = roundHalfAwayFromZero(midi);
    if (rounded == lastNote)
        ++noteRepeats;
    else
    {
        lastNote = rounded;
        noteRepeats = 1;
    }
    // A new note needs two analyses in a row, unless the tracker had no note before.
    const int heldNote = (noteRepeats >= 2 || current.note < 0) ? rounded : current.note;

    const float continuity = readingIsSupported(midi) ? 1.0f : ka::pitchUnsupportedWeight;
    current = {true, frequency, midi, heldNote,
               clarity * harmonicRatio * harmonicWeight * continuity};
}

bool PitchTracker::readingIsSupported(float midi) const
{
    // A note starts with a pluck, goes on from an analysis the engines followed, or is read
    // again; noise does each only by chance.
    if (spanPlacedByPluck)
        return true;
    for (const auto& before : earlier)
    {
        if (before.confidence >= ka::pitchFollowedConfidence)
            return true;
        // A semitone is 100 cents.
        if (before.voiced && 100.0f * std::abs(midi - before.midi) <= ka::pitchRepeatedReadingCents)
            return true;
    }
    return false;
}

float harmonicityWeight(float harmonicShare)
{
    constexpr float low = ka::pitchHarmonicityNone;
    constexpr float high = ka::pitchHarmonicityFull;
    return std::clamp((harmonicShare - low) / (high - low), 0.0f, 1.0f);
}

float harmonicContrastWeight(float contrastDb)
{
    constexpr float low = ka::pitchHarmonicContrastNoneDb;
    constexpr float high = ka::pitchHarmonicContrastFullDb;
    return std::clamp((contrastDb - low) / (high - low), 0.0f, 1.0f);
}

int PitchTracker::slideToLocalMinimum(int lag) const
{
    const float* nd = normalisedDifference.data();
    while (lag + 1 <= spanMaxLag && nd[lag + 1] < nd[lag])
        ++lag;
    while (lag - 1 >= minLag && nd[lag - 1] < nd[lag])
        --lag;
    return lag;
}

int PitchTracker::moveOctaveUp(int lag) const
{
    const float* nd = normalisedDifference.data();
    for (int pass = 0; pass < ka::pitchOctaveUpPasses; ++pass)
    {
        const int half = lag / 2;
        if (half < minLag)
            break;
        int best = half;
        const int from = std::max(minLag, half - ka::pitchOctaveUpSpanLags);
        const int to = std::min(spanMaxLag, half + ka::pitchOctaveUpSpanLags);
        for (int l = from; l <= to; ++l)
            if (nd[l] < nd[best])
                best = l;
        const float needed = std::max(settings.threshold, ka::pitchOctaveUpRatio * nd[lag]);
        if (!(nd[best] < needed && nd[best] < ka::pitchOctaveUpCeiling))
            break;
        lag = best;
    }
    return lag;
}

float PitchTracker::refinedLag(int lag) const
{
    if (lag <= minLag || lag >= spanMaxLag)
        return static_cast<float>(lag);
    const float* nd = normalisedDifference.data();
    return static_cast<float>(lag) + boundedParabolicOffset(nd[lag - 1], nd[lag], nd[lag + 1]);
}

float PitchTracker::PartialGrid::powerOnMultiplesOf(int step) const
{
    float power = 0.0f;
    for (int k = step; k <= checkedHarmonics; k += step)
        power += harmonic(k) * harmonic(k);
    return power;
}

float PitchTracker::PartialGrid::strength(int step) const
{
    float sum = 0.0f;
    for (int k = 1; k <= harmonics; ++k)
        sum += at[static_cast<size_t>(step * k)];
    return sum;
}

float PitchTracker::PartialGrid::contrastDb() const
{
    static_assert(2 * ka::pitchHarmonicContrastCount <= harmonics, "the grid holds m up to 6");
    float lines = 0.0f;
    float gaps = 0.0f;
    for (int k = 1; k <= ka::pitchHarmonicContrastCount; ++k)
    {
        lines += harmonic(k) * harmonic(k);
        const float between = at[static_cast<size_t>(2 * k - 1)];
        gaps += between * between;
    }
    if (!(gaps > 0.0f))
        return lines > 0.0f ? ka::pitchHarmonicContrastFullDb : 0.0f;
    return 10.0f * std::log10(std::max(lines, 1e-30f) / gaps);
}

PitchTracker::PartialGrid PitchTracker::partialGrid(float hz) const
{
    PartialGrid grid;
    if (!(hz > 0.0f))
        return grid;
    const double half = 0.5 * static_cast<double>(hz);
    const double limit = ka::pitchHarmonicRateFraction * decimatedRate;
    std::array<double, grid.at.size()> wanted{};
    std::array<int, grid.at.size()> index{};
    int count = 0;
    for (int m = 1; m < static_cast<int>(grid.at.size()); ++m)
        if (PartialGrid::holds(m) && m * half < limit)
        {
            wanted[static_cast<size_t>(count)] = m * half;
            index[static_cast<size_t>(count)] = m;
            ++count;
        }
    std::array<float, grid.at.size()> amplitudes{};
    amplitudesAt(wanted.data(), amplitudes.data(), count);
    for (int i = 0; i < count; ++i)
        grid.at[static_cast<size_t>(index[static_cast<size_t>(i)])] =
            amplitudes[static_cast<size_t>(i)];
    return grid;
}

float PitchTracker::subharmonicCorrection(const PartialGrid& grid)
{
    // A frequency a whole number of times too low (two or three periods found where the
    // fundamental is weak, or where a slapped string adds content below it) leaves its
    // harmonics that are not multiples of the true one nearly empty: the octave (or the
    // twelfth) above then holds nearly all of the harmonic power. Twelve harmonics reach
    // the true note's fourth even when three periods were found; six leave a twelfth-low
    // reading with too few of its partials to tell an octave from a twelfth.
    const float total = grid.powerOnMultiplesOf(1);
    if (!(total > 0.0f))
        return 1.0f;
    if (fundamentalIsSubOctave(grid))
        return 2.0f;
    for (const int multiple : {2, 3})
        if (grid.powerOnMultiplesOf(multiple) >= ka::pitchSubharmonicShare * total)
            return static_cast<float>(multiple);
    return 1.0f;
}

float PitchTracker::commonPeriodCorrection(const PartialGrid& grid)
{
    // Two notes a fourth apart (a low note still ringing under the next, or a legato step)
    // repeat together every three periods of the lower and four of the upper; the search
    // can settle on that common period, far under any bass note. Its harmonics then lie on
    // multiples of 3 and 4 alone, and the louder of the two notes is the one heard.
    const float total = grid.powerOnMultiplesOf(1);
    const float third = grid.powerOnMultiplesOf(3);
    const float fourth = grid.powerOnMultiplesOf(4);
    // The twelfth is a multiple of both.
    const float either = third + fourth - grid.powerOnMultiplesOf(12);
    if (!(total > 0.0f) || either < ka::pitchSubharmonicShare * total)
        return 1.0f;
    return third >= fourth ? 3.0f : 4.0f;
}

bool PitchTracker::fundamentalIsSubOctave(const PartialGrid& grid)
{
    float odd = 0.0f;
    float even = 0.0f;
    float strongestEven = 0.0f;
    for (int k = 2; k <= PartialGrid::checkedHarmonics; ++k)
    {
        const float power = grid.harmonic(k) * grid.harmonic(k);
        if (k % 2 == 0)
        {
            even += power;
            strongestEven = std::max(strongestEven, power);
        }
        else
            odd += power;
    }
    const float fundamental = grid.harmonic(1) * grid.harmonic(1);
    const auto thumpBelow = [&](float oddShare, float evenOverFundamental)
    {
        return odd <= oddShare * (odd + even) &&
               strongestEven >= evenOverFundamental * fundamental && strongestEven > 0.0f;
    };
    return thumpBelow(ka::pitchSubOctaveOddShare, ka::pitchSubOctaveEvenOverFundamental) ||
           thumpBelow(ka::pitchSubOctaveNoOddShare, ka::pitchSubOctaveNoOddEvenOverFundamental);
}

void PitchTracker::amplitudesAt(const double* hz, float* amplitudes, int count) const
{
    const int n = spanLength();
    for (int first = 0; first < count; first += goertzelLanes)
    {
        const int used = std::min(goertzelLanes, count - first);
        std::array<double, goertzelLanes> coeff{};
        for (int l = 0; l < used; ++l)
            coeff[static_cast<size_t>(l)] =
                2.0 * std::cos(juce::MathConstants<double>::twoPi * hz[first + l] / decimatedRate);
        std::array<double, goertzelLanes> power{};
        goertzelPowers(spanData(), n, coeff.data(), power.data());
        for (int l = 0; l < used; ++l)
            amplitudes[first + l] = static_cast<float>(
                2.0 * std::sqrt(std::max(0.0, power[static_cast<size_t>(l)])) / n);
    }
}

} // namespace tavelorn::dsp
