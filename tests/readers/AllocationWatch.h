#pragma once

#include <cstddef>
#include <functional>

namespace tambrix::readers::test {

/// While it lives, every allocation through operator new of at least `threshold` bytes first
/// calls `onLarge` with its size, on the thread that allocates. `onLarge` may throw
/// std::bad_alloc to make the allocation fail. One watch at a time.
class LargeAllocationWatch {
public:
    LargeAllocationWatch(std::size_t threshold, std::function<void(std::size_t)> onLarge);
    ~LargeAllocationWatch();
    LargeAllocationWatch(const LargeAllocationWatch&) = delete;
    LargeAllocationWatch& operator=(const LargeAllocationWatch&) = delete;

    /// How many allocations the watch saw.
    std::size_t Seen() const;
};

} // namespace tambrix::readers::test
