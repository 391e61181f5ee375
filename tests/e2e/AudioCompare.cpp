// Audio file checks for the end-to-end tests, on the same framework build as the plug-in:
//
//   TavelornAudioCompare stereo IN OUT SECONDS
//       the first SECONDS of IN as a stereo 32-bit float WAV (a mono input is duplicated)
//   TavelornAudioCompare equal A B TOLERANCE
//       same rate, channels and length, and no sample differs by more than TOLERANCE
//   TavelornAudioCompare similar REFERENCE TEST TRIM_S LEVEL_DB BAND_DB
//       TEST aligned to REFERENCE by cross-correlation (real-time hosts start at an offset),
//       both trimmed by TRIM_S seconds at each end; the RMS level of each channel within
//       LEVEL_DB and every third-octave band from 31.5 Hz to 8 kHz that holds energy within
//       BAND_DB of the reference
//   TavelornAudioCompare state OUT ID=VALUE ...
//       the processor's state blob with the parameters set to the plain values, raw in OUT
//       and in the framework's own base64 text (what its LV2 state holds) in OUT.b64
//
// Exit status 0 when the check holds, 1 when it does not, 2 on bad arguments or files.
#include "AudioFiles.h"
#include "PluginProcessor.h"
#include <juce_audio_formats/juce_audio_formats.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>
#include <vector>

namespace
{
using tavelorn::e2e::Audio;
using tavelorn::e2e::read;
using tavelorn::e2e::write;

int stereo(const juce::StringArray& args)
{
    Audio in;
    if (args.size() != 3 || !read(args[0], in))
        return 2;
    const int length =
        std::min(in.samples.getNumSamples(), static_cast<int>(args[2].getDoubleValue() * in.rate));
    juce::AudioBuffer<float> out(2, length);
    for (int c = 0; c < 2; ++c)
        out.copyFrom(c, 0, in.samples, std::min(c, in.samples.getNumChannels() - 1), 0, length);
    return write(args[1], out, in.rate) ? 0 : 2;
}

int equal(const juce::StringArray& args)
{
    Audio a;
    Audio b;
    if (args.size() != 3 || !read(args[0], a) || !read(args[1], b))
        return 2;
    if (a.rate != b.rate || a.samples.getNumChannels() != b.samples.getNumChannels() ||
        a.samples.getNumSamples() != b.samples.getNumSamples())
    {
        std::cerr << "the files differ in rate, channels or length\n";
        return 1;
    }
    float largest = 0.0f;
    for (int c = 0; c < a.samples.getNumChannels(); ++c)
        for (int i = 0; i < a.samples.getNumSamples(); ++i)
            largest =
                std::max(largest, std::abs(a.samples.getSample(c, i) - b.samples.getSample(c, i)));
    const float tolerance = args[2].getFloatValue();
    std::cout << "largest sample difference " << largest << " (tolerance " << tolerance << ")\n";
    return largest <= tolerance ? 0 : 1;
}

// The lag (in samples) by which test runs behind reference, from the peak of their
// cross-correlation within +-maxLag.
int alignmentLag(const float* reference, int referenceLength, const float* test, int testLength,
                 int maxLag)
{
    int order = 1;
    while ((1 << order) < referenceLength + testLength)
        ++order;
    const int size = 1 << order;
    juce::dsp::FFT fft(order);
    std::vector<std::complex<float>> a(static_cast<size_t>(size)), b(a.size()), fa(a.size()),
        fb(a.size());
    for (int i = 0; i < referenceLength; ++i)
        a[static_cast<size_t>(i)] = reference[i];
    for (int i = 0; i < testLength; ++i)
        b[static_cast<size_t>(i)] = test[i];
    fft.perform(a.data(), fa.data(), false);
    fft.perform(b.data(), fb.data(), false);
    for (size_t i = 0; i < fa.size(); ++i)
        fa[i] = std::conj(fa[i]) * fb[i];
    fft.perform(fa.data(), a.data(), true);
    int best = 0;
    float bestValue = -1.0f;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        const float value = a[static_cast<size_t>((lag + size) % size)].real();
        if (value > bestValue)
        {
            bestValue = value;
            best = lag;
        }
    }
    return best;
}

double rmsDb(const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return 10.0 * std::log10(sum / std::max(1, n) + 1e-20);
}

