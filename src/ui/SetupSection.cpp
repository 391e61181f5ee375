/*
 * Forms the base of each Setup-tab module section: a component that paints its outline and title
 * in the parent's coordinates, splits its area into a control column and a right-hand area, and
 * greys its controls while the module is switched off. The owner calls tick on each panel tick.
 * tick first applies the module's enabled value to the controls, then passes the inputs to
 * refresh, which derived sections override. resized carves the bounds before it calls the derived
 * layoutControls. The style, add and place helpers give every derived section the same look and
 * geometry. Bindings owns the attachments that keep sliders and boxes in step with the parameter
 * tree.
 */
#include "ui/SetupSection.h"

#include "ModuleTable.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "dsp/Notes.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"
#include "ui/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace tavelorn::ui
{
namespace layout = sectionLayout;

// Only a reference to the tree is kept, so the tree must outlive this object and every attachment
// made through it.
Bindings::Bindings(juce::AudioProcessorValueTreeState& parameters)
    : tree(parameters)
{
}

void Bindings::add(const juce::ParameterID& id, juce::Slider& slider)
{
    // Each attachment is owned here and links the slider to the parameter found by its plain ID
    // string. The slider must outlive the attachment, which is why the header declares Bindings
    // after the controls it binds.
    sliders.push_back(std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        tree, id.getParamID(), slider));
}

void Bindings::add(const juce::ParameterID& id, juce::ComboBox& box)
{
    // Combo box attachments live in their own list. The order of add calls sets only the order of
    // destruction within each list.
    boxes.push_back(std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(
        tree, id.getParamID(), box));
}

// module is the chain index that picks this module's enabled value in tick and its label in
// moduleName.
SetupSection::SetupSection(TavelornAudioProcessor& owner, int chainModule)
    : processor(owner)
    , module(chainModule)
{
}

void SetupSection::setOutline(juce::Rectangle<int> outlineInParent)
{
    // The component's top sits titleSpaceAbove over the outline, so the title centred on the
    // outline's top edge stays inside the bounds. An outline at y=100 gives bounds from y=92, and
    // getOutline trims the same 8 back to return y=100.
    setBounds(outlineInParent.withTop(outlineInParent.getY() - titleSpaceAbove));
}

juce::Rectangle<int> SetupSection::getOutline() const
{
    return getBounds().withTrimmedTop(titleSpaceAbove);
}

juce::String SetupSection::noteNameFor(float hz, int octaveOffset)
{
    // The test is written as !(hz > 0), so zero, negative values and NaN all give "-". Only
    // positive frequencies reach freqToMidi.
    if (!(hz > 0.0f))
        return "-";
    // The fractional MIDI value is rounded to the nearest note number before naming. octaveOffset
    // is passed through unchanged.
    const int note = static_cast<int>(std::lround(dsp::freqToMidi(hz)));
    return juce::String(dsp::midiNoteName(note, octaveOffset));
}

juce::String SetupSection::moduleName() const
{
    return modules::module(module).label;
}

void SetupSection::tick(const SetupInputs& inputs)
{
    // The enabled array is indexed by this section's module number. The switch is applied before
    // refresh reads the new values.
    showModuleOn(params::isOn(inputs.values.enabled[static_cast<size_t>(module)]));
    refresh(inputs);
}

void SetupSection::showModuleOn(bool on)
{
    // shownOn starts at -1, so the first call always applies. After that the controls are only
    // touched when the switch actually flips, not on every tick.
    const int shown = on ? 1 : 0;
    if (shown == shownOn)
        return;
    shownOn = shown;
    for (auto* control : controls())
    {
        // controls() is asked afresh on each flip. Every control it returns is disabled and faded
        // to disabledControlAlpha, or enabled at full opacity.
        control->setEnabled(on);
        control->setAlpha(on ? 1.0f : k::ui::disabledControlAlpha);
    }
}

void SetupSection::paint(juce::Graphics& g)
{
    // Drawn in the parent's coordinates: antialiased edges and text fall on the same float
    // positions wherever the stack places the section, so the stack looks as one surface.
    g.setOrigin(-getPosition());
    // The outline skips itself when the repainted area misses it.
    TavelornLookAndFeel::drawGroup(g, getOutline(), moduleName());
    // paintFace runs after the outline with the origin still shifted, so derived sections draw in
    // the parent's coordinates as well.
    paintFace(g);
}

void SetupSection::resized()
{
    // Worked example for a 600 x 200 section: trimming 8 on top and 10 on each side gives x=10,
    // w=580. The 16-unit title band and the 6-unit bottom then leave y=24, h=170. The column takes
    // x=10..196, and after the 8-unit gap the right area starts at x=204 and is 386 wide.
    auto inner = getLocalBounds().withTrimmedTop(titleSpaceAbove).reduced(layout::insetX, 0);
    inner.removeFromTop(layout::titleSpace);
    inner.removeFromBottom(layout::bottomSpace);
    const auto column = inner.removeFromLeft(layout::controlColumnWidth);
    inner.removeFromLeft(layout::columnGap);
    layoutControls(column, inner);
}

// ---- building ----------------------------------------------------------------------------

void SetupSection::styleKnob(juce::Slider& knob)
{
    // Dragging up or down turns the knob. The value box below it is editable, since read-only is
    // false. Its outline is made transparent so only the text shows.
    knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, layout::knobTextBoxWidth,
                         layout::knobTextBoxHeight);
    knob.setColour(juce::Slider::textBoxTextColourId, theme::textScale);
    knob.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // Each style helper also adds the control as a visible child, so a derived section calls one
    // helper per control rather than adding the control itself.
    addAndMakeVisible(knob);
}

