#pragma once

#include <cstddef>

namespace tavelorn::test
{
/** Counts heap allocations made on the constructing thread while it lives.
    The test binary replaces the global operator new to make this possible. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    std::size_t count() const;
    /** The largest single request among them, in bytes. */
    std::size_t largestBytes() const;
};

} // namespace tavelorn::test
