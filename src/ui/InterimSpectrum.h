#pragma once

#include "dsp/PlaybackProfile.h"
#include "ui/Theme.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Stand-ins for the monitor views' spectrum calculator and spectrum view, with the same
// interface, so the Setup tab runs before the monitor views land. They live in their own
// namespace so nothing clashes once the shared classes arrive; the setup panel then drops
// the "interim::" qualifier and this file goes.
namespace tavelorn::ui::interim
{
/** The newest 8192 samples and their smoothed magnitude spectrum in dB. Message thread. */
class SpectrumFFT
{
public:
    static constexpr int order = 13;
    static constexpr int size = 1 << order;
    static constexpr int bins = size / 2;

    SpectrumFFT();

    /** Appends to the ring; the oldest samples are overwritten. */
    void push(const float* samples, int n);
    /** Recomputes the spectrum; nothing for a rate that is not positive. Peaks fall by at
        most 4 dB per computation. */
    void compute(double sampleRate);

    const std::vector<float>& magnitudesDb() const { return spectrum; }
    /** 0 until the first computation. */
    float binHz() const { return binWidthHz; }

private:
    juce::dsp::FFT fft{order};
    std::vector<float> ring;
    int writeIndex = 0;
    std::vector<float> window;
    std::vector<float> work;
    std::vector<float> spectrum;
    float binWidthHz = 0.0f;
};

/** Input and output spectra on a logarithmic 20 Hz ... 1 kHz axis over the playback
    profile's response, the sub band, a saturator band and up to two note markers.
    Passive: it draws what its owner pushes in. Message thread. */
class SpectrumView : public juce::Component
{
public:
    void setInputSpectrum(const std::vector<float>& spectrumDb, float binHz);
    void setOutputSpectrum(const std::vector<float>& spectrumDb, float binHz);
    void setProfile(const dsp::PlaybackProfile& profile);
    /** No repaint. */
    void setInputColour(juce::Colour colour) { inputColour = colour; }
    /** Repaints only when something changed. */
    void setSatBand(bool enabled, bool highlighted, float lowHz, float highHz);
    void setMarkers(float lineHz, float hz1, float strength1, float hz2, float strength2);

    /** -120 outside bins 0 ... size - 2, else linear between the two bins around hz. */
    static float dbAt(const std::vector<float>& spectrumDb, float binHz, float hz);

    void paint(juce::Graphics&) override;

private:
    struct Band
    {
        bool enabled = false;
        bool highlighted = false;
        float lowHz = 0.0f;
        float highHz = 0.0f;
    };
    struct Marker
    {
        float hz = 0.0f;
        float strength = 0.0f;
    };

    juce::Rectangle<float> plotArea() const;
    float xForFreq(float hz) const;
    float freqForX(float x) const;
    float yForDb(float db) const;
    void strokeSpectrum(juce::Graphics&, const std::vector<float>& spectrumDb, float binHz,
                        juce::Colour colour, float width) const;
    void paintGrid(juce::Graphics&) const;
    void paintProfile(juce::Graphics&) const;
    void paintBands(juce::Graphics&) const;
    void paintMarkers(juce::Graphics&) const;

    std::vector<float> input;
    float inputBinHz = 0.0f;
    std::vector<float> output;
    float outputBinHz = 0.0f;
    dsp::PlaybackProfile profile;
    juce::Colour inputColour = theme::textParam.withAlpha(0.85f);
    Band satBand;
    float lineHz = 0.0f;
    Marker marker1;
    Marker marker2;
};

} // namespace tavelorn::ui::interim
