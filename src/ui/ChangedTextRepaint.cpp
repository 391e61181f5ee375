/*
 * Installs itself as a label's cached image so that a text change repaints only the changed
 * stretch of the line. invalidateAll compares the label's new text with the last one it saw and
 * asks changedPart for the rectangle that differs. It then issues that narrower repaint, with the
 * narrowing flag letting the nested call through. Component callbacks forget the remembered text
 * after a move, resize or visibility change, and drop the listener when the label is deleted.
 */
#include "ui/ChangedTextRepaint.h"

#include "ui/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
void ChangedTextRepaint::attachTo(juce::Label& label)
{
    label.setCachedComponentImage(new ChangedTextRepaint(label));
}

ChangedTextRepaint::ChangedTextRepaint(juce::Label& l)
    : label(l)
{
    label.addComponentListener(this);
}

ChangedTextRepaint::~ChangedTextRepaint()
{
    // The label destroys its listener list before its cached image: when the label is being
    // deleted, the listener was taken off already.
    if (listening)
        label.removeComponentListener(this);
}

void ChangedTextRepaint::paint(juce::Graphics& g)
{
    // Nothing is cached: the label paints as if this were not there.
    label.paintEntireComponent(g, false);
}

bool ChangedTextRepaint::invalidateAll()
{
    if (narrowing)
        return true;
    const auto text = label.getText();
    // Only a known earlier text that differs gets narrowed; an equal text or an unknown one
    // repaints whole.
    const auto part = shownKnown && text != shownText ? changedPart(shownText, text) : std::nullopt;
    shownText = text;
    // A hidden label's pixels show no text, so the next change after showing it has nothing to
    // narrow against.
    shownKnown = label.isVisible();
    if (!part.has_value())
        return true;
    // The nested repaint passes through invalidate, which returns true, so the narrowed area goes
    // on; returning false below cancels the whole-label repaint that led here.
    narrowing = true;
    label.repaint(*part);
    narrowing = false;
    return false;
}

bool ChangedTextRepaint::invalidate(const juce::Rectangle<int>&)
{
    return true;
}

std::optional<juce::Rectangle<int>> ChangedTextRepaint::changedPart(const juce::String& before,
                                                                    const juce::String& after) const
{
    // An edited label shows an editor, and centred or right-aligned text or a second line moves
    // glyphs other than the changed ones.
    if (label.isBeingEdited() ||
        !label.getJustificationType().testFlags(juce::Justification::left) ||
        before.containsAnyOf("\r\n") || after.containsAnyOf("\r\n"))
        return std::nullopt;
    auto& lookAndFeel = label.getLookAndFeel();
    const auto font = lookAndFeel.getLabelFont(label);
    const auto area = lookAndFeel.getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    const float widthBefore = font.getStringWidthFloat(before);
    const float widthAfter = font.getStringWidthFloat(after);
    // A text too wide for its line is squeezed or wrapped: every glyph may move.
    if (std::max(widthBefore, widthAfter) > static_cast<float>(area.getWidth()) ||
        font.getHeight() > static_cast<float>(area.getHeight()))
        return std::nullopt;
    // Length of the common prefix: "-12.3 dB" to "-12.7 dB" shares 4 characters, so the area
    // starts at the width of "-12.".
    int same = 0;
    const int shorter = std::min(before.length(), after.length());
    while (same < shorter && before[same] == after[same])
        ++same;
    // Ink can spill past a glyph's advance, so the area widens by a share of the font height on
    // each side.
    const float reach = k::ui::glyphInkReach * font.getHeight();
    const float from = static_cast<float>(area.getX()) +
                       font.getStringWidthFloat(after.substring(0, same)) - reach;
    // Ends at the wider text so the tail of a longer old text is cleared when the new one is
    // shorter.
    const float to = static_cast<float>(area.getX()) + std::max(widthBefore, widthAfter) + reach;
    const auto part = label.getLocalBounds()
                          .withLeft(static_cast<int>(std::floor(from)))
                          .withRight(static_cast<int>(std::ceil(to)))
                          .getIntersection(label.getLocalBounds());
    if (part.isEmpty())
        return std::nullopt;
    return part;
}

void ChangedTextRepaint::componentBeingDeleted(juce::Component&)
{
    label.removeComponentListener(this);
    listening = false;
}

void ChangedTextRepaint::componentVisibilityChanged(juce::Component&)
{
    shownKnown = false;
}

void ChangedTextRepaint::componentMovedOrResized(juce::Component&, bool, bool)
{
    shownKnown = false;
}

} // namespace tavelorn::ui
