/*
 * The widener's audio path. prepare sizes the doubled delay ring and the high-passed scratch
 * block, and reset clears the filters, the ring, the LFO phases, the wet gain and the published
 * values. process first checks that it can run at all. It sets the high-pass corner and the
 * block's delay law, then works through the block in pieces of highpassed.size() samples: it
 * high-passes the mid, computes the delays for a run, writes to and reads from the ring, and adds
 * the result to the side. Afterwards it stores the ring position and wet gain, advances the phases
 * by the whole block and publishes the snapshot. prepare must run before process, because with
 * ringLength 0 every block is rejected.
 */
#include "wide/WideEngine.h"

#include "wide/WideConstants.h"

#include <array>
#include <cmath>

namespace tavelorn::wide
{
namespace
{
namespace kw = tavelorn::k::wide;

// Taken when prepare receives a sample rate of zero or less.
constexpr double fallbackSampleRate = 48000.0;
// Mode numbers as in Params: 0 Chorus, 2 Dimension; any other value, Ensemble included, keeps the
// unscaled rate and swing.
constexpr int chorusMode = 0;
constexpr int dimensionMode = 2;
constexpr float percent = 0.01f;
constexpr double secondsPerMs = 0.001;
// 1/Q of a Butterworth section (the square root of 2), rounded to four places.
constexpr float butterworthInverseQ = 1.414f;
} // namespace

void WideEngine::prepare(double newSampleRate, int maximumBlockSize)
{
    // At 48 kHz: 0.02 * 48000 = 960, plus 4 pad samples gives a ringLength of 964, so the ring
    // below holds 1928 floats.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;
    ringLength = static_cast<int>(kw::ringSeconds * sampleRate) + kw::ringPadSamples;
    ring.assign(2 * static_cast<size_t>(ringLength), 0.0f);
    // At least one sample, so the usable check passes after any prepare and the piece loop in
    // process always advances.
    highpassed.assign(static_cast<size_t>(std::max(1, maximumBlockSize)), 0.0f);
    // The resized ring and buffers start from silence and fresh LFOs.
    reset();
}

void WideEngine::reset()
{
    // Each section is replaced by a default one; process sets the coefficients again through
    // setHighpass at the start of every block.
    for (auto& section : highpassSections)
        section = Biquad{};
    std::fill(ring.begin(), ring.end(), 0.0f);
    writeIndex = 0;
    // A third of a cycle apart, so the three delays never swing together.
    for (size_t j = 0; j < phases.size(); ++j)
        phases[j] = static_cast<float>(j) / static_cast<float>(voiceCount);
    // The wet gain starts at 0, so the first processed block fades the effect in over the
    // smoothing time instead of switching it on.
    wetGain = 0.0f;
    active.store(false, std::memory_order_relaxed);
    correlation.store(1.0f, std::memory_order_relaxed);
    highpassHz.store(0.0f, std::memory_order_relaxed);
}

WideEngine::Snapshot WideEngine::snapshot() const
{
    Snapshot s;
    s.active = active.load(std::memory_order_relaxed);
    s.correlation = correlation.load(std::memory_order_relaxed);
    s.highpassHz = highpassHz.load(std::memory_order_relaxed);
    return s;
}

WideEngine::Modulation WideEngine::modulationFor(float ratePercent, float depthPercent, int mode)
{
    // Example: rate 40 % and depth 50 % give 0.8 Hz and 3 ms; Chorus turns that into 0.4 Hz and
    // 4.2 ms, Dimension into 0.12 Hz and 1.2 ms.
    Modulation m{ratePercent * percent * kw::maxRateHz, depthPercent * percent * kw::maxSwingMs};
    if (mode == chorusMode)
    {
        m.rateHz *= kw::chorusRateScale;
        m.swingMs *= kw::chorusSwingScale;
    }
    else if (mode == dimensionMode)
    {
        m.rateHz *= kw::dimensionRateScale;
        m.swingMs *= kw::dimensionSwingScale;
    }
    return m;
}

float WideEngine::cornerFor(float lowHz, const tavelorn::dsp::PlaybackProfile& profile)
{
    // Example: lowHz 150 with subUpperHz 80 gives 150; lowHz 30 with subUpperHz 40 gives the 55 Hz
    // floor.
    return std::max(std::max(lowHz, profile.subUpperHz), kw::minCornerHz);
}

void WideEngine::setHighpass(float hz)
{
    // The standard biquad high-pass recipe at normalised angular frequency w, with Q = 1 / 1.414.
    const float w = juce::MathConstants<float>::twoPi * hz / static_cast<float>(sampleRate);
    const float c = std::cos(w);
    const float alpha = std::sin(w) / butterworthInverseQ;
    const float a0 = 1.0f + alpha;
    // All four sections get identical coefficients; only their states differ along the cascade.
    for (auto& section : highpassSections)
    {
        section.b0 = section.b2 = (1.0f + c) / 2.0f / a0;
        section.b1 = -(1.0f + c) / a0;
        section.a1 = -2.0f * c / a0;
        section.a2 = (1.0f - alpha) / a0;
    }
}

float WideEngine::highpass(float x)
{
    for (auto& section : highpassSections)
        x = section.process(x);
    return x;
}

void WideEngine::highpassMid(const float* left, const float* right, int n)
{
    float* mid = highpassed.data();
    // The same mid formula that mix uses, so the delayed voices carry only the filtered part of
    // the signal that mix leaves in the mid.
    for (int i = 0; i < n; ++i)
        mid[i] = 0.5f * (left[i] + right[i]);
    dsp::CascadeLanes::run(highpassSections, mid, n);
}

inline dsp::Float4 WideEngine::RingView::readDelayed(dsp::Float4 delays) const
{
    // Can be negative when writeIndex is small; the second-copy offset below brings it back into
    // the ring.
    const dsp::Float4 position = dsp::splat(static_cast<float>(writeIndex)) - delays;
    // The floor through a truncation, one step down where that rounded a negative fraction
    // up: exact while positions stay far below 2^24, without a library call.
    dsp::Int4 a = dsp::toInt(position);
    // Example: position -2.25 truncates to -2; since -2 > -2.25, a becomes -3 and the fraction
    // 0.75.
    a += dsp::toFloat(a) > position;
    const dsp::Float4 fraction = position - dsp::toFloat(a);
    // The delay never reaches a whole ring back: from the second copy, the older neighbour
    // lies at most one copy back and the newer one no further than the newest value.
    const dsp::Int4 older = a + length;
    // The fourth lane has no voice and reads as zero.
    const dsp::Float4 va{data[older[0]], data[older[1]], data[older[2]], 0.0f};
    const dsp::Float4 vb{data[older[0] + 1], data[older[1] + 1], data[older[2] + 1], 0.0f};
    return va + fraction * (vb - va);
}

WideEngine::Voices WideEngine::voicesForBlock(const Modulation& modulation) const
{
    const auto rate = static_cast<float>(sampleRate);
    Voices v;
    // At 48 kHz the 8 ms centre is 384 samples, and a 3 ms swing is 144 samples, so the delays
    // move between 240 and 528.
    v.baseDelay = dsp::splat(static_cast<float>(kw::baseDelayMs * secondsPerMs) * rate);
    v.swingDelay = dsp::splat(modulation.swingMs * static_cast<float>(secondsPerMs) * rate);
    // Keeps the newer neighbour at a + 1 inside the second copy; with 964 this is 962.
    v.maxDelay = dsp::splat(static_cast<float>(ringLength) - 2.0f);
    const double turn =
        juce::MathConstants<double>::twoPi * static_cast<double>(modulation.rateHz / rate);
    v.turnCos = dsp::splat(std::cos(turn));
    v.turnSin = dsp::splat(std::sin(turn));
    for (size_t j = 0; j < phases.size(); ++j)
    {
        const double angle = juce::MathConstants<double>::twoPi * static_cast<double>(phases[j]);
        // Voice j goes to pair j / 2, lane j % 2: voices 0 and 1 fill pair 0, voice 2 fills lane 0
        // of pair 1, and lane 1 of pair 1 stays at zero.
        v.lfoSin[j / 2][j % 2] = std::sin(angle);
        v.lfoCos[j / 2][j % 2] = std::cos(angle);
    }
    return v;
}

inline dsp::Float4 WideEngine::Voices::nextDelays()
{
    // The delay is clamped to 1 ... ringLength - 2, the range readDelayed needs. Example: Chorus
    // at 100 % depth swings 8.4 ms, which is 403.2 samples, so 384 - 403.2 is negative at the
    // LFO's trough and is held at 1.
    const dsp::Float4 delay = dsp::atMost(
        dsp::atLeast(baseDelay + swingDelay * dsp::toFloat(lfoSin[0], lfoSin[1]), minDelay),
        maxDelay);
    for (size_t pair = 0; pair < lfoSin.size(); ++pair)
    {
        const dsp::Double2 s = lfoSin[pair];
        // A rotation by the turn angle: sin(a+t) = sin a cos t + cos a sin t. Both lines use the
        // old sine s, so the cosine update must not see the new value.
        lfoSin[pair] = s * turnCos + lfoCos[pair] * turnSin;
        lfoCos[pair] = lfoCos[pair] * turnCos - s * turnSin;
    }
    return delay;
}

inline float WideEngine::RingView::delayedVoices(float highpassedMid, dsp::Float4 delays)
{
    // The new value goes into both copies, so a read from either copy finds it.
    data[writeIndex] = highpassedMid;
    data[writeIndex + length] = highpassedMid;
    const dsp::Float4 delayed = readDelayed(delays);
    float sum = 0.0f;
    for (int j = 0; j < voiceCount; ++j)
        sum += delayed[j];
    // Wraps to 0 after length - 1, so writeIndex stays in 0 ... length - 1.
    writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
    return sum;
}

void WideEngine::process(juce::AudioBuffer<float>& buffer, int numSamples,
                         const tavelorn::dsp::PlaybackProfile& profile, const Params& p)
{
    // The percent becomes a gain: 150 % gives 1.5, and negative amounts become 0.
    const float amount = std::max(0.0f, p.amount * percent);
    // ringLength is 0 before prepare, and numSamples may not exceed the buffer.
    const bool usable = p.enabled && amount > 0.0f && buffer.getNumChannels() >= 2 &&
                        numSamples > 0 && numSamples <= buffer.getNumSamples() && ringLength > 2 &&
                        !highpassed.empty();
    if (!usable)
    {
        // The buffer, ring, phases and wet gain are left untouched, so after a skipped block the
        // wet gain picks up from where it last stood.
        active.store(false, std::memory_order_relaxed);
        return;
    }

    const float corner = cornerFor(p.lowHz, profile);
    setHighpass(corner);
    const Modulation modulation = modulationFor(p.rate, p.depth, p.mode);
    Voices voices = voicesForBlock(modulation);
    const auto k =
        static_cast<float>(1.0 - std::exp(-1.0 / (kw::wetSmoothingSeconds * sampleRate)));

    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    Correlation sums;
    // Local copies keep the ring's place in registers.
    RingView line{ring.data(), ringLength, writeIndex};
    float wet = wetGain;
    // Each run of samples goes through the stages one after the other: the voices' delays,
    // the ring, then the mix. A stage's recursion then waits only on itself, and the
    // processor overlaps its samples' other work. Each sample sees the same arithmetic as in
    // one pass.
    std::array<dsp::Float4, passRun> delays;
    std::array<float, passRun> voiceSums;
    const int pieceLength = static_cast<int>(highpassed.size());
    // Pieces no longer than the scratch buffer, so a block above maximumBlockSize still fits.
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int n = std::min(pieceLength, numSamples - start);
        highpassMid(left + start, right + start, n);
        for (int run = 0; run < n; run += passRun)
        {
            const int count = std::min(passRun, n - run);
            for (int i = 0; i < count; ++i)
                delays[static_cast<size_t>(i)] = voices.nextDelays();
            const float* highpassedMid = highpassed.data() + run;
            for (int i = 0; i < count; ++i)
                voiceSums[static_cast<size_t>(i)] =
                    line.delayedVoices(highpassedMid[i], delays[static_cast<size_t>(i)]);
            // mix rereads this run's left and right, which are still unprocessed, so its mid is
            // the unfiltered one.
            wet = mix(left + start + run, right + start + run, count, voiceSums.data(), wet, k,
                      amount, sums);
        }
    }
    writeIndex = line.writeIndex;
    wetGain = wet;
    // The float phases advance by the block's total turn, and the next block's voicesForBlock
    // rebuilds its sines and cosines from them. The per-sample double rotation therefore only has
    // to stay accurate within one block.
    advancePhases(modulation.rateHz / static_cast<float>(sampleRate), numSamples);
    // The correlation covers every sample of this block.
    publish(sums, corner);
}

