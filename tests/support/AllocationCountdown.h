#pragma once
// Makes one chosen allocation of the calling thread fail, for programs that test how code copes when
// memory runs out. Include it in exactly one file of a test program: it replaces the program's
// allocation functions.
#include <cstdlib>
#include <new>

namespace olixtest {
// How many more allocations of this thread succeed before one fails; negative: none fails.
inline thread_local long t_AllocationsBeforeFailure = -1;
} // namespace olixtest

void* operator new(std::size_t size)
{
    if (olixtest::t_AllocationsBeforeFailure >= 0 && olixtest::t_AllocationsBeforeFailure-- == 0)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// GCC takes a pointer from `new` as one from its built-in allocator even where `new` is replaced, and
// so warns that these releases free what `new` gave; the replacement above took it from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

// Called when a constructor run by a nothrow new throws.
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop
