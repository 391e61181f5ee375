/*
 * Builds the monitor tab: a current-note header, a profile preset box with three sliders bound to
 * processor parameters, a row of option boxes and buttons, and spectrum, note-map and
 * waveform-strip views. Construction creates the children and then restores preferences from the
 * parameter state tree and the processor. clockTick drives everything: refresh always drains the
 * processor's audio taps into the two spectrum calculators, and only while the panel is showing
 * does it recompute spectra, sync the preset box to the current profile, and update map, header,
 * status line and waveforms. The map is rebuilt only when the store revision, profile, assumed
 * level or history length differs from the last build, and the costly store summary only when the
 * revision moved. Option handlers write each choice back to the state tree or the processor.
 */
#include "ui/MonitorPanel.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "PluginState.h"
#include "dsp/Loudness.h"
#include "dsp/Notes.h"
#include "ui/ChangedTextRepaint.h"
#include "ui/EditorGeometry.h"
#include "ui/Tab.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavelorn::ui
{
namespace
{
namespace kui = tavelorn::k::ui;
using NoteStats = monitor::MonitorRollingStore::NoteStats;

// Id of a profile matching no preset; preset ids are index + 1 from 1, so this must stay above the
// preset count.
constexpr int customPresetId = 1000;
constexpr int loudnessItemId = 1;
constexpr int levelItemId = 2;

// The choices of the history and assumed-level boxes, item id = index + 1. A stored
// preference between two items restores the nearer one, the middle-ish default on a tie.
constexpr std::array<float, 3> historyItemSeconds{60.0f, 300.0f, 900.0f};
constexpr std::array<const char*, 3> historyItemNames{"History 1 min", "History 5 min",
                                                      "History 15 min"};
constexpr size_t historyDefaultIndex = 1;
constexpr std::array<float, 4> levelItemSpl{85.0f, 95.0f, 105.0f, 115.0f};
constexpr std::array<const char*, 4> levelItemNames{"Earbuds 85 dB", "Studio 95 dB", "Club 105 dB",
                                                    "PA 115 dB"};
constexpr size_t levelDefaultIndex = 2;

// Layout in logical units.
constexpr int contentInsetX = 10;
constexpr int contentInsetY = 6;
constexpr int headerHeight = 26;
constexpr int profileRowHeight = 24;
constexpr int hintHeight = 12;
constexpr int optionRowHeight = 24;
constexpr int rowGap = 4;
constexpr int statusHeight = 20;
constexpr int stripHeight = 72;
constexpr int viewGap = 6;
// The waveform strip is shown only when the view area is taller than this.
constexpr int stripNeedsAreaAbove = 287;
constexpr int minMapHeight = 150;
constexpr int minSpectrumHeight = 110;
// The editor never makes the panel shorter than its rows plus every view at its minimum.
constexpr int fixedRowsHeight = 2 * contentInsetY + headerHeight + profileRowHeight + rowGap +
                                hintHeight + rowGap + optionRowHeight + rowGap + statusHeight +
                                viewGap;
// With these constants fixedRowsHeight is 136, so the minimum panel height is 480 and leaves 344
// for the views, which the next assertion keeps above stripNeedsAreaAbove.
static_assert(tavelorn::k::ui::minMonitorPanelHeight ==
              fixedRowsHeight + minSpectrumHeight + viewGap + minMapHeight + viewGap + stripHeight);
static_assert(tavelorn::k::ui::minMonitorPanelHeight - fixedRowsHeight > stripNeedsAreaAbove);
constexpr int profileCaptionWidth = 52;
constexpr int presetBoxWidth = 150;
constexpr int sliderCaptionWidth = 50;
constexpr int controlGap = 10;
constexpr int optionGap = 6;

// Separators between the fields of the status and hover texts, and the prefix of the contrast
// button's label.
const juce::String dot = juce::String::fromUTF8("  \xc2\xb7  ");
const juce::String times = juce::String::fromUTF8("\xc3\x97");

template <size_t N>
size_t nearestIndex(const std::array<float, N>& values, float target, size_t startIndex)
{
    // Starts from the default and replaces it only on a strictly smaller distance; e.g. 180 s is
    // 120 s from both 60 and 300, so 300 stays, while 100 s picks 60.
    size_t best = startIndex;
    for (size_t i = 0; i < N; ++i)
        if (std::abs(target - values[i]) < std::abs(target - values[best]))
            best = i;
    return best;
}

// Equal up to float rounding: no absolute slack, one epsilon relative.
bool sameValue(float a, float b)
{
    // Relative tolerance, e.g. 40 and 40.000004 count as equal; 0 only equals exactly 0.
    return std::abs(a - b) <=
           std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
}

juce::String minutesAndSeconds(double seconds)
{
    // Truncated to whole seconds and floored at 0, e.g. 125.9 s reads "2:05".
    const int whole = std::max(0, static_cast<int>(seconds));
    return juce::String::formatted("%d:%02d", whole / 60, whole % 60);
}

juce::String oneDecimal(double value)
{
    return juce::String(value, 1);
}

// Loudness reads with one decimal below 10 sone, whole from 10.
juce::String soneText(float sone)
{
    return sone < 10.0f ? juce::String(sone, 1) : juce::String(juce::roundToInt(sone));
}

float fillFor(float db, float reference)
{
    // Maps a level onto 0...1 over the mapFillRangeDb below the reference: the reference itself
    // gives 1 and one range below it gives 0; if the range were 40 dB with reference -20, then -40
    // dB would give 0.5.
    return std::clamp((db - (reference - kui::mapFillRangeDb)) / kui::mapFillRangeDb, 0.0f, 1.0f);
}

const juce::ParameterID& profileParameter(int index)
{
    // Index 0 is the low frequency, 1 the rolloff and any other index the sub upper bound,
    // matching the slider order in buildSliders and the value order in applyPreset.
    switch (index)
    {
    case 0:
        return params::profileLowHz;
    case 1:
        return params::profileRolloff;
    default:
        return params::profileSubUpperHz;
    }
}
} // namespace

MonitorPanel::MonitorPanel(TavelornAudioProcessor& owner)
    : processor(owner)
    , readBuffer(SpectrumFFT::fftSize, 0.0f)
{
    // restoreSettings runs last because it sets boxes, buttons and views that must already exist.
    buildLabels();
    buildBoxes();
    buildSliders();
    addAndMakeVisible(resetButton);
    buildViews();
    buildButtons();
    restoreSettings();
    // Its paint covers every pixel, so nothing behind it is drawn on a repaint.
    setOpaque(true);
}

MonitorPanel::~MonitorPanel() = default;

juce::ValueTree& MonitorPanel::settings() const
{
    return processor.parameters.state;
}

//==============================================================================
void MonitorPanel::addLabel(juce::Label& label, const juce::String& text, juce::Font font,
                            juce::Colour colour)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(font);
    label.setColour(juce::Label::textColourId, colour);
    // No border, and clicks pass through to whatever lies beneath the label.
    label.setBorderSize({0, 0, 0, 0});
    label.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(label);
}

