/*
 * Builds the window as a textured surface holding one content component, which is scaled by the UI
 * scale and holds the status bar, the tab bar, a scrolling Monitor tab (monitor and capture
 * panels) and the setup panel. The constructor restores the scale, then the window size, then the
 * selected tab from the processor's state tree; the size step needs the restored scale to cap the
 * height and to convert logical units to pixels. Both setUiScale and setScaleFactor keep the
 * logical size and re-derive the pixel size and the resize limits. resized lays out in logical
 * units and, once restoring is done, writes the logical size back to the tree. A panel clock
 * drives each panel's periodic refresh at its own rate.
 */
#include "PluginEditor.h"

#include "PluginState.h"
#include "ui/EditorGeometry.h"
#include "ui/Theme.h"
#include "ui/UiConstants.h"

namespace
{
namespace kui = tavelorn::k::ui;
namespace geometry = tavelorn::ui::geometry;
using tavelorn::ui::Tab;

// Empty when no primary display is reported; the optional is handed unchanged to the geometry
// helpers.
std::optional<juce::Rectangle<int>> primaryUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return std::nullopt;
}
} // namespace

TavelornAudioProcessorEditor::TavelornAudioProcessorEditor(TavelornAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor(processorToEdit)
    , tavelornProcessor(processorToEdit)
    , statusBar(processorToEdit)
    , monitorPanel(processorToEdit)
    , setupPanel(processorToEdit)
    , capturePanel(processorToEdit)
    , tooltipWindow(this, kui::tooltipDelayMs)
    , panelClock(kui::panelClockHz)
{
    setLookAndFeel(&lookAndFeel);
    // The background fill covers the whole window: the host's or wrapper's window behind it
    // is never drawn on a repaint.
    setOpaque(true);

    addAndMakeVisible(surface);
    surface.addAndMakeVisible(content);
    content.addAndMakeVisible(statusBar);
    content.addAndMakeVisible(tabBar);
    // selectTab shows the panels of the restored tab.
    monitorTabContent.addAndMakeVisible(monitorPanel);
    monitorTabContent.addAndMakeVisible(capturePanel);
    // false: the viewport does not own the content component, which is an editor member and dies
    // with it.
    monitorTab.setViewedComponent(&monitorTabContent, false);
    // Only the vertical bar is offered; the content is laid out to the viewport's width.
    monitorTab.setScrollBarsShown(true, false);
    monitorTab.setScrollBarThickness(kui::monitorTabScrollBarWidth);
    monitorTab.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId,
                                                tavelorn::ui::theme::textMuted);
    // Added hidden; updatePanelVisibility, reached through selectTab, decides which of the two
    // tabs shows.
    content.addChildComponent(monitorTab);
    content.addChildComponent(setupPanel);
    // Children added after the look was set have not seen it yet; controls that build parts
    // from the look (a slider's value box) need to be told.
    sendLookAndFeelChange();

    // The tab bar reports a display index, so this goes through the int overload, which maps an
    // unknown index to Monitor.
    tabBar.onTabSelected = [this](int index) { selectTab(index); };
    monitorPanel.onUiScaleChanged = [this](int pct) { setUiScale(pct); };

    // The second argument asks for the bottom-right corner resizer.
    setResizable(true, true);
    restoreUiScale();
    restoreWindowSize();
    // Set only after setSize, so the resized call made while restoring does not write the size
    // back to the tree.
    sizeRestored = true;
    restoreSelectedTab();
    startPanelClock();
}

void TavelornAudioProcessorEditor::startPanelClock()
{
    // Each panel ticks at its own rate on the one clock; the clock starts only after every
    // callback is registered.
    panelClock.add(kui::monitorRefreshHz, [this] { monitorPanel.clockTick(); });
    panelClock.add(kui::setupRefreshHz, [this] { setupPanel.clockTick(); });
    panelClock.add(kui::capturePanelTimerHz, [this] { capturePanel.clockTick(); });
    panelClock.add(kui::statusRefreshHz, [this] { statusBar.clockTick(); });
    panelClock.start();
}

TavelornAudioProcessorEditor::~TavelornAudioProcessorEditor()
{
    // No child may outlive the look and feel that draws it.
    setLookAndFeel(nullptr);
}

juce::ValueTree& TavelornAudioProcessorEditor::uiState() const
{
    return tavelornProcessor.parameters.state;
}

void TavelornAudioProcessorEditor::restoreUiScale()
{
    const int maxFit = maxFittingScalePct();
    // A stored scale larger than the screen allows is cut to the largest one that fits; the
    // monitor panel learns both the value and the cap.
    uiScalePct = std::min(tavelorn::state::uiScalePct(uiState()), maxFit);
    monitorPanel.setUiScalePct(uiScalePct);
    monitorPanel.setMaxScalePct(maxFit);
    applyScaleLimits();
}

void TavelornAudioProcessorEditor::restoreWindowSize()
{
    // Depends on uiScalePct, so restoreUiScale must run first.
    const int heightCap =
        geometry::heightCapLogical(primaryUserArea(), uiScalePct, hostScaleFactor);
    const auto stored = tavelorn::state::uiWindowSize(uiState());
    const auto logical = geometry::restoredLogicalSize(stored.x, stored.y, heightCap);
    const auto pixels = geometry::toPixels(logical, uiScalePct);
    setSize(pixels.x, pixels.y);
}

