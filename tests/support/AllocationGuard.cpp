/*
 * Counts heap traffic for the current thread by routing the allocator's entry points through two
 * small note functions, which add to thread-local totals only while a guard is alive. A guard
 * remembers the totals at its start, raises the armed depth, and later reports the difference, so
 * the totals are never reset. Under a sanitizer the notes come from its hooks, with glibc from
 * replaced malloc functions. Without a sanitizer, operator new and delete also note each call
 * themselves and silence the malloc layer below.
 */
#include "tests/support/AllocationGuard.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
    #include <malloc.h>
#endif

namespace
{
// A depth rather than a flag, so that guards can nest: when an inner guard ends, the depth drops
// from 2 to 1 and the outer one keeps counting.
thread_local int armedDepth = 0;
// Running totals for the thread. They mean something only as a difference between two readings,
// and allocations on other threads do not show up in them.
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;

inline void noteAllocation() noexcept
{
    if (armedDepth > 0)
        ++allocationCount;
}

inline void noteFree(void* p) noexcept
{
    // Freeing null releases nothing, so it must not count.
    if (p != nullptr && armedDepth > 0)
        ++freeCount;
}
} // namespace

namespace zorv::test
{
AllocationGuard::AllocationGuard() : startAllocations(allocationCount), startFrees(freeCount)
{
    // Arming comes after the initialisers have read the totals, which makes those readings the
    // zero point of this guard.
    ++armedDepth;
}

AllocationGuard::~AllocationGuard()
{
    --armedDepth;
}

std::size_t AllocationGuard::allocations() const
{
    // With a total of 7 at construction and 9 now, the answer is 2. Allocations made under a
    // nested guard are included, because both read the same total.
    return allocationCount - startAllocations;
}

std::size_t AllocationGuard::frees() const
{
    return freeCount - startFrees;
}
} // namespace zorv::test

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer owns malloc and operator new; replacing them would hide every allocation from it.
// Its allocator reports each allocation and free to these hooks instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{
// Runs inside the allocator, so it may only touch the thread-local counters; allocating here would
// call the hook again.
void sanitizerMallocHook(const volatile void*, std::size_t) noexcept
{
    noteAllocation();
}

void sanitizerFreeHook(const volatile void* p) noexcept
{
    noteFree(const_cast<void*>(p));
}

// Installed during static initialisation, so allocations made before that go unnoted. A non-zero
// result means the sanitizer accepted the pair of hooks.
const bool sanitizerHooksInstalled = __sanitizer_install_malloc_and_free_hooks(sanitizerMallocHook, sanitizerFreeHook) != 0;
} // namespace

namespace zorv::test
{
bool allocationHooksActive()
{
    return sanitizerHooksInstalled;
}
} // namespace zorv::test
#elif defined(__GLIBC__)
extern "C"
{
    // glibc's own entry points under their internal names. Calling malloc from the replacement
    // below would recurse into itself.
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void __libc_free(void*);
    void* __libc_memalign(std::size_t, std::size_t);

    void* malloc(std::size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, std::size_t size)
    {
        // A realloc counts as one allocation and no free, even when the block grows in place.
        noteAllocation();
        return __libc_realloc(p, size);
    }

    void free(void* p)
    {
        noteFree(p);
        __libc_free(p);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        // Blocks from glibc's memalign can be released with its ordinary free, so the free above
        // serves them too.
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        void* p = __libc_memalign(alignment, size);
        // posix_memalign reports failure through its return value, and the caller's pointer is
        // left untouched in that case.
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }
}

namespace zorv::test
{
bool allocationHooksActive()
{
    return true;
}
} // namespace zorv::test
#else
namespace zorv::test
{
bool allocationHooksActive()
{
    return false;
}
} // namespace zorv::test
#endif

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Global operator new/delete in every form go through the counted allocator.
namespace
{
void* countedNew(std::size_t size)
{
    noteAllocation();
    // malloc(0) may return null, which would look like a failure below, while operator new must
    // give a real pointer for size 0.
    if (size == 0)
        size = 1;
    const int saved = armedDepth;
    armedDepth = 0; // the malloc below is the same allocation, counted once
    void* p = std::malloc(size);
    armedDepth = saved;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* countedAlignedNew(std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (size == 0)
        size = 1;
    const int saved = armedDepth;
    armedDepth = 0;
    const auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
    // The C runtime there has no aligned_alloc; its aligned blocks have their own free.
    void* p = _aligned_malloc(size, align);
#else
    // Rounds up to a multiple of the alignment, as aligned_alloc has traditionally required: size
    // 20 with alignment 16 gives 35 / 16 * 16 = 32.
    const auto rounded = (size + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded);
#endif
    // Restored before the null check, so that a throw cannot leave the thread disarmed.
    armedDepth = saved;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void countedDelete(void* p) noexcept
{
    noteFree(p);
    // Already noted above; with the depth at 0 the replaced free does not count the same block
    // again.
    const int saved = armedDepth;
    armedDepth = 0;
    std::free(p);
    armedDepth = saved;
}

// Blocks from countedAlignedNew: plain free is right for them everywhere but on Windows.
void countedAlignedDelete(void* p) noexcept
{
#if defined(_WIN32)
    noteFree(p);
    const int saved = armedDepth;
    armedDepth = 0;
    _aligned_free(p);
    armedDepth = saved;
#else
    countedDelete(p);
#endif
}
} // namespace

void* operator new(std::size_t size) { return countedNew(size); }
void* operator new[](std::size_t size) { return countedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms share the throwing path and turn its exception into null.
    try { return countedNew(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedNew(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return countedAlignedNew(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAlignedNew(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAlignedNew(size, a); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAlignedNew(size, a); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { countedDelete(p); }
void operator delete[](void* p) noexcept { countedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { countedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { countedDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { countedAlignedDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { countedAlignedDelete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { countedAlignedDelete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { countedAlignedDelete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { countedAlignedDelete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { countedAlignedDelete(p); }
#endif
