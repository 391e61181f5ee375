/*
 * Builds the Sub module's section: amount and phase knobs, an octave box and an auto-level note in
 * the left column, and two readout lines over a spectrum view on the right. The constructor binds
 * the three controls to their parameters. Each tick, refresh first pushes the input and output
 * spectra, the playback profile and the saturator band into the view. It then takes one engine
 * snapshot, which sets the view's markers and fills both readout lines. The two text builders are
 * static and depend only on their arguments. The layout stacks each column's rows in the order of
 * its removeFromTop calls.
 */
#include "ui/SubSection.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "PluginState.h"
#include "sub/SubDecision.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"

#include <cmath>

namespace tavelorn::ui
{
namespace
{
namespace layout = sectionLayout;

// The column under the knobs: the octave box under its caption, then the auto-level note.
constexpr int octaveGap = 4;
constexpr int octaveCaptionHeight = 13;
constexpr int octaveInsetX = 18;
constexpr int autoLevelHeight = 14;
// The readout lines over the spectrum.
constexpr int noteReadoutHeight = 16;
constexpr int statusReadoutHeight = 13;
} // namespace

SubSection::SubSection(TavelornAudioProcessor& owner)
    : SetupSection(owner, state::module::sub)
    , bindings(owner.parameters)
{
    addSectionCaption(caption, moduleName());
    addSectionCaption(phaseCaption, "Phase");
    addSectionCaption(octaveCaption, "Octave");
    styleKnob(amount);
    styleKnob(phase);
    addComboBox(octave, params::subOctave);

    addCaption(autoLevelLabel, "auto level & envelope",
               type::label(type::detail, type::capsTracking), juce::Justification::centred,
               theme::textMuted);

    noteReadout.setFont(type::value(type::readout));
    noteReadout.setColour(juce::Label::textColourId, theme::textParam);
    noteReadout.setText("Detected: -", juce::dontSendNotification);
    addAndMakeVisible(noteReadout);
    statusReadout.setFont(type::value(type::detail));
    statusReadout.setColour(juce::Label::textColourId, theme::textScale);
    addAndMakeVisible(statusReadout);

    spectrumView.setInputColour(theme::dataSource.withAlpha(0.8f));
    addAndMakeVisible(spectrumView);

    bindings.add(params::subAmount, amount);
    bindings.add(params::subPhase, phase);
    bindings.add(params::subOctave, octave);
}

std::vector<juce::Component*> SubSection::controls()
{
    return {&amount, &phase, &octave, &caption, &phaseCaption, &octaveCaption, &autoLevelLabel};
}

// ---- texts -------------------------------------------------------------------------------

juce::String SubSection::noteReadoutText(const sub::SubEngine::Snapshot& s, int octaveOffset)
{
    // Written as a negated comparison, so a NaN detected frequency also reads as no note, as does
    // zero or a negative one.
    if (!(s.detectedHz > 0.0f))
        return "Detected: -";
    juce::String text;
    text << "Detected: " << noteNameFor(s.detectedHz, octaveOffset) << " / "
         << juce::String(s.detectedHz, 1) << " Hz";
    // The generated part is added only when the engine is active with a positive unison frequency;
    // otherwise the line ends after the detected note.
    if (!(s.active && s.unisonHz > 0.0f))
        return text;
    text << "   ->   Generated: ";
    const float mix = s.octaveMix;
    // The mix picks one of three forms. At or below 0.02 it shows the unison note alone, and at or
    // above 0.98 the octave below alone. In between it shows both names and the mix as a percent,
    // e.g. a mix of 0.4 reads "(-1 mix 40%)".
    if (mix <= 0.02f)
        text << noteNameFor(s.unisonHz, octaveOffset) << " / " << juce::String(s.unisonHz, 1)
             << " Hz (0 oct)";
    else if (mix >= 0.98f)
        text << noteNameFor(s.octaveDownHz, octaveOffset) << " / "
             << juce::String(s.octaveDownHz, 1) << " Hz (-1 oct)";
    else
        text << noteNameFor(s.unisonHz, octaveOffset) << " + "
             << noteNameFor(s.octaveDownHz, octaveOffset) << " (-1 mix "
             << juce::roundToInt(mix * 100.0f) << "%)";
    // The gain is shown in dB, e.g. a gain of 2 gives 6.0 dB. The small offset keeps log10 finite
    // at a gain of 0, which then reads -120.0 dB.
    text << "    Added: " << juce::String(20.0f * std::log10(s.outputGain + 0.000001f), 1)
         << " dB    Confidence " << juce::roundToInt(s.confidence * 100.0f) << "%";
    return text;
}

juce::String SubSection::statusReadoutText(bool subOn, const sub::SubEngine::Snapshot& s)
{
    // A switched-off module wins over any engine state. An active engine names the envelope it
    // follows, and an inactive one gives the engine's reason text.
    if (!subOn)
        return "SUB is off - enable SUB in the top bar";
    if (s.active)
        return s.envelopeActive ? "Envelope: learned note shape (from capture)"
                                : "Envelope: following the source contour";
    return sub::subReasonText(s.reason);
}

// ---- the tick ----------------------------------------------------------------------------

void SubSection::refresh(const SetupInputs& inputs)
{
    updateSpectrum(inputs);
    // The status line depends on the Sub switch as it stands in this tick's values.
    updateReadouts(params::isOn(inputs.values.enabled[state::module::sub]));
}

void SubSection::updateSpectrum(const SetupInputs& inputs)
{
    spectrumView.setInputSpectrum(inputs.inputFft.spectrum(), inputs.inputFft.binHz());
    spectrumView.setOutputSpectrum(inputs.outputFft.spectrum(), inputs.outputFft.binHz());
    spectrumView.setProfile(processor.currentProfile());
    const auto& values = inputs.values;
    spectrumView.setSatBand(params::isOn(values.enabled[state::module::sat]),
                            inputs.satBandHighlighted, values.satRangeLoHz, values.satRangeHiHz);
}

void SubSection::updateReadouts(bool subOn)
{
    const auto snapshot = processor.subEngine.snapshot();
    // The stored octave offset shifts every note name in the readout.
    const int octaveOffset = state::uiOctaveOffset(processor.parameters.state);
    // Clamped to 0 ... 1 before the square roots, so both weights are real. Their squares sum to
    // 1, e.g. a mix of 0.5 gives each marker about 0.71. An inactive engine gives both markers
    // zero strength.
    const float mix = juce::jlimit(0.0f, 1.0f, snapshot.octaveMix);
    const float generatedWeight = snapshot.active ? std::sqrt(1.0f - mix) : 0.0f;
    const float octaveDownWeight = snapshot.active ? std::sqrt(mix) : 0.0f;
    // The detected frequency becomes the dashed reference line, and the unison and octave-down
    // frequencies become the two markers.
    spectrumView.setMarkers(snapshot.detectedHz, snapshot.unisonHz, generatedWeight,
                            snapshot.octaveDownHz, octaveDownWeight);
    noteReadout.setText(noteReadoutText(snapshot, octaveOffset), juce::dontSendNotification);
    statusReadout.setText(statusReadoutText(subOn, snapshot), juce::dontSendNotification);
}

// ---- layout and face ---------------------------------------------------------------------

void SubSection::layoutControls(juce::Rectangle<int> column, juce::Rectangle<int> right)
{
    // The phase knob and its caption go into the area that placeAmountKnob returns. The octave
    // rows then continue down the column below it.
    auto knobs = placeAmountKnob(column, caption, amount);
    placeKnobCell(knobs, phaseCaption, phase, layout::smallKnobWidth, layout::smallKnobHeight);
    column.removeFromTop(octaveGap);
    octaveCaption.setBounds(column.removeFromTop(octaveCaptionHeight));
    // The combo box is narrowed by 18 on each side, so it is 36 narrower than the column.
    octave.setBounds(column.removeFromTop(layout::comboHeight).reduced(octaveInsetX, 0));
    autoLevelLabel.setBounds(column.removeFromTop(autoLevelHeight));

    // On the right the two readouts take the top, then a gap, and the spectrum view gets whatever
    // height is left.
    noteReadout.setBounds(right.removeFromTop(noteReadoutHeight));
    statusReadout.setBounds(right.removeFromTop(statusReadoutHeight));
    right.removeFromTop(layout::plotGap);
    spectrumView.setBounds(right);
}

void SubSection::paintFace(juce::Graphics& g)
{
    // The view fills its whole bounds, so its frame goes one unit outside them.
    TavelornLookAndFeel::strokeWell(g, spectrumView.getBounds().expanded(1) + getPosition());
}

} // namespace tavelorn::ui
