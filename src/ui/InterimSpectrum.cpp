/*
 * Computes and draws an interim low-frequency spectrum. SpectrumFFT keeps the latest samples in a
 * ring via push. compute windows them in time order, runs a magnitude FFT, and turns each bin into
 * dB with a peak hold that falls 4 dB per call. SpectrumView stores copies of input and output
 * spectra, a playback profile, a saturation band and markers; each setter repaints. paint layers
 * grid, profile, bands, markers and then the spectra, on a log axis from 20 Hz to 1 kHz and a
 * level axis from 0 to -84 dB.
 */
#include "ui/InterimSpectrum.h"

#include "ui/TavelornLookAndFeel.h"
#include "ui/Typography.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui::interim
{
namespace
{
constexpr float lowEdgeHz = 20.0f;
constexpr float highEdgeHz = 1000.0f;
constexpr float floorDb = -84.0f;
// Lies below the drawing floor. The spectrum starts at this value, and dbAt returns it for
// out-of-range frequencies, so both draw on the floor.
constexpr float silenceDb = -120.0f;
// The hold decays by this much per compute: a bin at -20 dB with a new reading of -60 shows -24.
constexpr float peakFallDb = 4.0f;
constexpr float magnitudeScale = 1.0f / 2048.0f;
constexpr float plotInset = 6.0f;
// The profile is drawn 24 dB lower, so a 0 dB response sits on the -24 grid line.
constexpr float profileDropDb = 24.0f;
constexpr std::array<float, 6> gridHz{20.0f, 40.0f, 80.0f, 160.0f, 320.0f, 640.0f};
constexpr std::array<float, 3> gridDb{-72.0f, -48.0f, -24.0f};
} // namespace

// The work buffer is twice the FFT size, as JUCE's frequency-only transform requires, and every
// bin starts at silence.
SpectrumFFT::SpectrumFFT()
    : ring(size, 0.0f)
    , window(size)
    , work(2 * size, 0.0f)
    , spectrum(bins, silenceDb)
{
    // A Hann window with a size - 1 denominator, so both end samples are zero.
    for (int j = 0; j < size; ++j)
        window[static_cast<size_t>(j)] =
            0.5f * (1.0f - std::cos(juce::MathConstants<float>::twoPi * static_cast<float>(j) /
                                    static_cast<float>(size - 1)));
}

void SpectrumFFT::push(const float* samples, int n)
{
    for (int i = 0; i < n; ++i)
    {
        ring[static_cast<size_t>(writeIndex)] = samples[i];
        // The index wraps, overwriting the oldest sample, and afterwards points at the oldest one
        // left.
        writeIndex = (writeIndex + 1) % size;
    }
}

void SpectrumFFT::compute(double sampleRate)
{
    // A zero, negative or NaN sample rate leaves the spectrum and bin width unchanged.
    if (!(sampleRate > 0.0))
        return;
    for (int j = 0; j < size; ++j)
    {
        const auto u = static_cast<size_t>(j);
        // Reading from writeIndex onward puts the samples in order from oldest to newest.
        work[u] = ring[static_cast<size_t>((writeIndex + j) % size)] * window[u];
    }
    // The upper half is cleared because the transform uses it as working space.
    std::fill(work.begin() + size, work.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform(work.data());
    for (size_t bin = 0; bin < spectrum.size(); ++bin)
    {
        // The small offset keeps log10 away from zero, so a silent bin gives about -180 dB instead
        // of minus infinity.
        const float db = 20.0f * std::log10(work[bin] * magnitudeScale + 1e-9f);
        spectrum[bin] = std::max(db, spectrum[bin] - peakFallDb);
    }
    // Each bin spans sampleRate / size Hz.
    binWidthHz = static_cast<float>(sampleRate / size);
}

void SpectrumView::setInputSpectrum(const std::vector<float>& spectrumDb, float binHz)
{
    input = spectrumDb;
    inputBinHz = binHz;
    repaint();
}

void SpectrumView::setOutputSpectrum(const std::vector<float>& spectrumDb, float binHz)
{
    output = spectrumDb;
    outputBinHz = binHz;
    repaint();
}

void SpectrumView::setProfile(const dsp::PlaybackProfile& newProfile)
{
    profile = newProfile;
    repaint();
}

void SpectrumView::setSatBand(bool enabled, bool highlighted, float lowHz, float highHz)
{
    const Band next{enabled, highlighted, lowHz, highHz};
    // An unchanged band skips the repaint.
    if (next.enabled == satBand.enabled && next.highlighted == satBand.highlighted &&
        next.lowHz == satBand.lowHz && next.highHz == satBand.highHz)
        return;
    satBand = next;
    repaint();
}

void SpectrumView::setMarkers(float newLineHz, float hz1, float strength1, float hz2,
                              float strength2)
{
    lineHz = newLineHz;
    marker1 = {hz1, strength1};
    marker2 = {hz2, strength2};
    repaint();
}

float SpectrumView::dbAt(const std::vector<float>& spectrumDb, float binHz, float hz)
{
    if (spectrumDb.empty() || binHz <= 0.0f)
        return silenceDb;
    const float p = hz / binHz;
    // Frequencies are read by linear interpolation between neighbouring bins. With a 10 Hz bin
    // width, 25 Hz reads halfway between bins 2 and 3. Negative, NaN or too-high positions return
    // silence.
    if (!(p >= 0.0f) || p > static_cast<float>(spectrumDb.size()) - 2.0f)
        return silenceDb;
    const auto i = static_cast<size_t>(p);
    if (i + 1 >= spectrumDb.size())
        return silenceDb;
    const float frac = p - static_cast<float>(i);
    return spectrumDb[i] + (spectrumDb[i + 1] - spectrumDb[i]) * frac;
}

juce::Rectangle<float> SpectrumView::plotArea() const
{
    return getLocalBounds().toFloat().reduced(plotInset);
}

float SpectrumView::xForFreq(float hz) const
{
    const auto area = plotArea();
    return area.getX() +
           area.getWidth() * std::log(hz / lowEdgeHz) / std::log(highEdgeHz / lowEdgeHz);
}

float SpectrumView::freqForX(float x) const
{
    const auto area = plotArea();
    // The inverse of xForFreq: the left edge gives 20 Hz and the right edge 1 kHz.
    return lowEdgeHz * std::pow(highEdgeHz / lowEdgeHz, (x - area.getX()) / area.getWidth());
}

float SpectrumView::yForDb(float db) const
{
    const auto area = plotArea();
    // 0 dB maps to the top of the plot and -84 dB to the bottom, so -42 dB falls at mid-height.
    return area.getY() + area.getHeight() * (0.0f - db) / -floorDb;
}

void SpectrumView::strokeSpectrum(juce::Graphics& g, const std::vector<float>& spectrumDb,
                                  float binHz, juce::Colour colour, float width) const
{
    if (binHz <= 0.0f || spectrumDb.empty())
        return;
    const auto area = plotArea();
    juce::Path path;
    for (float x = area.getX(); x <= area.getRight(); x += 1.0f)
    {
        // Sampled once per unit, with each level clamped to the plot's range.
        const float db = juce::jlimit(floorDb, 0.0f, dbAt(spectrumDb, binHz, freqForX(x)));
        if (x == area.getX())
            path.startNewSubPath(x, yForDb(db));
        else
            path.lineTo(x, yForDb(db));
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(width));
}

void SpectrumView::paintGrid(juce::Graphics& g) const
{
    const auto area = plotArea();
    g.setFont(type::value(8.5f, 0.0f));
    for (const float hz : gridHz)
    {
        const float x = xForFreq(hz);
        g.setColour(theme::gridLine);
        g.drawVerticalLine(juce::roundToInt(x), area.getY(), area.getBottom());
        g.setColour(theme::textScale.withAlpha(0.7f));
        g.drawText(juce::String(juce::roundToInt(hz)),
                   juce::Rectangle<float>(x + 2.0f, area.getBottom() - 10.0f, 30.0f, 9.0f),
                   juce::Justification::centredLeft, false);
    }
    for (const float db : gridDb)
    {
        const float y = yForDb(db);
        g.setColour(theme::gridLine);
        g.drawHorizontalLine(juce::roundToInt(y), area.getX(), area.getRight());
        g.setColour(theme::textScale.withAlpha(0.5f));
        g.drawText(juce::String(juce::roundToInt(db)),
                   juce::Rectangle<float>(area.getX() + 2.0f, y - 10.0f, 30.0f, 9.0f),
                   juce::Justification::centredLeft, false);
    }
}

void SpectrumView::paintProfile(juce::Graphics& g) const
{
    const auto area = plotArea();
    juce::Path path;
    for (float x = area.getX(); x <= area.getRight(); x += 2.0f)
    {
        const float db = std::max(floorDb, profile.responseDb(freqForX(x)) - profileDropDb);
        if (x == area.getX())
            path.startNewSubPath(x, yForDb(db));
        else
            path.lineTo(x, yForDb(db));
    }
    g.setColour(theme::dataReference.withAlpha(0.55f));
    g.strokePath(path, juce::PathStrokeType(1.2f));
}

void SpectrumView::paintBands(juce::Graphics& g) const
{
    const auto area = plotArea();
    const auto clampHz = [](float hz) { return juce::jlimit(lowEdgeHz, highEdgeHz, hz); };
    if (satBand.enabled)
    {
        const float left = xForFreq(clampHz(satBand.lowHz));
        // A band reaching 1 kHz or more runs to the right edge and draws no right-hand dashed
        // line.
        const bool openTop = satBand.highHz >= highEdgeHz;
        const float right = openTop ? area.getRight() : xForFreq(clampHz(satBand.highHz));
        g.setColour(theme::textParam.withAlpha(satBand.highlighted ? 0.12f : 0.05f));
        g.fillRect(juce::Rectangle<float>(left, area.getY(), std::max(0.0f, right - left),
                                          area.getHeight()));
        const float dashes[] = {3.0f, 3.0f};
        g.setColour(theme::textScale.withAlpha(0.6f));
        g.drawDashedLine({left, area.getY(), left, area.getBottom()}, dashes, 2);
        if (!openTop)
            g.drawDashedLine({right, area.getY(), right, area.getBottom()}, dashes, 2);
    }
    // The sub range is shaded only when it has positive width once clipped to the axis.
    const float subLeft = xForFreq(std::max(lowEdgeHz, profile.lowHz));
    const float subRight = xForFreq(std::min(highEdgeHz, profile.subUpperHz));
    if (subRight > subLeft)
    {
        g.setColour(theme::textParam.withAlpha(0.05f));
        g.fillRect(
            juce::Rectangle<float>(subLeft, area.getY(), subRight - subLeft, area.getHeight()));
    }
}

void SpectrumView::paintMarkers(juce::Graphics& g) const
{
    const auto area = plotArea();
    const auto inRange = [](float hz) { return hz >= lowEdgeHz && hz <= highEdgeHz; };
    if (inRange(lineHz))
    {
        const float dashes[] = {4.0f, 3.0f};
        const float x = xForFreq(lineHz);
        g.setColour(theme::textScale.withAlpha(0.8f));
        g.drawDashedLine({x, area.getY(), x, area.getBottom()}, dashes, 2);
    }
    // Only the stronger marker is labelled; on a tie, marker1 wins.
    const Marker* labelled = marker1.strength >= marker2.strength ? &marker1 : &marker2;
    for (const Marker* m : {&marker1, &marker2})
    {
        if (!inRange(m->hz) || m->strength < 0.05f)
            continue;
        const float x = xForFreq(m->hz);
        // Markers below 0.05 strength are skipped. Opacity grows with strength: 0.5 gives 0.575,
        // and anything of 1 or more gives 0.9.
        g.setColour(theme::accentData.withAlpha(0.25f + 0.65f * std::min(1.0f, m->strength)));
        g.drawLine(x, area.getY(), x, area.getBottom(), 1.4f);
        if (m == labelled)
        {
            g.setFont(type::value(8.5f, 0.0f));
            g.drawText(juce::String(m->hz, 1) + " Hz",
                       juce::Rectangle<float>(x + 3.0f, area.getY() + 1.0f, 60.0f, 10.0f),
                       juce::Justification::centredLeft, false);
        }
    }
}

void SpectrumView::paint(juce::Graphics& g)
{
    TavelornLookAndFeel::fillWell(g, getLocalBounds());
    // Too small a plot shows only the well background.
    if (plotArea().getWidth() <= 1.0f || plotArea().getHeight() <= 1.0f)
        return;
    paintGrid(g);
    paintProfile(g);
    paintBands(g);
    paintMarkers(g);
    // The spectra are drawn last, so they sit over the grid, profile, bands and markers.
    strokeSpectrum(g, input, inputBinHz, inputColour, 1.4f);
    strokeSpectrum(g, output, outputBinHz, theme::dataOutput, 1.6f);
}

} // namespace tavelorn::ui::interim