float WideEngine::mix(float* left, float* right, int count, const float* voiceSums, float wet,
                      float k, float amount, Correlation& sums)
{
    // Once the wet gain has settled, a step leaves it where it is: no recursion to wait on.
    const bool settled = wet + k * (amount - wet) == wet;
    double sumLR = sums.lr, sumLL = sums.ll, sumRR = sums.rr;
    for (int i = 0; i < count; ++i)
    {
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = 0.5f * (left[i] - right[i]);
        if (!settled)
            wet += k * (amount - wet);
        // The average of the three voices at the wet gain; the mid is not changed.
        const float wideSide = side + wet * (voiceSums[i] / static_cast<float>(voiceCount));
        const float outL = mid + wideSide;
        // outL + outR = 2 * mid, so the mono sum equals the input's.
        const float outR = mid - wideSide;
        left[i] = outL;
        right[i] = outR;
        // Summed in double across the whole block, pieces and runs included.
        sumLR += static_cast<double>(outL) * outR;
        sumLL += static_cast<double>(outL) * outL;
        sumRR += static_cast<double>(outR) * outR;
    }
    sums = {sumLR, sumLL, sumRR};
    return wet;
}

void WideEngine::advancePhases(float turnsPerSample, int numSamples)
{
    for (auto& phase : phases)
    {
        phase += turnsPerSample * static_cast<float>(numSamples);
        // Keeps each phase in [0, 1) turns.
        phase -= std::floor(phase);
    }
}

void WideEngine::publish(const Correlation& sums, float corner)
{
    // Correlation = sum LR / sqrt(sum LL * sum RR), which lies in -1 ... 1. A pure mid output
    // (outL == outR) gives 1, and silence falls under the floor and is also reported as 1.
    const double energy = std::sqrt(sums.ll * sums.rr);
    active.store(true, std::memory_order_relaxed);
    correlation.store(energy > kw::correlationFloor ? static_cast<float>(sums.lr / energy) : 1.0f,
                      std::memory_order_relaxed);
    highpassHz.store(corner, std::memory_order_relaxed);
}

} // namespace tavelorn::wide
