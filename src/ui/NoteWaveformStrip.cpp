#include "ui/NoteWaveformStrip.h"

#include "dsp/Notes.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavelorn::ui
{
namespace
{
namespace kui = tavelorn::k::ui;

constexpr float titleHeight = 13.0f;
constexpr float holdChipWidth = 48.0f;
constexpr float cellGap = 3.0f;
constexpr float cellTextMargin = 16.0f; // kept free above and below the waveform
constexpr float cellTextInset = 3.0f;
constexpr float minScale = 1e-4f;
constexpr float minReferenceGain = 1e-5f;
constexpr float autoScaleHeadroom = 1.1f;
constexpr float contrastShownAbove = 1.01f;
constexpr float cutShortBarWidth = 2.0f;
constexpr float peakFloor = 1e-6f;
constexpr std::array<float, 2> baselineDash{4.0f, 3.0f};
constexpr int slotCount = monitor::NoteWaveformRing::slotCount;

juce::Font bottomFont()
{
    return type::value(type::annotation);
}

float slotPeak(const monitor::NoteWaveformRing::Slot& slot)
{
    float peak = 0.0f;
    const int count = std::clamp(slot.bucketCount, 0, monitor::NoteWaveformRing::maxBuckets);
    for (int k = 0; k < count; ++k)
    {
        const auto idx = static_cast<size_t>(k);
        peak = std::max({peak, std::abs(slot.minValues[idx]), std::abs(slot.maxValues[idx])});
    }
    return peak;
}
} // namespace

NoteWaveformStrip::NoteWaveformStrip()
{
    setInterceptsMouseClicks(false, false);
}

namespace
{
bool sameSlot(const monitor::NoteWaveformRing::Slot& x, const monitor::NoteWaveformRing::Slot& y)
{
    return x.used == y.used && x.cutShort == y.cutShort && x.note == y.note &&
           x.bucketCount == y.bucketCount && x.minValues == y.minValues &&
           x.maxValues == y.maxValues;
}

bool sameLayout(const NoteWaveformStrip::Snapshot& a, const NoteWaveformStrip::Snapshot& b)
{
    return a.buckets == b.buckets && a.windowMs == b.windowMs;
}

// The new buckets of a note that only grew: the same note with its earlier buckets unchanged
// (buckets are published complete) and more of them.
bool onlyGrew(const monitor::NoteWaveformRing::Slot& before,
              const monitor::NoteWaveformRing::Slot& after)
{
    const int kept = std::clamp(before.bucketCount, 0, monitor::NoteWaveformRing::maxBuckets);
    const auto keptEnd = static_cast<std::ptrdiff_t>(kept);
    return before.used && after.used && before.note == after.note &&
           before.cutShort == after.cutShort && after.bucketCount > kept &&
           std::equal(before.minValues.begin(), before.minValues.begin() + keptEnd,
                      after.minValues.begin()) &&
           std::equal(before.maxValues.begin(), before.maxValues.begin() + keptEnd,
                      after.maxValues.begin());
}
} // namespace

void NoteWaveformStrip::CellChange::add(const CellChange& other)
{
    whole = whole || other.whole;
    columns = columns.getUnion(other.columns);
    bottomLine = bottomLine || other.bottomLine;
}

NoteWaveformStrip::CellChange
NoteWaveformStrip::changeOf(int index, const monitor::NoteWaveformRing::Slot& before,
                            const monitor::NoteWaveformRing::Slot& after, int buckets) const
{
    CellChange change;
    if (sameSlot(before, after))
        return change;
    if (!onlyGrew(before, after))
    {
        change.whole = true;
        return change;
    }
    const int first = std::clamp(before.bucketCount, 0, monitor::NoteWaveformRing::maxBuckets);
    const int end = std::clamp(after.bucketCount, 0, monitor::NoteWaveformRing::maxBuckets);
    change.columns = bucketColumns(cellBounds(index), first, end, std::max(1, buckets));
    return change;
}

juce::Rectangle<int> NoteWaveformStrip::bucketColumns(juce::Rectangle<float> cell, int first,
                                                      int end, int buckets)
{
    // A bucket is a unit wide around its centre and stays between the text rows, a unit past
    // the lower one at most (its least height).
    const auto centreX = [&](int k)
    {
        return cell.getX() +
               (static_cast<float>(k) + 0.5f) / static_cast<float>(buckets) * cell.getWidth();
    };
    const float left = centreX(first) - 0.5f;
    const float right = centreX(end - 1) + 0.5f;
    const float top = cell.getY() + cellTextMargin;
    const float bottom = cell.getBottom() - cellTextMargin + 1.0f;
    return juce::Rectangle<float>::leftTopRightBottom(left, top, right, bottom)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> NoteWaveformStrip::bottomLineArea(int index) const
{
    const auto cell = cellBounds(index);
    return cell.withTrimmedTop(cell.getHeight() - cellTextMargin)
        .getSmallestIntegerContainer()
        .expanded(1);
}

void NoteWaveformStrip::setData(const Snapshot& input, const Sones& sones, int newOctaveOffset,
                                float newReferenceDb, bool newHasReference, bool newHeld)
{
    // Pushed at the panel's refresh rate. A picture that did not move is not repainted; while
    // the title and the shared scale stay, only the cells whose note moved are, and of the
    // newest note, which fills its cell over several refreshes, only its new buckets and its
    // bottom line when its text changed.
    const float scaleBefore = sharedScale();
    const bool sameFrame = !postToggled && sameLayout(input, inputSnapshot) &&
                           newOctaveOffset == octaveOffset && newReferenceDb == referenceDb &&
                           newHasReference == hasReference && newHeld == held;
    auto changes = postChanges;
    std::array<std::optional<juce::String>, slotCount> bottomBefore;
    // A cell whose bottom line runs over its neighbours takes the whole strip, before or after.
    bool overrun = false;
    for (size_t i = 0; i < changes.size(); ++i)
    {
        const int index = static_cast<int>(i);
        changes[i].add(changeOf(index, inputSnapshot.slots[i], input.slots[i], input.buckets));
        // The loudness shows only as text: a note being played changes it every refresh, by
        // less than the text shows most of the time.
        if (changes[i].any() || loudnessText(sones[i]) != loudnessText(loudness[i]))
        {
            bottomBefore[i] = bottomText(index);
            overrun = overrun || !bottomTextFits(index);
        }
    }
    postToggled = false;
    postChanges = {};
    inputSnapshot = input;
    loudness = sones;
    octaveOffset = newOctaveOffset;
    referenceDb = newReferenceDb;
    hasReference = newHasReference;
    held = newHeld;

    for (size_t i = 0; i < changes.size(); ++i)
    {
        const int index = static_cast<int>(i);
        // A new frame may have moved every note to another cell.
        if (!sameFrame || bottomBefore[i].has_value())
            updateBottomLine(index);
        if (!bottomBefore[i].has_value())
            continue;
        changes[i].bottomLine = bottomText(index) != *bottomBefore[i];
        overrun = overrun || !bottomTextFits(index);
    }
    if (!sameFrame || overrun || sharedScale() != scaleBefore)
    {
        repaint();
        return;
    }
    for (int i = 0; i < slotCount; ++i)
    {
        const auto& change = changes[static_cast<size_t>(i)];
        if (change.whole)
        {
            repaint(cellBounds(i).getSmallestIntegerContainer().expanded(1));
            continue;
        }
        if (!change.columns.isEmpty())
            repaint(change.columns);
        if (change.bottomLine)
            repaint(bottomLineArea(i));
    }
}

void NoteWaveformStrip::setPostData(const Snapshot& output, bool newPostEnabled)
{
    // Shown with the next repaint; remembered so setData repaints for it.
    postToggled = postToggled || newPostEnabled != postEnabled ||
                  (newPostEnabled && !sameLayout(output, outputSnapshot));
    if (newPostEnabled)
        for (size_t i = 0; i < postChanges.size(); ++i)
            postChanges[i].add(changeOf(static_cast<int>(i), outputSnapshot.slots[i],
                                        output.slots[i], output.buckets));
    outputSnapshot = output;
    postEnabled = newPostEnabled;
}

void NoteWaveformStrip::setContrast(float newContrast)
{
    contrast = std::clamp(newContrast, kui::stripMinContrast, kui::stripMaxContrast);
    repaint();
}

//==============================================================================
float NoteWaveformStrip::sharedScale() const
{
    if (hasReference)
    {
        const float gain = std::pow(10.0f, referenceDb / 20.0f);
        if (gain > minReferenceGain)
            return std::max(gain / kui::stripReferenceShare, minScale);
    }
    float largest = 0.0f;
    for (const auto& slot : inputSnapshot.slots)
        if (slot.used)
            largest = std::max(largest, slotPeak(slot));
    return std::max(autoScaleHeadroom * largest, minScale);
}

float NoteWaveformStrip::shapedValue(float value, float scale, float shapeContrast)
{
    if (!(scale > 0.0f))
        return 0.0f;
    const float ratio = std::clamp(value / scale, -1.0f, 1.0f);
    if (!std::isfinite(ratio))
        return 0.0f;
    const float magnitude = std::pow(std::abs(ratio), shapeContrast);
    return ratio < 0.0f ? -magnitude : magnitude;
}

juce::String NoteWaveformStrip::titleText() const
{
    juce::String text = hasReference
                            ? juce::String::fromUTF8("Waveforms \xc2\xb7 shared scale, baseline = "
                                                     "session median")
                            : juce::String::fromUTF8("Waveforms \xc2\xb7 shared scale (no baseline "
                                                     "yet \xe2\x80\x94 8-cell max)");
    if (contrast > contrastShownAbove)
        text << juce::String::fromUTF8(" \xc2\xb7 contrast \xc3\x97")
             << juce::String(static_cast<int>(contrast));
    return text;
}

juce::Rectangle<float> NoteWaveformStrip::cellBounds(int index) const
{
    const auto area = getLocalBounds().toFloat().withTrimmedTop(titleHeight);
    const float width = (area.getWidth() - cellGap * (slotCount - 1)) / slotCount;
    return {area.getX() + static_cast<float>(index) * (width + cellGap), area.getY(), width,
            area.getHeight()};
}

float NoteWaveformStrip::yFor(juce::Rectangle<float> cell, float value, float scale) const
{
    const float halfHeight = std::max(0.0f, cell.getHeight() / 2.0f - cellTextMargin);
    return cell.getCentreY() - shapedValue(value, scale, contrast) * halfHeight;
}

//==============================================================================
void NoteWaveformStrip::paint(juce::Graphics& g)
{
    // A refresh usually repaints one cell: laying out the texts and buckets of the others only
    // for the clip to throw them away would cost most of the paint.
    const auto titleRow = getLocalBounds().toFloat().withHeight(titleHeight);
    if (g.clipRegionIntersects(titleRow.getSmallestIntegerContainer()))
    {
        // A cell's repaint reaches the row's last line for the well's frame; the title's
        // line, centred in the row, stops short of it (with a unit to spare for antialiasing),
        // and laying it out for nothing would cost more than the rest of that repaint.
        const auto titleFont = type::label(type::annotation, type::tightTracking);
        const auto titleLine =
            titleRow.withSizeKeepingCentre(titleRow.getWidth(), titleFont.getHeight())
                .expanded(0.0f, 1.0f);
        if (g.clipRegionIntersects(titleLine.getSmallestIntegerContainer()))
        {
            g.setColour(theme::textScale);
            g.setFont(titleFont);
            g.drawText(type::caps(titleText()), titleRow, juce::Justification::centredLeft, false);
        }
        if (held)
            TavelornLookAndFeel::drawInvertedChip(
                g, titleRow.withTrimmedLeft(titleRow.getWidth() - holdChipWidth).toNearestInt(),
                "Hold");
    }

    const float scale = sharedScale();
    for (int i = 0; i < slotCount; ++i)
    {
        const auto cell = cellBounds(i).getSmallestIntegerContainer().expanded(1);
        // A bottom line too long for its cell runs on to the right.
        const auto reach = cell.withRight(getWidth());
        if (g.clipRegionIntersects(cell) || (g.clipRegionIntersects(reach) && !bottomTextFits(i)))
            drawSlot(g, cellBounds(i), i, scale);
    }
    if (hasReference)
        drawBaseline(g, scale);
}

void NoteWaveformStrip::drawSlot(juce::Graphics& g, juce::Rectangle<float> cell, int index,
                                 float scale) const
{
    TavelornLookAndFeel::fillWell(g, cell.toNearestInt());
    TavelornLookAndFeel::strokeWell(g, cell.toNearestInt());

    const auto& slot = inputSnapshot.slots[static_cast<size_t>(index)];
    if (!slot.used)
    {
        g.setColour(theme::textScale.withAlpha(0.4f));
        g.setFont(type::value(type::detail));
        g.drawText(juce::String::fromUTF8("\xe2\x80\x94"), cell, juce::Justification::centred,
                   false);
        return;
    }

    // A growing note's refresh repaints only its new columns, which stay clear of the lines
    // of text centred in the rows above and below them (with a unit to spare for
    // antialiasing): laying the texts out for nothing would cost most of that repaint.
    const auto reached = [&g](juce::Rectangle<float> row, const juce::Font& font)
    {
        const auto line = row.withSizeKeepingCentre(row.getWidth(), font.getHeight());
        return g.clipRegionIntersects(line.expanded(0.0f, 1.0f).getSmallestIntegerContainer());
    };
    const auto nameRow = cell.withHeight(cellTextMargin);
    const auto nameFont = type::value(type::detail);
    if (reached(nameRow, nameFont))
    {
        g.setColour(theme::textParam);
        g.setFont(nameFont);
        g.drawText(juce::String(dsp::midiNoteName(slot.note, octaveOffset)),
                   nameRow.reduced(cellTextInset, 0.0f), juce::Justification::centredLeft, false);
    }

    const int buckets = std::max(1, inputSnapshot.buckets);
    drawBuckets(g, cell, slot, buckets, scale,
                postEnabled ? theme::textScale.withAlpha(0.4f) : theme::textScale);
    const auto& post = outputSnapshot.slots[static_cast<size_t>(index)];
    if (postEnabled && post.used)
        drawBuckets(g, cell, post, std::max(1, outputSnapshot.buckets), scale, theme::textParam);

    if (slot.cutShort)
    {
        g.setColour(theme::stateAlertDim);
        g.fillRect(cell.withTrimmedLeft(cell.getWidth() - cutShortBarWidth));
    }

    // The bottom line can run on to the right of its cell.
    const auto bottomRow = cell.withTrimmedTop(cell.getHeight() - cellTextMargin);
    if (reached(bottomRow.withRight(static_cast<float>(getWidth())), bottomFont()))
    {
        g.setColour(theme::textScale);
        g.setFont(bottomFont());
        g.drawText(bottomText(index), bottomRow.reduced(cellTextInset, 0.0f),
                   juce::Justification::centredLeft, false);
    }
}

const juce::String& NoteWaveformStrip::bottomText(int index) const
{
    return bottomLines[static_cast<size_t>(index)].text;
}

void NoteWaveformStrip::updateBottomLine(int index)
{
    const auto i = static_cast<size_t>(index);
    const float peakDb = 20.0f * std::log10(std::max(slotPeak(inputSnapshot.slots[i]), peakFloor));
    auto& line = bottomLines[i];
    line.text = juce::String(peakDb, 1) + " dB" + loudnessText(loudness[i]);
    line.width = bottomFont().getStringWidthFloat(line.text);
}

juce::String NoteWaveformStrip::loudnessText(float sone)
{
    if (!(sone > 0.0f))
        return {};
    return juce::String::fromUTF8("  \xc2\xb7  ") +
           (sone < 10.0f ? juce::String(sone, 1) : juce::String(juce::roundToInt(sone))) + " sn";
}

bool NoteWaveformStrip::bottomTextFits(int index) const
{
    const auto& slot = inputSnapshot.slots[static_cast<size_t>(index)];
    return !slot.used || bottomLines[static_cast<size_t>(index)].width <=
                             cellBounds(index).getWidth() - 2.0f * cellTextInset;
}

void NoteWaveformStrip::drawBuckets(juce::Graphics& g, juce::Rectangle<float> cell,
                                    const monitor::NoteWaveformRing::Slot& slot, int buckets,
                                    float scale, juce::Colour colour) const
{
    g.setColour(colour);
    const int count = std::clamp(slot.bucketCount, 0, monitor::NoteWaveformRing::maxBuckets);
    const auto clip = g.getClipBounds().toFloat();
    for (int k = 0; k < count; ++k)
    {
        const auto idx = static_cast<size_t>(k);
        const float x = cell.getX() + (static_cast<float>(k) + 0.5f) / static_cast<float>(buckets) *
                                          cell.getWidth();
        if (x + 1.0f < clip.getX() || x - 1.0f > clip.getRight())
            continue;
        const float top = yFor(cell, slot.maxValues[idx], scale);
        const float bottom = yFor(cell, slot.minValues[idx], scale);
        // Rectangles rather than stroked lines: up to 2048 buckets per repaint.
        g.fillRect(juce::Rectangle<float>(x - 0.5f, top, 1.0f, std::max(bottom - top, 1.0f)));
    }
}

void NoteWaveformStrip::drawBaseline(juce::Graphics& g, float scale) const
{
    const auto first = cellBounds(0);
    const float y = yFor(first, kui::stripReferenceShare * scale, scale);
    g.setColour(theme::dataReference.withAlpha(0.9f));
    const float right = cellBounds(slotCount - 1).getRight();
    for (float x = first.getX(); x < right; x += baselineDash[0] + baselineDash[1])
        g.fillRect(juce::Rectangle<float>(x, y - 0.5f, std::min(baselineDash[0], right - x), 1.0f));
}

} // namespace tavelorn::ui
