/*
 * Builds and paints the live plots on the right of the Harm, Sat, EQ, Comp and Wide setup
 * sections. For each module, a texts function picks the status line and empty-well messages from
 * the view. A parts function turns the view into a list of screen areas, each paired with the
 * numbers or text drawn there, and a paint function draws the same content. Both go through the
 * shared geometry helpers, so a part's area covers what the paint function draws in it.
 * changedAreas compares two part lists index by index, so a caller can repaint only the changed
 * areas. The numeric helpers map frequency to a log x position, estimate saturator harmonics, and
 * shape the compressor curve and the width meter.
 */
#include "ui/SetupSectionPlots.h"

#include "dsp/Notes.h"
#include "sat/SatEngine.h"
#include "ui/TavelornLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/Typography.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavelorn::ui
{
namespace
{
// Every plot keeps a 13-unit status line at its top, with its wells below.
constexpr int statusLineHeight = 13;
// Together with highEdgeHz this sets the frequency axis shared by the Harm bars and the EQ plots.
// The axis is logarithmic from 20 Hz to 1 kHz.
constexpr float lowEdgeHz = 20.0f;
constexpr float highEdgeHz = 1000.0f;
// Each grid frequency doubles the previous one, so the lines fall evenly spaced on the log axis.
constexpr std::array<float, 5> gridHz{40.0f, 80.0f, 160.0f, 320.0f, 640.0f};
// Cut curves and spectra are sampled every second pixel column.
constexpr int curveStep = 2;

// Harmonic bars.
constexpr float minPartialGain = 0.00001f;
// Any bar that is shown is at least 15% of the area's height, so a very quiet partial stays
// visible.
constexpr float minBarShare = 0.15f;

// Saturator plots.
constexpr int satCurvePoints = 65;
// One sine period is sampled 256 times for the harmonic estimate.
constexpr int satPeriodSamples = 256;
// The harmonic bars take at most 86 units, or a third of the well if that is less.
constexpr int satBarsWidth = 86;
// A harmonic at -60 dB or lower relative to the fundamental draws as an empty bar.
constexpr float satFloorDb = -60.0f;

// Cut curve: its bottom is the deepest cut.
constexpr float maxCutDb = sub::PresenceEqEngine::maxCutDb;
// The cut well gets 55% of the height below the status line, but never less than 40. It is
// separated from the spectra well by 3 units.
constexpr int minCutWellHeight = 40;
constexpr float cutWellShare = 0.55f;
constexpr int eqWellGap = 3;
// Spectrum levels are clamped to the range -84 dB to 0 dB, both for comparing parts and for
// drawing.
constexpr float spectrumFloorDb = -84.0f;

// Compressor.
constexpr float compAxisDb = -60.0f;
// A level or reference at or below -70 dB counts as no program: the level dot is hidden and the
// status waits.
constexpr float compSilentDb = -70.0f;
// The transfer well is at most 150 wide and at most half the width. The history well takes the
// rest after a 6-unit gap.
constexpr int compTransferWidth = 150;
constexpr int compWellGap = 6;

// dot is built from UTF-8 bytes through fromUTF8. wideGap puts three spaces on each side of it to
// separate the fields of the status lines.
const juce::String dot = juce::String::fromUTF8("\xc2\xb7");
const juce::String wideGap = "   " + dot + "   ";

juce::Font statusFont()
{
    return type::value(type::detail);
}

juce::Font smallFont()
{
    return type::value(type::annotation);
}

// Truncates toward zero with no decimals, so 79.9 Hz reads "79".
juce::String truncatedHz(float hz)
{
    return juce::String(static_cast<int>(hz));
}

// Joins points into one polyline. (A path holding only its start point still counts as
// empty, so the first point is told apart by the caller's flag, not by the path.)
struct Polyline
{
    juce::Path path;
    bool started = false;

    void add(float x, float y)
    {
        if (started)
            path.lineTo(x, y);
        else
            path.startNewSubPath(x, y);
        started = true;
    }
};

// Each line is rounded to a whole pixel column and runs the full height of the well.
void paintGridLines(juce::Graphics& g, juce::Rectangle<int> well)
{
    g.setColour(theme::gridLine);
    const auto left = static_cast<float>(well.getX());
    const auto width = static_cast<float>(well.getWidth());
    for (const float hz : gridHz)
        g.drawVerticalLine(juce::roundToInt(SetupSectionPlots::xForFreq(left, width, hz)),
                           static_cast<float>(well.getY()), static_cast<float>(well.getBottom()));
}

// ---- geometry, shared by the paint functions and the parts --------------------------------

constexpr float harmBarReach = 11.0f;     // a bar's label is 20 units wide, the bar 2
constexpr float harmDetectedReach = 1.0f; // the detected-note line is 1 unit wide
constexpr int shelfLabelReach = 48;       // the shelf label starts 3 units right, 44 wide
constexpr float wideTrackHeight = 14.0f;
constexpr float wideTickOverhang = 3.0f; // the centre tick stands out of the track

// statusLineOf and belowStatusLine split the plot exactly as paintStatusLine does, so part areas
// match what is painted.
juce::Rectangle<int> statusLineOf(juce::Rectangle<int> plot)
{
    return plot.withHeight(statusLineHeight);
}

juce::Rectangle<int> belowStatusLine(juce::Rectangle<int> plot)
{
    return plot.withTrimmedTop(statusLineHeight);
}

juce::Rectangle<float> harmBarArea(juce::Rectangle<int> well)
{
    // The bars and the detected-note line both use this area, 4 units in from the well on each
    // side.
    return well.reduced(4).toFloat();
}

struct HarmBar
{
    int partial = 0;
    float x = 0.0f;
    float share = 0.0f; // of the bar area's height
};

std::vector<HarmBar> harmBarsOf(juce::Rectangle<float> area, const sub::HarmEngine::Snapshot& s)
{
    // The reference is the loudest voice's gain, floored at 1e-6 so all-zero gains cannot divide
    // by zero. With gains 0.5, 0.1 and 0.02, the shares are 1.0, 0.2 and 0.04; the last is raised
    // to 0.15.
    const float reference =
        std::max(0.000001f, *std::max_element(s.voiceGain.begin(), s.voiceGain.end()));
    std::vector<HarmBar> bars;
    for (int k = 0; k < sub::HarmEngine::voiceCount; ++k)
    {
        // Partials outside 20 Hz to 1 kHz, or quieter than 1e-5, are skipped. The partial indexes
        // in the result can therefore have gaps.
        if (!SetupSectionPlots::harmPartialShown(s, k))
            continue;
        const auto i = static_cast<size_t>(k);
        bars.push_back({k, SetupSectionPlots::xForFreq(area.getX(), area.getWidth(), s.voiceHz[i]),
                        juce::jlimit(minBarShare, 1.0f, s.voiceGain[i] / reference)});
    }
    return bars;
}

std::optional<float> harmDetectedX(juce::Rectangle<float> area, const sub::HarmEngine::Snapshot& s)
{
    // Written as !(detectedHz > 20), so zero, NaN and anything at or below the low edge give no
    // line.
    if (!(s.detectedHz > lowEdgeHz))
        return std::nullopt;
    return SetupSectionPlots::xForFreq(area.getX(), area.getWidth(), s.detectedHz);
}

struct EqWells
{
    juce::Rectangle<int> cut;
    juce::Rectangle<int> spectra;
};

EqWells eqWellsOf(juce::Rectangle<int> belowStatus)
{
    // With 100 units below the status line, the cut well is max(40, 55) = 55, then a 3-unit gap,
    // leaving 42 for spectra. With 60 units, 33 is raised to 40, leaving 17.
    const int cutHeight =
        std::max(minCutWellHeight,
                 static_cast<int>(static_cast<float>(belowStatus.getHeight()) * cutWellShare));
    EqWells wells;
    wells.cut = belowStatus.removeFromTop(cutHeight);
    belowStatus.removeFromTop(eqWellGap);
    wells.spectra = belowStatus;
    return wells;
}

bool cutCurveHidden(const SetupSectionPlots::Texts& texts, const SetupSectionPlots::EqView& v)
{
    // The cut curve is hidden when there is an empty-well message or no cut data. Both eqParts and
    // paintEq use this test, so the part and the drawing agree.
    return texts.firstWell.isNotEmpty() || v.cutDb == nullptr;
}

bool shelfMarkerShown(const SetupSectionPlots::EqView& v)
{
    const float hz = v.snapshot.shelfHz;
    // The marker is shown only strictly inside the axis. At or past an edge, xForFreq would clamp
    // it onto the border.
    return v.snapshot.active && hz > lowEdgeHz && hz < highEdgeHz;
}

struct CompWells
{
    juce::Rectangle<int> transfer;
    juce::Rectangle<int> history;
};

CompWells compWellsOf(juce::Rectangle<int> belowStatus)
{
    CompWells wells;
    // A 380-wide area gives a 150-wide transfer well, a 6-unit gap and a 224-wide history well. A
    // 200-wide area gives 100, then 94.
    wells.transfer =
        belowStatus.removeFromLeft(std::min(compTransferWidth, belowStatus.getWidth() / 2));
    belowStatus.removeFromLeft(compWellGap);
    wells.history = belowStatus;
    return wells;
}

bool compActive(const SetupSectionPlots::CompView& v)
{
    // An amount below 0.5% counts as off, the same threshold compTexts and wideTexts test inline.
    return v.enabled && v.amountPct >= 0.5f;
}

juce::Rectangle<int> wideMeterAreaOf(juce::Rectangle<int> well)
{
    // The meter sits 6 units in from the well's sides and 8 from its top and bottom.
    return well.reduced(6, 8);
}

float wideTrackTop(juce::Rectangle<float> meter)
{
    return meter.getCentreY() - wideTrackHeight / 2.0f;
}

// The rows the meter draws in: the track and the centre tick standing out of it.
juce::Rectangle<int> wideMeterBandOf(juce::Rectangle<int> well)
{
    // For a well at y=20 with height 60: the meter area spans y=28 to 72, so the track top is 50 -
    // 7 = 43. The tick reaches 40 to 60, and the band is y=39 to 61, one pixel wider each way for
    // antialiasing.
    const float trackTop = wideTrackTop(wideMeterAreaOf(well).toFloat());
    const float top = trackTop - wideTickOverhang;
    const float bottom = trackTop + wideTrackHeight + wideTickOverhang;
    return juce::Rectangle<int>::leftTopRightBottom(
        well.getX(), static_cast<int>(std::floor(top)) - 1, well.getRight(),
        static_cast<int>(std::ceil(bottom)) + 1);
}

void drawSmallText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                   juce::Colour colour, juce::Justification justification)
{
    g.setColour(colour);
    g.setFont(smallFont());
    // Text that does not fit is not shortened with ellipses.
    g.drawText(text, box, justification, false);
}
} // namespace

