#include "ui/SpectrumView.h"

#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace tavelorn::ui
{
namespace
{
namespace kui = tavelorn::k::ui;

constexpr float plotInset = 6.0f;
constexpr std::array<float, 6> gridHz{20.0f, 40.0f, 80.0f, 160.0f, 320.0f, 640.0f};
constexpr std::array<float, 3> gridDb{-72.0f, -48.0f, -24.0f};
constexpr float axisFontHeight = type::annotation;
constexpr float axisLabelWidth = 40.0f;
constexpr float axisLabelHeight = 11.0f;
constexpr float axisLabelPad = 2.0f;
constexpr float profileStepPx = 2.0f;
constexpr float profileThickness = 1.2f;
constexpr float markerThickness = 1.4f;
constexpr float markerMinStrength = 0.05f;
constexpr float inputThickness = 1.4f;
constexpr float outputThickness = 1.6f;
constexpr std::array<float, 2> dash{4.0f, 3.0f};
// A moved trace repaints in runs of this many pixel columns, each only as high as the trace
// goes in it (and in smaller pieces where a peak stands out, below). Narrower runs repaint less
// (110 columns: 6.5 % of the window per tick while playing, 220: 8.2 %) but cut the repaint into
// more rectangles to clip against. In a running window the picture and its texture come from memory
// at every repaint, so the area costs more than in a benchmark that repaints the same picture again
// and again: there 110 and 220 cost the same, in the standalone 110 costs less.
constexpr int traceRunColumns = 110;
// Moved runs are repainted as one rectangle around them when it is at most this much larger.
constexpr double coalesceAllowance = 1.25;
// A run's rectangle is split in halves while it is more than this many times the area its
// moved columns cover, plus what one more rectangle costs a repaint (in pixels' worth: each
// rectangle is cleared, textured and copied on its own), down to this many columns.
constexpr long splitWaste = 2;
constexpr long rectangleCostPx = 4000;
constexpr int minSplitColumns = 8;

// How far a trace's pixels can lie above or below the points its columns join, antialiasing
// included.
int traceReachPx(float thickness)
{
    return static_cast<int>(std::ceil(0.5f * thickness)) + 1;
}

bool onAxis(float hz)
{
    return hz >= kui::spectrumMinHz && hz <= kui::spectrumMaxHz;
}

template <typename Marker>
bool markerVisible(const Marker& m)
{
    return onAxis(m.hz) && m.strength >= markerMinStrength;
}

// Where the framework's software renderer puts the current user space on its device pixels;
// nothing for any other context. The renderer keeps its state stack protected: a class derived
// from it may name that member, and the member pointer then reads it from any renderer.
struct RendererTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    static std::optional<juce::AffineTransform> of(juce::LowLevelGraphicsContext& context)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&context);
        if (renderer == nullptr)
            return std::nullopt;
        const auto states = &RendererTransform::stack;
        return (renderer->*states)->transform.getTransform();
    }
};

// Scaled and moved only: a picture of the component can then be drawn pixel for pixel.
bool isAxisAligned(const juce::AffineTransform& t)
{
    return t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat00 > 0.0f && t.mat11 > 0.0f;
}
} // namespace

/** The backdrop's picture at the resolution of the device it is shown on, its pixels on the
    device's pixel grid: the window's repaint copies it pixel for pixel at any UI scale. The
    framework's own cache keeps a picture at the component's scale and resamples it onto the
    device over every repainted area, most of a repaint at 125 and 150 %; this one resamples
    once, when the backdrop asks for a repaint or lands on the device at another scale or
    another fraction of a pixel, and keeps the result, so the backdrop looks exactly as it did
    through the framework's cache. On a context whose transform is not known (not the software
    renderer) it draws as the framework's cache does. */
class SpectrumView::BackdropPicture : public juce::CachedComponentImage
{
public:
    BackdropPicture(Backdrop& backdrop, const SpectrumView& view)
        : owner(backdrop)
        , parent(view)
    {
    }

