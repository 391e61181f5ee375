/*
 * Tests the status bar in two ways: its static text and layout helpers through case tables, and a
 * real processor and bar through BarFixture. The second kind checks layout at several widths,
 * parameter sync in both directions, pixel colours and the clip chip's timing. refresh takes a
 * time in milliseconds, so tests pass fixed times instead of waiting.
 */
#include "ui/CommonStatusBar.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "support/ImageChecks.h"
#include "support/ProcessorHarness.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using tavelorn::test::near;
using tavelorn::ui::CommonStatusBar;
namespace theme = tavelorn::ui::theme;
namespace params = tavelorn::params;

constexpr double rate = 48000.0;
constexpr int block = 256;

/** A processor and a status bar laid out at its own height under the editor's look. */
struct BarFixture
{
    BarFixture()
    {
        // Prepared before any block is played; the look is set so that snapshot colours come from
        // the theme.
        processor.prepareToPlay(rate, block);
        bar.setLookAndFeel(&lookAndFeel);
        bar.setBounds(0, 0, 900, 48);
    }
    // Detaches the look so the bar never points at a look that is gone.
    ~BarFixture() { bar.setLookAndFeel(nullptr); }

    void playBlock(float peak)
    {
        juce::AudioBuffer<float> buffer(2, block);
        // A 110 Hz sine on both channels, a quarter turn apart; peaks above 1.0 make the processor
        // clip.
        tavelorn::test::fillSine(buffer, rate, 110.0, peak);
        tavelorn::test::process(processor, buffer);
    }

    juce::Image snapshot() { return bar.createComponentSnapshot(bar.getLocalBounds()); }

    TavelornAudioProcessor processor;
    tavelorn::ui::TavelornLookAndFeel lookAndFeel;
    // Declared after processor, so the processor exists when the bar is built from it, though
    // prepareToPlay runs only later, in the constructor body.
    CommonStatusBar bar{processor};
};

tavelorn::sub::CompEngine::Snapshot compActive(float gainDb)
{
    // An active snapshot with the given gain; every other field keeps its default.
    tavelorn::sub::CompEngine::Snapshot s;
    s.active = true;
    s.gainDb = gainDb;
    return s;
}

TEST(CommonStatusBar, CompTextShowsTheGainWithASingleSign)
{
    // Negative gains replace the plus with a minus; anything that rounds to zero reads +0.0.
    struct Case
    {
        bool on;
        tavelorn::sub::CompEngine::Snapshot snapshot;
        const char* expected;
    };
    // OFF wins even over an active snapshot; an inactive snapshot reads ON. Gains round to one
    // decimal (2.44 to +2.4, 2.46 to +2.5), -0.04 reads +0.0 rather than -0.0, and NaN reads +0.0.
    const Case cases[] = {
        {false, compActive(2.4f), "COMP OFF"},
        {true, {}, "COMP ON"},
        {true, compActive(2.44f), "COMP +2.4"},
        {true, compActive(2.46f), "COMP +2.5"},
        {true, compActive(-1.26f), "COMP -1.3"},
        {true, compActive(-0.04f), "COMP +0.0"},
        {true, compActive(0.0f), "COMP +0.0"},
        {true, compActive(-12.0f), "COMP -12.0"},
        {true, compActive(std::numeric_limits<float>::quiet_NaN()), "COMP +0.0"},
    };
    for (const auto& c : cases)
    {
        const auto text = CommonStatusBar::compText(c.on, c.snapshot);
        EXPECT_EQ(text, c.expected);
        // Guards against a plus prefixed to an already negative number.
        EXPECT_FALSE(text.contains("+-"));
    }
}