void TavelornAudioProcessorEditor::restoreSelectedTab()
{
    selectTab(tavelorn::state::uiSelectedTab(uiState()));
}

void TavelornAudioProcessorEditor::selectTab(Tab tab)
{
    currentTab = tab;
    // dontSendNotification keeps the tab bar from calling onTabSelected and re-entering selectTab.
    tabBar.setSelectedTab(tavelorn::ui::displayIndex(tab), juce::dontSendNotification);
    tavelorn::state::setUiSelectedTab(uiState(), tab);
    updatePanelVisibility();
}

void TavelornAudioProcessorEditor::selectTab(int displayIndex)
{
    selectTab(tavelorn::ui::tabFromDisplayIndex(displayIndex).value_or(Tab::Monitor));
}

void TavelornAudioProcessorEditor::updatePanelVisibility()
{
    monitorTab.setVisible(currentTab == Tab::Monitor);
    setupPanel.setVisible(currentTab == Tab::Setup);
}

void TavelornAudioProcessorEditor::setUiScale(int pct)
{
    const int newPct = geometry::limitRequestedScalePct(pct, maxFittingScalePct());
    // Taken with the old percentage, before it changes, so the window keeps its logical size
    // across the change.
    const auto logical = geometry::toLogical({getWidth(), getHeight()}, uiScalePct);

    uiScalePct = newPct;
    tavelorn::state::setUiScalePct(uiState(), uiScalePct);
    monitorPanel.setUiScalePct(uiScalePct);

    // The resize limits for the new scale are in place before the window is resized to it.
    applyScaleLimits();
    const auto pixels = geometry::toPixels(logical, uiScalePct);
    setSize(pixels.x, pixels.y);
    // setSize calls resized only when the pixel size changes; this call reapplies the content
    // transform and layout in every case.
    layoutContent();
}

void TavelornAudioProcessorEditor::setScaleFactor(float newScale)
{
    // The base class applies the host's scale first; only then is the fitting cap recomputed from
    // the new factor.
    juce::AudioProcessorEditor::setScaleFactor(newScale);
    hostScaleFactor = newScale;
    const int maxFit = maxFittingScalePct();
    monitorPanel.setMaxScalePct(maxFit);
    // Only lowers the scale: a scale that still fits is left as it is.
    if (maxFit < uiScalePct)
        setUiScale(maxFit);
}

int TavelornAudioProcessorEditor::maxFittingScalePct() const
{
    return geometry::fittingScalePct(primaryUserArea(), hostScaleFactor);
}

void TavelornAudioProcessorEditor::applyScaleLimits()
{
    // The limits are kept in logical units and converted with the current scale, so they scale
    // along with it.
    const auto minimum =
        geometry::toPixels({kui::minLogicalWidth, kui::minLogicalHeight}, uiScalePct);
    const auto maximum =
        geometry::toPixels({kui::maxLogicalWidth, kui::maxLogicalHeight}, uiScalePct);
    setResizeLimits(minimum.x, minimum.y, maximum.x, maximum.y);
}

void TavelornAudioProcessorEditor::layoutContent()
{
    // The surface fills the window in pixels; the content lives in logical units and is magnified
    // by the transform.
    surface.setBounds(getLocalBounds());
    const auto logical = geometry::toLogical({getWidth(), getHeight()}, uiScalePct);
    const auto s = static_cast<float>(scale());
    content.setTransform(juce::AffineTransform::scale(s));
    content.setBounds(0, 0, logical.x, logical.y);

    // Every child rectangle comes from the logical size, so the layout is the same at any scale.
    const auto layout = geometry::layoutFor(logical.x, logical.y);
    statusBar.setBounds(layout.statusBar);
    tabBar.setBounds(layout.tabBar);
    setupPanel.setBounds(layout.setupPanel);
    monitorTab.setBounds(layout.monitorTab);
    monitorTabContent.setBounds(layout.monitorTabContent);
    monitorPanel.setBounds(layout.monitorPanel);
    capturePanel.setBounds(layout.capturePanel);
}

void TavelornAudioProcessorEditor::resized()
{
    layoutContent();
    // Resizes made during construction are not stored.
    if (!sizeRestored)
        return;
    const auto logical = geometry::toLogical({getWidth(), getHeight()}, uiScalePct);
    tavelorn::state::setUiWindowSize(uiState(), logical);
}

void TavelornAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Fills the whole window, as setOpaque promises the host.
    g.fillAll(tavelorn::ui::theme::surfaceField);
}

void TavelornAudioProcessorEditor::paintOverChildren(juce::Graphics& g)
{
    // The surface textured its picture itself, all but what the children above it cover
    // (the resize corner, a tooltip); those get the texture here, over what they drew.
    if (surface.takeTexturedPaint())
    {
        // When the surface painted its own texture, only the areas covered by its siblings still
        // need it; with none covered there is nothing to draw.
        const auto covered = surface.siblingAreas();
        if (covered.isEmpty())
            return;
        g.reduceClipRegion(covered);
    }
    // Otherwise the texture is drawn over the whole editor, on top of every child.
    surface.getTexture().draw(g);
}
