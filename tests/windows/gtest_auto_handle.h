// GoogleTest's death tests on Windows hold handles in an AutoHandle, which
// its headers declare only when GoogleTest is built with threads; the
// Windows test build has it without them (see CMakeLists.txt), so the class
// comes from here.  Included first when GoogleTest itself is compiled.
#ifndef KOLVARIN_TESTS_WINDOWS_GTEST_AUTO_HANDLE_H_
#define KOLVARIN_TESTS_WINDOWS_GTEST_AUTO_HANDLE_H_

#include <windows.h>

namespace testing::internal {

class AutoHandle {
 public:
  typedef void* Handle;
  AutoHandle() = default;
  explicit AutoHandle(Handle handle) : handle_(handle) {}
  ~AutoHandle() { Reset(); }
  AutoHandle(const AutoHandle&) = delete;
  AutoHandle& operator=(const AutoHandle&) = delete;

  Handle Get() const { return handle_; }
  void Reset() { Reset(INVALID_HANDLE_VALUE); }
  void Reset(Handle handle) {
    if (handle_ != handle) {
      if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
      handle_ = handle;
    }
  }

 private:
  Handle handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace testing::internal

#endif  // KOLVARIN_TESTS_WINDOWS_GTEST_AUTO_HANDLE_H_
