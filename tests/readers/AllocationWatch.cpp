/*
 * Replaces the test program's global operator new and delete with malloc and free, so that
 * allocations of a chosen size or more first call a hook. Each operator new goes through Take,
 * which compares the size with a threshold shared by all threads. LargeAllocationWatch installs
 * the hook and lowers the threshold, and its destructor undoes both. With no watch alive the
 * threshold is the largest size_t and the hook is null.
 */
#include "AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace tambrix::readers::test {
namespace {

std::atomic<std::size_t> threshold{std::numeric_limits<std::size_t>::max()};
std::atomic<std::size_t> seen{0};
std::function<void(std::size_t)>* hook = nullptr;
// Set while the hook runs on this thread, so that large allocations made by the hook itself are
// neither counted nor passed back to it.
thread_local bool inHook = false;

void* Take(std::size_t size) {
    if (size >= threshold.load(std::memory_order_acquire) && !inHook && hook != nullptr) {
        inHook = true;
        seen.fetch_add(1);
        try {
            (*hook)(size);
        } catch (...) {
            inHook = false;
            throw;
        }
        inHook = false;
    }
    // malloc(0) may return null, which the check below would take for a failure.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* TakeOrNull(std::size_t size) noexcept {
    try {
        return Take(size);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

LargeAllocationWatch::LargeAllocationWatch(std::size_t limit,
                                           std::function<void(std::size_t)> onLarge) {
    // The hook is stored before the threshold drops; the release store pairs with the acquire load
    // in Take.
    hook = new std::function<void(std::size_t)>(std::move(onLarge));
    seen.store(0);
    threshold.store(limit, std::memory_order_release);
}

LargeAllocationWatch::~LargeAllocationWatch() {
    threshold.store(std::numeric_limits<std::size_t>::max(), std::memory_order_release);
    delete std::exchange(hook, nullptr);
}

std::size_t LargeAllocationWatch::Seen() const {
    return seen.load();
}

} // namespace tambrix::readers::test

// The replaceable allocation functions of the test program, every form that pairs with free.
void* operator new(std::size_t size) {
    return tambrix::readers::test::Take(size);
}
void* operator new[](std::size_t size) {
    return tambrix::readers::test::Take(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return tambrix::readers::test::TakeOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return tambrix::readers::test::TakeOrNull(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
