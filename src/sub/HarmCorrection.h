#pragma once

#include <array>

namespace tavelorn::sub
{
/** A learned per-note correction: for each MIDI note a signed loudness difference in phon
    (within +-3); positive asks for harmonics, negative for a presence cut. Plain data. */
struct HarmCorrection
{
    static constexpr int noteCount = 128;

    bool valid = false;
    std::array<float, noteCount> values{};

    /** Any thread: the value of a note; 0 outside 0 ... 127. */
    float signedAt(int note) const;
    /** Any thread: the positive side (harmonics wanted), else 0. */
    float boostAt(int note) const;
    /** Any thread: the negative side as a positive amount (cut wanted), else 0. */
    float cutAt(int note) const;
};

} // namespace tavelorn::sub
