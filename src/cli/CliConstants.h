#pragma once

// Tuning constants of the command-line tool, unit in the name.
namespace tavelorn::k
{
namespace cli
{
// Samples per block when the command line does not say, a common host block.
inline constexpr int defaultBlockSamples = 512;
// Largest block the command line accepts; the processor allocates for it in prepare.
inline constexpr int maxBlockSamples = 65536;
// Files at least this long show a progress bar when standard error is a terminal.
inline constexpr double progressMinSeconds = 30.0;
inline constexpr int progressBarWidthChars = 40;
// The correction table the analysis command reports assumes this level at 0 dBFS.
inline constexpr float assumedSplAt0Dbfs = 105.0f;
} // namespace cli
} // namespace tavelorn::k
