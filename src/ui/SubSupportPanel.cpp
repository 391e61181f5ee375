/*
 * Runs the Setup tab: a chain row over a viewport that scrolls a fixed-height stack of six module
 * sections. Each clock tick first drains the three audio taps into their FFTs, whether or not the
 * panel shows. Only while showing does it compute the spectra, refresh the chain row and tick
 * every section. withInputs reads the parameter values once per call and hands the same inputs to
 * every section. Construction and each re-show have the sections read afresh.
 */
#include "ui/SubSupportPanel.h"

#include "EngineRecords.h"
#include "PluginProcessor.h"
#include "ui/Theme.h"
#include "ui/UiConstants.h"

#include <algorithm>

namespace tavelorn::ui
{
namespace
{
namespace kui = tavelorn::k::ui;

constexpr int panelInsetX = 10;
constexpr int panelInsetY = 8;
constexpr int chainRowHeight = 18;
constexpr int chainRowGap = 6;

// Section stack.
constexpr int minContentWidth = 360;
constexpr int scrollBarAllowance = 12;
// Matches the stack: 4 at the top, the six heights (1000) and six gaps of 8, the last one below
// the final section, giving 1052. Changing a height means changing this too.
constexpr int contentHeight = 1052;
constexpr int firstSectionY = 4;
constexpr int sectionGap = 8;
constexpr std::array<int, SubSupportPanel::moduleCount> sectionHeights{200, 165, 150,
                                                                       175, 155, 155};
// A section's title stands in the gap over its outline, clear of the section above.
static_assert(sectionGap >= SetupSection::titleSpaceAbove);
} // namespace

template <typename Use>
void SubSupportPanel::withInputs(Use&& use)
{
    // The records the engines get from the same values, bypass aside.
    const auto values = engines::readRawValues(processor.parameters);
    // Passing false hands the sections the records without bypass applied.
    const auto records = engines::recordsFrom(values, engines::switchesFrom(values, false));
    use(SetupInputs{values, records, inputFft, outputFft, postEqFft, sat.isBandHighlighted()});
}

SubSupportPanel::SubSupportPanel(TavelornAudioProcessor& owner)
    : processor(owner)
    , chainRow(owner)
    , sub(owner)
    , harm(owner)
    , sat(owner)
    , eq(owner)
    , comp(owner)
    , wide(owner)
{
    // Its paint covers every pixel, so nothing behind it is drawn on a repaint.
    setOpaque(true);
    addAndMakeVisible(chainRow);
    for (auto* s : sections)
        sectionsContent.addAndMakeVisible(s);
    // Passing false keeps the viewport from deleting the content, which is a member of this panel.
    viewport.setViewedComponent(&sectionsContent, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);

    // Sized to the largest chunk one read may return.
    tapBuffer.assign(static_cast<size_t>(kui::setupTapReadSamples), 0.0f);
    // Reading at construction lets the first paint show current values.
    readSectionsAfresh();
}

SubSupportPanel::~SubSupportPanel() = default;

// ---- layout ------------------------------------------------------------------------------

void SubSupportPanel::paint(juce::Graphics& g)
{
    g.fillAll(theme::surfaceField);
}

void SubSupportPanel::resized()
{
    auto area = getLocalBounds().reduced(panelInsetX, panelInsetY);
    chainRow.setBounds(area.removeFromTop(chainRowHeight));
    area.removeFromTop(chainRowGap);
    viewport.setBounds(area);
    layoutSections();
}

void SubSupportPanel::layoutSections()
{
    // The viewport's width less room for its vertical bar, but never under 360. For example, 500
    // gives 488 and 300 gives 360.
    const int width = std::max(minContentWidth, viewport.getWidth() - scrollBarAllowance);
    sectionsContent.setSize(width, contentHeight);
    int y = firstSectionY;
    for (size_t i = 0; i < sections.size(); ++i)
    {
        sections[i]->setOutline({0, y, width, sectionHeights[i]});
        y += sectionHeights[i] + sectionGap;
    }
}

// ---- the tick ----------------------------------------------------------------------------

void SubSupportPanel::clockTick()
{
    refresh(showingCheck.isShowing(*this));
}

void SubSupportPanel::refresh(bool showing)
{
    // Drained before the spectra are computed, so this tick's spectra include the audio read just
    // now.
    drainTaps();
    if (!showing)
        return;
    updateSpectra();
    chainRow.refresh();
    withInputs(
        [this](const SetupInputs& inputs)
        {
            for (auto* s : sections)
                s->tick(inputs);
        });
}

void SubSupportPanel::visibilityChanged()
{
    if (!isVisible())
        return;
    readSectionsAfresh();
}

void SubSupportPanel::readSectionsAfresh()
{
    withInputs(
        [this](const SetupInputs& inputs)
        {
            for (auto* s : sections)
                s->readAfresh(inputs);
        });
}

void SubSupportPanel::drainTaps()
{
    const int capacity = static_cast<int>(tapBuffer.size());
    const auto drain = [this, capacity](auto read, SpectrumFFT& fft)
    {
        for (;;)
        {
            // Reads chunks of up to the buffer's size and pushes each one until a read returns
            // less than 1.
            const int n = read(tapBuffer.data(), capacity);
            if (n < 1)
                break;
            fft.push(tapBuffer.data(), n);
        }
    };
    drain([this](float* d, int n) { return processor.analysisChain.readAudioTap2(d, n); },
          inputFft);
    drain([this](float* d, int n) { return processor.readPostMixTap(d, n); }, outputFft);
    drain([this](float* d, int n) { return processor.readPostEqTap(d, n); }, postEqFft);
}

void SubSupportPanel::updateSpectra()
{
    const double rate = processor.getSampleRate();
    for (auto* fft : {&inputFft, &outputFft, &postEqFft})
        fft->compute(rate);
}

} // namespace tavelorn::ui