void MonitorPanel::buildLabels()
{
    addLabel(headerLabel, "Current: -", type::value(type::readout), theme::textParam);
    for (auto* caption : {&profileCaption, &lowCaption, &slopeCaption, &subTopCaption})
        addLabel(*caption, {}, type::label(type::detail, type::tightTracking), theme::textScale);
    profileCaption.setText(type::caps("Profile"), juce::dontSendNotification);
    lowCaption.setText(type::caps("Low"), juce::dontSendNotification);
    slopeCaption.setText(type::caps("Slope"), juce::dontSendNotification);
    subTopCaption.setText(type::caps("Sub top"), juce::dontSendNotification);
    for (auto* caption : {&lowCaption, &slopeCaption, &subTopCaption})
        caption->setJustificationType(juce::Justification::centredRight);

    addLabel(statusLabel, {}, type::value(type::message), theme::textScale);
    // The header's numbers change at every analysis and the status line's observed time
    // every tenth of a second while a note is held: each repaints only what changed.
    ChangedTextRepaint::attachTo(headerLabel);
    ChangedTextRepaint::attachTo(statusLabel);
    addLabel(historyLabel, {}, type::value(type::detail), theme::textScale);
    historyLabel.setJustificationType(juce::Justification::centredRight);
    // Names the Setup tab with its 1-based display number, the same form the tab bar shows.
    const auto setup = Tab::Setup;
    addLabel(hintLabel,
             "determines sub zones, octave choice and harmonic weight  ->  " +
                 juce::String(displayIndex(setup) + 1) + "  " + tabDisplayName(setup),
             type::value(type::detail), theme::textMuted);
}

