#pragma once

#include "ui/ChainRow.h"
#include "ui/CompSection.h"
#include "ui/EqSection.h"
#include "ui/HarmSection.h"
#include "ui/SatSection.h"
#include "ui/SetupPlot.h"
#include "ui/ShowingCheck.h"
#include "ui/SpectrumFFT.h"
#include "ui/SubSection.h"
#include "ui/WideSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** The Setup tab: a fixed chain row (IN, SUB, five movable modules, OUT) over a scrolling
    stack of six module sections (Sub, Harm, Sat, EQ, Comp, Wide), each with its controls
    bound to the module's parameters and a live view of what the module does now. Its tick
    polls the processor at 30 Hz and drains the taps it reads even while hidden; the sections
    read what they show from each tick. Message thread only. */
class SubSupportPanel : public juce::Component
{
public:
    /** The module sections, top to bottom. */
    enum Module
    {
        subModule = 0,
        harmModule,
        satModule,
        eqModule,
        compModule,
        wideModule,
        moduleCount
    };

    using CurveCache = EqSection::CurveCache;

    explicit SubSupportPanel(TavelornAudioProcessor& processor);
    ~SubSupportPanel() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    /** On showing, the sections read afresh: the repaint that follows shows current values. */
    void visibilityChanged() override;
    void layoutSections();

    /** Shows the requested chain order in the slot labels, dims modules that are off. */
    void refreshChainRow() { chainRow.refresh(); }
    /** Moves slot (0 ... 4) one place left (-1) or right (+1) and hands the order to the
        processor at once; moves past either end do nothing. */
    void moveChainSlot(int slot, int direction) { chainRow.moveSlot(slot, direction); }

    /** The 30 Hz tick of the editor's clock: refresh(whether the panel is on screen). */
    void clockTick();
    /** One tick as the clock runs it: drains the taps; while showing also computes the spectra and
        has the chain row and every section follow the processor (greying, readouts, plots,
        each repainting only what changed). */
    void refresh(bool showing);

    // For the editor's tests and the offscreen renders.
    juce::Label& getSlotLabel(int slot) { return chainRow.getSlotLabel(slot); }
    juce::Label& getSubSlotLabel() { return chainRow.getSubSlotLabel(); }
    juce::TextButton& getSlotLeftButton(int slot) { return chainRow.getSlotLeftButton(slot); }
    juce::TextButton& getSlotRightButton(int slot) { return chainRow.getSlotRightButton(slot); }
    juce::TextButton& getMonoButton() { return wide.getMonoButton(); }
    juce::TextButton& getResetButton() { return harm.getResetButton(); }
    const juce::Label& getNoteReadout() const { return sub.getNoteReadout(); }
    const juce::Label& getStatusReadout() const { return sub.getStatusReadout(); }
    juce::Slider& getAttackSlider() { return harm.getAttackSlider(); }
    juce::Slider& getSustainSlider() { return harm.getSustainSlider(); }
    juce::Slider& getBandLowSlider() { return sat.getBandLowSlider(); }
    juce::Slider& getBandHighSlider() { return sat.getBandHighSlider(); }
    const CurveCache& getCurveCache() const { return eq.getCurveCache(); }
    const CompPlot::History& getCompHistory() const { return comp.getHistory(); }
    int getCompHistoryPos() const { return comp.getHistoryPos(); }
    juce::Component& getSectionsContent() { return sectionsContent; }
    juce::Viewport& getViewport() { return viewport; }
    /** The section's outline, in the scrolling content's coordinates. */
    juce::Rectangle<int> getSectionBounds(Module m) const { return section(m).getOutline(); }
    /** Every control the module's switch greys. */
    std::vector<juce::Component*> moduleControls(Module module)
    {
        return section(module).controls();
    }
    const SpectrumFFT& getInputFft() const { return inputFft; }
    const SpectrumFFT& getOutputFft() const { return outputFft; }
    const SpectrumFFT& getPostEqFft() const { return postEqFft; }

private:
    void drainTaps();
    void updateSpectra();
    /** Hands the sections what they show, read now from the processor. */
    template <typename Use>
    void withInputs(Use&& use);
    void readSectionsAfresh();
    SetupSection& section(Module m) const { return *sections[static_cast<size_t>(m)]; }

    TavelornAudioProcessor& processor;
    ChainRow chainRow;

    // Analysis; declared before the sections, whose plots point into the spectra.
    SpectrumFFT inputFft{setupPlot::highEdgeHz};
    SpectrumFFT outputFft{setupPlot::highEdgeHz};
    SpectrumFFT postEqFft{setupPlot::highEdgeHz};
    std::vector<float> tapBuffer;

    SubSection sub;
    HarmSection harm;
    SatSection sat;
    EqSection eq;
    CompSection comp;
    WideSection wide;
    const std::array<SetupSection*, moduleCount> sections{&sub, &harm, &sat, &eq, &comp, &wide};

    // The scrolling stack.
    juce::Component sectionsContent;
    juce::Viewport viewport;
    ShowingCheck showingCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubSupportPanel)
};

} // namespace tavelorn::ui
