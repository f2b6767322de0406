// Runs the tests of a suite DLL (suite_entry.cc) one at a time, loading the
// DLL afresh for each: every test starts from a freshly loaded library and
// test program, without the cost of a new process for each test under Wine
// (a few hundred tests share a process).
//
//   suite_runner SUITE.dll [--only=PATTERNS] [--exclude=PATTERNS] [--timeout=SECONDS]
//
// PATTERNS are patterns separated by ':', GoogleTest's ('*' any run of characters, '?' one); an
// excluded test is named in the summary as not run.  A test that outlasts
// the time-out ends the process it runs in, and the tests after it in that
// process are not run.  Exit status 0 when every test that ran passed.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ListFunction = int (*)(void (*)(const char*, void*), void*);
using RunFunction = int (*)(int, char**);

bool Matches(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*')
    return Matches(pattern + 1, name) || (*name != '\0' && Matches(pattern, name + 1));
  if (*name == '\0') return false;
  return (*pattern == '?' || *pattern == *name) && Matches(pattern + 1, name + 1);
}

bool MatchesAny(const std::string& patterns, const std::string& name) {
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(':', start);
    if (end == std::string::npos) end = patterns.size();
    std::string pattern = patterns.substr(start, end - start);
    if (!pattern.empty() && Matches(pattern.c_str(), name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

struct Watchdog {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD limit_ms = 0;
  std::string test;
};

DWORD WINAPI Watch(void* context) {
  auto* watchdog = static_cast<Watchdog*>(context);
  if (WaitForSingleObject(watchdog->done, watchdog->limit_ms) == WAIT_TIMEOUT) {
    std::printf("TIMEOUT %s: still running after %lu s\n", watchdog->test.c_str(),
                watchdog->limit_ms / 1000);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  return 0;
}

// The tests of a suite, in the order it registered them.
std::vector<std::string> ListTests(const std::string& suite) {
  std::vector<std::string> tests;
  HMODULE module = LoadLibraryA(suite.c_str());
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s: error %lu\n", suite.c_str(), GetLastError());
    std::exit(2);
  }
  auto list = reinterpret_cast<ListFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "KolvarinTestSuiteList")));
  if (list == nullptr) {
    std::fprintf(stderr, "%s has no KolvarinTestSuiteList\n", suite.c_str());
    std::exit(2);
  }
  list([](const char* name,
          void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); },
       &tests);
  FreeLibrary(module);
  return tests;
}

// Runs tests[first, first + count) in this process, each with the suite
// loaded afresh; returns the names of those that failed.
std::vector<std::string> RunHere(const std::string& suite, const std::vector<std::string>& tests,
                                 std::size_t first, std::size_t count, DWORD limit_s, char* program,
                                 int* passed) {
  // The system DLLs the suites use stay loaded from one test to the next:
  // a worker thread of theirs may outlive the test that started it.
  for (const char* dll : {"winhttp.dll", "user32.dll", "advapi32.dll", "ws2_32.dll", "crypt32.dll",
                          "secur32.dll", "psapi.dll"}) {
    LoadLibraryA(dll);
  }
  std::vector<std::string> failed;
  for (std::size_t i = first; i < first + count && i < tests.size(); ++i) {
    const std::string& test = tests[i];
    std::printf("[ RUN      ] %s\n", test.c_str());
    std::fflush(stdout);
    HMODULE module = LoadLibraryA(suite.c_str());
    auto run = module == nullptr ? nullptr
                                 : reinterpret_cast<RunFunction>(reinterpret_cast<void*>(
                                       GetProcAddress(module, "KolvarinTestSuiteRun")));
    if (run == nullptr) {
      std::printf("FAILED %s: the suite did not load (error %lu)\n", test.c_str(), GetLastError());
      failed.push_back(test);
      continue;
    }
    Watchdog watchdog;
    watchdog.limit_ms = limit_s * 1000;
    watchdog.test = test;
    HANDLE thread = CreateThread(nullptr, 0, Watch, &watchdog, 0, nullptr);
    std::string filter = "--gtest_filter=" + test;
    std::string brief = "--gtest_brief=1";
    char* args[] = {program, filter.data(), brief.data(), nullptr};
    int result = run(3, args);
    SetEvent(watchdog.done);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(watchdog.done);
    FreeLibrary(module);
    if (result == 0) {
      ++*passed;
    } else {
      failed.push_back(test);
    }
    std::fflush(stdout);
  }
  return failed;
}