// ---- texts -------------------------------------------------------------------------------

SetupSectionPlots::Texts SetupSectionPlots::harmTexts(const HarmView& v)
{
    Texts t;
    // The status names the mode. While active, it also gives the second harmonic's frequency.
    // firstWell stays empty only when Harm is on and active, and that empty message is what lets
    // bars be drawn.
    t.status = v.natural ? "NATURAL - always-on layer + perceptual depth (PLAN-031)"
                         : "NORMAL - correction gate only (legacy sound)";
    if (v.snapshot.active)
        t.status << wideGap << "adding around " << truncatedHz(v.snapshot.harmonic2Hz) << " Hz+";
    if (!v.enabled)
        t.firstWell = "HARM off - turn Harm on in the top bar";
    else if (!v.snapshot.active)
        t.firstWell = "HARM on - this note needs no added harmonics";
    return t;
}

SetupSectionPlots::Texts SetupSectionPlots::satTexts(const SatView& v)
{
    Texts t;
    // When Sat is off, only the two messages are set. The band and drive fields are left out.
    if (!v.enabled)
    {
        t.status = "waveshaper - harmonics derive from the source itself (glue)";
        t.firstWell = "SAT off - turn Sat on in the top bar";
        return t;
    }
    t.status << "band " << truncatedHz(v.loHz) << " - " << truncatedHz(v.hiHz)
             << " Hz shaped, below passes clean" << wideGap << "drive x"
             << juce::String(satDrive(v.amountPct), 1);
    if (!v.signal)
        t.status << wideGap << "(no signal)";
    return t;
}

