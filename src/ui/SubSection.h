#pragma once

#include "sub/SubEngine.h"
#include "ui/SetupSection.h"
#include "ui/SpectrumView.h"

namespace tavelorn::ui
{
/** The Sub section: amount, phase and octave on the left; on the right what the engine
    detects and generates, in two lines over the live spectrum with the saturator's band. */
class SubSection : public SetupSection
{
public:
    explicit SubSection(TavelornAudioProcessor& processor);

    std::vector<juce::Component*> controls() override;

    /** The first readout line ("Detected: -" without a note). */
    static juce::String noteReadoutText(const sub::SubEngine::Snapshot& snapshot, int octaveOffset);
    /** The second readout line. */
    static juce::String statusReadoutText(bool subOn, const sub::SubEngine::Snapshot& snapshot);

    const juce::Label& getNoteReadout() const { return noteReadout; }
    const juce::Label& getStatusReadout() const { return statusReadout; }

private:
    void refresh(const SetupInputs&) override;
    void layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right) override;
    void paintFace(juce::Graphics&) override;
    void updateSpectrum(const SetupInputs&);
    void updateReadouts(bool subOn);

    juce::Label noteReadout;
    juce::Label statusReadout;
    juce::Label autoLevelLabel;
    juce::Label caption;
    juce::Label octaveCaption;
    juce::Label phaseCaption;
    juce::Slider amount;
    juce::Slider phase;
    juce::ComboBox octave;
    SpectrumView spectrumView;
    Bindings bindings;
};

} // namespace tavelorn::ui
