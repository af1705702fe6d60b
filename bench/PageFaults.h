#pragma once

#include <benchmark/benchmark.h>

namespace tambrix::bench {

// The page faults a benchmark's calls take, from getrusage: what the system spent handing out
// and mapping pages, shown beside the time of each figure and its floor. A figure whose memory
// is warm takes none after its first call.

/// Counts the process's page faults from its making until Report.
class PageFaults {
public:
    PageFaults();

    /// Sets the counters minor_faults and major_faults of `run`, per iteration of its loop.
    void Report(benchmark::State& run) const;

private:
    long m_minor = 0;
    long m_major = 0;
};

} // namespace tambrix::bench