SetupSectionPlots::Texts SetupSectionPlots::eqTexts(const EqView& v)
{
    Texts t;
    // This well message depends only on whether the curve is valid, so it also shows while EQ is
    // off.
    if (!v.curveValid)
        t.firstWell = "cut curve appears here after Apply";
    if (!v.enabled)
        t.status = "EQ off - turn EQ on in the top bar";
    else if (!v.curveValid)
        t.status = "EQ on, no capture applied - Apply a capture to build the cut curve";
    else if (v.snapshot.active && v.snapshot.gainDb < -0.05f)
        t.status << "cutting " << juce::String(v.snapshot.gainDb, 1) << " dB above "
                 << truncatedHz(v.snapshot.shelfHz) << " Hz (current note)";
    else
        t.status = "static cut curve from the applied capture - live spectra below";
    return t;
}

juce::String SetupSectionPlots::compGainText(float gainDb)
{
    // Zero counts as fill and gets an explicit plus sign: 2.0 gives "+2.0 dB fill" and -1.5 gives
    // "-1.5 dB press".
    if (gainDb >= 0.0f)
        return "+" + juce::String(gainDb, 1) + " dB fill";
    return juce::String(gainDb, 1) + " dB press";
}

SetupSectionPlots::Texts SetupSectionPlots::compTexts(const CompView& v)
{
    Texts t;
    const bool active = v.enabled && v.amountPct >= 0.5f;
    if (!active)
    {
        t.status = "COMP off - turn Comp on in the top bar";
        t.firstWell = "off";
        t.secondWell = "fill history";
        return t;
    }
    // Only the status changes here. The wells still follow compActive, so the curves are drawn
    // while waiting.
    if (v.snapshot.referenceDb <= compSilentDb)
    {
        t.status = "waiting for enough program to set up";
        return t;
    }
    t.status << "auto: floor " << juce::String(v.snapshot.referenceDb) << " dB  " << dot << "  "
             << (v.levelMode ? "level (two-way)" : "fill (lift-only)") << "  " << dot
             << "  level-matched" << wideGap << "now " << compGainText(v.snapshot.gainDb);
    return t;
}

SetupSectionPlots::Texts SetupSectionPlots::wideTexts(const WideView& v)
{
    Texts t;
    // Uses the same 0.5% threshold as the compressor. When off, only the status and the meter's
    // placeholder text are set.
    if (!(v.enabled && v.amountPct >= 0.5f))
    {
        t.status = "WIDE off - turn Wide on in the top bar";
        t.firstWell = "L / R width meter";
        return t;
    }
    t.status << "correlation " << juce::String(v.snapshot.correlation, 2) << wideGap << "above "
             << truncatedHz(v.snapshot.highpassHz) << " Hz (sub stays mono)" << wideGap
             << "hold MONO to hear the club fold-down";
    return t;
}

// ---- parts -------------------------------------------------------------------------------
// Each plot's parts follow its paint function, through the same geometry helpers.

namespace
{
float flag(bool b)
{
    // Booleans are stored in a part's numbers as 1 or 0, so equal faces mean equal drawings.
    return b ? 1.0f : 0.0f;
}

// The levels as the plots draw them: clamped to the axis, so a spectrum that falls further
// below the floor after the sound stopped changes nothing on screen.
void appendSpectrum(SetupSectionPlots::Face& face, const std::vector<float>* spectrum, float binHz)
{
    // Layout: bin width, then the bin count or -1 for no spectrum, then the clamped levels. The
    // count keeps two spectra of different lengths from running together when faces are compared.
    face.push_back(binHz);
    if (spectrum == nullptr)
    {
        face.push_back(-1.0f);
        return;
    }
    face.push_back(static_cast<float>(spectrum->size()));
    for (const float level : *spectrum)
        face.push_back(juce::jlimit(spectrumFloorDb, 0.0f, level));
}

// The status line's glyphs may reach a pixel past their line.
SetupSectionPlots::Part statusPart(juce::Rectangle<int> plot, const juce::String& text)
{
    // A text-only part has an empty face. It is compared by area and text alone.
    return {statusLineOf(plot).expanded(0, 1), {}, text};
}

// A vertical band of a well around x, reach to either side plus a pixel of antialiasing.
juce::Rectangle<int> columnAround(float x, float reach, juce::Rectangle<int> well)
{
    // For x=100.3 and reach 11, the band spans x=88 to 113 (floor 89.3 minus 1, ceil 111.3 plus
    // 1), the well's full height.
    return juce::Rectangle<int>::leftTopRightBottom(
        static_cast<int>(std::floor(x - reach)) - 1, well.getY(),
        static_cast<int>(std::ceil(x + reach)) + 1, well.getBottom());
}
} // namespace

