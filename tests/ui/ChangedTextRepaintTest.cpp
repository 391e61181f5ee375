#include "ui/ChangedTextRepaint.h"
#include "support/RepaintRecorder.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Typography.h"

#include <gtest/gtest.h>

namespace
{
using tavelorn::ui::ChangedTextRepaint;

// A readout label in a window whose repaints are recorded.
struct Readout
{
    Readout()
    {
        window.setLookAndFeel(&lookAndFeel);
        window.setSize(600, 40);
        label.setFont(tavelorn::ui::type::value(tavelorn::ui::type::readout));
        label.setBorderSize({0, 0, 0, 0});
        label.setText("Current: B2  |  MIDI 47  |  123.2 Hz  |  100%", juce::dontSendNotification);
        label.setBounds(10, 10, 560, 20);
        window.addAndMakeVisible(label);
        ChangedTextRepaint::attachTo(label);
    }
    ~Readout() { window.setLookAndFeel(nullptr); }
    juce::Image render() { return window.createComponentSnapshot(window.getLocalBounds()); }

    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    juce::Component window;
    juce::Label label;
};

// A new text repaints from the first character that changed to the end of the longer text
// (the label is much wider than its texts), and the window then shows what a fresh render of
// the new text shows. A text too wide for the line, which the label squeezes, repaints it
// whole.
TEST(ChangedTextRepaint, ANewTextRepaintsWhatChangedAndShowsTheWholeNewText)
{
    const struct
    {
        const char* what;
        juce::String text;
        bool narrowed;
    } cases[] = {
        {"a number near the end", "Current: B2  |  MIDI 47  |  123.4 Hz  |  98%", true},
        {"a longer text", "Current: B2  |  MIDI 47  |  123.2 Hz  |  100%  |  avg -32.9 dB", true},
        {"a shorter text", "Current: -", true},
        {"the first character", "current: B2  |  MIDI 47  |  123.2 Hz  |  100%", true},
        {"a text too wide for the line", juce::String::repeatedString("Current: B2 ", 12), false},
    };
    for (const auto& c : cases)
    {
        Readout readout;
        readout.window.setVisible(true); // repaints reach the recorder
        auto shown = readout.render();
        tavelorn::test::RepaintRecorder recorder(readout.window);
        readout.label.setText(c.text, juce::dontSendNotification);
        const auto areas = recorder.areas();
        ASSERT_FALSE(areas.isEmpty()) << c.what;
        const auto bounds = areas.getBounds();
        if (c.narrowed)
            EXPECT_LT(bounds.getWidth(), readout.label.getWidth() * 3 / 4) << c.what;
        else
            EXPECT_EQ(bounds, readout.label.getBounds()) << c.what;
        recorder.repaintInto(shown);
        EXPECT_EQ(tavelorn::test::differingPixels(shown, readout.render(), 0), 0) << c.what;
    }
}

// A label that was hidden repaints whole when it shows again, whatever its text became
// meanwhile; so does any repaint that is not a new text.
TEST(ChangedTextRepaint, AnythingButANewTextOnAShownLabelRepaintsWhole)
{
    Readout readout;
    readout.window.setVisible(true);
    tavelorn::test::RepaintRecorder recorder(readout.window);
    readout.label.setVisible(false);
    readout.label.setText("Current: B2  |  MIDI 47  |  123.2 Hz  |  99%",
                          juce::dontSendNotification);
    recorder.clear();
    readout.label.setVisible(true);
    EXPECT_EQ(recorder.areas().getBounds(), readout.label.getBounds());

    recorder.clear();
    readout.label.setColour(juce::Label::textColourId, juce::Colours::red);
    EXPECT_EQ(recorder.areas().getBounds(), readout.label.getBounds());

    recorder.clear();
    readout.label.setJustificationType(juce::Justification::centredRight);
    recorder.clear();
    readout.label.setText("Current: B2  |  MIDI 47  |  123.2 Hz  |  98%",
                          juce::dontSendNotification);
    EXPECT_EQ(recorder.areas().getBounds(), readout.label.getBounds());
}

} // namespace
