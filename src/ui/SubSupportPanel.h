#pragma once

#include "sub/SubEngine.h"
#include "ui/SetupSectionPlots.h"
#include "ui/SpectrumFFT.h"
#include "ui/SpectrumView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** The Setup tab: a fixed chain row (IN, SUB, five movable modules, OUT) over a scrolling
    stack of six module sections (Sub, Harm, Sat, EQ, Comp, Wide), each with its controls
    bound to the module's parameters and a live view of what the module does now. Its timer
    polls the processor at 30 Hz and drains the taps it reads even while hidden. Message
    thread only. */
class SubSupportPanel : public juce::Component, private juce::Timer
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

    /** The applied capture's cut per MIDI note, positive dB, as the state holds it. */
    struct CurveCache
    {
        bool valid = false;
        std::array<float, 128> cutDb{};
    };

    /** The scrolling content: holds the section controls; its face is the panel's. */
    class SectionsContent : public juce::Component
    {
    public:
        explicit SectionsContent(SubSupportPanel& owner)
            : panel(owner)
        {
        }
        void paint(juce::Graphics& g) override;

    private:
        SubSupportPanel& panel;
    };

    explicit SubSupportPanel(TavelornAudioProcessor& processor);
    /** Lets go of the MONO audition: closing the editor while it is held must not leave the
        output folded to mono. */
    ~SubSupportPanel() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    /** On showing, the plots are read afresh: the repaint that follows shows current values. */
    void visibilityChanged() override;
    void layoutSections();

    /** Shows the requested chain order in the slot labels, dims modules that are off. */
    void refreshChainRow();
    /** Moves slot (0 ... 4) one place left (-1) or right (+1) and hands the order to the
        processor at once; moves past either end do nothing. */
    void moveChainSlot(int slot, int direction);
    /** Greys and disables the controls of every module whose switch changed. */
    void applyAxisEnablement();
    /** Section outlines, status lines and plots, in content coordinates. */
    void paintSections(juce::Graphics&);

    /** One tick of the timer: drains the taps; while showing also computes the spectra and
        updates caches, chain row, enablement, readouts and the plots, repainting only the
        plots whose picture changed. */
    void refresh(bool showing);
    /** The content area a plot's repaint covers: the plot and what its texts may overhang. */
    juce::Rectangle<int> plotRepaintArea(int plot) const;

    /** The first Sub readout line ("Detected: -" without a note). */
    static juce::String noteReadoutText(const sub::SubEngine::Snapshot& snapshot, int octaveOffset);
    /** The second Sub readout line. */
    static juce::String statusReadoutText(bool subOn, const sub::SubEngine::Snapshot& snapshot);
    /** A band edge: "90 Hz F#2". */
    static juce::String bandNoteText(double hz);
    static juce::String attackText(double ms);
    static juce::String sustainText(double percent);

    // For the editor's tests and the offscreen renders.
    juce::Label& getSlotLabel(int slot) { return slotLabels[static_cast<size_t>(slot)]; }
    juce::Label& getSubSlotLabel() { return subSlotLabel; }
    juce::TextButton& getSlotLeftButton(int slot)
    {
        return slotLeftButtons[static_cast<size_t>(slot)];
    }
    juce::TextButton& getSlotRightButton(int slot)
    {
        return slotRightButtons[static_cast<size_t>(slot)];
    }
    juce::TextButton& getMonoButton() { return monoButton; }
    juce::TextButton& getResetButton() { return resetButton; }
    const juce::Label& getNoteReadout() const { return noteReadout; }
    const juce::Label& getStatusReadout() const { return statusReadout; }
    juce::Slider& getAttackSlider() { return harmAttack; }
    juce::Slider& getSustainSlider() { return harmSustain; }
    juce::Slider& getBandLowSlider() { return satBandLow; }
    juce::Slider& getBandHighSlider() { return satBandHigh; }
    const CurveCache& getCurveCache() const { return curveCache; }
    const std::array<float, 96>& getCompHistory() const { return compHistory; }
    int getCompHistoryPos() const { return compHistoryPos; }
    juce::Component& getSectionsContent() { return sectionsContent; }
    juce::Viewport& getViewport() { return viewport; }
    juce::Rectangle<int> getSectionBounds(Module m) const
    {
        return sectionBounds[static_cast<size_t>(m)];
    }
    /** Every control the module's switch greys. */
    std::vector<juce::Component*> moduleControls(Module module);
    const SpectrumFFT& getInputFft() const { return inputFft; }
    const SpectrumFFT& getOutputFft() const { return outputFft; }
    const SpectrumFFT& getPostEqFft() const { return postEqFft; }