// Average power per third-octave band (centres 31.5 Hz ... 8 kHz), in dB.
std::vector<double> bandLevelsDb(const float* x, int n, double rate)
{
    constexpr int order = 13;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft(order);
    juce::dsp::WindowingFunction<float> window(size, juce::dsp::WindowingFunction<float>::hann,
                                               false);
    std::vector<double> power(size / 2 + 1, 0.0);
    std::vector<float> frame(2 * size);
    int frames = 0;
    for (int start = 0; start + size <= n; start += size / 2, ++frames)
    {
        std::fill(frame.begin(), frame.end(), 0.0f);
        std::copy(x + start, x + start + size, frame.begin());
        window.multiplyWithWindowingTable(frame.data(), size);
        fft.performFrequencyOnlyForwardTransform(frame.data(), true);
        for (int k = 0; k <= size / 2; ++k)
            power[static_cast<size_t>(k)] +=
                static_cast<double>(frame[static_cast<size_t>(k)]) * frame[static_cast<size_t>(k)];
    }
    std::vector<double> bands;
    for (int band = -15; band <= 9; ++band) // 1 kHz * 2^(band/3): 31.5 Hz ... 8 kHz
    {
        const double centre = 1000.0 * std::pow(2.0, band / 3.0);
        const int lo =
            static_cast<int>(std::ceil(centre * std::pow(2.0, -1.0 / 6.0) * size / rate));
        const int hi =
            static_cast<int>(std::floor(centre * std::pow(2.0, 1.0 / 6.0) * size / rate));
        double sum = 0.0;
        for (int k = std::max(1, lo); k <= std::min(hi, size / 2); ++k)
            sum += power[static_cast<size_t>(k)];
        bands.push_back(10.0 * std::log10(sum / std::max(1, frames) + 1e-20));
    }
    return bands;
}

int similar(const juce::StringArray& args)
{
    Audio ref;
    Audio test;
    if (args.size() != 5 || !read(args[0], ref) || !read(args[1], test))
        return 2;
    const double trimSeconds = args[2].getDoubleValue();
    const double levelTolerance = args[3].getDoubleValue();
    const double bandTolerance = args[4].getDoubleValue();
    const int channels = std::min(ref.samples.getNumChannels(), test.samples.getNumChannels());
    if (ref.rate != test.rate || channels < 1)
    {
        std::cerr << "the files differ in rate or have no channels\n";
        return 2;
    }

    const int lag = alignmentLag(ref.samples.getReadPointer(0), ref.samples.getNumSamples(),
                                 test.samples.getReadPointer(0), test.samples.getNumSamples(),
                                 static_cast<int>(ref.rate));
    const int trim = static_cast<int>(trimSeconds * ref.rate);
    const int start = trim;
    const int end =
        std::min(ref.samples.getNumSamples() - trim, test.samples.getNumSamples() - lag);
    std::cout << "test runs " << lag << " samples behind the reference; comparing "
              << (end - start) / ref.rate << " s\n";
    if (start + lag < 0 || end - start < static_cast<int>(ref.rate))
    {
        std::cerr << "less than a second overlaps after alignment and trimming\n";
        return 1;
    }

    bool ok = true;
    for (int c = 0; c < channels; ++c)
    {
        const float* r = ref.samples.getReadPointer(c, start);
        const float* t = test.samples.getReadPointer(c, start + lag);
        const double levelDiff = rmsDb(t, end - start) - rmsDb(r, end - start);
        std::cout << "channel " << c << ": level " << rmsDb(r, end - start) << " dB, difference "
                  << levelDiff << " dB (tolerance " << levelTolerance << ")\n";
        ok = ok && std::abs(levelDiff) <= levelTolerance;

        const auto refBands = bandLevelsDb(r, end - start, ref.rate);
        const auto testBands = bandLevelsDb(t, end - start, ref.rate);
        const double loudest = *std::max_element(refBands.begin(), refBands.end());
        double worst = 0.0;
        for (size_t b = 0; b < refBands.size(); ++b)
            if (refBands[b] > loudest - 40.0) // bands that carry the signal
                worst = std::max(worst, std::abs(testBands[b] - refBands[b]));
        std::cout << "channel " << c << ": largest third-octave band difference " << worst
                  << " dB (tolerance " << bandTolerance << ")\n";
        ok = ok && worst <= bandTolerance;
    }
    return ok ? 0 : 1;
}
int state(const juce::StringArray& args)
{
    if (args.isEmpty())
        return 2;
    TavelornAudioProcessor processor;
    for (int i = 1; i < args.size(); ++i)
    {
        auto* parameter =
            processor.parameters.getParameter(args[i].upToFirstOccurrenceOf("=", false, false));
        if (parameter == nullptr)
            return 2;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(
            args[i].fromFirstOccurrenceOf("=", false, false).getFloatValue()));
    }
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(args[0]);
    const bool written =
        file.replaceWithData(blob.getData(), blob.getSize()) &&
        juce::File(file.getFullPathName() + ".b64").replaceWithText(blob.toBase64Encoding());
    return written ? 0 : 2;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(argv[i]);
    const auto command = args[0];
    args.remove(0);
    if (command == "stereo")
        return stereo(args);
    if (command == "equal")
        return equal(args);
    if (command == "similar")
        return similar(args);
    if (command == "state")
    {
        const juce::ScopedJuceInitialiser_GUI framework; // the processor starts timers
        return state(args);
    }
    std::cerr << "usage: TavelornAudioCompare stereo|equal|similar ...\n";
    return 2;
}
