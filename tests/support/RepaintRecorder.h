#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace tavelorn::test
{
/** Stands in for the window of a component that is not on the desktop: collects the areas
    the component and its children ask to have repainted, and repaints only those into a kept
    picture, as the window's repaint does (cleared, then the whole tree painted under a clip
    of just those areas). The component must be visible for its repaints to arrive. */
class RepaintRecorder
{
public:
    explicit RepaintRecorder(juce::Component& topLevel)
        : component(topLevel)
        , sink(new Sink(topLevel))
    {
        // The component owns the sink from here on.
        component.setCachedComponentImage(sink);
        sink->areas.clear();
    }

    ~RepaintRecorder() { component.setCachedComponentImage(nullptr); }

    void clear() { sink->areas.clear(); }

    /** The areas asked for since the last clear, within the component. */
    juce::RectangleList<int> areas() const
    {
        auto list = sink->areas;
        list.clipTo(component.getLocalBounds());
        return list;
    }

    /** Share of the component's area the collected areas cover. */
    double coveredShare() const
    {
        double covered = 0.0;
        for (const auto& r : areas())
            covered += static_cast<double>(r.getWidth()) * r.getHeight();
        return covered / (static_cast<double>(component.getWidth()) * component.getHeight());
    }

    /** Repaints the collected areas into picture, which shows the component at its size. */
    void repaintInto(juce::Image& picture) const
    {
        const auto list = areas();
        if (list.isEmpty())
            return;
        for (const auto& r : list)
            picture.clear(r);
        juce::LowLevelGraphicsSoftwareRenderer context(picture, {}, list);
        juce::Graphics g(context);
        component.paintEntireComponent(g, true);
    }

private:
    struct Sink : juce::CachedComponentImage
    {
        explicit Sink(juce::Component& c)
            : owner(c)
        {
        }
        // Nothing is cached: painting goes on as if the sink were not there.
        void paint(juce::Graphics& g) override { owner.paintEntireComponent(g, false); }
        bool invalidateAll() override
        {
            areas.add({0, 0, 1 << 20, 1 << 20});
            return true;
        }
        bool invalidate(const juce::Rectangle<int>& area) override
        {
            areas.add(area);
            return true;
        }
        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> areas;
    };

    juce::Component& component;
    Sink* sink;
};

inline bool nearColour(juce::Colour a, juce::Colour b, int tolerance)
{
    const auto near = [tolerance](juce::uint8 x, juce::uint8 y)
    { return std::abs(static_cast<int>(x) - static_cast<int>(y)) <= tolerance; };
    return near(a.getRed(), b.getRed()) && near(a.getGreen(), b.getGreen()) &&
           near(a.getBlue(), b.getBlue()) && near(a.getAlpha(), b.getAlpha());
}

/** Pixels whose colours differ by more than tolerance steps in any channel; images of
    different sizes differ everywhere. An antialiased edge that crosses the right end of a
    repainted area can come out a step apart from a full repaint: the rasteriser's rounding. */
inline int differingPixels(const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count +=
                nearColour(da.getPixelColour(x, y), db.getPixelColour(x, y), tolerance) ? 0 : 1;
    return count;
}

} // namespace tavelorn::test
