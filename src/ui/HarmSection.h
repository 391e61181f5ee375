#pragma once

#include "sub/HarmEngine.h"
#include "ui/SetupSection.h"

namespace tavelorn::ui
{
/** The harmonics plot: the mode and what is added in the status line, over bars of the
    partials being added on the small plots' axis, the detected note a faint line. */
struct HarmPlot
{
    struct View
    {
        bool enabled = false;
        bool natural = true; // "harm.mode" is Natural
        sub::HarmEngine::Snapshot snapshot;
    };

    static setupPlot::Texts texts(const View&);
    /** The plot drawn at `plot` as parts, the status line first; what an empty state hides is
        left out, so a module that is off never repaints for an engine that keeps moving. */
    static setupPlot::Parts parts(juce::Rectangle<int> plot, const View&);
    static void paint(juce::Graphics&, juce::Rectangle<int> plot, const View&);
    /** Whether partial k of the harmonics snapshot gets a bar. */
    static bool partialShown(const sub::HarmEngine::Snapshot&, int k);
};

/** The Harm section: amount, mode and a reset of the shape, attack and sustain under the
    plot. */
class HarmSection : public PlottedSection<HarmPlot>
{
public:
    explicit HarmSection(TavelornAudioProcessor& processor);

    std::vector<juce::Component*> controls() override;

    static juce::String attackText(double ms);
    static juce::String sustainText(double percent);

    juce::TextButton& getResetButton() { return resetButton; }
    juce::Slider& getAttackSlider() { return attack; }
    juce::Slider& getSustainSlider() { return sustain; }

private:
    View readView(const SetupInputs&) const override;
    void layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right) override;
    /** Mode, attack and sustain back to their defaults; the amount stays. */
    void resetShape();

    juce::Label caption;
    juce::Label modeCaption;
    juce::Label attackCaption;
    juce::Label sustainCaption;
    juce::Slider amount;
    juce::Slider attack;
    juce::Slider sustain;
    juce::ComboBox mode;
    juce::TextButton resetButton;
    Bindings bindings;
};

} // namespace tavelorn::ui
