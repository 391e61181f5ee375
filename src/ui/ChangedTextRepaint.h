#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tavelorn::ui
{
/** Narrows a left-aligned one-line label's repaint on a new text to the part of its line that
    changed: from the first character that differs to the end of the longer text. A readout
    whose numbers change at every analysis then repaints (and the window clears, textures and
    copies) a few characters instead of the label's whole width. Any other repaint of the
    label, a text that does not fit or another alignment, and the first repaint after the
    label was hidden, moved or resized go through whole. Message thread only. */
class ChangedTextRepaint : public juce::CachedComponentImage, private juce::ComponentListener
{
public:
    /** The label owns it from then on. */
    static void attachTo(juce::Label& label);
    ~ChangedTextRepaint() override;

    void paint(juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>&) override;
    void releaseResources() override {}

private:
    explicit ChangedTextRepaint(juce::Label& label);

    /** Where the line differs between the two texts; nothing when the label must repaint
        whole. */
    std::optional<juce::Rectangle<int>> changedPart(const juce::String& before,
                                                    const juce::String& after) const;

    void componentBeingDeleted(juce::Component&) override;
    void componentVisibilityChanged(juce::Component&) override;
    void componentMovedOrResized(juce::Component&, bool moved, bool resized) override;

    juce::Label& label;
    // The text the label's pixels show, or will once the repaints asked for are done; unknown
    // (nothing to narrow against) while the label was hidden or moved.
    juce::String shownText;
    bool shownKnown = false;
    // Set while the narrowed repaint is on its way, which comes back through invalidate.
    bool narrowing = false;
    bool listening = true;
};

} // namespace tavelorn::ui
