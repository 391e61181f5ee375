#pragma once

#include "PluginProcessor.h"
#include "ui/CommonStatusBar.h"
#include "ui/MainTabBar.h"
#include "ui/MonitorPanel.h"
#include "ui/PanelClock.h"
#include "ui/PresenceRebuildPanel.h"
#include "ui/SubSupportPanel.h"
#include "ui/Tab.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/TexturedSurface.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's window: the status bar and the tab bar over the Monitor tab (monitor panel
    above the capture panel, scrolling when the window is too short for both) or the Setup tab
    (setup panel). Everything is laid out in logical
    units inside one container scaled by the UI scale; the scale, the logical window size and
    the selected tab are kept in the processor's state tree. Message thread only. */
class TavelornAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TavelornAudioProcessorEditor(TavelornAudioProcessor& processor);
    ~TavelornAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    /** Called by the host or wrapper with the display scale; lowers the UI scale at once when
        it no longer fits the screen. */
    void setScaleFactor(float newScale) override;

    /** Shows the tab, moves the tab bar's highlight and remembers the tab in the state. */
    void selectTab(tavelorn::ui::Tab tab);
    /** The tab bar's callback: the tab at the display index, Monitor for any other index. */
    void selectTab(int displayIndex);
    void updatePanelVisibility();
    /** Rescales the window to pct (limited to what fits, 100 for anything that is not a
        step), keeping its logical size. */
    void setUiScale(int pct);
    /** The largest UI scale whose minimum window fits the primary display. */
    int maxFittingScalePct() const;
    void applyScaleLimits();
    void layoutContent();

    tavelorn::ui::Tab getCurrentTab() const { return currentTab; }
    int getUiScalePct() const { return uiScalePct; }
    juce::Component& getContent() { return content; }
    tavelorn::ui::TexturedSurface& getSurface() { return surface; }
    tavelorn::ui::CommonStatusBar& getStatusBar() { return statusBar; }
    tavelorn::ui::MainTabBar& getTabBar() { return tabBar; }
    tavelorn::ui::MonitorPanel& getMonitorPanel() { return monitorPanel; }
    tavelorn::ui::SubSupportPanel& getSetupPanel() { return setupPanel; }
    tavelorn::ui::PresenceRebuildPanel& getCapturePanel() { return capturePanel; }
    juce::Viewport& getMonitorTab() { return monitorTab; }

private:
    void restoreUiScale();
    void restoreWindowSize();
    void restoreSelectedTab();
    void startPanelClock();
    double scale() const { return uiScalePct * 0.01; }
    // The processor's state tree, where the editor keeps its settings.
    juce::ValueTree& uiState() const;

    tavelorn::ui::Tab currentTab = tavelorn::ui::Tab::Monitor;
    int uiScalePct = 100;
    float hostScaleFactor = 1.0f;
    // Until the constructor has applied the stored size, resizes are not remembered.
    bool sizeRestored = false;
    TavelornAudioProcessor& tavelornProcessor;
    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    // Everything the editor shows lies on the surface, which keeps it textured.
    tavelorn::ui::TexturedSurface surface;
    juce::Component content;
    tavelorn::ui::CommonStatusBar statusBar;
    tavelorn::ui::MainTabBar tabBar;
    tavelorn::ui::MonitorPanel monitorPanel;
    tavelorn::ui::SubSupportPanel setupPanel;
    tavelorn::ui::PresenceRebuildPanel capturePanel;
    // The Monitor tab's two panels; scrolls when the window is too short for both.
    juce::Component monitorTabContent;
    juce::Viewport monitorTab;
    juce::TooltipWindow tooltipWindow;
    // Declared last, so it stops before anything it calls is destroyed.
    tavelorn::ui::PanelClock panelClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavelornAudioProcessorEditor)
};
