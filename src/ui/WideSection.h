#pragma once

#include "ui/SetupSection.h"
#include "wide/WideEngine.h"

namespace tavelorn::ui
{
/** The width plot: correlation and the mono range in the status line, over an L / R meter
    whose bar spreads from the centre as the sides part. */
struct WidePlot
{
    struct View
    {
        bool enabled = false;
        float amountPct = 100.0f;
        wide::WideEngine::Snapshot snapshot;
    };

    static setupPlot::Texts texts(const View&);
    /** The plot drawn at `plot` as parts, the status line first. */
    static setupPlot::Parts parts(juce::Rectangle<int> plot, const View&);
    static void paint(juce::Graphics&, juce::Rectangle<int> plot, const View&);
    /** The share of the meter's width the bar fills at a correlation (0 ... 1). */
    static float meterFraction(float correlation);
};

/** The Wide section: amount, the mono range's top, mode, movement rate and depth, and the
    MONO button that folds the output down while held. */
class WideSection : public PlottedSection<WidePlot>
{
public:
    explicit WideSection(TavelornAudioProcessor& processor);
    /** Lets go of the MONO audition: closing the editor while it is held must not leave the
        output folded to mono. */
    ~WideSection() override;

    std::vector<juce::Component*> controls() override;

    juce::TextButton& getMonoButton() { return monoButton; }

private:
    View readView(const SetupInputs&) const override;
    void layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right) override;
    void monoStateChanged();

    juce::Label caption;
    juce::Label lowHzCaption;
    juce::Label rateCaption;
    juce::Label depthCaption;
    juce::Slider amount;
    juce::Slider lowHz;
    juce::Slider rate;
    juce::Slider depth;
    juce::ComboBox mode;
    juce::TextButton monoButton;
    Bindings bindings;
};

} // namespace tavelorn::ui
