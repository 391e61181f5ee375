#pragma once

#include "ui/TavelornLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavelorn::ui
{
/** The editor's whole picture under the surface texture: a component the size of the editor,
    at its origin, holding everything the editor shows. It keeps the textured picture at
    device resolution and, on a repaint, redraws and re-textures only the areas its children
    asked to have repainted since; the rest of the picture is copied from what it kept. Where
    a sibling above it covers the picture (the resize corner, a tooltip) the picture is kept
    untextured: the owner blends the texture over those areas after the siblings painted, as
    over everything else. On a context that is not at device resolution (a scaled display, a
    scaled snapshot) it paints its children directly and leaves the whole texture to the
    owner. Message thread only. */
class TexturedSurface : public juce::Component
{
public:
    TexturedSurface();
    ~TexturedSurface() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    /** Whether the last paint left the picture textured (all but the siblings' areas); the
        owner's paintOverChildren asks once and the answer goes back to false. */
    bool takeTexturedPaint();
    /** The bounds of the visible siblings above this component, in its coordinates. */
    juce::RectangleList<int> siblingAreas() const;

    const SurfaceTexture& getTexture() const { return texture; }

private:
    class Picture;

    SurfaceTexture texture;
    bool texturedPaint = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TexturedSurface)
};

} // namespace tavelorn::ui
