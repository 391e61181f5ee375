#include "ui/TexturedSurface.h"

#include "ui/Theme.h"

#include <utility>

namespace tavelorn::ui
{
namespace
{
bool sameAreas(const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    auto onlyA = a;
    onlyA.subtract(b);
    auto onlyB = b;
    onlyB.subtract(a);
    return onlyA.isEmpty() && onlyB.isEmpty();
}
} // namespace

/** The kept picture: an RGB image the size of the surface, valid where nothing asked for a
    repaint since it was drawn. */
class TexturedSurface::Picture : public juce::CachedComponentImage
{
public:
    explicit Picture(TexturedSurface& surface)
        : owner(surface)
    {
    }

    void paint(juce::Graphics& g) override
    {
        if (!atDeviceResolution(g) || !owner.texture.getImage().isValid())
        {
            owner.paintEntireComponent(g, false);
            asked.clear();
            owner.texturedPaint = false;
            return;
        }

        const auto bounds = owner.getLocalBounds();
        if (image.getBounds() != bounds)
        {
            image = juce::Image(juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
            validArea.clear();
            siblings.clear();
        }

        // A paint of the whole surface (a window just shown, a snapshot) draws it all afresh:
        // pieces drawn at different times can differ by a step where an antialiased edge
        // crossed a piece's right end.
        if (g.getClipBounds().contains(bounds))
            validArea.clear();

        // What a sibling covered is kept untextured, what it no longer covers textured: an
        // area that changes hands is drawn again.
        const auto nowCovered = owner.siblingAreas();
        if (!sameAreas(nowCovered, siblings))
        {
            for (const auto& r : siblings)
                validArea.subtract(r);
            for (const auto& r : nowCovered)
                validArea.subtract(r);
            siblings = nowCovered;
        }

        if (!validArea.containsRectangle(bounds))
        {
            juce::RectangleList<int> stale(bounds);
            stale.subtract(validArea);
            {
                juce::Graphics imageGraphics(image);
                imageGraphics.reduceClipRegion(stale);
                owner.paintEntireComponent(imageGraphics, true);
            }
            for (const auto& r : siblings)
                stale.subtract(r);
            owner.texture.blendOver(image, stale);
            validArea = bounds;
        }

        copyTo(g);
        asked.clear();
        owner.texturedPaint = true;
    }

    bool invalidateAll() override
    {
        validArea.clear();
        asked = owner.getLocalBounds();
        return true;
    }

    bool invalidate(const juce::Rectangle<int>& area) override
    {
        validArea.subtract(area);
        asked.add(area.getIntersection(owner.getLocalBounds()));
        return true;
    }

    void releaseResources() override
    {
        image = {};
        validArea.clear();
    }

private:
    // Copies the picture into the context's clip one rectangle at a time. The framework draws
    // an image through a clip of many rectangles by cutting every rectangle outside them out
    // of a table of the image's whole height; a rectangle the clip holds whole needs no
    // cutting. The clip is usually just the areas asked for since the last paint; whatever
    // else it holds is covered by the rest of its bounds.
    void copyTo(juce::Graphics& g) const
    {
        g.setColour(juce::Colours::black);
        const auto clipBounds = g.getClipBounds();
        juce::RectangleList<int> parts(clipBounds);
        parts.subtract(asked);
        for (const auto& r : asked)
            parts.add(r.getIntersection(clipBounds));
        for (const auto& r : parts)
            if (!r.isEmpty() && g.clipRegionIntersects(r))
                g.drawImage(image, r.getX(), r.getY(), r.getWidth(), r.getHeight(), r.getX(),
                            r.getY(), r.getWidth(), r.getHeight());
    }

    // The kept picture maps pixel for pixel onto a context without scaling.
    static bool atDeviceResolution(juce::Graphics& g)
    {
        return g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    }

    TexturedSurface& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    // The areas asked to be repainted since the last paint.
    juce::RectangleList<int> asked;
    juce::RectangleList<int> siblings;
};

TexturedSurface::TexturedSurface()
{
    // The fill covers every pixel, so the owner's own paint is never drawn under it.
    setOpaque(true);
    setCachedComponentImage(new Picture(*this));
}

TexturedSurface::~TexturedSurface()
{
    setCachedComponentImage(nullptr);
}

void TexturedSurface::paint(juce::Graphics& g)
{
    g.fillAll(theme::surfaceField);
}

void TexturedSurface::resized()
{
    texture.setSize(getWidth(), getHeight());
}

bool TexturedSurface::takeTexturedPaint()
{
    return std::exchange(texturedPaint, false);
}

juce::RectangleList<int> TexturedSurface::siblingAreas() const
{
    juce::RectangleList<int> areas;
    const auto* parent = getParentComponent();
    if (parent == nullptr)
        return areas;
    bool above = false;
    for (const auto* child : parent->getChildren())
    {
        if (child == this)
            above = true;
        else if (above && child->isVisible())
            areas.add(child->getBounds() - getPosition());
    }
    areas.clipTo(getLocalBounds());
    return areas;
}

} // namespace tavelorn::ui