// Runs the program again for tests[first, first + count): every load of a
// DLL built with the compiler's static runtime takes a thread-local storage
// slot that its unload does not give back, and a process has about a
// thousand of them.  Returns the child's exit status.
int RunChild(std::string command_line, std::size_t first, std::size_t count, DWORD limit_s) {
  command_line += " --chunk=" + std::to_string(first) + ":" + std::to_string(count);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::printf("cannot run %s: error %lu\n", command_line.c_str(), GetLastError());
    return 2;
  }
  // Each test has its bound in the child; this one is the chunk's.
  DWORD limit_ms = static_cast<DWORD>(std::min<unsigned long long>(
      0xFFFFFFFEull, static_cast<unsigned long long>(limit_s) * 1000 * (count + 1)));
  DWORD status = 2;
  if (WaitForSingleObject(process.hProcess, limit_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 3);
  }
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s SUITE.dll [--only=PATTERNS] [--exclude=PATTERNS] [--timeout=SECONDS]\n",
                 argv[0]);
    return 2;
  }
  std::string suite = argv[1];
  std::string excluded;
  std::string only;
  DWORD limit_s = 300;
  bool chunk = false;
  std::size_t chunk_first = 0;
  std::size_t chunk_count = 0;
  // The command line of a child: the same, without --chunk.
  std::string command_line = std::string("\"") + argv[0] + "\" \"" + suite + "\"";
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--chunk=", 0) == 0) {
      chunk = true;
      chunk_first = std::strtoul(arg.c_str() + 8, nullptr, 10);
      chunk_count = std::strtoul(arg.c_str() + arg.find(':') + 1, nullptr, 10);
      continue;
    }
    command_line += " \"" + arg + "\"";
    if (arg.rfind("--only=", 0) == 0) {
      if (!only.empty()) only += ':';
      only += arg.substr(7);
    } else if (arg.rfind("--exclude=", 0) == 0) {
      if (!excluded.empty()) excluded += ':';
      excluded += arg.substr(10);
    } else if (arg.rfind("--timeout=", 0) == 0) {
      limit_s = static_cast<DWORD>(std::strtoul(arg.c_str() + 10, nullptr, 10));
    } else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }

  std::vector<std::string> tests;
  std::vector<std::string> not_run;
  for (const std::string& test : ListTests(suite)) {
    if (!only.empty() && !MatchesAny(only, test)) continue;
    if (MatchesAny(excluded, test)) {
      not_run.push_back(test);
    } else {
      tests.push_back(test);
    }
  }

  if (chunk) {
    int passed = 0;
    std::vector<std::string> failed =
        RunHere(suite, tests, chunk_first, chunk_count, limit_s, argv[0], &passed);
    for (const std::string& test : failed) std::printf("  FAILED  %s\n", test.c_str());
    std::fflush(stdout);
    return failed.empty() ? 0 : 1;
  }

  // Chunks of tests, each in a process of its own.
  constexpr std::size_t kChunk = 300;
  auto started = std::chrono::steady_clock::now();
  int failed_chunks = 0;
  for (std::size_t first = 0; first < tests.size(); first += kChunk) {
    int status = RunChild(command_line, first, kChunk, limit_s);
    if (status != 0) ++failed_chunks;
  }
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  std::printf("\n%s: %zu tests run in %zu processes, %zu not run here, %lld s: %s\n", suite.c_str(),
              tests.size(), (tests.size() + kChunk - 1) / kChunk, not_run.size(),
              static_cast<long long>(seconds),
              failed_chunks == 0 ? "all passed" : "FAILED (see the FAILED lines above)");
  for (const std::string& test : not_run) std::printf("  not run here  %s\n", test.c_str());
  return failed_chunks == 0 ? 0 : 1;
}