TEST(CommonStatusBar, WideTextShowsTheCorrelation)
{
    struct Case
    {
        bool on;
        bool active;
        float correlation;
        const char* expected;
    };
    // Correlation is shown with two decimals and keeps its sign.
    const Case cases[] = {
        {false, true, 0.8f, "WIDE OFF"},   {true, false, 0.8f, "WIDE ON"},
        {true, true, 0.834f, "WIDE 0.83"}, {true, true, 1.0f, "WIDE 1.00"},
        {true, true, -0.5f, "WIDE -0.50"},
    };
    for (const auto& c : cases)
    {
        tavelorn::wide::WideEngine::Snapshot s;
        s.active = c.active;
        s.correlation = c.correlation;
        EXPECT_EQ(CommonStatusBar::wideText(c.on, s), c.expected);
    }
}

TEST(CommonStatusBar, OutputSliderWidthBetween120And250)
{
    // The width is remaining minus 100, clamped to 120..250: 300 gives 200, 150 gives 120, 400
    // gives 250, 265 gives 165.
    const std::pair<int, int> cases[] = {{300, 200}, {150, 120}, {400, 250}, {0, 120}, {265, 165}};
    for (const auto& [remaining, width] : cases)
        EXPECT_EQ(CommonStatusBar::outputSliderWidth(remaining), width) << remaining;
}