SetupSectionPlots::Parts SetupSectionPlots::harmParts(juce::Rectangle<int> plot, const HarmView& v)
{
    // The order is: status, then either one message part, or one part per bar followed by the
    // detected line. changedAreas pairs parts by index, so a bar appearing or vanishing also
    // repaints every part after it.
    const auto texts = harmTexts(v);
    Parts parts{statusPart(plot, texts.status)};
    const auto well = belowStatusLine(plot);
    if (texts.firstWell.isNotEmpty())
    {
        parts.push_back({well, {}, texts.firstWell});
        return parts;
    }
    const auto area = harmBarArea(well);
    for (const auto& bar : harmBarsOf(area, v.snapshot))
        parts.push_back({columnAround(bar.x, harmBarReach, well),
                         {static_cast<float>(bar.partial), bar.x, bar.share},
                         {}});
    if (const auto x = harmDetectedX(area, v.snapshot))
        parts.push_back({columnAround(*x, harmDetectedReach, well), {*x}, {}});
    return parts;
}

SetupSectionPlots::Parts SetupSectionPlots::satParts(juce::Rectangle<int> plot, const SatView& v)
{
    const auto texts = satTexts(v);
    Parts parts{statusPart(plot, texts.status)};
    const auto well = belowStatusLine(plot);
    // The well's face is only the shape type and amount. Curve and bars depend on nothing else, so
    // signal changes repaint only the status line.
    if (!v.enabled)
        parts.push_back({well, {}, texts.firstWell});
    else
        parts.push_back({well, {static_cast<float>(v.type), v.amountPct}, {}});
    return parts;
}

SetupSectionPlots::Parts SetupSectionPlots::eqParts(juce::Rectangle<int> plot, const EqView& v)
{
    const auto texts = eqTexts(v);
    Parts parts{statusPart(plot, texts.status)};
    const auto wells = eqWellsOf(belowStatusLine(plot));
    // The shelf marker's label may stand past the well's right edge.
    const auto cutArea = wells.cut.withRight(wells.cut.getRight() + shelfLabelReach);
    if (cutCurveHidden(texts, v))
    {
        parts.push_back({cutArea, {}, texts.firstWell});
    }
    else
    {
        // Face layout: amount, shelf frequency (or -1 when the marker is hidden), then the whole
        // cut curve. A change to any of these repaints the widened cut area.
        Face face{v.amountPct, shelfMarkerShown(v) ? v.snapshot.shelfHz : -1.0f};
        face.insert(face.end(), v.cutDb->begin(), v.cutDb->end());
        parts.push_back({cutArea, std::move(face), {}});
    }
    Face spectra;
    appendSpectrum(spectra, v.inputDb, v.inputBinHz);
    appendSpectrum(spectra, v.postEqDb, v.postEqBinHz);
    // The spectra part is always added, even while the cut curve is hidden, so the live spectra
    // keep updating.
    parts.push_back({wells.spectra, std::move(spectra), {}});
    return parts;
}

SetupSectionPlots::Parts SetupSectionPlots::compParts(juce::Rectangle<int> plot, const CompView& v)
{
    const auto texts = compTexts(v);
    Parts parts{statusPart(plot, texts.status)};
    const auto wells = compWellsOf(belowStatusLine(plot));
    if (!compActive(v))
    {
        parts.push_back({wells.transfer, {}, texts.firstWell});
        parts.push_back({wells.history, {}, texts.secondWell});
        return parts;
    }
    const auto& s = v.snapshot;
    // While the level is silent, the dot's level and gain are stored as zero. Their movement then
    // changes nothing and triggers no repaint.
    const bool dotShown = s.levelDb > compSilentDb;
    parts.push_back({wells.transfer,
                     {flag(v.levelMode), v.amountPct, s.referenceDb, flag(dotShown),
                      dotShown ? s.levelDb : 0.0f, dotShown ? s.gainDb : 0.0f},
                     {}});
    // The history as drawn, oldest first: a ring that moved on over equal values looks the same.
    Face history;
    if (v.history != nullptr)
    {
        const int count = static_cast<int>(v.history->size());
        for (int k = 0; k < count; ++k)
            history.push_back((*v.history)[static_cast<size_t>((v.historyPos + k) % count)]);
    }
    parts.push_back({wells.history, std::move(history), {}});
    return parts;
}

SetupSectionPlots::Parts SetupSectionPlots::wideParts(juce::Rectangle<int> plot, const WideView& v)
{
    const auto texts = wideTexts(v);
    Parts parts{statusPart(plot, texts.status)};
    const auto well = belowStatusLine(plot);
    if (texts.firstWell.isNotEmpty())
        parts.push_back({well, {}, texts.firstWell});
    else
        parts.push_back({wideMeterBandOf(well), {wideMeterFraction(v.snapshot.correlation)}, {}});
    return parts;
}