void MonitorPanel::buildBoxes()
{
    for (size_t i = 0; i < dsp::profilePresets.size(); ++i)
        presetBox.addItem(dsp::profilePresets[i].name, static_cast<int>(i) + 1);
    presetBox.addItem("Custom", customPresetId);

    levelModeBox.addItem("Loudness: sone", loudnessItemId);
    levelModeBox.addItem("Level: dB", levelItemId);

    // Ids 1...3 encode octave offsets -1...+1 as id - 2; restoreSettings and onOctaveChanged rely
    // on this.
    octaveBox.addItem("60 = C3", 1);
    octaveBox.addItem("60 = C4", 2);
    octaveBox.addItem("60 = C5", 3);

    for (size_t i = 0; i < historyItemNames.size(); ++i)
        historyBox.addItem(historyItemNames[i], static_cast<int>(i) + 1);
    for (size_t i = 0; i < levelItemNames.size(); ++i)
        levelBox.addItem(levelItemNames[i], static_cast<int>(i) + 1);
    // Ids are index + 1 into scaleStepsPct; setMaxScalePct disables the items above its limit.
    for (size_t i = 0; i < kui::scaleStepsPct.size(); ++i)
        uiScaleBox.addItem("UI " + juce::String(kui::scaleStepsPct[i]) + "%",
                           static_cast<int>(i) + 1);

    for (auto* box : {&presetBox, &levelModeBox, &octaveBox, &historyBox, &levelBox, &uiScaleBox})
        addAndMakeVisible(*box);

    octaveBox.onChange = [this] { onOctaveChanged(); };
    historyBox.onChange = [this] { onHistoryChanged(); };
    levelBox.onChange = [this] { onLevelChanged(); };
    uiScaleBox.onChange = [this] { onUiScaleBoxChanged(); };
    presetBox.onChange = [this] { onPresetChanged(); };
    levelModeBox.onChange = [this] { onLevelModeChanged(); };
}

void MonitorPanel::buildSliders()
{
    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    // Order must match profileParameter's indices.
    const std::array<juce::Slider*, 3> sliders{&lowSlider, &slopeSlider, &subTopSlider};
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& slider = *sliders[i];
        slider.setSliderStyle(juce::Slider::LinearBar);
        slider.setColour(juce::Slider::trackColourId, theme::surfaceTabOn);
        slider.setColour(juce::Slider::textBoxTextColourId, theme::textParam);
        addAndMakeVisible(slider);
        // Each attachment keeps its slider and parameter in step for as long as the panel holds
        // it.
        sliderAttachments[i] = std::make_unique<Attachment>(
            processor.parameters, profileParameter(static_cast<int>(i)).getParamID(), slider);
    }
}

void MonitorPanel::buildViews()
{
    addAndMakeVisible(spectrumView);
    addAndMakeVisible(noteMap);
    addAndMakeVisible(waveformStrip);
    noteMap.onHover = [this](int note) { onMapHover(note); };
    resetButton.onClick = [this] { onResetClicked(); };
}

void MonitorPanel::buildButtons()
{
    // No click handler: updateWaveforms reads the toggle state on each tick.
    holdButton.setClickingTogglesState(true);
    holdButton.setColour(juce::TextButton::buttonOnColourId, theme::accentData);
    holdButton.setColour(juce::TextButton::textColourOnId, theme::onInverted);
    holdButton.setColour(juce::TextButton::textColourOffId, theme::textScale);
    addAndMakeVisible(holdButton);

    contrastButton.setColour(juce::TextButton::textColourOffId, theme::textScale);
    contrastButton.onClick = [this] { onContrastClicked(); };
    addAndMakeVisible(contrastButton);

    // Its state is read by updateSpectra and updateWaveforms and stored by onPostClicked.
    postButton.setClickingTogglesState(true);
    postButton.setColour(juce::TextButton::buttonOnColourId, theme::surfaceControl);
    postButton.setColour(juce::TextButton::textColourOnId, theme::textParam);
    postButton.setColour(juce::TextButton::textColourOffId, theme::textMuted);
    postButton.onClick = [this] { onPostClicked(); };
    addAndMakeVisible(postButton);
}

void MonitorPanel::restoreSettings()
{
    const auto& tree = settings();

    octaveOffset = state::uiOctaveOffset(tree);
    // An offset of 0 selects id 2, "60 = C4".
    octaveBox.setSelectedId(octaveOffset + 2, juce::dontSendNotification);
    noteMap.setOctaveOffset(octaveOffset);

    postButton.setToggleState(state::uiMonitorPost(tree), juce::dontSendNotification);

    const int contrast = state::uiStripContrast(tree);
    waveformStrip.setContrast(static_cast<float>(contrast));
    contrastButton.setButtonText(times + juce::String(contrast));

    // The level mode's handler runs once, shortly after construction, to configure the map.
    levelModeBox.setSelectedId(state::uiLevelMode(tree) == state::LevelMode::Level ? levelItemId
                                                                                   : loudnessItemId,
                               juce::sendNotificationAsync);

    // Snapped to the nearest item without notifying, so a stored preference between items (e.g.
    // 180 s) stays with the processor unchanged.
    const auto history =
        nearestIndex(historyItemSeconds, processor.preferredHistorySeconds(), historyDefaultIndex);
    historyBox.setSelectedId(static_cast<int>(history) + 1, juce::dontSendNotification);
    const auto level =
        nearestIndex(levelItemSpl, processor.preferredAssumedSpl(), levelDefaultIndex);
    levelBox.setSelectedId(static_cast<int>(level) + 1, juce::dontSendNotification);
}

