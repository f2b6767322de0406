// Runs the tests of a suite DLL (suite_entry.cc) one at a time, loading the
// DLL afresh for each: every test starts from a freshly loaded library and
// test program, without the cost of a new process under Wine.
//
//   suite_runner SUITE.dll [--exclude=PATTERN:PATTERN...] [--timeout=SECONDS]
//
// Patterns are GoogleTest's ('*' any run of characters, '?' one); an
// excluded test is named in the summary as not run.  A test that outlasts
// the time-out ends the run.  Exit status 0 when every test that ran passed.
#include <windows.h>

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
  if (*pattern == '*') return Matches(pattern + 1, name) || (*name != '\0' && Matches(pattern, name + 1));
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SUITE.dll [--exclude=PATTERNS] [--timeout=SECONDS]\n", argv[0]);
    return 2;
  }
  std::string suite = argv[1];
  std::string excluded;
  DWORD limit_s = 300;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--exclude=", 0) == 0) {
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
  {
    HMODULE module = LoadLibraryA(suite.c_str());
    if (module == nullptr) {
      std::fprintf(stderr, "cannot load %s: error %lu\n", suite.c_str(), GetLastError());
      return 2;
    }
    auto list = reinterpret_cast<ListFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "KolvarinTestSuiteList")));
    if (list == nullptr) {
      std::fprintf(stderr, "%s has no KolvarinTestSuiteList\n", suite.c_str());
      return 2;
    }
    list([](const char* name, void* context) {
      static_cast<std::vector<std::string>*>(context)->push_back(name);
    }, &tests);
    FreeLibrary(module);
  }

  // The system DLLs the suites use stay loaded from one test to the next:
  // a worker thread of theirs may outlive the test that started it.
  for (const char* dll : {"winhttp.dll", "user32.dll", "advapi32.dll", "ws2_32.dll", "crypt32.dll",
                          "secur32.dll", "psapi.dll"}) {
    LoadLibraryA(dll);
  }

  std::vector<std::string> failed;
  std::vector<std::string> not_run;
  int passed = 0;
  auto started = std::chrono::steady_clock::now();
  for (const std::string& test : tests) {
    if (MatchesAny(excluded, test)) {
      not_run.push_back(test);
      continue;
    }
    HMODULE module = LoadLibraryA(suite.c_str());
    auto run = module == nullptr ? nullptr
                                 : reinterpret_cast<RunFunction>(reinterpret_cast<void*>(
                                       GetProcAddress(module, "KolvarinTestSuiteRun")));
    if (run == nullptr) {
      std::printf("FAILED %s: the suite did not load (error %lu)\n", test.c_str(), GetLastError());
      failed.push_back(test);
      continue;
    }
    std::printf("[ RUN      ] %s\n", test.c_str());
    std::fflush(stdout);
    Watchdog watchdog;
    watchdog.limit_ms = limit_s * 1000;
    watchdog.test = test;
    HANDLE thread = CreateThread(nullptr, 0, Watch, &watchdog, 0, nullptr);
    std::string filter = "--gtest_filter=" + test;
    std::string brief = "--gtest_brief=1";
    char* args[] = {argv[0], filter.data(), brief.data(), nullptr};
    int result = run(3, args);
    SetEvent(watchdog.done);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(watchdog.done);
    FreeLibrary(module);
    if (result == 0) {
      ++passed;
    } else {
      failed.push_back(test);
    }
    std::fflush(stdout);
  }

  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::steady_clock::now() - started)
                     .count();
  std::printf("\n%s: %d passed, %zu failed, %zu not run here, %lld s\n", suite.c_str(), passed,
              failed.size(), not_run.size(), static_cast<long long>(seconds));
  for (const std::string& test : failed) std::printf("  FAILED  %s\n", test.c_str());
  return failed.empty() ? 0 : 1;
}