    void paint(juce::Graphics& g) override
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto device = RendererTransform::of(g.getInternalContext());
        if (!device || !isAxisAligned(*device))
        {
            updateDetail(scale);
            drawDetail(g);
            return;
        }
        const auto area =
            owner.getLocalBounds().toFloat().transformedBy(*device).getSmallestIntegerContainer();
        if (area.isEmpty())
            return;
        // The picture's own pixels: the device's, less the area's whole-pixel position.
        const auto toPicture =
            device->translated(static_cast<float>(-area.getX()), static_cast<float>(-area.getY()));
        if (picture.getWidth() != area.getWidth() || picture.getHeight() != area.getHeight() ||
            toPicture != pictureTransform || scale != detailScale)
            pictureValid = false;
        if (!pictureValid)
            drawPicture(area, toPicture, scale);
        // Only the part under the repainted area, and that strip by strip where the traces
        // asked for it: the renderer clips a drawn picture by cutting every gap of the
        // repainted area out of an outline as large as the picture, which cost more than the
        // copy itself when a tick repaints a few strips of a plot. A strip lies inside the
        // repainted area and has nothing to cut out; whatever else the repaint holds is
        // copied with its gaps cut out.
        const auto toDevice = [&](juce::Rectangle<int> r)
        { return r.toFloat().transformedBy(*device).getSmallestIntegerContainer(); };
        const auto repainted = toDevice(g.getClipBounds()).getIntersection(area);
        if (repainted.isEmpty())
            return;
        juce::RectangleList<int> traced;
        for (const auto& r : parent.traceRepaints)
            traced.add(toDevice(r - owner.getPosition()).getIntersection(repainted));
        juce::RectangleList<int> rest(repainted);
        rest.subtract(traced);
        juce::RectangleList<int> parts(traced);
        for (const auto& part : rest)
            if (g.clipRegionIntersects(
                    part.toFloat().transformedBy(device->inverted()).getSmallestIntegerContainer()))
                parts.addWithoutMerging(part);
        juce::RectangleList<int> inPicture(parts);
        inPicture.offsetAll(-area.getPosition());
        compose(inPicture, toPicture);
        for (const auto& part : parts)
            copyPart(g, part, area, *device);
        parent.layersDrawnInBackdrop = true;
    }

    bool invalidateAll() override
    {
        detailValid = false;
        pictureValid = false;
        return true;
    }

    bool invalidate(const juce::Rectangle<int>&) override { return invalidateAll(); }

    void releaseResources() override
    {
        detail = {};
        picture = {};
        composed = {};
        invalidateAll();
    }

