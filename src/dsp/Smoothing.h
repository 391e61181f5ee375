#pragma once

namespace tavelorn::dsp
{
/** Any thread: the per-sample coefficient of a one-pole smoother that covers about 63 % of a
    step in ms milliseconds at rate fs (times below 0.1 ms count as 0.1 ms). */
float smoothingCoef(float ms, double fs);

/** Any thread: the same for a smoother updated once per block of blockSize samples (times
    below 1 ms count as 1 ms, block sizes below 1 as 1). */
float blockCoef(float ms, double fs, int blockSize);

} // namespace tavelorn::dsp
