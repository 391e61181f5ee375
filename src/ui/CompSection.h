#pragma once

#include "sub/CompEngine.h"
#include "ui/SetupSection.h"

#include <array>

namespace tavelorn::ui
{
/** The compressor plot: its floor, mode and gain in the status line, over the static curve
    with the signal's point on it and the fill of the last three seconds. */
struct CompPlot
{
    /** The fill history the plot shows: one entry per tick, about three seconds. */
    using History = std::array<float, 96>;

    struct View
    {
        bool enabled = false;
        float amountPct = 100.0f;
        bool levelMode = false; // "comp.mode" is Level
        sub::CompEngine::Snapshot snapshot;
        const History* history = nullptr; // fill in dB, a ring
        int historyPos = 0;               // the oldest entry
    };

    static setupPlot::Texts texts(const View&);
    /** The plot drawn at `plot` as parts, the status line first. */
    static setupPlot::Parts parts(juce::Rectangle<int> plot, const View&);
    static void paint(juce::Graphics&, juce::Rectangle<int> plot, const View&);
    /** The compressor's gain as the status line ends: "+0.0 dB fill", "-1.5 dB press". */
    static juce::String gainText(float gainDb);
    /** The static compressor curve: output level for an input level, both in dB. */
    static float curveOutDb(float inDb, float floorDb, float amountPct, bool levelMode);
};

/** The Comp section: amount and mode, the plot of the curve and the fill history. */
class CompSection : public PlottedSection<CompPlot>
{
public:
    explicit CompSection(TavelornAudioProcessor& processor);

    std::vector<juce::Component*> controls() override;

    const CompPlot::History& getHistory() const { return history; }
    int getHistoryPos() const { return historyPos; }

private:
    void refresh(const SetupInputs&) override;
    View readView(const SetupInputs&) const override;
    void layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right) override;
    /** Adds the engine's gain now to the history. */
    void recordGain();

    juce::Label caption;
    juce::Slider amount;
    juce::ComboBox mode;
    Bindings bindings;
    CompPlot::History history{};
    int historyPos = 0;
};

} // namespace tavelorn::ui
