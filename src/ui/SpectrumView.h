#pragma once

#include "dsp/PlaybackProfile.h"
#include "ui/TraceColumns.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tavelorn::ui
{
/** Input and output spectra on a logarithmic 20 Hz to 1 kHz axis over the playback profile's
    response and sub band, with an optional saturator band, reference line and two markers.
    Passive: it draws copies of what its owner pushes in. Message thread only. */
class SpectrumView : public juce::Component
{
public:
    SpectrumView();

    /** Copies the spectrum (dB per bin) and repaints; a bin width of 0 hides it. */
    void setInputSpectrum(const std::vector<float>& spectrum, float binHz);
    void setOutputSpectrum(const std::vector<float>& spectrum, float binHz);
    void setProfile(const dsp::PlaybackProfile& profile);
    /** Takes effect at the next repaint. */
    void setInputColour(juce::Colour colour);
    /** Repaints only when something changed. */
    void setSatBand(bool enabled, bool highlighted, float lowHz, float highHz);
    /** A dashed reference line and two markers whose strength (0 ... 1) sets their opacity;
        the stronger marker is labelled. A frequency outside the axis hides its line. Repaints
        only when something changed. */
    void setMarkers(float lineHz, float hz1, float strength1, float hz2, float strength2);

    void paint(juce::Graphics&) override;
    /** The reference line, the markers and the traces: everything that moves from tick to
        tick, over the cached backdrop. */
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;

    /** The level at hz, interpolated between the two bins around it; -120 outside bins
        0 ... size - 2, for an empty spectrum or a bin width that is not positive. */
    static float dbAt(const std::vector<float>& spectrum, float binHz, float hz);

    const std::vector<float>& getInputSpectrum() const { return inputSpectrum; }
    float getInputBinHz() const { return inputBinHz; }
    const std::vector<float>& getOutputSpectrum() const { return outputSpectrum; }
    float getOutputBinHz() const { return outputBinHz; }
    const dsp::PlaybackProfile& getProfile() const { return profile; }

    /** The plot: the bounds less 6 on every side. */
    juce::Rectangle<float> plotArea() const;
    float freqForX(float x) const;
    float xForFreq(float hz) const;
    float yForDb(float db) const;

private:
    struct Marker
    {
        float hz = 0.0f;
        float strength = 0.0f;
    };

    /** What changes only with the size, the profile and the saturator band (the well, the
        grids and their labels, the profile's response, the bands), kept as a picture at
        device resolution: a tick that moves the traces blits it instead of drawing it again.
        It covers the plot and a unit around it, inside the well's rounded corners. */
    class Backdrop : public juce::Component
    {
    public:
        explicit Backdrop(const SpectrumView& view);
        ~Backdrop() override;
        void paint(juce::Graphics&) override;

    private:
        const SpectrumView& owner;
    };

    class BackdropPicture;

    void paintBackdrop(juce::Graphics&) const;
    void paintWell(juce::Graphics&) const;

    void drawFrequencyGrid(juce::Graphics&, juce::Rectangle<float> plot) const;
    void drawLevelGrid(juce::Graphics&, juce::Rectangle<float> plot) const;
    void drawProfileResponse(juce::Graphics&, juce::Rectangle<float> plot) const;
    void drawSatBand(juce::Graphics&, juce::Rectangle<float> plot) const;
    void drawSubBand(juce::Graphics&, juce::Rectangle<float> plot) const;
    void drawReferenceLine(juce::Graphics&, juce::Rectangle<float> plot) const;
    void drawMarkers(juce::Graphics&, juce::Rectangle<float> plot) const;
    /** Whether the reference line or a marker shows. */
    bool hasDecorations() const;
    /** Repaints what a trace's move from before to after touches. */
    void repaintTraceChange(const std::vector<float>& before, const std::vector<float>& after,
                            float thickness);
    /** Adds the area to repaint for columns from ... to - 1 of a trace, given the rows each
        of them changes (empty for a column that did not move), the first at x = left. */
    static void addMovedArea(const std::vector<juce::Range<int>>& rows, int left, int from, int to,
                             juce::RectangleList<int>& areas);
    void repaintCoalesced(const juce::RectangleList<int>& areas);
    /** Fills a trace's columns (see TraceColumns) through the graphics context: where the
        backdrop's picture cannot draw the traces into itself (a context other than the
        software renderer, or a rotated one). The columns cost the framework one pass over its
        scanlines where a stroke builds, clips and fills an outline with a joint at every
        column. */
    void strokeSpectrum(juce::Graphics&, const std::vector<float>& levels, juce::Colour colour,
                        float thickness) const;
    /** The columns joining levels from ... to (each with the next), equal neighbours joined. */
    juce::RectangleList<float> traceColumns(const TraceColumns& trace, int from, int to) const;
    /** A trace's columns on the plot as it is laid out now. */
    TraceColumns columnsOf(const std::vector<float>& levels, float thickness) const;
    void drawDashedVertical(juce::Graphics&, float x, juce::Rectangle<float> plot) const;
    /** The clamped level at each pixel column the trace joins: what the picture shows of a
        spectrum (empty when it draws nothing). */
    std::vector<float> traceOf(const std::vector<float>& spectrum, float binHz) const;
    /** Works out the frequency at each pixel column of the plot: a power per column, once per
        layout instead of at every spectrum. */
    void updateColumnFrequencies();

    std::vector<float> inputSpectrum;
    float inputBinHz = 0.0f;
    std::vector<float> outputSpectrum;
    float outputBinHz = 0.0f;
    std::vector<float> inputTrace;
    std::vector<float> outputTrace;
    std::vector<float> columnHz; // the frequency at each pixel column of the plot
    dsp::PlaybackProfile profile;
    juce::Colour inputColour;

    bool satEnabled = false;
    bool satHighlighted = false;
    float satLowHz = 0.0f;
    float satHighHz = 0.0f;

    float referenceLineHz = 0.0f;
    Marker marker1;
    Marker marker2;

    // What the traces asked to repaint since the last paint, in the view's coordinates.
    juce::RectangleList<int> traceRepaints;
    // Set by the backdrop's picture when it drew the markers and traces of this paint itself.
    mutable bool layersDrawnInBackdrop = false;
    Backdrop backdrop{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpectrumView)
};

} // namespace tavelorn::ui