//==============================================================================
void MonitorPanel::setUiScalePct(int pct)
{
    const auto& steps = kui::scaleStepsPct;
    // A percentage that is not one of the steps leaves the box as it is.
    const auto it = std::find(steps.begin(), steps.end(), pct);
    if (it != steps.end())
        uiScaleBox.setSelectedId(static_cast<int>(it - steps.begin()) + 1,
                                 juce::dontSendNotification);
}

void MonitorPanel::setMaxScalePct(int pct)
{
    maxScalePct = pct;
    for (size_t i = 0; i < kui::scaleStepsPct.size(); ++i)
        uiScaleBox.setItemEnabled(static_cast<int>(i) + 1, kui::scaleStepsPct[i] <= pct);
}

int MonitorPanel::getShownUiScalePct() const
{
    const int id = uiScaleBox.getSelectedId();
    // Id 0, nothing selected, gives 0; onUiScaleBoxChanged then reports nothing.
    if (id < 1 || id > static_cast<int>(kui::scaleStepsPct.size()))
        return 0;
    return kui::scaleStepsPct[static_cast<size_t>(id - 1)];
}

//==============================================================================
void MonitorPanel::onOctaveChanged()
{
    // e.g. "60 = C5" has id 3 and gives an offset of +1.
    octaveOffset = octaveBox.getSelectedId() - 2;
    noteMap.setOctaveOffset(octaveOffset);
    state::setUiOctaveOffset(settings(), octaveOffset);
    refreshHeader();
    updateStatusText();
}

void MonitorPanel::onHistoryChanged()
{
    const int id = historyBox.getSelectedId();
    if (id < 1 || id > static_cast<int>(historyItemSeconds.size()))
        return;
    processor.setPreferredHistorySeconds(historyItemSeconds[static_cast<size_t>(id - 1)]);
    updateStatusText();
}

void MonitorPanel::onLevelChanged()
{
    const int id = levelBox.getSelectedId();
    if (id < 1 || id > static_cast<int>(levelItemSpl.size()))
        return;
    processor.setPreferredAssumedSpl(levelItemSpl[static_cast<size_t>(id - 1)]);
}

void MonitorPanel::onUiScaleBoxChanged()
{
    const int pct = getShownUiScalePct();
    if (pct > 0 && onUiScaleChanged)
        onUiScaleChanged(pct);
}

void MonitorPanel::onPresetChanged()
{
    const int id = presetBox.getSelectedId();
    // The Custom id falls outside the range and does nothing, leaving the sliders as they are.
    if (id >= 1 && id <= static_cast<int>(dsp::profilePresets.size()))
        applyPreset(id - 1);
}

void MonitorPanel::onLevelModeChanged()
{
    const int id = levelModeBox.getSelectedId();
    // Any id other than loudness, including 0 when nothing is selected, means Level.
    noteMap.setLevelMode(id == loudnessItemId ? NoteMapView::LevelMode::Loudness
                                              : NoteMapView::LevelMode::Level);
    state::setUiLevelMode(settings(), id == loudnessItemId ? state::LevelMode::Loudness
                                                           : state::LevelMode::Level);
}

void MonitorPanel::onPostClicked()
{
    state::setUiMonitorPost(settings(), postButton.getToggleState());
}

void MonitorPanel::onContrastClicked()
{
    // Cycles 1...maxStripContrast, e.g. with a maximum of 4: 2 goes to 3 and 4 wraps to 1.
    const int next = state::uiStripContrast(settings()) % state::maxStripContrast + 1;
    state::setUiStripContrast(settings(), next);
    waveformStrip.setContrast(static_cast<float>(next));
    contrastButton.setButtonText(times + juce::String(next));
}

void MonitorPanel::onResetClicked()
{
    // The map is asked to rebuild at once rather than on the next tick; refreshMap still skips if
    // its inputs compare equal.
    processor.monitorService.resetMonitor();
    refreshMap();
}