private:
    // Everything that moves from tick to tick, over the backdrop, in the parts about to be
    // shown (in the picture's pixels): the reference line and the markers through a graphics
    // context, the traces straight into the pixels.
    void compose(const juce::RectangleList<int>& parts, const juce::AffineTransform& toPicture)
    {
        if (!composed.isValid() || composed.getBounds() != picture.getBounds())
            composed =
                juce::Image(juce::Image::RGB, picture.getWidth(), picture.getHeight(), false);
        {
            const juce::Image::BitmapData from(picture, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData to(composed, juce::Image::BitmapData::writeOnly);
            for (const auto& part : parts)
                for (int y = part.getY(); y < part.getBottom(); ++y)
                    std::memcpy(to.getPixelPointer(part.getX(), y),
                                from.getPixelPointer(part.getX(), y),
                                static_cast<size_t>(part.getWidth() * from.pixelStride));
        }
        // The view's own coordinates onto the picture's pixels.
        const auto viewToPicture =
            juce::AffineTransform::translation(-owner.getPosition().toFloat())
                .followedBy(toPicture);
        if (parent.hasDecorations())
        {
            juce::Graphics decorations(composed);
            decorations.reduceClipRegion(parts);
            decorations.addTransform(viewToPicture);
            parent.drawReferenceLine(decorations, parent.plotArea());
            parent.drawMarkers(decorations, parent.plotArea());
        }
        // Each trace once over the area around the parts: what lands between them is never
        // shown, since a part is copied from the backdrop afresh before it is shown. Part by
        // part, a column would be visited once for every part above or below another.
        juce::Image::BitmapData pixels(composed, juce::Image::BitmapData::readWrite);
        const auto around = parts.getBounds();
        parent.columnsOf(parent.inputTrace, inputThickness)
            .fillInto(pixels, around, viewToPicture, parent.inputColour);
        parent.columnsOf(parent.outputTrace, outputThickness)
            .fillInto(pixels, around, viewToPicture, theme::dataOutput);
    }

    // A part of the composed picture, in device pixels. Back through the context's transform
    // it lands at its whole-pixel position unscaled: the renderer copies it.
    void copyPart(juce::Graphics& g, juce::Rectangle<int> part, juce::Rectangle<int> area,
                  const juce::AffineTransform& device) const
    {
        if (part.isEmpty())
            return;
        g.drawImageTransformed(
            composed.getClippedImage(part - area.getPosition()),
            juce::AffineTransform::translation(part.getPosition()).followedBy(device.inverted()));
    }

    // The backdrop at the context's scale, as the framework's cache draws it.
    void updateDetail(float scale)
    {
        const auto bounds = owner.getLocalBounds() * scale;
        if (detailValid && scale == detailScale && detail.getBounds() == bounds)
            return;
        // Cleared: at a scale that rounds the size up, the last row or column is only partly
        // painted, and should not take whatever the memory held.
        detail = juce::Image(juce::Image::RGB, std::max(1, bounds.getWidth()),
                             std::max(1, bounds.getHeight()), true);
        juce::Graphics detailGraphics(detail);
        detailGraphics.addTransform(juce::AffineTransform::scale(scale));
        owner.paintEntireComponent(detailGraphics, true);
        detailScale = scale;
        detailValid = true;
    }

    // The detail picture resampled onto the component's area, as the framework's cache draws
    // it every time.
    void drawDetail(juce::Graphics& g) const
    {
        g.setColour(juce::Colours::black);
        g.drawImageTransformed(
            detail,
            juce::AffineTransform::scale(
                static_cast<float>(owner.getWidth()) / static_cast<float>(detail.getWidth()),
                static_cast<float>(owner.getHeight()) / static_cast<float>(detail.getHeight())),
            false);
    }

    void drawPicture(juce::Rectangle<int> area, const juce::AffineTransform& toPicture, float scale)
    {
        updateDetail(scale);
        picture = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        juce::Graphics pictureGraphics(picture);
        pictureGraphics.addTransform(toPicture);
        {
            // What the backdrop's edge pixels, which it only partly covers, blend with: the
            // view's well under it.
            const juce::Graphics::ScopedSaveState saved(pictureGraphics);
            pictureGraphics.setOrigin(-owner.getPosition());
            parent.paintWell(pictureGraphics);
        }
        drawDetail(pictureGraphics);
        pictureTransform = toPicture;
        pictureValid = true;
    }

    Backdrop& owner;
    const SpectrumView& parent;
    juce::Image detail;
    float detailScale = 0.0f;
    bool detailValid = false;
    juce::Image picture;
    juce::AffineTransform pictureTransform;
    bool pictureValid = false;
    // The picture with the markers and traces over it, where a repaint is about to show it.
    juce::Image composed;
};

SpectrumView::SpectrumView()
    : inputColour(theme::textParam.withAlpha(0.85f))
{
    setInterceptsMouseClicks(false, false);
    addAndMakeVisible(backdrop);
}

SpectrumView::Backdrop::Backdrop(const SpectrumView& view)
    : owner(view)
{
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
    setCachedComponentImage(new BackdropPicture(*this, view));
}

SpectrumView::Backdrop::~Backdrop()
{
    setCachedComponentImage(nullptr);
}

void SpectrumView::Backdrop::paint(juce::Graphics& g)
{
    // The owner draws in its own coordinates.
    g.setOrigin(-getPosition());
    owner.paintBackdrop(g);
}

// The owners push at their refresh rate whether or not anything moved. Only the pixels around
// the part of a trace that moved are repainted; a trace that did not move (unchanged, or
// changing only below the floor as a silence fades out) repaints nothing, which keeps an idle
// tab cheap.
void SpectrumView::setInputSpectrum(const std::vector<float>& spectrum, float binHz)
{
    if (spectrum == inputSpectrum && binHz == inputBinHz)
        return;
    inputSpectrum = spectrum;
    inputBinHz = binHz;
    auto trace = traceOf(inputSpectrum, inputBinHz);
    repaintTraceChange(inputTrace, trace, inputThickness);
    inputTrace = std::move(trace);
}

void SpectrumView::setOutputSpectrum(const std::vector<float>& spectrum, float binHz)
{
    if (spectrum == outputSpectrum && binHz == outputBinHz)
        return;
    outputSpectrum = spectrum;
    outputBinHz = binHz;
    auto trace = traceOf(outputSpectrum, outputBinHz);
    repaintTraceChange(outputTrace, trace, outputThickness);
    outputTrace = std::move(trace);
}