void SetupSection::styleCaptionedSlider(juce::Slider& slider, int textBoxWidth)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, textBoxWidth,
                           layout::sliderTextBoxHeight);
    slider.setColour(juce::Slider::thumbColourId, theme::textScale);
    slider.setColour(juce::Slider::textBoxTextColourId, theme::textScale);
    slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(slider);
}

void SetupSection::styleBareSlider(juce::Slider& slider)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    // This slider has no text box at all. Its value shows only through whatever caption or plot
    // the section pairs with it.
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour(juce::Slider::thumbColourId, theme::textScale);
    addAndMakeVisible(slider);
}

void SetupSection::addCaption(juce::Label& label, const juce::String& text, const juce::Font& font,
                              juce::Justification justification, juce::Colour colour)
{
    // The text goes through type::caps before it is set. Setting it sends no change notification.
    label.setText(type::caps(text), juce::dontSendNotification);
    label.setFont(font);
    label.setJustificationType(justification);
    label.setColour(juce::Label::textColourId, colour);
    addAndMakeVisible(label);
}

void SetupSection::addSectionCaption(juce::Label& label, const juce::String& text)
{
    // Section captions are centred in the parameter text colour. Small captions are left-aligned
    // and muted.
    addCaption(label, text, type::label(type::caption, type::capsTracking),
               juce::Justification::centred, theme::textParam);
}

void SetupSection::addSmallCaption(juce::Label& label, const juce::String& text)
{
    addCaption(label, text, type::label(type::detail, type::capsTracking),
               juce::Justification::centredLeft, theme::textMuted);
}

void SetupSection::addSliderCaption(juce::Label& label, const juce::String& text)
{
    addSmallCaption(label, text);
    // This reuses the small caption's font and colour, then right-aligns the text so it sits
    // against the slider placed to its right.
    label.setJustificationType(juce::Justification::centredRight);
}

void SetupSection::addComboBox(juce::ComboBox& box, const juce::ParameterID& parameter)
{
    // Item n + 1 is choice n: the attachment maps the parameter's index to the item so.
    const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(
        processor.parameters.getParameter(parameter.getParamID()));
    // In debug builds the assertion flags a parameter that is not a choice parameter. Otherwise
    // the box is still added and shown, only with no items.
    jassert(choice != nullptr);
    if (choice != nullptr)
        box.addItemList(choice->choices, 1);
    addAndMakeVisible(box);
}

// ---- layout ------------------------------------------------------------------------------

void SetupSection::placeKnobCell(juce::Rectangle<int>& row, juce::Label& caption,
                                 juce::Slider& knob, int knobWidth, int knobHeight)
{
    // row shrinks by one 92-wide cell per call, so successive calls place knobs from left to
    // right. For an amount knob in a 96-high row: caption 13 and gap 2 leave 81. Width is min(78,
    // 90) = 78, height is min(93, 81) = 81, and the knob starts 39 left of the cell's centre.
    auto cell = row.removeFromLeft(layout::knobCellWidth);
    caption.setBounds(cell.removeFromTop(layout::knobCaptionHeight));
    cell.removeFromTop(layout::knobCaptionGap);
    const int width = std::min(knobWidth, layout::maxKnobWidth);
    const int height = std::min(knobHeight, cell.getHeight());
    knob.setBounds(cell.getCentreX() - width / 2, cell.getY(), width, height);
}

juce::Rectangle<int> SetupSection::placeAmountKnob(juce::Rectangle<int>& column,
                                                   juce::Label& caption, juce::Slider& knob)
{
    // Takes the 96-high row from the top of the column. With a 186-wide column, the returned
    // remainder beside the amount knob's 92-wide cell is 94 wide.
    auto row = column.removeFromTop(layout::knobRowHeight);
    placeKnobCell(row, caption, knob, layout::amountKnobWidth, layout::amountKnobHeight);
    return row;
}

juce::Rectangle<int> SetupSection::placeBesideBox(juce::Rectangle<int> beside, juce::Label& caption,
                                                  juce::ComboBox& box)
{
    // From a 94 x 96 space: the 2-unit inset gives 90 x 92. The caption takes 12, and the box
    // takes 22 trimmed by 1 at top and bottom, so it is 20 high. The returned room is 90 x 58.
    beside = beside.reduced(layout::besideInset);
    caption.setBounds(beside.removeFromTop(layout::besideCaptionHeight));
    box.setBounds(beside.removeFromTop(layout::comboHeight).reduced(0, 1));
    return beside;
}

void SetupSection::placeSliderPair(juce::Rectangle<int> strip, juce::Label& firstCaption,
                                   juce::Slider& first, juce::Label& secondCaption,
                                   juce::Slider& second, const layout::SliderPairSizes& sizes)
{
    // Example with a 386-wide strip, caption widths 40, least width 80, less 20 and gap 6. The
    // first caption leaves 346, so first = max(80, 173 - 20) = 153. The remaining 193 loses 6 for
    // the gap and 40 for the second caption, leaving 147 for the second slider. Both sliders are
    // inset 2 at top and bottom.
    firstCaption.setBounds(strip.removeFromLeft(sizes.firstCaptionWidth));
    const int firstWidth =
        std::max(sizes.leastFirstWidth, strip.getWidth() / 2 - sizes.firstWidthLess);
    first.setBounds(strip.removeFromLeft(firstWidth).reduced(0, layout::stripSliderInsetY));
    strip.removeFromLeft(sizes.gap);
    secondCaption.setBounds(strip.removeFromLeft(sizes.secondCaptionWidth));
    second.setBounds(strip.reduced(0, layout::stripSliderInsetY));
}

} // namespace tavelorn::ui
