// A bounded wait for something another thread does.
#ifndef KOLVARIN_TESTS_SUPPORT_WAIT_UNTIL_H_
#define KOLVARIN_TESTS_SUPPORT_WAIT_UNTIL_H_

#include <chrono>
#include <functional>
#include <thread>

namespace kolvarin_test {

// Checks `done` every few milliseconds until it holds (true) or `limit` has
// passed (false).
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_SUPPORT_WAIT_UNTIL_H_
