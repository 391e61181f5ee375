#include "wide/WideEngine.h"

#include "wide/WideConstants.h"

#include <array>
#include <cmath>

namespace tavelorn::wide
{
namespace
{
namespace kw = tavelorn::k::wide;

constexpr double fallbackSampleRate = 48000.0;
constexpr int chorusMode = 0;
constexpr int dimensionMode = 2;
constexpr float percent = 0.01f;
constexpr double secondsPerMs = 0.001;
// 1/Q of a Butterworth section (the square root of 2), rounded to four places.
constexpr float butterworthInverseQ = 1.414f;
} // namespace

void WideEngine::prepare(double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;
    const auto ringLength =
        static_cast<size_t>(static_cast<int>(kw::ringSeconds * sampleRate) + kw::ringPadSamples);
    ring.assign(ringLength, 0.0f);
    highpassed.assign(static_cast<size_t>(std::max(1, maximumBlockSize)), 0.0f);
    reset();
}

void WideEngine::reset()
{
    for (auto& section : highpassSections)
        section = Biquad{};
    std::fill(ring.begin(), ring.end(), 0.0f);
    writeIndex = 0;
    // A third of a cycle apart, so the three delays never swing together.
    for (size_t j = 0; j < phases.size(); ++j)
        phases[j] = static_cast<float>(j) / static_cast<float>(voiceCount);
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
    return std::max(std::max(lowHz, profile.subUpperHz), kw::minCornerHz);
}

void WideEngine::setHighpass(float hz)
{
    const float w = juce::MathConstants<float>::twoPi * hz / static_cast<float>(sampleRate);
    const float c = std::cos(w);
    const float alpha = std::sin(w) / butterworthInverseQ;
    const float a0 = 1.0f + alpha;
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
    for (int i = 0; i < n; ++i)
        mid[i] = 0.5f * (left[i] + right[i]);
    dsp::CascadeLanes::run(highpassSections, mid, n);
}

float WideEngine::RingView::readDelayed(float delaySamples) const
{
    const float position = static_cast<float>(writeIndex) - delaySamples;
    // The floor through a truncation, one step down for negative fractions: exact while
    // positions stay far below 2^24, without a library call.
    int a = static_cast<int>(position);
    if (static_cast<float>(a) > position)
        --a;
    const float fraction = position - static_cast<float>(a);
    // The delay never reaches a whole ring back: one wrap at most, no division per read.
    if (a < 0)
        a += length;
    const int b = a + 1 == length ? 0 : a + 1;
    const float va = data[a];
    return va + fraction * (data[b] - va);
}

WideEngine::Voices WideEngine::voicesForBlock(const Modulation& modulation) const
{
    const auto rate = static_cast<float>(sampleRate);
    Voices v;
    v.baseDelay = static_cast<float>(kw::baseDelayMs * secondsPerMs) * rate;
    v.swingDelay = modulation.swingMs * static_cast<float>(secondsPerMs) * rate;
    v.maxDelay = static_cast<float>(ring.size()) - 2.0f;
    const double turn =
        juce::MathConstants<double>::twoPi * static_cast<double>(modulation.rateHz / rate);
    v.turnCos = std::cos(turn);
    v.turnSin = std::sin(turn);
    for (size_t j = 0; j < phases.size(); ++j)
    {
        const double angle = juce::MathConstants<double>::twoPi * static_cast<double>(phases[j]);
        v.lfoSin[j] = std::sin(angle);
        v.lfoCos[j] = std::cos(angle);
    }
    return v;
}

inline float WideEngine::RingView::delayedVoices(float highpassedMid, Voices& v)
{
    data[writeIndex] = highpassedMid;
    float sum = 0.0f;
    for (size_t j = 0; j < v.lfoSin.size(); ++j)
    {
        const auto lfo = static_cast<float>(v.lfoSin[j]);
        const float delay = juce::jlimit(1.0f, v.maxDelay, v.baseDelay + v.swingDelay * lfo);
        sum += readDelayed(delay);
        const double s = v.lfoSin[j];
        v.lfoSin[j] = s * v.turnCos + v.lfoCos[j] * v.turnSin;
        v.lfoCos[j] = v.lfoCos[j] * v.turnCos - s * v.turnSin;
    }
    writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
    return sum;
}

void WideEngine::process(juce::AudioBuffer<float>& buffer, int numSamples,
                         const tavelorn::dsp::PlaybackProfile& profile, const Params& p)
{
    const float amount = std::max(0.0f, p.amount * percent);
    const bool usable = p.enabled && amount > 0.0f && buffer.getNumChannels() >= 2 &&
                        numSamples > 0 && numSamples <= buffer.getNumSamples() && ring.size() > 2 &&
                        !highpassed.empty();
    if (!usable)
    {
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
    double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;
    // Local copies keep the ring's place in registers.
    RingView line{ring.data(), static_cast<int>(ring.size()), writeIndex};
    float wet = wetGain;
    const int pieceLength = static_cast<int>(highpassed.size());
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int n = std::min(pieceLength, numSamples - start);
        float* pieceLeft = left + start;
        float* pieceRight = right + start;
        highpassMid(pieceLeft, pieceRight, n);
        const float* highpassedMid = highpassed.data();
        for (int i = 0; i < n; ++i)
        {
            const float mid = 0.5f * (pieceLeft[i] + pieceRight[i]);
            const float side = 0.5f * (pieceLeft[i] - pieceRight[i]);
            const float sum = line.delayedVoices(highpassedMid[i], voices);

            wet += k * (amount - wet);
            const float wideSide = side + wet * (sum / static_cast<float>(voiceCount));
            const float outL = mid + wideSide;
            const float outR = mid - wideSide;
            pieceLeft[i] = outL;
            pieceRight[i] = outR;
            sumLR += static_cast<double>(outL) * outR;
            sumLL += static_cast<double>(outL) * outL;
            sumRR += static_cast<double>(outR) * outR;
        }
    }
    writeIndex = line.writeIndex;
    wetGain = wet;
    advancePhases(modulation.rateHz / static_cast<float>(sampleRate), numSamples);
    publish(sumLR, sumLL, sumRR, corner);
}

void WideEngine::advancePhases(float turnsPerSample, int numSamples)
{
    for (auto& phase : phases)
    {
        phase += turnsPerSample * static_cast<float>(numSamples);
        phase -= std::floor(phase);
    }
}

void WideEngine::publish(double sumLR, double sumLL, double sumRR, float corner)
{
    const double energy = std::sqrt(sumLL * sumRR);
    active.store(true, std::memory_order_relaxed);
    correlation.store(energy > kw::correlationFloor ? static_cast<float>(sumLR / energy) : 1.0f,
                      std::memory_order_relaxed);
    highpassHz.store(corner, std::memory_order_relaxed);
}

} // namespace tavelorn::wide
