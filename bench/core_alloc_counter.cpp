#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "alloc_counter.h"

namespace korvane::bench {
namespace {

// Freed memory stays in the heap instead of going back to the kernel, so a benchmark that
// builds and drops large lists measures its own work, not fresh page faults on every run.
const bool g_heap_kept = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

std::atomic<std::size_t> g_in_use{0};
std::atomic<std::size_t> g_peak{0};

void* counted_alloc(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    // Usable size rather than the request, so that frees subtract exactly what was added.
    std::size_t now = g_in_use.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) +
                      malloc_usable_size(p);
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p;
}

void counted_free(void* p) {
    if (p == nullptr) return;
    g_in_use.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

std::size_t heap_in_use() { return g_in_use.load(std::memory_order_relaxed); }
void reset_heap_peak() { g_peak.store(heap_in_use(), std::memory_order_relaxed); }
std::size_t heap_peak() { return g_peak.load(std::memory_order_relaxed); }

}  // namespace korvane::bench

void* operator new(std::size_t size) { return korvane::bench::counted_alloc(size); }
void* operator new[](std::size_t size) { return korvane::bench::counted_alloc(size); }
void operator delete(void* p) noexcept { korvane::bench::counted_free(p); }
void operator delete[](void* p) noexcept { korvane::bench::counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { korvane::bench::counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { korvane::bench::counted_free(p); }