void MonitorPanel::onMapHover(int note)
{
    // A negative note means no hover, and updateStatusText then falls back to the current note.
    hoverNote = note;
    updateStatusText();
    noteMap.setHoverInfo(note, hoverTextFor(note));
}

//==============================================================================
dsp::PlaybackProfile MonitorPanel::currentProfile() const
{
    return processor.currentProfile();
}

void MonitorPanel::applyPreset(int index)
{
    if (index < 0 || index >= static_cast<int>(dsp::profilePresets.size()))
        return;
    const auto& preset = dsp::profilePresets[static_cast<size_t>(index)];
    const std::array<float, 3> values{preset.lowHz, preset.rolloff, preset.subUpperHz};
    for (int i = 0; i < 3; ++i)
    {
        auto* parameter = processor.parameters.getParameter(profileParameter(i).getParamID());
        if (parameter == nullptr)
            continue;
        parameter->beginChangeGesture();
        // The real value is converted to the parameter's normalised range; the gesture brackets
        // each change so the host sees one edit per parameter.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(values[static_cast<size_t>(i)]));
        parameter->endChangeGesture();
    }
}

void MonitorPanel::syncPresetBox(const dsp::PlaybackProfile& profile)
{
    // First preset whose three values match wins; no match means Custom.
    int id = customPresetId;
    for (size_t i = 0; i < dsp::profilePresets.size(); ++i)
    {
        const auto& p = dsp::profilePresets[i];
        if (sameValue(p.lowHz, profile.lowHz) && sameValue(p.rolloff, profile.rolloff) &&
            sameValue(p.subUpperHz, profile.subUpperHz))
        {
            id = static_cast<int>(i) + 1;
            break;
        }
    }
    // Set silently so syncing never applies a preset, and only on a change to avoid needless
    // repaints.
    if (presetBox.getSelectedId() != id)
        presetBox.setSelectedId(id, juce::dontSendNotification);
}

//==============================================================================
void MonitorPanel::clockTick()
{
    refresh(showingCheck.isShowing(*this));
}

void MonitorPanel::refresh(bool showing)
{
    // Draining runs even while hidden, so the spectra hold the newest samples when the panel shows
    // again; everything else waits until it is showing.
    drainTaps();
    if (!showing)
        return;

    updateSpectra();
    const auto profile = currentProfile();
    spectrumView.setProfile(profile);
    syncPresetBox(profile);
    refreshMap();
    refreshHeader();
    updateStatusText();
    updateWaveforms();
}

void MonitorPanel::drainTaps()
{
    float* buffer = readBuffer.data();
    const int capacity = static_cast<int>(readBuffer.size());
    // Each loop reads until a tap returns 0 or less, at most capacity samples per pass; the post
    // tap feeds the output spectrum and the analysis chain's tap the input spectrum.
    for (int n; (n = processor.readMonitorPostTap(buffer, capacity)) > 0;)
        outputSpectrum.push(buffer, n);
    for (int n; (n = processor.analysisChain.readAudioTap(buffer, capacity)) > 0;)
        inputSpectrum.push(buffer, n);
}

void MonitorPanel::updateSpectra()
{
    // The framework's rate: 0 until a host has prepared the processor.
    const double rate = processor.getSampleRate();
    // Written as !(rate > 0) so NaN is rejected as well as 0 and negatives.
    if (!(rate > 0.0))
        return;
    inputSpectrum.compute(rate);
    spectrumView.setInputSpectrum(inputSpectrum.spectrum(), inputSpectrum.binHz());
    // Computed regardless of the post button, so it is current the moment post is turned on; with
    // post off the view gets an empty spectrum with bin width 0.
    outputSpectrum.compute(rate);
    if (postButton.getToggleState())
        spectrumView.setOutputSpectrum(outputSpectrum.spectrum(), outputSpectrum.binHz());
    else
        spectrumView.setOutputSpectrum(emptySpec, 0.0f);
}