void SpectrumView::setProfile(const dsp::PlaybackProfile& newProfile)
{
    if (newProfile.lowHz == profile.lowHz && newProfile.rolloff == profile.rolloff &&
        newProfile.subUpperHz == profile.subUpperHz)
        return;
    profile = newProfile;
    backdrop.repaint();
}

void SpectrumView::setInputColour(juce::Colour colour)
{
    inputColour = colour;
}

void SpectrumView::setSatBand(bool enabled, bool highlighted, float lowHz, float highHz)
{
    if (enabled == satEnabled && highlighted == satHighlighted && lowHz == satLowHz &&
        highHz == satHighHz)
        return;
    satEnabled = enabled;
    satHighlighted = highlighted;
    satLowHz = lowHz;
    satHighHz = highHz;
    backdrop.repaint();
}

void SpectrumView::setMarkers(float lineHz, float hz1, float strength1, float hz2, float strength2)
{
    if (lineHz == referenceLineHz && hz1 == marker1.hz && strength1 == marker1.strength &&
        hz2 == marker2.hz && strength2 == marker2.strength)
        return;
    referenceLineHz = lineHz;
    marker1 = {hz1, strength1};
    marker2 = {hz2, strength2};
    repaint();
}

//==============================================================================
float SpectrumView::dbAt(const std::vector<float>& spectrum, float binHz, float hz)
{
    if (spectrum.empty() || !(binHz > 0.0f))
        return kui::spectrumFloorDb;
    const float position = hz / binHz;
    if (!(position >= 0.0f) || position > static_cast<float>(spectrum.size()) - 2.0f)
        return kui::spectrumFloorDb;
    const auto below = static_cast<size_t>(position);
    if (below + 1 >= spectrum.size())
        return kui::spectrumFloorDb;
    const float t = position - static_cast<float>(below);
    return spectrum[below] + t * (spectrum[below + 1] - spectrum[below]);
}

juce::Rectangle<float> SpectrumView::plotArea() const
{
    return getLocalBounds().toFloat().reduced(plotInset);
}

float SpectrumView::freqForX(float x) const
{
    const auto plot = plotArea();
    if (plot.getWidth() <= 0.0f)
        return kui::spectrumMinHz;
    const float span = kui::spectrumMaxHz / kui::spectrumMinHz;
    return kui::spectrumMinHz * std::pow(span, (x - plot.getX()) / plot.getWidth());
}

float SpectrumView::xForFreq(float hz) const
{
    const auto plot = plotArea();
    const float span = kui::spectrumMaxHz / kui::spectrumMinHz;
    return plot.getX() + plot.getWidth() * std::log(hz / kui::spectrumMinHz) / std::log(span);
}

float SpectrumView::yForDb(float db) const
{
    const auto plot = plotArea();
    return plot.getY() + plot.getHeight() * (0.0f - db) / kui::spectrumRangeDb;
}

//==============================================================================
void SpectrumView::paint(juce::Graphics& g)
{
    // The backdrop, painted next, says whether it drew the markers and traces.
    layersDrawnInBackdrop = false;
    // The well's edge around the backdrop.
    paintWell(g);
}

void SpectrumView::paintWell(juce::Graphics& g) const
{
    TavelornLookAndFeel::fillWell(g, getLocalBounds());
}

void SpectrumView::paintBackdrop(juce::Graphics& g) const
{
    TavelornLookAndFeel::fillWell(g, getLocalBounds());
    const auto plot = plotArea();
    if (plot.isEmpty())
        return;
    drawFrequencyGrid(g, plot);
    drawLevelGrid(g, plot);
    drawProfileResponse(g, plot);
    drawSatBand(g, plot);
    drawSubBand(g, plot);
}

void SpectrumView::paintOverChildren(juce::Graphics& g)
{
    // The backdrop, a child, has used them.
    traceRepaints.clear();
    // Everything drawn here lies on the backdrop.
    if (std::exchange(layersDrawnInBackdrop, false) ||
        !g.clipRegionIntersects(backdrop.getBounds()))
        return;
    const auto plot = plotArea();
    if (plot.isEmpty())
        return;
    drawReferenceLine(g, plot);
    drawMarkers(g, plot);
    strokeSpectrum(g, inputTrace, inputColour, inputThickness);
    strokeSpectrum(g, outputTrace, theme::dataOutput, outputThickness);
}

