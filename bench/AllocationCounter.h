// bench/AllocationCounter.h — counts every heap allocation of a benchmark program, and the bytes it
// holds and held at most since g_mostBytes was last set, by replacing the global operator new and
// delete in all their forms. Include it in exactly one file of a benchmark.
#pragma once
#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// The replaced new takes from malloc and the replaced delete gives back with free, as a pair; GCC
// cannot see they belong together once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long long> g_heldBytes{0}, g_mostBytes{0};

void* Held(void* p) {
    if (!p) return nullptr;
    long long now = g_heldBytes += (long long)malloc_usable_size(p);
    long long most = g_mostBytes.load();
    while (now > most && !g_mostBytes.compare_exchange_weak(most, now)) {
    }
    return p;
}
void* Allocate(std::size_t n) {
    ++g_allocations;
    return Held(std::malloc(n ? n : 1));
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
    ++g_allocations;
    std::size_t align = std::max(std::size_t(a), sizeof(void*));
    void* p = nullptr;
    return Held(posix_memalign(&p, align, n ? n : 1) == 0 ? p : nullptr);
}
void Release(void* p) noexcept {
    if (!p) return;
    g_heldBytes -= (long long)malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = AllocateAligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
