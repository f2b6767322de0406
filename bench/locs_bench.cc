// Cost of building the location list one record at a time.
//
// Each iteration starts from an empty list (NVX_RVWS_ClearLocs, not timed)
// and appends N records with NVX_RVWS_AddLoc.  Appending is meant to cost the
// same whatever the list already holds, so time(100000) should be about ten
// times time(10000); bench/run checks that ratio.
//
// What is timed is the CPU time of the calling thread over the appends (the
// library does this work on the caller's thread).  The build machines have
// two cores that a build or a test run often shares: wall-clock time there
// can swing several-fold between repetitions while the thread's CPU time
// stays within a few per cent.  Page faults of fresh memory are handled by the kernel on
// this thread and are counted.
//
// The records come from a small pool that stays in cache, so that the ratio
// reflects the list and not the reading of a 27 MB input array.  Each
// benchmark is repeated, and the fastest repetition ("min") is what bench/run
// compares.  The list itself still leaves the cache at 100,000 records
// (27 MB) and not at 10,000, so even a plain copy into contiguous storage
// measures a little above 10.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kolvarin.h"

namespace {

constexpr int kPoolSize = 1024;  // a power of two

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::vector<Loc> MakePool() {
  std::vector<Loc> locs(kPoolSize);
  for (int i = 0; i < kPoolSize; ++i) {
    Loc& loc = locs[static_cast<size_t>(i)];
    std::memset(&loc, 0, sizeof loc);
    std::snprintf(loc.Node, sizeof loc.Node, "N%07d", i);
    std::snprintf(loc.Lon, sizeof loc.Lon, "139.%06d", i % 1000000);
    std::snprintf(loc.Lat, sizeof loc.Lat, "35.%06d", (i * 7) % 1000000);
    std::snprintf(loc.Tag, sizeof loc.Tag, "place-%d", i);
  }
  return locs;
}

void BM_AddLocs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Loc> pool = MakePool();

  for (auto _ : state) {
    NVX_RVWS_ClearLocs();
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < n; ++i) {
      Loc* loc = &pool[static_cast<size_t>(i & (kPoolSize - 1))];
      if (NVX_RVWS_AddLoc(loc) != i + 1) {
        state.SkipWithError("NVX_RVWS_AddLoc did not return the new count");
        break;
      }
    }
    state.SetIterationTime(ThreadCpuSeconds() - start);
  }
  if (NVX_RVWS_GetLocsCount() != n) {
    state.SkipWithError("the list does not hold every added location");
  }
  NVX_RVWS_ClearLocs();
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_AddLocs)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                          return *std::min_element(v.begin(), v.end());
                        })
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