void SpectrumView::resized()
{
    // The plot and a unit around it, where the profile's response may reach.
    backdrop.setBounds(plotArea().toNearestInt().expanded(1).getIntersection(getLocalBounds()));
    // The traces are per pixel column; the resize repaints the view anyway.
    updateColumnFrequencies();
    inputTrace = traceOf(inputSpectrum, inputBinHz);
    outputTrace = traceOf(outputSpectrum, outputBinHz);
}

void SpectrumView::drawFrequencyGrid(juce::Graphics& g, juce::Rectangle<float> plot) const
{
    g.setFont(type::value(axisFontHeight));
    for (const float hz : gridHz)
    {
        const float x = xForFreq(hz);
        g.setColour(theme::gridLine);
        g.drawVerticalLine(juce::roundToInt(x), plot.getY(), plot.getBottom());
        g.setColour(theme::textScale.withAlpha(0.7f));
        g.drawText(juce::String(juce::roundToInt(hz)),
                   juce::Rectangle<float>(x + axisLabelPad, plot.getBottom() - axisLabelHeight,
                                          axisLabelWidth, axisLabelHeight),
                   juce::Justification::bottomLeft, false);
    }
}

void SpectrumView::drawLevelGrid(juce::Graphics& g, juce::Rectangle<float> plot) const
{
    g.setFont(type::value(axisFontHeight));
    for (const float db : gridDb)
    {
        const float y = yForDb(db);
        g.setColour(theme::gridLine);
        g.drawHorizontalLine(juce::roundToInt(y), plot.getX(), plot.getRight());
        g.setColour(theme::textScale.withAlpha(0.5f));
        g.drawText(juce::String(juce::roundToInt(db)),
                   juce::Rectangle<float>(plot.getX() + axisLabelPad, y - axisLabelHeight,
                                          axisLabelWidth, axisLabelHeight),
                   juce::Justification::bottomLeft, false);
    }
}

void SpectrumView::drawProfileResponse(juce::Graphics& g, juce::Rectangle<float> plot) const
{
    juce::Path curve;
    bool started = false;
    for (float x = plot.getX(); x <= plot.getRight(); x += profileStepPx)
    {
        const float db = std::max(-kui::spectrumRangeDb,
                                  profile.responseDb(freqForX(x)) - kui::profileCurveOffsetDb);
        const float y = yForDb(db);
        if (started)
            curve.lineTo(x, y);
        else
            curve.startNewSubPath(x, y);
        started = true;
    }
    g.setColour(theme::dataReference.withAlpha(0.55f));
    g.strokePath(curve, juce::PathStrokeType(profileThickness));
}

void SpectrumView::drawSatBand(juce::Graphics& g, juce::Rectangle<float> plot) const
{
    if (!satEnabled)
        return;
    const float left = xForFreq(std::clamp(satLowHz, kui::spectrumMinHz, kui::spectrumMaxHz));
    const bool openTop = satHighHz >= kui::spectrumMaxHz;
    const float right =
        openTop ? plot.getRight()
                : xForFreq(std::clamp(satHighHz, kui::spectrumMinHz, kui::spectrumMaxHz));
    g.setColour(theme::textParam.withAlpha(satHighlighted ? 0.12f : 0.05f));
    g.fillRect(
        juce::Rectangle<float>(left, plot.getY(), std::max(0.0f, right - left), plot.getHeight()));
    g.setColour(theme::textScale.withAlpha(satHighlighted ? 0.8f : 0.45f));
    drawDashedVertical(g, left, plot);
    if (!openTop && right < plot.getRight())
        drawDashedVertical(g, right, plot);
}

void SpectrumView::drawSubBand(juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const float low = std::max(kui::spectrumMinHz, profile.lowHz);
    const float high = std::min(kui::spectrumMaxHz, profile.subUpperHz);
    if (!(high > low))
        return;
    const float left = xForFreq(low);
    const float right = xForFreq(high);
    g.setColour(theme::textParam.withAlpha(0.05f));
    g.fillRect(juce::Rectangle<float>(left, plot.getY(), right - left, plot.getHeight()));
}

void SpectrumView::drawReferenceLine(juce::Graphics& g, juce::Rectangle<float> plot) const
{
    if (!onAxis(referenceLineHz))
        return;
    g.setColour(theme::textScale.withAlpha(0.8f));
    drawDashedVertical(g, xForFreq(referenceLineHz), plot);
}

