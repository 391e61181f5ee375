/*
 * Converts a learn result and its correction table into a JSON tree of DynamicObject and var. The
 * root carries the result's summary figures, envelope template and model comparison, plus the
 * table's reference and spreads. One object per entry of the note map adds that note's statistics
 * and, where the table has a matching entry, its correction. The number helpers turn non-finite
 * values into a void var, which is written as null.
 */
#include "cli/LearnJson.h"

#include "dsp/Notes.h"

#include <cstdio>

namespace tavelorn::cli
{
namespace
{
// Floats keep the digits they carry; printed as doubles they would grow a tail of noise.
juce::var number(float value)
{
    // NaN and infinities become a void var, so the JSON stays valid and shows null where a
    // measurement is missing.
    if (!std::isfinite(value))
        return {};
    char text[32];
    // %.7g keeps about the seven significant digits a float carries, so 0.1f is written as 0.1
    // rather than 0.100000001490116.
    std::snprintf(text, sizeof(text), "%.7g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}

juce::var number(double value)
{
    return std::isfinite(value) ? juce::var(value) : juce::var();
}

using Object = juce::DynamicObject;

juce::var noteJson(const learn::LearnResult& result, const learn::CorrectionTable& table,
                   size_t index)
{
    const auto& stats = result.notes[index];
    // The note map starts at midiLow, so entry i stands for note midiLow + i; with midiLow 21,
    // entry 3 is note 24.
    const int midi = result.midiLow + static_cast<int>(index);
    // Each object is created with new and handed to a var, which holds it by reference count, so
    // nothing here deletes it.
    auto* note = new Object();
    note->setProperty("midi", midi);
    note->setProperty("name", juce::String(dsp::midiNoteName(midi, 0)));
    note->setProperty("observed", stats.observed);
    note->setProperty("seconds", number(stats.seconds));
    note->setProperty("medianDb", number(stats.medianDb));
    note->setProperty("confidence", number(stats.confidence));
    note->setProperty("p10Db", number(stats.p10Db));
    note->setProperty("p90Db", number(stats.p90Db));
    note->setProperty("h1Db", number(stats.h1Db));
    note->setProperty("h2Db", number(stats.h2Db));
    note->setProperty("h3Db", number(stats.h3Db));
    // The table may hold fewer entries than the note map; notes past its end get null phon and
    // harmCorrection and interpolated false.
    const bool corrected = index < table.notes.size();
    note->setProperty("phon", corrected ? number(table.notes[index].phon) : juce::var());
    note->setProperty("harmCorrection",
                      corrected ? number(table.notes[index].harmCorrection) : juce::var());
    note->setProperty("interpolated", corrected && table.notes[index].interpolated);
    return note;
}

juce::var curveJson(const sub::EnvelopeCurve& curve)
{
    auto* object = new Object();
    object->setProperty("valid", curve.valid);
    object->setProperty("durationMs", number(curve.durationMs));
    object->setProperty("attackMs", number(curve.attackMs));
    object->setProperty("noteCount", curve.noteCount);
    return object;
}

juce::var envelopeJson(const sub::EnvelopeTemplate& envelope)
{
    auto* object = new Object();
    object->setProperty("valid", envelope.valid);
    juce::Array<juce::var> curves;
    for (const auto& curve : envelope.curves)
        curves.add(curveJson(curve));
    object->setProperty("curves", curves);
    return object;
}
} // namespace

juce::var learnResultJson(const learn::LearnResult& result, const learn::CorrectionTable& table)
{
    auto* root = new Object();
    root->setProperty("seconds", number(result.seconds));
    root->setProperty("midiLow", result.midiLow);
    root->setProperty("observedRange", juce::Array<juce::var>{result.observedRange.first,
                                                              result.observedRange.second});
    root->setProperty("referencePresenceDb", number(result.referencePresenceDb));
    root->setProperty("levelReference", number(result.levelReference));
    root->setProperty("hasData", result.hasData());
    root->setProperty("envelope", envelopeJson(result.envelope));
    juce::Array<juce::var> sone;
    for (const float value : result.modelSone)
        sone.add(number(value));
    root->setProperty("modelSone", sone);
    root->setProperty("modelDeviationMeanPhon", number(result.modelDeviationMeanPhon));
    root->setProperty("modelDeviationMaxPhon", number(result.modelDeviationMaxPhon));
    // These two fields bypass the number helpers and are written as their raw values.
    root->setProperty("modelDeviationMaxNote", result.modelDeviationMaxNote);
    root->setProperty("modelCompared", result.modelCompared);
    root->setProperty("correctionValid", table.valid);
    root->setProperty("referencePhon", number(table.referencePhon));
    root->setProperty("phonSpreadBefore", number(table.phonSpreadBefore));
    root->setProperty("phonSpreadAfter", number(table.phonSpreadAfter));
    juce::Array<juce::var> notes;
    for (size_t i = 0; i < result.notes.size(); ++i)
        notes.add(noteJson(result, table, i));
    root->setProperty("notes", notes);
    return root;
}

} // namespace tavelorn::cli