juce::RectangleList<int> SetupSectionPlots::changedAreas(const Parts& before, const Parts& after)
{
    juce::RectangleList<int> areas;
    // Parts are paired by index. When a pair differs, both the old and new areas are added, so old
    // content is cleared and new content drawn. Parts present on only one side add their own area.
    // Example: three parts before, two after, and part 1 changed: the areas are before[1],
    // after[1] and before[2].
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i)
    {
        const bool hadPart = i < before.size();
        const bool hasPart = i < after.size();
        if (hadPart && hasPart && before[i] == after[i])
            continue;
        if (hadPart)
            areas.add(before[i].area);
        if (hasPart)
            areas.add(after[i].area);
    }
    return areas;
}

// ---- numbers -----------------------------------------------------------------------------

float SetupSectionPlots::satDrive(float amountPct)
{
    return sat::SatEngine::driveFor(amountPct);
}

std::array<float, 5> SetupSectionPlots::satHarmonicLevelsDb(int type, float drive)
{
    // One period of a sine with amplitude equal to the drive is passed through the saturator's
    // transfer function.
    std::array<float, satPeriodSamples> y{};
    for (int i = 0; i < satPeriodSamples; ++i)
    {
        const float phase = juce::MathConstants<float>::twoPi * static_cast<float>(i) /
                            static_cast<float>(satPeriodSamples);
        y[static_cast<size_t>(i)] = sat::SatEngine::transfer(type, drive * std::sin(phase), drive);
    }
    const auto magnitude = [&y](int h)
    {
        double re = 0.0;
        double im = 0.0;
        for (int i = 0; i < satPeriodSamples; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * h * i / satPeriodSamples;
            re += y[static_cast<size_t>(i)] * std::cos(phase);
            im += y[static_cast<size_t>(i)] * std::sin(phase);
        }
        return static_cast<float>(std::sqrt(re * re + im * im));
    };
    // Levels are relative to the fundamental, and each ratio is floored at 1e-6 (-120 dB).
    // levels[0] is the second harmonic and levels[4] the sixth.
    const float fundamental = std::max(0.000001f, magnitude(1));
    std::array<float, 5> levels{};
    for (int h = 2; h <= 6; ++h)
        levels[static_cast<size_t>(h - 2)] =
            20.0f * std::log10(std::max(0.000001f, magnitude(h) / fundamental));
    return levels;
}

float SetupSectionPlots::compCurveOutDb(float inDb, float floorDb, float amountPct, bool levelMode)
{
    // The amount percent becomes a fraction, with negatives raised to 0. The output is capped at 0
    // dB. Example: input -30 dB, correction +6 dB, amount 50 gives -27 dB.
    const float gain = sub::CompEngine::correctionDb(inDb, floorDb, levelMode);
    const float amount = std::max(0.0f, amountPct * 0.01f);
    return std::min(0.0f, inDb + amount * gain);
}

float SetupSectionPlots::wideMeterFraction(float correlation)
{
    // Correlation 1 gives 0, correlation 0 gives 1, and 0.75 gives 0.5. Negative correlation gives
    // a root above 1, which is clamped to a full bar.
    return juce::jlimit(0.0f, 1.0f, std::sqrt(std::max(0.0f, 1.0f - correlation)));
}

float SetupSectionPlots::xForFreq(float left, float width, float hz)
{
    // Input is clamped to the axis first. 20 Hz maps to left, 1 kHz to left + width, and about 141
    // Hz (the geometric mean) to the middle.
    const float f = juce::jlimit(lowEdgeHz, highEdgeHz, hz);
    return left + width * std::log(f / lowEdgeHz) / std::log(highEdgeHz / lowEdgeHz);
}

bool SetupSectionPlots::harmPartialShown(const sub::HarmEngine::Snapshot& s, int k)
{
    const auto i = static_cast<size_t>(k);
    // Shared by the bar list and callers outside, so both skip the same partials: those outside
    // the axis or quieter than minPartialGain.
    return s.voiceHz[i] >= lowEdgeHz && s.voiceHz[i] <= highEdgeHz &&
           s.voiceGain[i] >= minPartialGain;
}

// ---- common drawing ----------------------------------------------------------------------

juce::Rectangle<int> SetupSectionPlots::paintStatusLine(juce::Graphics& g,
                                                        juce::Rectangle<int> plot,
                                                        const juce::String& text)
{
    // Returns the plot below the 13-unit line, the same rectangle belowStatusLine gives. Text that
    // is too long is shortened with ellipses.
    const auto line = plot.removeFromTop(statusLineHeight);
    g.setColour(theme::textMuted);
    g.setFont(statusFont());
    g.drawText(text, line, juce::Justification::centredLeft, true);
    return plot;
}

void SetupSectionPlots::paintEmptyState(juce::Graphics& g, juce::Rectangle<int> area,
                                        const juce::String& text)
{
    g.setColour(theme::textMuted);
    g.setFont(statusFont());
    g.drawText(text, area, juce::Justification::centred, true);
}

void SetupSectionPlots::paintWell(juce::Graphics& g, juce::Rectangle<int> area)
{
    // The fill comes first so the stroke draws over its edge.
    TavelornLookAndFeel::fillWell(g, area);
    TavelornLookAndFeel::strokeWell(g, area);
}

// ---- Harm --------------------------------------------------------------------------------

void SetupSectionPlots::paintHarm(juce::Graphics& g, juce::Rectangle<int> plot, const HarmView& v)
{
    const auto texts = harmTexts(v);
    const auto well = paintStatusLine(g, plot, texts.status);
    paintWell(g, well);
    // The well is painted in both cases, so the message sits on the same background the bars
    // would.
    if (texts.firstWell.isNotEmpty())
        paintEmptyState(g, well, texts.firstWell);
    else
        paintHarmBars(g, well, v);
}