private:
    /** What the five plots draw, read from the processor and the panel's caches. */
    struct PlotViews
    {
        SetupSectionPlots::HarmView harm;
        SetupSectionPlots::SatView sat;
        SetupSectionPlots::EqView eq;
        SetupSectionPlots::CompView comp;
        SetupSectionPlots::WideView wide;
    };

    void timerCallback() override;

    void buildChainRow();
    void buildSubSection();
    void buildHarmSection();
    void buildSatSection();
    void buildEqSection();
    void buildCompSection();
    void buildWideSection();
    void attachControls();
    void styleKnob(juce::Slider&);
    void styleCaptionedSlider(juce::Slider&, int textBoxWidth);
    void styleBareSlider(juce::Slider&);
    void addSectionCaption(juce::Label&, const char* text);
    void addSmallCaption(juce::Label&, const char* text);
    void addSliderCaption(juce::Label&, const char* text);
    /** The box lists the choice parameter's own items, in its order. */
    void addComboBox(juce::ComboBox&, const juce::ParameterID& parameter);

    void layoutSub(juce::Rectangle<int> column, juce::Rectangle<int> right);
    void layoutHarm(juce::Rectangle<int> column, juce::Rectangle<int> right);
    void layoutSat(juce::Rectangle<int> column, juce::Rectangle<int> right);
    void layoutEq(juce::Rectangle<int> column, juce::Rectangle<int> right);
    void layoutComp(juce::Rectangle<int> column, juce::Rectangle<int> right);
    void layoutWide(juce::Rectangle<int> column, juce::Rectangle<int> right);

    void drainTaps();
    void updateSpectra();
    void updateCurveCache();
    void recordCompGain();
    void updateSatBand();
    void updateSubReadouts();
    PlotViews readPlotViews() const;
    std::array<SetupSectionPlots::Parts, 5> partsOf(const PlotViews&) const;
    /** Reads the plots' views and repaints the plots whose face changed. */
    void updatePlots();
    void resetHarmonicsShape();
    void monoStateChanged();

    float raw(const juce::ParameterID& id) const;
    bool isOn(const juce::ParameterID& id) const;
    bool moduleOn(int chainModule) const;

    TavelornAudioProcessor& processor;

    // Chain row (children of the panel: it does not scroll).
    juce::Label chainLabel;
    juce::Label inLabel;
    juce::Label outLabel;
    std::array<juce::Label, 7> chainArrows;
    juce::Label subSlotLabel;
    std::array<juce::Label, 5> slotLabels;
    std::array<juce::TextButton, 5> slotLeftButtons;
    std::array<juce::TextButton, 5> slotRightButtons;

    // Caches.
    std::array<int, moduleCount> enabledCache{-1, -1, -1, -1, -1, -1};
    CurveCache curveCache;
    std::array<float, 96> compHistory{};
    int compHistoryPos = 0;

    // Scrolling stack.
    SectionsContent sectionsContent{*this};
    juce::Viewport viewport;
    std::array<juce::Rectangle<int>, moduleCount> sectionBounds;
    std::array<juce::Rectangle<int>, 5> plotBounds; // Harm, Sat, EQ, Comp, Wide
    // The plots paint what the last tick read, never newer values: a plot that was not
    // repainted then still matches what is on screen.
    PlotViews plotViews;
    std::array<SetupSectionPlots::Parts, 5> plotParts;

    // Sub.
    juce::Label noteReadout;
    juce::Label statusReadout;
    juce::Label autoLevelLabel;
    juce::Label subCaption;
    juce::Label octaveCaption;
    juce::Label phaseCaption;
    juce::Slider subAmount;
    juce::Slider subPhase;
    juce::ComboBox subOctave;
    SpectrumView spectrumView;

    // Harm.
    juce::Label harmCaption;
    juce::Label modeCaption;
    juce::Label attackCaption;
    juce::Label sustainCaption;
    juce::Slider harmAmount;
    juce::Slider harmAttack;
    juce::Slider harmSustain;
    juce::ComboBox harmMode;
    juce::TextButton resetButton;

    // Sat.
    juce::Label satCaption;
    juce::Label typeCaption;
    juce::Label bandLowCaption;
    juce::Label bandHighCaption;
    juce::Slider satAmount;
    juce::Slider satBandLow;
    juce::Slider satBandHigh;
    juce::ComboBox satType;

    // EQ.
    juce::Label eqCaption;
    juce::Slider eqAmount;

    // Comp.
    juce::Label compCaption;
    juce::Slider compAmount;
    juce::ComboBox compMode;

    // Wide.
    juce::Label wideCaption;
    juce::Label lowHzCaption;
    juce::Label rateCaption;
    juce::Label depthCaption;
    juce::Slider wideAmount;
    juce::Slider wideLowHz;
    juce::Slider wideRate;
    juce::Slider wideDepth;
    juce::ComboBox wideMode;
    juce::TextButton monoButton;

    // Bindings, declared after the controls so they go first.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>>
        sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>>
        comboAttachments;

    // Analysis.
    SpectrumFFT inputFft;
    SpectrumFFT outputFft;
    SpectrumFFT postEqFft;
    std::vector<float> tapBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubSupportPanel)
};

} // namespace tavelorn::ui
