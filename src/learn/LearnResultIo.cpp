/*
 * Turns a learn analysis into a versioned binary blob wrapped in base64 text, and turns such text
 * back into an analysis. toBase64 writes the scalar fields, the notes through writeNote, the
 * envelope text and the model values in a fixed order. fromBase64 unwraps the base64 and passes
 * the bytes to fromBytes, which reads them back in that same order through readNote, so both sides
 * must change together. Decoding replaces non-finite numbers with the field's default. A wrong
 * version, a note count beyond maxNotes or a first note outside 0 ... 127 gives the default
 * result.
 */
#include "learn/LearnResultIo.h"

#include "sub/EnvelopeIo.h"

#include <cmath>

namespace tavelorn::learn::learnResultIo
{
namespace
{
using NoteStats = monitor::NoteStats;

// The first byte of every blob; a blob that starts with any other value decodes to the default
// result.
constexpr juce::uint8 blobVersion = 1;
constexpr int highestMidiNote = 127;

// A NaN or infinite value from the stream falls back to the given default instead of reaching the
// analysis.
float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

void writeNote(juce::MemoryOutputStream& out, const NoteStats& note)
{
    // Each note takes 1 flag byte, 8 bytes for seconds and 7 floats of 4 bytes each, so 37 bytes,
    // in the order readNote expects.
    out.writeByte(note.observed ? 1 : 0);
    out.writeDouble(note.seconds);
    for (const float value :
         {note.medianDb, note.confidence, note.p10Db, note.p90Db, note.h1Db, note.h2Db, note.h3Db})
        out.writeFloat(value);
}

NoteStats readNote(juce::MemoryInputStream& in)
{
    // A default-constructed note supplies the fallback for each field that reads back non-finite.
    const NoteStats defaults;
    NoteStats note;
    note.observed = in.readByte() != 0;
    note.seconds = finiteOr(in.readDouble(), defaults.seconds);
    note.medianDb = finiteOr(in.readFloat(), defaults.medianDb);
    note.confidence = finiteOr(in.readFloat(), defaults.confidence);
    note.p10Db = finiteOr(in.readFloat(), defaults.p10Db);
    note.p90Db = finiteOr(in.readFloat(), defaults.p90Db);
    note.h1Db = finiteOr(in.readFloat(), defaults.h1Db);
    note.h2Db = finiteOr(in.readFloat(), defaults.h2Db);
    note.h3Db = finiteOr(in.readFloat(), defaults.h3Db);
    return note;
}
LearnResult fromBytes(const void* data, size_t size)
{
    // Reads past the end give 0, so a truncated blob reads its tail as zeros.
    juce::MemoryInputStream in(data, size, false);
    if (static_cast<juce::uint8>(in.readByte()) != blobVersion)
        return {};

    const LearnResult defaults;
    LearnResult result;
    result.seconds = finiteOr(in.readDouble(), defaults.seconds);
    result.midiLow = in.readInt();
    result.observedRange.first = in.readInt();
    result.observedRange.second = in.readInt();
    result.referencePresenceDb = finiteOr(in.readFloat(), defaults.referencePresenceDb);
    result.levelReference = finiteOr(in.readFloat(), defaults.levelReference);
    // The count and midiLow are checked only after all scalars are read. A count of 600, for
    // example, is above maxNotes (512), so the whole blob decodes to the default result and
    // nothing is reserved for it.
    const int noteCount = in.readInt();
    if (noteCount < 0 || noteCount > maxNotes || result.midiLow < 0 ||
        result.midiLow > highestMidiNote)
        return {};

    result.notes.reserve(static_cast<size_t>(noteCount));
    for (int i = 0; i < noteCount; ++i)
        result.notes.push_back(readNote(in));
    result.envelope = sub::envelopeIo::fromBase64(in.readString());
    const int modelCount = in.readInt();
    // A model count outside the range leaves modelSone empty, but the fields after it are still
    // read.
    if (modelCount >= 0 && modelCount <= maxModelValues)
    {
        result.modelSone.reserve(static_cast<size_t>(modelCount));
        for (int i = 0; i < modelCount; ++i)
            result.modelSone.push_back(finiteOr(in.readFloat(), 0.0f));
    }
    result.modelDeviationMeanPhon = finiteOr(in.readFloat(), defaults.modelDeviationMeanPhon);
    result.modelDeviationMaxPhon = finiteOr(in.readFloat(), defaults.modelDeviationMaxPhon);
    result.modelDeviationMaxNote = in.readInt();
    result.modelCompared = in.readByte() != 0;
    return result;
}
} // namespace

juce::String toBase64(const LearnResult& result)
{
    juce::MemoryOutputStream out;
    // The version byte comes first so that fromBytes can refuse a foreign blob before reading
    // anything else.
    out.writeByte(static_cast<char>(blobVersion));
    out.writeDouble(result.seconds);
    out.writeInt(result.midiLow);
    out.writeInt(result.observedRange.first);
    out.writeInt(result.observedRange.second);
    out.writeFloat(result.referencePresenceDb);
    out.writeFloat(result.levelReference);
    out.writeInt(static_cast<int>(result.notes.size()));
    for (const auto& note : result.notes)
        writeNote(out, note);
    out.writeString(sub::envelopeIo::toBase64(result.envelope));
    out.writeInt(static_cast<int>(result.modelSone.size()));
    for (const float sone : result.modelSone)
        out.writeFloat(sone);
    out.writeFloat(result.modelDeviationMeanPhon);
    out.writeFloat(result.modelDeviationMaxPhon);
    out.writeInt(result.modelDeviationMaxNote);
    out.writeByte(result.modelCompared ? 1 : 0);
    return juce::Base64::toBase64(out.getData(), out.getDataSize());
}

LearnResult fromBase64(const juce::String& text)
{
    // Empty text gives the default result without any attempt to decode it.
    if (text.isEmpty())
        return {};
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64(decoded, text))
        return {};
    return fromBytes(decoded.getData(), decoded.getDataSize());
}

} // namespace tavelorn::learn::learnResultIo