void MonitorPanel::updateWaveforms()
{
    auto& service = processor.monitorService;
    // Counts consecutive ticks without recent signal; input waveforms freeze after more than
    // silentTicksBeforeHold of them or while Hold is on, while output snapshots keep updating.
    silentTicks = service.hasRecentSignal() ? 0 : silentTicks + 1;
    const bool held = holdButton.getToggleState() || silentTicks > kui::silentTicksBeforeHold;
    if (!held)
        inputSnapshot = service.inputWaveforms.snapshot();
    outputSnapshot = service.outputWaveforms.snapshot();

    // The map's cells hold each note's loudness for the same store and profile.
    const auto& cells = noteMap.getCells();
    const int midiLow = processor.monitorService.store.config().midiLow;
    NoteWaveformStrip::Sones sones{};
    for (size_t i = 0; i < inputSnapshot.slots.size(); ++i)
    {
        const auto& slot = inputSnapshot.slots[i];
        const int index = slot.note - midiLow;
        // A slot gets a loudness only if it is used, its note lies inside the map's range and that
        // note was observed; otherwise it gets 0 sone.
        const bool known = slot.used && slot.note >= 0 && index >= 0 &&
                           index < static_cast<int>(cells.size()) &&
                           cells[static_cast<size_t>(index)].observed;
        sones[i] = known ? cells[static_cast<size_t>(index)].loudSone : 0.0f;
    }

    const bool post = postButton.getToggleState();
    waveformStrip.setPostData(outputSnapshot, post);
    // The reference counts as present only above referencePresentAboveDb.
    waveformStrip.setData(inputSnapshot, sones, octaveOffset, mapReferenceDb,
                          mapReferenceDb > kui::referencePresentAboveDb, held);
}

//==============================================================================
const NoteStats* MonitorPanel::statsOf(int note) const
{
    // Stats are indexed from the store's lowest MIDI note; a negative note or one outside the
    // summary gives null.
    const int index = note - processor.monitorService.store.config().midiLow;
    if (note < 0 || index < 0 || index >= static_cast<int>(mapStats.size()))
        return nullptr;
    return &mapStats[static_cast<size_t>(index)];
}

float MonitorPanel::loudnessOf(int note, float shiftDb) const
{
    const auto* stats = statsOf(note);
    if (stats == nullptr)
        return 0.0f;
    // Fundamental, 2nd and 3rd harmonic levels are each the assumed SPL at 0 dBFS plus the profile
    // response at that frequency plus the stored harmonic level plus shiftDb, so a shift of p10 -
    // median moves all three together.
    const auto profile = currentProfile();
    const float spl0 = processor.monitorService.store.config().assumedSplAt0Dbfs;
    const auto spl = [&](float hz) { return spl0 + profile.responseDb(hz); };
    const float f = dsp::midiToFreq(static_cast<float>(note));
    return dsp::complexSone(f, spl(f) + stats->h1Db + shiftDb,
                            spl(2.0f * f) + stats->h2Db + shiftDb,
                            spl(3.0f * f) + stats->h3Db + shiftDb);
}

bool MonitorPanel::MapInputs::operator==(const MapInputs& other) const
{
    // Exact float equality: any change of a profile value, however small, counts as a new input
    // and rebuilds the map.
    return revision == other.revision && profile.lowHz == other.profile.lowHz &&
           profile.rolloff == other.profile.rolloff &&
           profile.subUpperHz == other.profile.subUpperHz && assumedSpl == other.assumedSpl &&
           historySeconds == other.historySeconds;
}

MonitorPanel::MapInputs MonitorPanel::currentMapInputs() const
{
    const auto& store = processor.monitorService.store;
    MapInputs inputs;
    inputs.revision = store.revision();
    inputs.profile = currentProfile();
    inputs.assumedSpl = store.config().assumedSplAt0Dbfs;
    inputs.historySeconds = store.config().historySeconds;
    return inputs;
}

