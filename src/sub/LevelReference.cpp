/*
 * Moves the level reference one step per block towards the block's loudest envelope value. The
 * rise and fall coefficients are computed once in prepare for the prepared block size, so prepare
 * must run before update.
 */
#include "sub/LevelReference.h"

#include "dsp/Smoothing.h"
#include "sub/SubConstants.h"

#include <algorithm>

namespace tavelorn::sub
{
void LevelReference::prepare(const SubConfig& config, double sampleRate, int maximumBlockSize)
{
    riseCoef = dsp::blockCoef(config.levelRiseMs, sampleRate, maximumBlockSize);
    fallCoef = dsp::blockCoef(config.levelFallMs, sampleRate, maximumBlockSize);
    gateLow = config.gateLow;
    gateHigh = config.gateHigh;
    reset();
}

void LevelReference::update(const float* envelope, int n)
{
    // An empty block gives a peak of 0, which fails the floor test below and leaves the reference
    // unchanged.
    const float peak = n > 0 ? *std::max_element(envelope, envelope + n) : 0.0f;
    // (Nearly) silent blocks say nothing about the playing level.
    if (!(peak > k::sub::levelPeakFloor))
        return;
    // The coefficient does not depend on n, so each block moves the reference by the same fraction
    // of the gap, however short the block is.
    const float coef = peak > reference ? riseCoef : fallCoef;
    reference += coef * (peak - reference);
}

} // namespace tavelorn::sub