bool SpectrumView::hasDecorations() const
{
    return onAxis(referenceLineHz) || markerVisible(marker1) || markerVisible(marker2);
}

void SpectrumView::drawMarkers(juce::Graphics& g, juce::Rectangle<float> plot) const
{
    for (const auto* m : {&marker1, &marker2})
    {
        if (!markerVisible(*m))
            continue;
        const float alpha = std::clamp(0.25f + 0.65f * m->strength, 0.0f, 1.0f);
        g.setColour(theme::accentData.withAlpha(alpha));
        const float x = xForFreq(m->hz);
        g.drawLine(x, plot.getY(), x, plot.getBottom(), markerThickness);
    }

    const Marker* labelled = nullptr;
    if (markerVisible(marker1))
        labelled = &marker1;
    if (markerVisible(marker2) && (labelled == nullptr || marker2.strength > marker1.strength))
        labelled = &marker2;
    if (labelled == nullptr)
        return;
    const float x = xForFreq(labelled->hz);
    constexpr float labelWidth = 64.0f;
    const bool roomRight = x + axisLabelPad + labelWidth <= plot.getRight();
    const juce::Rectangle<float> box(roomRight ? x + axisLabelPad : x - axisLabelPad - labelWidth,
                                     plot.getY() + axisLabelPad, labelWidth, axisLabelHeight);
    g.setColour(theme::accentData);
    g.setFont(type::value(type::detail));
    g.drawText(juce::String(labelled->hz, 1) + " Hz", box,
               roomRight ? juce::Justification::centredLeft : juce::Justification::centredRight,
               false);
}

std::vector<float> SpectrumView::traceOf(const std::vector<float>& spectrum, float binHz) const
{
    std::vector<float> levels;
    if (spectrum.empty() || !(binHz > 0.0f))
        return levels;
    levels.reserve(columnHz.size());
    for (const float hz : columnHz)
        levels.push_back(std::clamp(dbAt(spectrum, binHz, hz), -kui::spectrumRangeDb, 0.0f));
    return levels;
}

void SpectrumView::updateColumnFrequencies()
{
    const auto plot = plotArea();
    const int left = static_cast<int>(std::ceil(plot.getX()));
    const int right = static_cast<int>(std::floor(plot.getRight()));
    columnHz.clear();
    for (int x = left; x <= right; ++x)
        columnHz.push_back(freqForX(static_cast<float>(x)));
}

