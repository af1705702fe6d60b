/*
 * Subtracts two process-wide getrusage snapshots, one from the constructor and one from Report, so
 * faults of other threads in between count too.
 */
#include "bench/PageFaults.h"

#include <sys/resource.h>

namespace tambrix::bench {
namespace {

rusage Usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

} // namespace

PageFaults::PageFaults() {
    const rusage usage = Usage();
    m_minor = usage.ru_minflt;
    m_major = usage.ru_majflt;
}

void PageFaults::Report(benchmark::State& run) const {
    const rusage usage = Usage();
    // kAvgIterations divides by the iteration count: 300 faults over 100 iterations show as 3.
    run.counters["minor_faults"] = benchmark::Counter(
        static_cast<double>(usage.ru_minflt - m_minor), benchmark::Counter::kAvgIterations);
    run.counters["major_faults"] = benchmark::Counter(
        static_cast<double>(usage.ru_majflt - m_major), benchmark::Counter::kAvgIterations);
}

} // namespace tambrix::bench