void SetupSectionPlots::paintHarmBars(juce::Graphics& g, juce::Rectangle<int> well,
                                      const HarmView& v)
{
    const auto area = harmBarArea(well);
    for (const auto& bar : harmBarsOf(area, v.snapshot))
    {
        g.setColour(theme::accentData.withAlpha(0.85f));
        // Each bar rises from the bottom by its share of the height and is 2 units wide. The label
        // above it is partial + 2, so partial 0 reads "2f". The label is 20 wide, centred on x,
        // which harmBarReach covers.
        g.drawLine(bar.x, area.getBottom(), bar.x, area.getBottom() - area.getHeight() * bar.share,
                   2.0f);
        drawSmallText(g, juce::String(bar.partial + 2) + "f",
                      {bar.x - 10.0f, area.getY(), 20.0f, 10.0f}, theme::textScale,
                      juce::Justification::centred);
    }
    if (const auto x = harmDetectedX(area, v.snapshot))
    {
        // The detected-note line spans the full bar area, muted and 1 unit wide, matching
        // harmDetectedReach.
        g.setColour(theme::textMuted.withAlpha(0.6f));
        g.drawLine(*x, area.getY(), *x, area.getBottom(), 1.0f);
    }
}

// ---- Sat ---------------------------------------------------------------------------------

void SetupSectionPlots::paintSat(juce::Graphics& g, juce::Rectangle<int> plot, const SatView& v)
{
    const auto texts = satTexts(v);
    auto well = paintStatusLine(g, plot, texts.status);
    paintWell(g, well);
    if (!v.enabled)
    {
        paintEmptyState(g, well, texts.firstWell);
        return;
    }
    const float drive = satDrive(v.amountPct);
    // A 300-wide well gives 86 units to the bars and 214 to the curve. A 180-wide well gives 60 to
    // each part: a third goes to the bars.
    const auto bars = well.removeFromRight(std::min(satBarsWidth, well.getWidth() / 3));
    paintSatCurve(g, well, v.type, drive);
    paintSatBars(g, bars.reduced(4, 6), v.type, drive);
}

void SetupSectionPlots::paintSatCurve(juce::Graphics& g, juce::Rectangle<int> part, int type,
                                      float drive)
{
    const auto area = part.reduced(6).toFloat();
    std::array<float, satCurvePoints> values{};
    float largest = 0.000001f;
    for (int k = 0; k < satCurvePoints; ++k)
    {
        // t runs from -1 to 1 over the 65 points, with point 32 at 0.
        const float t = 2.0f * static_cast<float>(k) / (satCurvePoints - 1) - 1.0f;
        values[static_cast<size_t>(k)] = sat::SatEngine::transfer(type, drive * t, drive);
        // The largest output magnitude scales the curve to 92% of half the height at any drive.
        // The 1e-6 floor keeps a flat transfer from dividing by zero.
        largest = std::max(largest, std::abs(values[static_cast<size_t>(k)]));
    }
    Polyline curve;
    for (int k = 0; k < satCurvePoints; ++k)
    {
        const float t = 2.0f * static_cast<float>(k) / (satCurvePoints - 1) - 1.0f;
        const float x = area.getX() + (0.5f + 0.5f * t) * area.getWidth();
        const float y = area.getCentreY() -
                        values[static_cast<size_t>(k)] / largest * 0.5f * area.getHeight() * 0.92f;
        curve.add(x, y);
    }
    juce::Graphics::ScopedSaveState save(g);
    // Clipping to the curve's part keeps the diagonal and the stroke out of the bars on the right.
    // The faint diagonal runs from bottom-left to top-right behind the curve.
    g.reduceClipRegion(part);
    g.setColour(theme::textMuted.withAlpha(0.35f));
    g.drawLine(area.getX(), area.getBottom(), area.getRight(), area.getY(), 1.0f);
    g.setColour(theme::accentData.withAlpha(0.9f));
    g.strokePath(curve.path, juce::PathStrokeType(1.6f));
}

void SetupSectionPlots::paintSatBars(juce::Graphics& g, juce::Rectangle<int> part, int type,
                                     float drive)
{
    const auto levels = satHarmonicLevelsDb(type, drive);
    const auto area = part.toFloat();
    // The five bars share the width equally for harmonics 2 to 6. The lowest 10 units hold their
    // labels.
    const float barWidth = area.getWidth() / 5.0f;
    const float baseline = area.getBottom() - 10.0f;
    for (int h = 2; h <= 6; ++h)
    {
        const float level = levels[static_cast<size_t>(h - 2)];
        // -60 dB gives no height, 0 dB the full height above the labels, and -30 dB half.
        const float height = (area.getHeight() - 10.0f) *
                             juce::jlimit(0.0f, 1.0f, (level - satFloorDb) / -satFloorDb);
        const float x = area.getX() + static_cast<float>(h - 2) * barWidth;
        g.setColour(theme::accentData.withAlpha(0.75f));
        // Each bar is inset 1.5 on both sides. Its width is floored at zero for very narrow parts.
        g.fillRect(juce::Rectangle<float>(x + 1.5f, baseline - height,
                                          std::max(0.0f, barWidth - 3.0f), height));
        drawSmallText(g, juce::String(h) + "f", {x, baseline, barWidth, 10.0f}, theme::textScale,
                      juce::Justification::centred);
    }
}

// ---- EQ ----------------------------------------------------------------------------------

