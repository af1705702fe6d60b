#pragma once

#include <cstddef>

namespace tambrix::bench {

// The benchmark program counts every byte that operator new hands out and gets back (the
// program's strings and lists all come from it), so that a benchmark can say how much memory a
// reading took at its peak, apart from what the program held before it.

/// Bytes handed out by operator new and not yet given back.
std::size_t HeapInUse();

/// Starts a new peak: from now on HeapPeakSinceMark gives the most bytes in use at any moment
/// beyond those in use now.
void MarkHeapPeak();

/// The most bytes in use beyond those of the last MarkHeapPeak.
std::size_t HeapPeakSinceMark();

} // namespace tambrix::bench
