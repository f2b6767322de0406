// Memory helpers of the benchmarks: warm memory for a benchmark's own XML
// parser, and the page faults a run caused.
//
// A baseline that parses a large answer with pugixml frees tens of megabytes
// at the end of every iteration.  Whether the C library keeps that memory
// for the next iteration or hands it back to the system depends on whatever
// else the process allocated and freed before (the library under test
// included); memory handed back costs far more on its next first use (about
// 3.7 ms per MiB on the benchmark machines) than the parse itself.  So the
// benchmarks give their own parser memory that stays warm: the blocks a
// document frees are kept for the next document.  The library links its own
// copy of the parser, which these hooks do not reach.
#ifndef KOLVARIN_BENCH_BENCH_MEMORY_H_
#define KOLVARIN_BENCH_BENCH_MEMORY_H_

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <pugixml.hpp>
#include <unordered_map>
#include <vector>

namespace kolvarin_bench {

// Freed blocks of the benchmark's parser, kept by size and handed out again.
// Every block carries its size in front of it.
class KeptParserMemory {
 public:
  // Call before any document of the benchmark's parser exists.
  static void Install() { pugi::set_memory_management_functions(Allocate, Deallocate); }

 private:
  static constexpr std::size_t kHeader = alignof(std::max_align_t);

  static KeptParserMemory& Instance() {
    static auto* kept = new KeptParserMemory();  // used until the process ends
    return *kept;
  }

  static void* Allocate(std::size_t size) {
    KeptParserMemory& kept = Instance();
    {
      std::lock_guard<std::mutex> lock(kept.mutex_);
      std::vector<void*>& blocks = kept.free_[size];
      if (!blocks.empty()) {
        void* block = blocks.back();
        blocks.pop_back();
        return static_cast<char*>(block) + kHeader;
      }
    }
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = size;
    return static_cast<char*>(block) + kHeader;
  }

  static void Deallocate(void* memory) {
    if (memory == nullptr) return;
    void* block = static_cast<char*>(memory) - kHeader;
    KeptParserMemory& kept = Instance();
    std::lock_guard<std::mutex> lock(kept.mutex_);
    kept.free_[*static_cast<std::size_t*>(block)].push_back(block);
  }

  std::mutex mutex_;
  std::unordered_map<std::size_t, std::vector<void*>> free_;
};

// Minor page faults of the process so far: each one is a page of memory used
// for the first time, or again after it went back to the system.
inline long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Reports the page faults per iteration since `faults_before` (PageFaults()
// before the loop) beside the time.
inline void ReportFaults(benchmark::State& state, long faults_before) {
  state.counters["faults"] = benchmark::Counter(static_cast<double>(PageFaults() - faults_before),
                                                benchmark::Counter::kAvgIterations);
}

}  // namespace kolvarin_bench

#endif  // KOLVARIN_BENCH_BENCH_MEMORY_H_