void SpectrumView::repaintTraceChange(const std::vector<float>& before,
                                      const std::vector<float>& after, float thickness)
{
    if (before == after)
        return;
    if (before.empty() || after.empty() || before.size() != after.size())
    {
        // A trace appearing or going: its whole band, which is most of the plot.
        repaint();
        return;
    }
    // The rows each column can change: a column joins two levels, so it moved when either
    // did, and its pixels lie between the highest and the lowest of them before and after,
    // widened by how far the stroke reaches past its points.
    const int columns = static_cast<int>(after.size()) - 1;
    const int marginPx = traceReachPx(thickness);
    const auto trace = columnsOf(after, thickness);
    std::vector<juce::Range<int>> rows(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
    {
        const auto at = static_cast<size_t>(i);
        if (before[at] == after[at] && before[at + 1] == after[at + 1])
            continue;
        const float high =
            std::max(std::max(before[at], before[at + 1]), std::max(after[at], after[at + 1]));
        const float low =
            std::min(std::min(before[at], before[at + 1]), std::min(after[at], after[at + 1]));
        // Levels: the highest level has the smallest y. The plot lies at positive y, where
        // a conversion to int is the floor (and one more is at least the ceiling).
        rows[at] = {static_cast<int>(trace.yAt(high)) - marginPx,
                    static_cast<int>(trace.yAt(low)) + 1 + marginPx};
    }
    juce::RectangleList<int> moved;
    const int left = static_cast<int>(trace.left);
    for (int first = 0; first < columns; first += traceRunColumns)
        addMovedArea(rows, left, first, std::min(columns, first + traceRunColumns), moved);
    repaintCoalesced(moved);
}

void SpectrumView::addMovedArea(const std::vector<juce::Range<int>>& rows, int left, int from,
                                int to, juce::RectangleList<int>& areas)
{
    // The moved columns' span of rows, and the area they cover on their own.
    juce::Range<int> span;
    int first = to;
    int end = from;
    long covered = 0;
    for (int i = from; i < to; ++i)
    {
        const auto& r = rows[static_cast<size_t>(i)];
        if (r.isEmpty())
            continue;
        span = end > first ? span.getUnionWith(r) : r;
        first = std::min(first, i);
        end = i + 1;
        covered += r.getLength();
    }
    if (end <= first)
        return;
    const long box = static_cast<long>(end - first) * span.getLength();
    // A peak's columns reach far above the rest of a run: the rectangle around all of them
    // would repaint (and clear, texture and copy to the window) mostly pixels that did not
    // change. Such a run is repainted in halves, each again as one rectangle or in halves.
    if (end - first > minSplitColumns && box > splitWaste * covered + rectangleCostPx)
    {
        const int middle = (first + end) / 2;
        addMovedArea(rows, left, first, middle, areas);
        addMovedArea(rows, left, middle, end, areas);
        return;
    }
    areas.addWithoutMerging({left + first, span.getStart(), end - first, span.getLength()});
}

void SpectrumView::repaintCoalesced(const juce::RectangleList<int>& areas)
{
    // A staircase of areas makes every fill and blit of the repaint clip against each step;
    // one rectangle around them is cheaper when it adds little.
    const auto bounds = areas.getBounds();
    const auto areaOf = [](juce::Rectangle<int> r)
    { return static_cast<double>(r.getWidth()) * r.getHeight(); };
    double covered = 0.0;
    for (const auto& r : areas)
        covered += areaOf(r);
    // Remembered for the backdrop, which copies its picture strip by strip.
    const auto ask = [this](juce::Rectangle<int> r)
    {
        traceRepaints.add(r);
        repaint(r);
    };
    if (areaOf(bounds) <= coalesceAllowance * covered)
    {
        ask(bounds);
        return;
    }
    for (const auto& r : areas)
        ask(r);
}

void SpectrumView::strokeSpectrum(juce::Graphics& g, const std::vector<float>& levels,
                                  juce::Colour colour, float thickness) const
{
    const auto trace = columnsOf(levels, thickness);
    if (trace.count() == 0)
        return;
    // Only the columns in the area being repainted: a tick usually repaints a few runs of
    // columns, and building the whole trace for each would cost most of the paint.
    const int left = static_cast<int>(trace.left);
    const auto clip = g.getClipBounds();
    const int first = std::max(0, clip.getX() - left - 1);
    const int end = std::min(trace.count(), clip.getRight() - left + 1);
    g.setColour(colour);
    // Filled in batches, one per run of columns that a moved trace repaints: a batch's
    // scanline table spans only the heights its own columns reach, which lie inside what its
    // run asked to repaint, so little of the table is cut away against the repainted area.
    for (int start = first; start < end;)
    {
        const int stop = std::min(end, (start / traceRunColumns + 1) * traceRunColumns);
        g.fillRectList(traceColumns(trace, start, stop));
        start = stop;
    }
}

TraceColumns SpectrumView::columnsOf(const std::vector<float>& levels, float thickness) const
{
    const auto plot = plotArea();
    return {&levels, std::ceil(plot.getX()), plot.getY(), plot.getHeight() / kui::spectrumRangeDb,
            thickness};
}

juce::RectangleList<float> SpectrumView::traceColumns(const TraceColumns& trace, int from,
                                                      int to) const
{
    juce::RectangleList<float> columns;
    columns.ensureStorageAllocated(to - from);
    // Neighbouring columns at the same height (the floor of a quiet stretch) join into one
    // rectangle.
    juce::Rectangle<float> pending;
    for (int i = from; i < to; ++i)
    {
        const auto column = trace.column(i);
        if (!pending.isEmpty() && pending.getY() == column.getY() &&
            pending.getHeight() == column.getHeight())
        {
            pending.setRight(column.getRight());
            continue;
        }
        if (!pending.isEmpty())
            columns.addWithoutMerging(pending);
        pending = column;
    }
    if (!pending.isEmpty())
        columns.addWithoutMerging(pending);
    return columns;
}

void SpectrumView::drawDashedVertical(juce::Graphics& g, float x, juce::Rectangle<float> plot) const
{
    g.drawDashedLine(juce::Line<float>(x, plot.getY(), x, plot.getBottom()), dash.data(),
                     static_cast<int>(dash.size()));
}

} // namespace tavelorn::ui