void SetupSectionPlots::paintEq(juce::Graphics& g, juce::Rectangle<int> plot, const EqView& v)
{
    const auto texts = eqTexts(v);
    // The cut curve is drawn 3 units inside its well and the spectra 2 units inside theirs.
    const auto wells = eqWellsOf(paintStatusLine(g, plot, texts.status));
    paintWell(g, wells.cut);
    if (cutCurveHidden(texts, v))
        paintEmptyState(g, wells.cut, texts.firstWell);
    else
        paintCutCurve(g, wells.cut.reduced(3), v);
    paintWell(g, wells.spectra);
    paintEqSpectra(g, wells.spectra.reduced(2), v);
}

void SetupSectionPlots::paintCutCurve(juce::Graphics& g, juce::Rectangle<int> well, const EqView& v)
{
    const auto area = well.toFloat();
    paintGridLines(g, well);
    for (const float hz : gridHz)
        drawSmallText(g, juce::String(static_cast<int>(hz)),
                      {xForFreq(area.getX(), area.getWidth(), hz) + 2.0f, area.getBottom() - 11.0f,
                       30.0f, 9.0f},
                      theme::textMuted, juce::Justification::centredLeft);

    Polyline curve;
    for (int x = 0; x < well.getWidth(); x += curveStep)
    {
        // Each pixel column maps back to a frequency on the log axis. Its nearest MIDI note,
        // clamped to 0..127, picks the cut entry. The y value places 0 dB at the top and maxCutDb
        // at the bottom, so half the deepest cut draws at mid-height.
        const float f =
            lowEdgeHz * std::pow(highEdgeHz / lowEdgeHz, static_cast<float>(x) / area.getWidth());
        const int note = juce::jlimit(0, 127, static_cast<int>(std::lround(dsp::freqToMidi(f))));
        const float cut =
            sub::PresenceEqEngine::cutDepthDb((*v.cutDb)[static_cast<size_t>(note)], v.amountPct);
        curve.add(area.getX() + static_cast<float>(x),
                  area.getY() + cut / maxCutDb * area.getHeight());
    }
    juce::Path dashed;
    const float dashes[] = {6.0f, 4.0f};
    // The curve is dashed 6 on, 4 off. createDashedStroke returns the stroke's outline, so the
    // result is filled rather than stroked.
    juce::PathStrokeType(1.2f).createDashedStroke(dashed, curve.path, dashes, 2);
    g.setColour(theme::textScale.withAlpha(0.9f));
    g.fillPath(dashed);

    const float shelfHz = v.snapshot.shelfHz;
    if (shelfMarkerShown(v))
    {
        const float x = xForFreq(area.getX(), area.getWidth(), shelfHz);
        const float shelfDashes[] = {3.0f, 3.0f};
        g.setColour(theme::textScale.withAlpha(0.8f));
        g.drawDashedLine({x, area.getY(), x, area.getBottom()}, shelfDashes, 2, 1.0f);
        // The label starts 3 units right of the marker and is 44 wide. shelfLabelReach widens the
        // part's area to cover it.
        drawSmallText(g, truncatedHz(shelfHz) + " Hz", {x + 3.0f, area.getY() + 1.0f, 44.0f, 9.0f},
                      theme::textScale, juce::Justification::centredLeft);
    }
    drawSmallText(g, "0", {area.getX() + 3.0f, area.getY() + 1.0f, 20.0f, 9.0f}, theme::textMuted,
                  juce::Justification::centredLeft);
    drawSmallText(g, "-" + juce::String(3) + " dB",
                  {area.getX() + 3.0f, area.getBottom() - 11.0f, 34.0f, 9.0f}, theme::textMuted,
                  juce::Justification::centredLeft);
}

void SetupSectionPlots::paintEqSpectra(juce::Graphics& g, juce::Rectangle<int> well,
                                       const EqView& v)
{
    paintGridLines(g, well);
    const auto area = well.toFloat();
    const auto stroke = [&](const std::vector<float>* spectrum, float binHz, juce::Colour colour)
    {
        // A missing or empty spectrum, or a non-positive bin width, draws nothing for that trace.
        if (spectrum == nullptr || spectrum->empty() || !(binHz > 0.0f))
            return;
        const int bins = static_cast<int>(spectrum->size());
        Polyline path;
        for (int x = 0; x < well.getWidth(); x += curveStep)
        {
            const float f = lowEdgeHz * std::pow(highEdgeHz / lowEdgeHz,
                                                 static_cast<float>(x) / area.getWidth());
            // Each frequency is mapped to its nearest bin and clamped to the last bin. With 10 Hz
            // bins, 100 Hz reads bin 10.
            const int bin = juce::jlimit(0, bins - 1, static_cast<int>(std::lround(f / binHz)));
            const float level =
                juce::jlimit(spectrumFloorDb, 0.0f, (*spectrum)[static_cast<size_t>(bin)]);
            path.add(area.getX() + static_cast<float>(x),
                     area.getY() + (-level / -spectrumFloorDb) * area.getHeight());
        }
        g.setColour(colour);
        g.strokePath(path.path, juce::PathStrokeType(1.0f));
    };
    // The input trace is stroked first, so the post-EQ trace lies over it.
    stroke(v.inputDb, v.inputBinHz, theme::dataSource.withAlpha(0.65f));
    stroke(v.postEqDb, v.postEqBinHz, theme::textParam.withAlpha(0.9f));
    drawSmallText(g, "in / after EQ", area.reduced(4.0f, 1.0f).withHeight(10.0f), theme::textMuted,
                  juce::Justification::topRight);
}

// ---- Comp --------------------------------------------------------------------------------