void MonitorPanel::refreshMap()
{
    // Every tick asks; between two stored frames (a few a second while playing, none while
    // idle) nothing the map shows can have changed, and its three loudness evaluations per
    // note are most of an idle tick.
    const auto inputs = currentMapInputs();
    if (inputs == mapInputs)
        return;
    mapInputs = inputs;

    const auto& store = processor.monitorService.store;
    const auto& config = store.config();
    // The store changes with each stored frame, a few times a second while playing; the
    // summary over a long history is the costly part of a tick.
    if (store.revision() != mapStatsRevision)
    {
        mapStats = store.computeMap();
        mapStatsRevision = store.revision();
    }
    const float reference = monitor::MonitorRollingStore::referencePresenceDb(mapStats);
    mapReferenceDb = reference;
    // Without a reference above the presence threshold, fills are measured against a fixed
    // fallback instead.
    const float fillReference =
        reference > kui::referencePresentAboveDb ? reference : kui::mapFallbackReferenceDb;
    const auto& profile = inputs.profile;

    std::vector<NoteMapView::Cell> cells(mapStats.size());
    NoteMapView::NoteRange direct{-1, -1};
    for (size_t i = 0; i < mapStats.size(); ++i)
    {
        const auto& stats = mapStats[i];
        const int note = config.midiLow + static_cast<int>(i);
        const float f = dsp::midiToFreq(static_cast<float>(note));
        auto& cell = cells[i];
        cell.observed = stats.observed;
        cell.zone = dsp::zoneForFrequency(f, profile);
        cell.sourceFill = fillFor(stats.medianDb, fillReference);
        // The same median shifted by the profile's response at the note's frequency.
        cell.reproduceFill = fillFor(stats.medianDb + profile.responseDb(f), fillReference);
        cell.medianDb = stats.medianDb;
        cell.p10Db = stats.p10Db;
        cell.p90Db = stats.p90Db;
        cell.loudSone = loudnessOf(note, 0.0f);
        // Low and high estimates shift all harmonics by the p10 and p90 offsets from the median.
        cell.loudSoneLow = loudnessOf(note, stats.p10Db - stats.medianDb);
        cell.loudSoneHigh = loudnessOf(note, stats.p90Db - stats.medianDb);
        if (cell.zone == dsp::NoteZone::DirectSub)
        {
            // Holds the first and last DirectSub notes in ascending order; it stays -1, -1 when no
            // note is in that zone.
            if (direct.first < 0)
                direct.first = note;
            direct.second = note;
        }
    }

    noteMap.setData(std::move(cells), config.midiLow,
                    monitor::MonitorRollingStore::observedRange(mapStats, config.midiLow), direct,
                    store.hasData(), reference);

    // Shows the analyzed time against the configured maximum, both as m:ss.
    historyLabel.setText("History: " + minutesAndSeconds(store.analyzedSeconds()) +
                             " analyzed  (max " + minutesAndSeconds(config.historySeconds) +
                             ", auto-expires)",
                         juce::dontSendNotification);
}

void MonitorPanel::refreshHeader()
{
    const auto frame = processor.monitorService.lastFrame();
    // Unvoiced frames and frames with no note show the placeholder.
    if (!frame.voiced || frame.note < 0)
    {
        headerLabel.setText("Current: -", juce::dontSendNotification);
        return;
    }
    juce::String text = "Current: " + juce::String(dsp::midiNoteName(frame.note, octaveOffset)) +
                        "  |  MIDI " + juce::String(frame.note) + "  |  " +
                        oneDecimal(frame.frequencyHz) + " Hz  |  " +
                        juce::String(juce::roundToInt(frame.confidence * 100.0f)) + "%";
    // The average is added only for notes with enough observation.
    if (const auto* stats = statsOf(frame.note); stats != nullptr && stats->observed)
        text << "  |  avg " << oneDecimal(stats->medianDb) << " dB";
    headerLabel.setText(text, juce::dontSendNotification);
}

void MonitorPanel::updateStatusText()
{
    // A hovered note takes precedence over the note being played.
    int note = hoverNote;
    if (note < 0)
    {
        const auto frame = processor.monitorService.lastFrame();
        note = frame.voiced ? frame.note : -1;
    }
    if (note < 0)
    {
        statusLabel.setText({}, juce::dontSendNotification);
        return;
    }

    const float f = dsp::midiToFreq(static_cast<float>(note));
    juce::String text =
        juce::String(dsp::midiNoteName(note, octaveOffset)) + " (" + oneDecimal(f) + " Hz)";
    if (const auto* stats = statsOf(note))
    {
        // Observed notes show median and time; notes heard only briefly show their seconds with a
        // caution; unheard notes are marked as such.
        if (stats->observed)
            text << dot << oneDecimal(stats->medianDb) << " dB median" << dot
                 << oneDecimal(stats->seconds) << "s observed";
        else if (stats->seconds > 0.0)
            text << dot << "briefly heard (" << oneDecimal(stats->seconds)
                 << "s, not enough to trust)";
        else
            text << dot << "Not Observed";
    }
    // The zone is computed from the current profile even when no stats exist for the note.
    text << dot << dsp::zoneDescription(dsp::zoneForFrequency(f, currentProfile()));
    statusLabel.setText(text, juce::dontSendNotification);
}

juce::String MonitorPanel::hoverTextFor(int note) const
{
    if (note < 0)
        return {};
    const float f = dsp::midiToFreq(static_cast<float>(note));
    juce::String text =
        juce::String(dsp::midiNoteName(note, octaveOffset)) + " " + oneDecimal(f) + "Hz";
    const auto* stats = statsOf(note);
    // Notes outside the map or not observed show only name, frequency and the marker.
    if (stats == nullptr || !stats->observed)
        return text + dot + "Not Observed";
    return text + dot + oneDecimal(stats->medianDb) + " dB" + dot +
           soneText(loudnessOf(note, 0.0f)) + " sone" + dot + oneDecimal(stats->seconds) + "s";
}

