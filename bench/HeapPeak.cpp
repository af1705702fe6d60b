/*
 * Replaces the global operator new and delete so that every block passes through Take and Give,
 * which keep a shared running total and its highest value. MarkHeapPeak sets the baseline that
 * HeapPeakSinceMark subtracts, so it has to be called first. The counters are atomic because any
 * thread may allocate.
 */
#include "bench/HeapPeak.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace tambrix::bench {
namespace {

std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> mark{0};

void* Take(std::size_t size) {
    // operator new must not return null for size zero, which malloc(0) may do.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // The usable size is counted, not the requested one, because Give can ask for the same number
    // again from the pointer alone. fetch_add returns the old total, hence the second addition.
    const std::size_t now = inUse.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) +
                            malloc_usable_size(block);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop stops once another thread has stored a higher
    // peak.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return block;
}

void Give(void* block) noexcept {
    if (block != nullptr) {
        inUse.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
        std::free(block);
    }
}

} // namespace

std::size_t HeapInUse() {
    return inUse.load(std::memory_order_relaxed);
}

void MarkHeapPeak() {
    const std::size_t now = inUse.load(std::memory_order_relaxed);
    mark.store(now, std::memory_order_relaxed);
    peak.store(now, std::memory_order_relaxed);
}

std::size_t HeapPeakSinceMark() {
    return peak.load(std::memory_order_relaxed) - mark.load(std::memory_order_relaxed);
}

} // namespace tambrix::bench

// The replaceable allocation functions of the whole program.
void* operator new(std::size_t size) {
    return tambrix::bench::Take(size);
}
void* operator new[](std::size_t size) {
    return tambrix::bench::Take(size);
}
void operator delete(void* block) noexcept {
    tambrix::bench::Give(block);
}
void operator delete[](void* block) noexcept {
    tambrix::bench::Give(block);
}
void operator delete(void* block, std::size_t) noexcept {
    tambrix::bench::Give(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    tambrix::bench::Give(block);
}
