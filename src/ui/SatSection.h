#pragma once

#include "ui/SetupSection.h"

#include <array>

namespace tavelorn::ui
{
/** The saturator plot: the band and drive in the status line, over the shaping curve and the
    levels of the harmonics it makes. */
struct SatPlot
{
    struct View
    {
        bool enabled = false;
        int type = 0;
        float amountPct = 50.0f;
        float loHz = 90.0f;
        float hiHz = 20000.0f;
        bool signal = false; // the saturator produced output in its last block
    };

    static setupPlot::Texts texts(const View&);
    /** The plot drawn at `plot` as parts, the status line first. */
    static setupPlot::Parts parts(juce::Rectangle<int> plot, const View&);
    static void paint(juce::Graphics&, juce::Rectangle<int> plot, const View&);
    /** The drive the plot shows for an amount in percent. */
    static float drive(float amountPct);
    /** Levels of harmonics 2 ... 6 relative to the fundamental in dB, for one period of a
        full-scale sine through the curve. */
    static std::array<float, 5> harmonicLevelsDb(int type, float drive);
};

/** The Sat section: amount and type, the shaped band's edges under the plot. */
class SatSection : public PlottedSection<SatPlot>
{
public:
    explicit SatSection(TavelornAudioProcessor& processor);

    std::vector<juce::Component*> controls() override;

    /** A band edge: "90 Hz F#2". */
    static juce::String bandNoteText(double hz);
    /** Whether a band slider is under the mouse or dragged: the spectrum shows the band
        brighter then. */
    bool isBandHighlighted() const;

    juce::Slider& getBandLowSlider() { return bandLow; }
    juce::Slider& getBandHighSlider() { return bandHigh; }

private:
    View readView(const SetupInputs&) const override;
    void layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right) override;

    juce::Label caption;
    juce::Label typeCaption;
    juce::Label bandLowCaption;
    juce::Label bandHighCaption;
    juce::Slider amount;
    juce::Slider bandLow;
    juce::Slider bandHigh;
    juce::ComboBox type;
    Bindings bindings;
};

} // namespace tavelorn::ui