//==============================================================================
void MonitorPanel::paint(juce::Graphics& g)
{
    g.fillAll(theme::surfaceField);
    // The views fill their whole bounds, so the frames go one unit outside them.
    for (const auto& bounds : {spectrumBounds, mapBounds})
        if (!bounds.isEmpty())
            TavelornLookAndFeel::strokeWell(g, bounds.expanded(1));
}

void MonitorPanel::resized()
{
    auto area = getLocalBounds().reduced(contentInsetX, contentInsetY);

    headerLabel.setBounds(area.removeFromTop(headerHeight));

    auto profileRow = area.removeFromTop(profileRowHeight);
    profileCaption.setBounds(profileRow.removeFromLeft(profileCaptionWidth));
    presetBox.setBounds(profileRow.removeFromLeft(presetBoxWidth));
    profileRow.removeFromLeft(controlGap);
    // Three equal groups with two gaps, e.g. a 400-wide row gives (400 - 20) / 3 = 126 each.
    const int groupWidth = std::max(0, (profileRow.getWidth() - 2 * controlGap) / 3);
    const std::array<std::pair<juce::Label*, juce::Slider*>, 3> groups{
        {{&lowCaption, &lowSlider},
         {&slopeCaption, &slopeSlider},
         {&subTopCaption, &subTopSlider}}};
    for (const auto& [caption, slider] : groups)
    {
        auto group = profileRow.removeFromLeft(groupWidth);
        // The caption takes 50 units less 6 on its right; the slider takes the rest, 2 units
        // shorter top and bottom.
        caption->setBounds(group.removeFromLeft(sliderCaptionWidth).withTrimmedRight(6));
        slider->setBounds(group.reduced(0, 2));
        profileRow.removeFromLeft(controlGap);
    }

    area.removeFromTop(rowGap);
    auto hintRow = area.removeFromTop(hintHeight);
    // The history label takes the right half of the hint row.
    historyLabel.setBounds(hintRow.removeFromRight(hintRow.getWidth() / 2));
    hintLabel.setBounds(hintRow);

    area.removeFromTop(rowGap);
    auto optionRow = area.removeFromTop(optionRowHeight);
    // Buttons keep their width on the right; the boxes share what is left by weight.
    const std::array<std::pair<juce::Button*, int>, 4> buttons{
        {{&resetButton, 112}, {&contrastButton, 40}, {&holdButton, 54}, {&postButton, 54}}};
    // Taken from the right, so the reset button ends up rightmost and post leftmost of the four.
    for (const auto& [button, width] : buttons)
    {
        button->setBounds(optionRow.removeFromRight(width));
        optionRow.removeFromRight(optionGap);
    }
    const std::array<std::pair<juce::ComboBox*, int>, 5> boxes{{{&levelModeBox, 124},
                                                                {&octaveBox, 88},
                                                                {&historyBox, 118},
                                                                {&levelBox, 118},
                                                                {&uiScaleBox, 86}}};
    int totalWeight = 0;
    for (const auto& box : boxes)
        totalWeight += box.second;
    // The five weights total 534; with 400 units left after gaps the share is about 0.749, so
    // levelModeBox gets 92. The share is capped at 1, so boxes never grow past their weight.
    const int boxSpace = std::max(0, optionRow.getWidth() - optionGap * (int(boxes.size()) - 1));
    const float share =
        std::min(1.0f, static_cast<float>(boxSpace) / static_cast<float>(totalWeight));
    for (const auto& [box, weight] : boxes)
    {
        box->setBounds(optionRow.removeFromLeft(static_cast<int>(weight * share)));
        optionRow.removeFromLeft(optionGap);
    }

    statusLabel.setBounds(area.removeFromBottom(statusHeight));
    area.removeFromBottom(rowGap);
    area.removeFromTop(viewGap);

    // At the minimum panel height the view area is 344, so the strip shows; 266 remains, the map
    // gets 150, and the spectrum gets 110.
    const bool showStrip = area.getHeight() > stripNeedsAreaAbove;
    waveformStrip.setVisible(showStrip);
    if (showStrip)
    {
        waveformStrip.setBounds(area.removeFromBottom(stripHeight));
        area.removeFromBottom(viewGap);
    }
    // The map takes half of what is left, but never less than minMapHeight.
    mapBounds = area.removeFromBottom(std::max(minMapHeight, area.getHeight() / 2));
    area.removeFromBottom(viewGap);
    spectrumBounds = area;
    noteMap.setBounds(mapBounds);
    spectrumView.setBounds(spectrumBounds);
}

} // namespace tavelorn::ui
