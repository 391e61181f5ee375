#pragma once

// Tuning constants of the shared signal parts, in the areas that tune them, unit in the name.
namespace tavelorn::k
{
namespace sub
{
// A follower's low-pass is redesigned only when the corner moves by more than this fraction.
inline constexpr float followerRetuneFraction = 0.05f;
inline constexpr float butterworthQ = 0.70710677f;
// A falling voice gain below this snaps to 0.
inline constexpr float voiceGainOffFloor = 1e-6f;
// Glide used by a voice until its owner sets one.
inline constexpr float defaultGlideMs = 10.0f;
// Shortest smoothing time; per-block times are at least this many ms.
inline constexpr float minSmoothingMs = 0.1f;
inline constexpr float minBlockSmoothingMs = 1.0f;
} // namespace sub

namespace dsp
{
// Samples an engine takes through one stage before the next (its recursions each on their
// own, so that the processor overlaps the rest): long enough that a stage's start costs
// little, short enough that a run's scratch (about 2 KB at most) lives on the stack.
inline constexpr int stageRunSamples = 64;
} // namespace dsp

namespace processor
{
// Input samples beyond this (+60 dBFS) are clamped before the chain: far above any real
// signal, yet small enough that squares and sums in every detector stay finite.
inline constexpr float inputGuardLimit = 1000.0f;
} // namespace processor
} // namespace tavelorn::k
