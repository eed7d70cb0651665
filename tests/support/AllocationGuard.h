#pragma once

#include <cstddef>

namespace zorv::test
{
// Counts, on the current thread while armed, every allocation and every free made through
// global operator new/delete (all forms) and malloc/calloc/realloc/free and friends.
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    std::size_t allocations() const;
    std::size_t frees() const;
    bool clean() const { return allocations() == 0 && frees() == 0; }

private:
    std::size_t startAllocations;
    std::size_t startFrees;
};

// True when the allocator hooks are compiled in (glibc); elsewhere the guard counts nothing.
bool allocationHooksActive();
} // namespace zorv::test