TEST(CommonStatusBar, ClipChipKeepsItsWidthOnANarrowBar)
{
    // Width left after bypass and gap -> slider, caption, chip. 220 is the narrowest with room
    // for all three at their design widths (a 855-wide window); 85 is the 720-wide minimum.
    struct Case
    {
        int remaining;
        CommonStatusBar::OutputRow row;
    };
    // The parts always sum to the remaining width: 165+56+44 = 265 and 120+56+44 = 220. At 219 the
    // caption goes and the slider takes 175; at 85 the slider takes 41; at 30 only a shrunken chip
    // fits; at 0 nothing does.
    const Case cases[] = {
        {265, {165, 56, 44}}, {220, {120, 56, 44}}, {219, {175, 0, 44}},
        {85, {41, 0, 44}},    {30, {0, 0, 30}},     {0, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const auto row = CommonStatusBar::outputRow(c.remaining);
        EXPECT_EQ(row.slider, c.row.slider) << c.remaining;
        EXPECT_EQ(row.label, c.row.label) << c.remaining;
        EXPECT_EQ(row.clip, c.row.clip) << c.remaining;
    }
}

TEST(CommonStatusBar, EveryWindowWidthShowsTheClipChipAndAUsableSlider)
{
    BarFixture f;
    // 720 is the minimum window width, and 854 and 855 straddle the caption threshold.
    for (const int width : {720, 811, 854, 855, 900, 1600})
    {
        f.bar.setBounds(0, 0, width, 48);
        const auto clip = f.bar.getClipBounds();
        const auto& slider = f.bar.getOutputSlider();
        EXPECT_EQ(clip.getWidth(), 40) << width;
        EXPECT_EQ(clip.getHeight(), 18) << width;
        EXPECT_GE(clip.getX(), f.bar.getModuleButton(CommonStatusBar::wide).getRight()) << width;
        EXPECT_LE(clip.getRight(), slider.getX()) << width;
        EXPECT_LE(slider.getRight(), f.bar.getBypassButton().getX()) << width;
        // Below minTrackSliderWidth the slider switches to the bar style.
        const bool track = slider.getWidth() >= CommonStatusBar::minTrackSliderWidth;
        EXPECT_EQ(slider.getSliderStyle(),
                  track ? juce::Slider::LinearHorizontal : juce::Slider::LinearBar)
            << width;
        EXPECT_EQ(f.bar.getOutputLabel().isVisible(), width >= 855) << width;
    }
}

TEST(CommonStatusBar, TitleVersionAndInitialTexts)
{
    BarFixture f;
    EXPECT_EQ(f.bar.getTitleLabel().getText(), "TAVELORN");
    EXPECT_EQ(f.bar.getVersionLabel().getText(), "0.33.0");
    const std::pair<CommonStatusBar::Module, const char*> cases[] = {
        {CommonStatusBar::sub, "SUB OFF"},   {CommonStatusBar::harm, "HARM OFF"},
        {CommonStatusBar::eq, "EQ OFF"},     {CommonStatusBar::sat, "SAT OFF"},
        {CommonStatusBar::comp, "COMP OFF"}, {CommonStatusBar::wide, "WIDE OFF"},
    };
    for (const auto& [module, text] : cases)
        EXPECT_EQ(f.bar.getModuleButton(module).getButtonText(), text);
    EXPECT_EQ(f.bar.getBypassButton().getButtonText(), "Bypass");
    EXPECT_EQ(f.bar.getOutputSlider().getTextFromValue(-3.5), "-3.50 dB");
}

TEST(CommonStatusBar, LayoutLeftToRight)
{
    BarFixture f;
    // The order is SUB, HARM, SAT, EQ, COMP, WIDE with 4 px gaps: SUB ends at 139+56 = 195 and
    // HARM starts at 199.
    const std::pair<CommonStatusBar::Module, juce::Rectangle<int>> cases[] = {
        {CommonStatusBar::sub, {139, 12, 56, 24}},  {CommonStatusBar::harm, {199, 12, 64, 24}},
        {CommonStatusBar::sat, {265, 12, 54, 24}},  {CommonStatusBar::eq, {323, 12, 50, 24}},
        {CommonStatusBar::comp, {377, 12, 84, 24}}, {CommonStatusBar::wide, {465, 12, 74, 24}},
    };
    for (const auto& [module, bounds] : cases)
        EXPECT_EQ(f.bar.getModuleButton(module).getBounds(), bounds) << module;
    EXPECT_EQ(f.bar.getTitleLabel().getBounds(), juce::Rectangle<int>(10, 8, 92, 32));
    EXPECT_EQ(f.bar.getVersionLabel().getBounds(), juce::Rectangle<int>(102, 8, 32, 32));
    EXPECT_EQ(f.bar.getBypassButton().getBounds(), juce::Rectangle<int>(814, 12, 76, 24));
    // 265 left after bypass and its gap: the slider takes 165.
    EXPECT_EQ(f.bar.getOutputSlider().getBounds(), juce::Rectangle<int>(639, 8, 165, 32));
    // The chip starts 2 px right of WIDE's right edge (465+74 = 539) and is centred in the 48 px
    // bar: 15 + 18/2 = 24.
    EXPECT_EQ(f.bar.getClipBounds(), juce::Rectangle<int>(541, 15, 40, 18));
}

TEST(CommonStatusBar, SwitchesFollowTheirParametersBothWays)
{
    BarFixture f;
    tavelorn::test::setPlain(f.processor, params::subEnabled, 1.0f);
    tavelorn::test::setPlain(f.processor, params::bypass, 1.0f);
    // refresh copies parameter state into the controls; each call here uses a later time.
    f.bar.refresh(1000);
    EXPECT_TRUE(f.bar.getModuleButton(CommonStatusBar::sub).getToggleState());
    EXPECT_EQ(f.bar.getModuleButton(CommonStatusBar::sub).getButtonText(), "SUB ON");
    EXPECT_TRUE(f.bar.getBypassButton().getToggleState());

    // A click on HARM writes its parameter.
    f.bar.getModuleButton(CommonStatusBar::harm).setToggleState(true, juce::sendNotification);
    // A raw value above 0.5 means the switch is on.
    EXPECT_GT(f.processor.parameters.getRawParameterValue("harm.enabled")->load(), 0.5f);
    f.bar.refresh(1100);
    EXPECT_EQ(f.bar.getModuleButton(CommonStatusBar::harm).getButtonText(), "HARM ON");

    // The host turns SUB off: the text follows at the next tick.
    tavelorn::test::setPlain(f.processor, params::subEnabled, 0.0f);
    f.bar.refresh(1200);
    EXPECT_EQ(f.bar.getModuleButton(CommonStatusBar::sub).getButtonText(), "SUB OFF");

    tavelorn::test::setPlain(f.processor, params::outputGain, -6.0f);
    // No refresh is called: the slider follows the parameter by itself.
    EXPECT_DOUBLE_EQ(f.bar.getOutputSlider().getValue(), -6.0);
}

TEST(CommonStatusBar, CompOnInSilenceShowsOnNotAGain)
{
    BarFixture f;
    tavelorn::test::setPlain(f.processor, params::compEnabled, 1.0f);
    // Twenty silent blocks, 5120 samples or about 107 ms at 48 kHz, give the compressor only
    // silence to report.
    for (int i = 0; i < 20; ++i)
        f.playBlock(0.0f);
    f.bar.refresh(1000);
    EXPECT_EQ(f.bar.getModuleButton(CommonStatusBar::comp).getButtonText(), "COMP ON");
}

TEST(CommonStatusBar, SwitchColoursOnAndOff)
{
    BarFixture f;
    tavelorn::test::setPlain(f.processor, params::subEnabled, 1.0f);
    tavelorn::test::setPlain(f.processor, params::bypass, 1.0f);
    f.bar.refresh(1000);
    const auto image = f.snapshot();
    tavelorn::test::saveSnapshot(image, "status-bar-on.png");
    // Left edges of the bodies, clear of the text.
    EXPECT_TRUE(near(image.getPixelAt(142, 24), theme::accentData));
    EXPECT_TRUE(near(image.getPixelAt(202, 24), theme::surfaceField));
    EXPECT_TRUE(near(image.getPixelAt(199, 24), theme::hairline, 8));
    EXPECT_TRUE(near(image.getPixelAt(818, 24), theme::stateAlert));
    // The bar and its dark rule.
    EXPECT_TRUE(near(image.getPixelAt(600, 2), theme::surfaceBar));
    // The bottom row, y = 47, is the rule.
    EXPECT_TRUE(near(image.getPixelAt(600, 47), theme::surfaceInset));
}

TEST(CommonStatusBar, ClipChipLightsForOneAndAHalfSeconds)
{
    BarFixture f;
    const auto chipCentre = f.bar.getClipBounds().getCentre();
    // 3 px inside the chip's top-left corner, where only the body colour shows.
    const auto chipEdge = f.bar.getClipBounds().getTopLeft().translated(3, 3);

    // A peak of 0.5 does not clip, so the chip stays dark.
    f.playBlock(0.5f);
    f.bar.refresh(10000);
    EXPECT_FALSE(f.bar.isClipShowing());
    EXPECT_TRUE(near(f.snapshot().getPixelAt(chipEdge.x, chipEdge.y), theme::surfaceBar));

    f.playBlock(1.2f);
    f.bar.refresh(10100);
    ASSERT_TRUE(f.bar.isClipShowing());
    const auto lit = f.snapshot();
    tavelorn::test::saveSnapshot(lit, "status-bar-clip.png");
    EXPECT_TRUE(near(lit.getPixelAt(chipEdge.x, chipEdge.y), theme::stateAlert));
    // The chip's text is dark on the light body.
    int darkPixels = 0;
    for (int x = chipCentre.x - 10; x <= chipCentre.x + 10; ++x)
        darkPixels += lit.getPixelAt(x, chipCentre.y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT(darkPixels, 0);

    // Consumed: later ticks see no new clip, the chip holds until 1500 ms have passed.
    const std::pair<juce::uint32, bool> ticks[] = {
        {10200, true}, {11500, true}, {11599, true}, {11600, false}, {11700, false}};
    for (const auto& [now, showing] : ticks)
    {
        f.bar.refresh(now);
        EXPECT_EQ(f.bar.isClipShowing(), showing) << now;
    }
    EXPECT_TRUE(near(f.snapshot().getPixelAt(chipEdge.x, chipEdge.y), theme::surfaceBar));

    // Repeated clips keep it lit.
    for (juce::uint32 now = 20000; now < 23000; now += 100)
    {
        f.playBlock(1.2f);
        f.bar.refresh(now);
        ASSERT_TRUE(f.bar.isClipShowing()) << now;
    }
}

} // namespace
