// The entry points of a test suite built as a DLL, for suite_runner.exe:
// the runner loads the DLL afresh for every test, so that each test starts
// from a freshly loaded library, as each test does in a process of its own
// on Linux (a process of its own costs far more under Wine).
#include <gtest/gtest.h>

#include <string>

#include "posix_compat.h"

// Calls each(name, context) for every test of the suite ("Suite.Test"),
// disabled ones left out.  Returns the number of tests.
extern "C" __declspec(dllexport) int KolvarinTestSuiteList(void (*each)(const char*, void*),
                                                           void* context) {
  // Value-parameterized tests are registered when GoogleTest is initialised.
  int argc = 1;
  char name[] = "suite";
  char* argv[] = {name, nullptr};
  testing::InitGoogleTest(&argc, argv);
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  int count = 0;
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& test = *suite.GetTestInfo(j);
      std::string name = std::string(suite.name()) + "." + test.name();
      if (name.find("DISABLED_") != std::string::npos) continue;
      each(name.c_str(), context);
      ++count;
    }
  }
  return count;
}

// Runs the suite with GoogleTest's arguments (a --gtest_filter naming one
// test, as the runner passes); returns what RUN_ALL_TESTS returns.
extern "C" __declspec(dllexport) int KolvarinTestSuiteRun(int argc, char** argv) {
  kolvarin_test::compat::StartSockets();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
