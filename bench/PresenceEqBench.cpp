/*
 * Times the presence EQ engine on a streamed stereo bass note, once with a learned cut set and
 * once without, at the block sizes registered at the end.
 */
#include "BenchSupport.h"
#include "sub/PresenceEqEngine.h"

namespace
{
using namespace tavelorn::bench;

// Stereo, 48 kHz, a bass note with a learned cut (the shelf filtering) or without one (the
// engine passing through).
void presenceEq(benchmark::State& state, bool cutting)
{
    const int blockSize = static_cast<int>(state.range(0));
    tavelorn::sub::PresenceEqEngine eq;
    eq.prepare(rate, 2);
    if (cutting)
    {
        tavelorn::sub::HarmCorrection cut;
        cut.valid = true;
        // Every point of the curve asks for the same -3 dB, so the cut does not depend on which
        // note plays.
        cut.values.fill(-3.0f);
        eq.setCorrectionCurve(cut);
    }
    // A fixed, confident estimate of note 33 at 55 Hz is handed to every block, so no pitch
    // tracking runs inside the timing.
    tavelorn::dsp::PitchTracker::Estimate note;
    note.voiced = true;
    note.note = 33;
    note.frequencyHz = 55.0f;
    note.confidence = 0.9f;
    const tavelorn::sub::PresenceEqEngine::Params params{true, 100.0f};

    streamBlocks(state, bassNote(), blockSize,
                 [&](juce::AudioBuffer<float>& buffer)
                 { eq.process(buffer, blockSize, note, {}, params); });
}

void BM_PresenceEqCutting(benchmark::State& state)
{
    presenceEq(state, true);
}
void BM_PresenceEqFlat(benchmark::State& state)
{
    presenceEq(state, false);
}

// The cutting case runs at 64 and 512 samples, the flat case only at 64.
BENCHMARK(BM_PresenceEqCutting)->Arg(64)->Arg(512);
BENCHMARK(BM_PresenceEqFlat)->Arg(64);
} // namespace