void SetupSectionPlots::paintComp(juce::Graphics& g, juce::Rectangle<int> plot, const CompView& v)
{
    const auto texts = compTexts(v);
    const auto wells = compWellsOf(paintStatusLine(g, plot, texts.status));
    paintWell(g, wells.transfer);
    paintWell(g, wells.history);
    if (!compActive(v))
    {
        paintEmptyState(g, wells.transfer, texts.firstWell);
        paintEmptyState(g, wells.history, texts.secondWell);
        return;
    }
    paintCompTransfer(g, wells.transfer.reduced(4), v);
    paintCompHistory(g, wells.history.reduced(3), v);
}

void SetupSectionPlots::paintCompTransfer(juce::Graphics& g, juce::Rectangle<int> well,
                                          const CompView& v)
{
    const auto area = well.toFloat();
    // Both axes map -60 to 0 dB linearly across the well, so -30 dB falls at the centre.
    const auto xFor = [&](float db)
    { return area.getX() + (db - compAxisDb) / -compAxisDb * area.getWidth(); };
    const auto yFor = [&](float db)
    { return area.getBottom() - (db - compAxisDb) / -compAxisDb * area.getHeight(); };
    juce::Graphics::ScopedSaveState save(g);
    g.reduceClipRegion(well);
    g.setColour(theme::textMuted.withAlpha(0.45f));
    // The faint diagonal is output equal to input, the reference the curve bends away from.
    g.drawLine(xFor(compAxisDb), yFor(compAxisDb), xFor(0.0f), yFor(0.0f), 1.0f);
    Polyline curve;
    // The curve gets one point per whole dB, 61 points from -60 to 0.
    for (int in = static_cast<int>(compAxisDb); in <= 0; ++in)
    {
        const auto inDb = static_cast<float>(in);
        curve.add(xFor(inDb),
                  yFor(compCurveOutDb(inDb, v.snapshot.referenceDb, v.amountPct, v.levelMode)));
    }
    g.setColour(theme::textParam);
    g.strokePath(curve.path, juce::PathStrokeType(1.4f));
    const float level = v.snapshot.levelDb;
    // The dot sits at the current level and the level plus its gain, each clamped to the axis.
    if (level > compSilentDb)
    {
        const float x = xFor(juce::jlimit(compAxisDb, 0.0f, level));
        const float y = yFor(juce::jlimit(compAxisDb, 0.0f, level + v.snapshot.gainDb));
        g.setColour(theme::accentData);
        g.fillEllipse(x - 3.0f, y - 3.0f, 6.0f, 6.0f);
    }
}

void SetupSectionPlots::paintCompHistory(juce::Graphics& g, juce::Rectangle<int> well,
                                         const CompView& v)
{
    const auto area = well.toFloat();
    if (v.history != nullptr)
    {
        const auto& history = *v.history;
        const int count = static_cast<int>(history.size());
        Polyline path;
        for (int k = 0; k < count; ++k)
        {
            // Oldest values are drawn at the left. Each value is scaled against maxLiftDb and
            // clamped, so the top of the well is the largest lift.
            const float value = history[static_cast<size_t>((v.historyPos + k) % count)];
            path.add(area.getX() + area.getWidth() * static_cast<float>(k) / (count - 1),
                     area.getBottom() -
                         juce::jlimit(0.0f, 1.0f, value / sub::CompEngine::maxLiftDb) *
                             area.getHeight());
        }
        g.setColour(theme::textScale.withAlpha(0.8f));
        g.strokePath(path.path, juce::PathStrokeType(1.0f));
    }
    drawSmallText(g, "fill (3 s)", area.reduced(4.0f, 1.0f).withHeight(10.0f), theme::textMuted,
                  juce::Justification::topRight);
}

// ---- Wide --------------------------------------------------------------------------------

void SetupSectionPlots::paintWide(juce::Graphics& g, juce::Rectangle<int> plot, const WideView& v)
{
    const auto texts = wideTexts(v);
    const auto well = paintStatusLine(g, plot, texts.status);
    paintWell(g, well);
    if (texts.firstWell.isNotEmpty())
        paintEmptyState(g, well, texts.firstWell);
    else
        paintWideMeter(g, wideMeterAreaOf(well), v);
}

void SetupSectionPlots::paintWideMeter(juce::Graphics& g, juce::Rectangle<int> well,
                                       const WideView& v)
{
    const auto area = well.toFloat();
    const float trackTop = wideTrackTop(area);
    const juce::Rectangle<float> track(area.getX(), trackTop, area.getWidth(), wideTrackHeight);
    g.setColour(theme::surfaceControl);
    g.fillRoundedRectangle(track, 3.0f);
    // The bar is centred on the track and grows outward from the centre tick. A fraction of 0.5
    // fills the middle half.
    const float barWidth = wideMeterFraction(v.snapshot.correlation) * area.getWidth();
    if (barWidth > 0.0f)
    {
        g.setColour(theme::textParam.withAlpha(0.85f));
        g.fillRoundedRectangle(track.withSizeKeepingCentre(barWidth, wideTrackHeight), 3.0f);
    }
    g.setColour(theme::textMuted);
    g.drawLine(area.getCentreX(), trackTop - wideTickOverhang, area.getCentreX(),
               track.getBottom() + wideTickOverhang, 1.0f);
    // L and R sit inside the track's ends, each in a 12-unit box.
    drawSmallText(g, "L", {area.getX(), trackTop, 12.0f, wideTrackHeight}, theme::textMuted,
                  juce::Justification::centredLeft);
    drawSmallText(g, "R", {area.getRight() - 12.0f, trackTop, 12.0f, wideTrackHeight},
                  theme::textMuted, juce::Justification::centredRight);
}

} // namespace tavelorn::ui
