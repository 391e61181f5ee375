#pragma once

#include "dsp/PlaybackProfile.h"
#include "monitor/MonitorRollingStore.h"
#include "monitor/NoteWaveformRing.h"
#include "ui/NoteMapView.h"
#include "ui/NoteWaveformStrip.h"
#include "ui/ShowingCheck.h"
#include "ui/SpectrumFFT.h"
#include "ui/SpectrumView.h"
#include "ui/UiConstants.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class TavelornAudioProcessor;

namespace tavelorn::ui
{
/** The Monitor tab's upper area: the live spectrum of the input (and optionally of the
    processed output) against the playback profile, the map of every note played within the
    history, the note heard now and the first moments of the last eight notes. Holds the
    profile controls and the monitor's options. Its 30 Hz tick drains the monitor's two audio
    taps even while the tab is hidden, so the spectra never show stale audio when it opens.
    Message thread only. */
class MonitorPanel : public juce::Component
{
public:
    explicit MonitorPanel(TavelornAudioProcessor& processor);
    ~MonitorPanel() override;

    /** Shows the scale (100, 125, 150 or 200) as the chosen one, without notifying; other
        values change nothing. */
    void setUiScalePct(int pct);
    /** Offers exactly the scales not above pct. */
    void setMaxScalePct(int pct);

    int getShownUiScalePct() const;
    int getMaxScalePct() const { return maxScalePct; }

    /** Called with the scale in percent when the user picks one; set by the editor. */
    std::function<void(int)> onUiScaleChanged;

    /** The 30 Hz tick of the editor's clock: refresh(whether the panel is on screen). */
    void clockTick();
    /** One refresh as the clock does it: drains both taps, then, if showing, recomputes the
        spectra and refreshes the map, the texts and the waveforms. */
    void refresh(bool showing);
    /** Re-reads the note map from the monitor's store into the map view and history line
        when the store, its level or history setting or the playback profile changed since
        the last time; otherwise they already show it and nothing is done. */
    void refreshMap();
    /** The current-note line from the monitor's last frame. */
    void refreshHeader();
    /** The hovered (else the current) note's line at the bottom. */
    void updateStatusText();
    /** Selects the preset equal to the profile, else "Custom", without running the preset
        handler. */
    void syncPresetBox(const dsp::PlaybackProfile& profile);
    /** Sets the three profile parameters to preset index (0 ... 2), as gestures. */
    void applyPreset(int index);
    /** The three profile parameters as they are now. */
    dsp::PlaybackProfile currentProfile() const;

    void paint(juce::Graphics&) override;
    void resized() override;

    juce::ComboBox& getPresetBox() { return presetBox; }
    juce::ComboBox& getLevelModeBox() { return levelModeBox; }
    juce::ComboBox& getOctaveBox() { return octaveBox; }
    juce::ComboBox& getHistoryBox() { return historyBox; }
    juce::ComboBox& getLevelBox() { return levelBox; }
    juce::ComboBox& getUiScaleBox() { return uiScaleBox; }
    juce::Slider& getLowSlider() { return lowSlider; }
    juce::Slider& getSlopeSlider() { return slopeSlider; }
    juce::Slider& getSubTopSlider() { return subTopSlider; }
    juce::TextButton& getResetButton() { return resetButton; }
    juce::TextButton& getHoldButton() { return holdButton; }
    juce::TextButton& getContrastButton() { return contrastButton; }
    juce::TextButton& getPostButton() { return postButton; }
    const juce::Label& getHeaderLabel() const { return headerLabel; }
    const juce::Label& getStatusLabel() const { return statusLabel; }
    const juce::Label& getHistoryLabel() const { return historyLabel; }
    const juce::Label& getHintLabel() const { return hintLabel; }
    SpectrumView& getSpectrumView() { return spectrumView; }
    NoteMapView& getNoteMap() { return noteMap; }
    NoteWaveformStrip& getWaveformStrip() { return waveformStrip; }
    int getSilentTicks() const { return silentTicks; }
    const monitor::NoteWaveformRing::Snapshot& getInputSnapshot() const { return inputSnapshot; }

private:
    void buildLabels();
    void buildBoxes();
    void buildSliders();
    void buildButtons();
    void buildViews();
    void restoreSettings();
    void addLabel(juce::Label& label, const juce::String& text, juce::Font font,
                  juce::Colour colour);

    void onOctaveChanged();
    void onHistoryChanged();
    void onLevelChanged();
    void onUiScaleBoxChanged();
    void onPresetChanged();
    void onLevelModeChanged();
    void onPostClicked();
    void onContrastClicked();
    void onResetClicked();
    void onMapHover(int note);

    void drainTaps();
    void updateSpectra();
    void updateWaveforms();
    juce::String hoverTextFor(int note) const;
    const monitor::MonitorRollingStore::NoteStats* statsOf(int note) const;
    float loudnessOf(int note, float shiftDb) const;

    juce::ValueTree& settings() const;

    TavelornAudioProcessor& processor;

    juce::Label headerLabel;
    juce::Label profileCaption;
    juce::Label lowCaption;
    juce::Label slopeCaption;
    juce::Label subTopCaption;
    juce::Label statusLabel;
    juce::Label historyLabel;
    juce::Label hintLabel;
    juce::ComboBox presetBox;
    juce::ComboBox levelModeBox;
    juce::ComboBox octaveBox;
    juce::ComboBox historyBox;
    juce::ComboBox levelBox;
    juce::ComboBox uiScaleBox;
    juce::Slider lowSlider;
    juce::Slider slopeSlider;
    juce::Slider subTopSlider;
    juce::TextButton resetButton{"Reset Monitor"};
    SpectrumView spectrumView;
    NoteMapView noteMap;
    NoteWaveformStrip waveformStrip;
    juce::TextButton holdButton{"HOLD"};
    juce::TextButton contrastButton;
    juce::TextButton postButton{"POST"};
    // Declared after the sliders so they are destroyed first.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 3>
        sliderAttachments;

    /** What the map's cells and the history line are computed from: the store's contents
        and its two user settings, and the playback profile. */
    struct MapInputs
    {
        // None yet.
        std::uint64_t revision = std::numeric_limits<std::uint64_t>::max();
        dsp::PlaybackProfile profile;
        float assumedSpl = 0.0f;
        float historySeconds = 0.0f;

        bool operator==(const MapInputs& other) const;
    };

    MapInputs currentMapInputs() const;

    int octaveOffset = 0;
    int hoverNote = -1;
    int maxScalePct = 200;
    std::vector<monitor::MonitorRollingStore::NoteStats> mapStats;
    // The store's revision mapStats was computed at; none yet.
    std::uint64_t mapStatsRevision = std::numeric_limits<std::uint64_t>::max();
    // What the map view's cells and the history line show; a tick with the same inputs
    // (nothing played, nothing set) keeps them.
    MapInputs mapInputs;
    float mapReferenceDb = -120.0f;
    int silentTicks = 0;
    monitor::NoteWaveformRing::Snapshot inputSnapshot;
    monitor::NoteWaveformRing::Snapshot outputSnapshot;

    SpectrumFFT outputSpectrum{k::ui::spectrumMaxHz};
    // The input spectrum is computed the same way over its own ring.
    SpectrumFFT inputSpectrum{k::ui::spectrumMaxHz};
    std::vector<float> readBuffer;
    const std::vector<float> emptySpec;

    juce::Rectangle<int> spectrumBounds;
    juce::Rectangle<int> mapBounds;
    ShowingCheck showingCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MonitorPanel)
};

} // namespace tavelorn::ui
