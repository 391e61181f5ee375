#pragma once

#include <array>

namespace tavelorn::dsp
{
namespace iso226
{
/** One row of the ISO 226:2003 equal-loudness parameters. */
struct Row
{
    float hz = 1000.0f;
    float alphaF = 0.25f; // exponent of loudness perception
    float luDb = 0.0f;    // linear transfer function, normalised at 1 kHz
    float tfDb = 2.4f;    // threshold of hearing
};

/** The standard's rows from 20 Hz to 1 kHz at one-third-octave spacing. */
extern const std::array<Row, 18> table;

/** Any thread: the row at hz (clamped to 20 Hz ... 1 kHz), interpolated linearly in
    log-frequency between the two table rows around it. */
Row interpolated(float hz);
} // namespace iso226

/** Any thread: loudness level in phon of a pure tone at hz with level splDb (ISO 226:2003
    solved for the loudness level); 0 when the tone is inaudible. */
float phonFromSpl(float hz, float splDb);

/** Any thread: loudness in sone of a loudness level; 1 sone at 40 phon, doubling per 10 phon
    above, a power law below. */
float soneFromPhon(float phon);

/** Any thread: the inverse of soneFromPhon on both branches. */
float phonFromSone(float sone);

/** Any thread: soneFromPhon(phonFromSpl(hz, splDb)). */
float soneFromSpl(float hz, float splDb);

/** Any thread: loudness of a note as the plain sum of its fundamental f0 and its second and
    third harmonics, each judged on its own; 0 when f0 <= 0. */
float complexSone(float f0, float spl1, float spl2, float spl3);

namespace loudnessModel
{
/** Any thread: critical-band rate in Bark of a frequency (below 1 Hz reads as 1 Hz). */
float barkOf(float hz);

/** Any thread: total loudness in sone of n spectral components, summed per critical band;
    components at or below 1 Hz are ignored. */
float loudnessSone(const float* splDb, const float* freqHz, int n);
} // namespace loudnessModel

} // namespace tavelorn::dsp
