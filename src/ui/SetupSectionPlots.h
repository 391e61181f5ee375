#pragma once

#include "sub/CompEngine.h"
#include "sub/HarmEngine.h"
#include "sub/PresenceEqEngine.h"
#include "wide/WideEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace tavelorn::ui
{
/** The live plots on the right of the Setup tab's sections: a status line in plain words
    over harmonic bars, the saturator's curve and harmonics, the presence EQ's cut curve over
    live spectra, the compressor's curve and fill history, and the width meter. Each plot
    draws from a plain view record its panel fills at paint time. Message thread only. */
class SetupSectionPlots
{
public:
    /** The words of one plot: its status line and the empty-state texts of its wells ("" for
        a well that shows data). */
    struct Texts
    {
        juce::String status;
        juce::String firstWell;
        juce::String secondWell;
    };

    struct HarmView
    {
        bool enabled = false;
        bool natural = true; // "harm.mode" is Natural
        sub::HarmEngine::Snapshot snapshot;
    };

    struct SatView
    {
        bool enabled = false;
        int type = 0;
        float amountPct = 50.0f;
        float loHz = 90.0f;
        float hiHz = 20000.0f;
        bool signal = false; // the saturator produced output in its last block
    };

    struct EqView
    {
        bool enabled = false;
        float amountPct = 100.0f;
        bool curveValid = false;
        const std::array<float, 128>* cutDb = nullptr; // per MIDI note, positive cuts
        sub::PresenceEqEngine::Snapshot snapshot;
        const std::vector<float>* inputDb = nullptr;
        float inputBinHz = 0.0f;
        const std::vector<float>* postEqDb = nullptr;
        float postEqBinHz = 0.0f;
    };

    struct CompView
    {
        bool enabled = false;
        float amountPct = 100.0f;
        bool levelMode = false; // "comp.mode" is Level
        sub::CompEngine::Snapshot snapshot;
        const std::array<float, 96>* history = nullptr; // fill in dB, a ring
        int historyPos = 0;                             // the oldest entry
    };

    struct WideView
    {
        bool enabled = false;
        float amountPct = 100.0f;
        wide::WideEngine::Snapshot snapshot;
    };

    /** The numbers a piece of a plot is drawn from, in a fixed order. */
    using Face = std::vector<float>;

    /** A piece of a plot's picture that changes on its own (the status line, a well, one
        harmonic bar): the area its pixels lie in, and the numbers and words they are drawn
        from. Equal parts paint the same pixels, so a tick repaints only the parts that
        changed rather than whole plots. */
    struct Part
    {
        juce::Rectangle<int> area;
        Face face;
        juce::String words;

        bool operator==(const Part& other) const
        {
            return area == other.area && face == other.face && words == other.words;
        }
    };
    using Parts = std::vector<Part>;

    /** A plot drawn at `plot` as parts, the status line first; what an empty state hides is
        left out, so a module that is off never repaints for an engine that keeps moving. */
    static Parts harmParts(juce::Rectangle<int> plot, const HarmView&);
    static Parts satParts(juce::Rectangle<int> plot, const SatView&);
    static Parts eqParts(juce::Rectangle<int> plot, const EqView&);
    static Parts compParts(juce::Rectangle<int> plot, const CompView&);
    static Parts wideParts(juce::Rectangle<int> plot, const WideView&);
    /** What must be repainted when a plot's parts went from `before` to `after`: both areas
        of every part that differs, and the areas of parts that came or went. */
    static juce::RectangleList<int> changedAreas(const Parts& before, const Parts& after);

    static Texts harmTexts(const HarmView&);
    static Texts satTexts(const SatView&);
    static Texts eqTexts(const EqView&);
    static Texts compTexts(const CompView&);
    static Texts wideTexts(const WideView&);

    /** The compressor's gain as the status line ends: "+0.0 dB fill", "-1.5 dB press". */
    static juce::String compGainText(float gainDb);
    /** The drive the saturator's plots show for an amount in percent. */
    static float satDrive(float amountPct);
    /** Levels of harmonics 2 ... 6 relative to the fundamental in dB, for one period of a
        full-scale sine through the curve. */
    static std::array<float, 5> satHarmonicLevelsDb(int type, float drive);
    /** The static compressor curve: output level for an input level, both in dB. */
    static float compCurveOutDb(float inDb, float floorDb, float amountPct, bool levelMode);
    /** The share of the meter's width the bar fills at a correlation (0 ... 1). */
    static float wideMeterFraction(float correlation);
    /** x of a frequency on the small plots' 20 Hz ... 1 kHz axis. */
    static float xForFreq(float left, float width, float hz);
    /** Whether partial k of the harmonics snapshot gets a bar. */
    static bool harmPartialShown(const sub::HarmEngine::Snapshot&, int k);

    static void paintHarm(juce::Graphics&, juce::Rectangle<int> plot, const HarmView&);
    static void paintSat(juce::Graphics&, juce::Rectangle<int> plot, const SatView&);
    static void paintEq(juce::Graphics&, juce::Rectangle<int> plot, const EqView&);
    static void paintComp(juce::Graphics&, juce::Rectangle<int> plot, const CompView&);
    static void paintWide(juce::Graphics&, juce::Rectangle<int> plot, const WideView&);

    /** The line of words along the top of a plot; returns the rest of the plot. */
    static juce::Rectangle<int> paintStatusLine(juce::Graphics&, juce::Rectangle<int> plot,
                                                const juce::String& text);
    /** A well's centred placeholder when it has nothing to show. */
    static void paintEmptyState(juce::Graphics&, juce::Rectangle<int> area,
                                const juce::String& text);
    static void paintWell(juce::Graphics&, juce::Rectangle<int> area);

private:
    static void paintHarmBars(juce::Graphics&, juce::Rectangle<int> well, const HarmView&);
    static void paintSatCurve(juce::Graphics&, juce::Rectangle<int> part, int type, float drive);
    static void paintSatBars(juce::Graphics&, juce::Rectangle<int> part, int type, float drive);
    static void paintCutCurve(juce::Graphics&, juce::Rectangle<int> well, const EqView&);
    static void paintEqSpectra(juce::Graphics&, juce::Rectangle<int> well, const EqView&);
    static void paintCompTransfer(juce::Graphics&, juce::Rectangle<int> well, const CompView&);
    static void paintCompHistory(juce::Graphics&, juce::Rectangle<int> well, const CompView&);
    static void paintWideMeter(juce::Graphics&, juce::Rectangle<int> well, const WideView&);
};

} // namespace tavelorn::ui
