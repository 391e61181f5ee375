#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// Heap use is counted where it ends up: the C allocator. The framework's own containers
// call malloc directly and the standard operator new goes through it as well, so hooking
// the malloc family catches both. glibc lets the executable's definitions take precedence
// and exposes its own implementations under __libc_* names.
// Sanitizer builds bring their own allocator; there only operator new is counted.

namespace
{
thread_local bool countingOnThisThread = false;
thread_local std::size_t allocationsOnThisThread = 0;
thread_local std::size_t largestOnThisThread = 0;

inline void noteAllocation(std::size_t bytes)
{
    if (!countingOnThisThread)
        return;
    ++allocationsOnThisThread;
    if (bytes > largestOnThisThread)
        largestOnThisThread = bytes;
}
} // namespace

#if TAVELORN_SANITIZED_ALLOCATOR

void* operator new(std::size_t size)
{
    noteAllocation(size);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

#else

extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);

    void* malloc(std::size_t size)
    {
        noteAllocation(size);
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation(count * size);
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, std::size_t size)
    {
        noteAllocation(size);
        return __libc_realloc(p, size);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }
}

#endif

namespace tavelorn::test
{
ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocationsOnThisThread = 0;
    largestOnThisThread = 0;
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    countingOnThisThread = false;
}

std::size_t ScopedAllocationCounter::count() const
{
    return allocationsOnThisThread;
}

std::size_t ScopedAllocationCounter::largestBytes() const
{
    return largestOnThisThread;
}

} // namespace tavelorn::test
