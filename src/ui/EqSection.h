#pragma once

#include "sub/PresenceEqEngine.h"
#include "ui/SetupSection.h"

#include <array>
#include <vector>

namespace tavelorn::ui
{
/** The presence EQ plot: what it cuts now in the status line, over the applied capture's cut
    curve and, below, the input's spectrum and the spectrum after the EQ. */
struct EqPlot
{
    struct View
    {
        bool enabled = false;
        float amountPct = 100.0f;
        bool curveValid = false;
        const std::array<float, 128>* cutDb = nullptr; // per MIDI note, positive cuts
        sub::PresenceEqEngine::Snapshot snapshot;
        const std::vector<float>* inputDb = nullptr;
        float inputBinHz = 0.0f;
        const std::vector<float>* postEqDb = nullptr;
        float postEqBinHz = 0.0f;
    };

    static setupPlot::Texts texts(const View&);
    /** The plot drawn at `plot` as parts, the status line first. */
    static setupPlot::Parts parts(juce::Rectangle<int> plot, const View&);
    static void paint(juce::Graphics&, juce::Rectangle<int> plot, const View&);
};

/** The EQ section: the amount, and the plot of the cut the applied capture asks for. */
class EqSection : public PlottedSection<EqPlot>
{
public:
    /** The applied capture's cut per MIDI note, positive dB, as the state holds it. */
    struct CurveCache
    {
        bool valid = false;
        std::array<float, 128> cutDb{};
    };

    explicit EqSection(TavelornAudioProcessor& processor);

    std::vector<juce::Component*> controls() override;

    const CurveCache& getCurveCache() const { return curveCache; }

private:
    void refresh(const SetupInputs&) override;
    View readView(const SetupInputs&) const override;
    void layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right) override;
    void updateCurveCache();

    juce::Label caption;
    juce::Slider amount;
    Bindings bindings;
    CurveCache curveCache;
};

} // namespace tavelorn::ui
