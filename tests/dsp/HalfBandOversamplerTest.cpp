#include "dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

namespace
{
using tavelorn::dsp::HalfBandOversampler;

// The paths run as straight code with their section counts fixed: a framework whose
// designs for these widths came out longer or shorter must fail here, not sound different.
TEST(HalfBandOversampler, SectionCountsAreTheFrameworkDesigns)
{
    EXPECT_TRUE(HalfBandOversampler::sectionCountsMatchTheDesigns());
}

} // namespace
