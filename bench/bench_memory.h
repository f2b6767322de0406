// Memory helpers of the benchmarks: warm memory for a benchmark's own XML
// parser, the page faults a run caused, and the peak resident memory of a
// fresh process that makes one call.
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
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <pugixml.hpp>
#include <string>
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

// ---------------------------------------------------------------------------
// Peak resident memory.  A benchmark process holds the served answer, the
// parser memory of its own baselines and whatever earlier runs left, so the
// peak of one call is measured in a fresh process: the benchmark starts
// its own executable again with kPeakChild, a mode and the server's URL;
// that process prepares the call, makes it once and prints its resident
// memory before the call and its peak (VmRSS and VmHWM, in kB).  The server
// stays in the benchmark process.

constexpr char kPeakChild[] = "--kolvarin-peak-child";

// What a peak process does in one mode: prepare (not the call itself:
// the identity, the lists) and make the call once; false when it failed.
struct PeakMode {
  const char* name;
  void (*prepare)(const std::string& url);
  bool (*call)(const std::string& url);
};

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 when absent.
inline long long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::atoll(line.c_str() + key.size()) * 1024;
  }
  return -1;
}

// The peak process: runs the mode named by argv[2] against the URL argv[3].
inline int RunPeakChild(char** argv, const std::vector<PeakMode>& modes) {
  for (const PeakMode& mode : modes) {
    if (std::strcmp(argv[2], mode.name) != 0) continue;
    mode.prepare(argv[3]);
    long long idle = StatusBytes("VmRSS");
    if (!mode.call(argv[3])) return 2;
    std::printf("%lld %lld\n", idle, StatusBytes("VmHWM"));
    return 0;
  }
  return 3;
}

struct Peak {
  bool ok = false;
  double idle_bytes = 0;  // resident before the call
  double peak_bytes = 0;  // the process's peak, the call included
};

// Starts this executable as a peak process of `mode` against `url` and
// collects its figures.
inline Peak MeasurePeak(const char* mode, const std::string& url) {
  Peak peak;
  int out[2];
  if (pipe(out) != 0) return peak;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string exe = "/proc/self/exe";
  std::vector<char*> args = {exe.data(), const_cast<char*>(kPeakChild), const_cast<char*>(mode),
                             const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return peak;
  }
  long long idle = 0;
  long long high = 0;
  if (std::sscanf(text.c_str(), "%lld %lld", &idle, &high) != 2 || idle <= 0 || high <= 0) {
    return peak;
  }
  peak.ok = true;
  peak.idle_bytes = static_cast<double>(idle);
  peak.peak_bytes = static_cast<double>(high);
  return peak;
}

// One iteration per repetition, each a fresh process of `mode`; reports
// the peak, the resident memory before the call, the growth from one to
// the other and answer_bytes beside them.
inline void ReportPeak(benchmark::State& state, const char* mode, const std::string& url,
                       double answer_bytes) {
  Peak peak;
  for (auto _ : state) {
    peak = MeasurePeak(mode, url);
    if (!peak.ok) {
      state.SkipWithError((std::string("the peak process of ") + mode + " failed").c_str());
      return;
    }
  }
  state.counters["peak_bytes"] = peak.peak_bytes;
  state.counters["idle_bytes"] = peak.idle_bytes;
  state.counters["growth_bytes"] = peak.peak_bytes - peak.idle_bytes;
  state.counters["answer_bytes"] = answer_bytes;
}

// main() of a benchmark with peak processes: a peak process runs its mode,
// anything else runs the benchmarks.
inline int BenchMain(int argc, char** argv, const std::vector<PeakMode>& modes) {
  if (argc == 4 && std::strcmp(argv[1], kPeakChild) == 0) return RunPeakChild(argv, modes);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kolvarin_bench

#endif  // KOLVARIN_BENCH_BENCH_MEMORY_H_
