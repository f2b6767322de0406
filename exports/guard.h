// What every exported function does around its work: refuse to run inside
// a trace or progress handler, take the library lock and never let an
// exception cross the C interface.
#ifndef KOLVARIN_EXPORTS_GUARD_H_
#define KOLVARIN_EXPORTS_GUARD_H_

#include <mutex>
#include <utility>

#include "frame/error.h"
#include "frame/observers.h"
#include "frame/session.h"

#define NVX_EXPORT extern "C" __attribute__((visibility("default")))

namespace kolvarin {

// Runs work() under the library lock; an exception that escapes it (none is
// expected: the subsystems report their failures as codes) gives `failed`.
// On a thread that is running a trace or progress handler, in the middle of
// an exchange that holds the lock, nothing runs: the call stores
// NVX_ERR_CALLED_FROM_HANDLER and gives `failed`.
template <typename Result, typename Work>
Result Locked(Result failed, Work&& work) {
  if (InHandlerCall()) {
    SetLastError(failure::kCalledFromHandler);
    return failed;
  }
  try {
    std::lock_guard<std::recursive_mutex> lock(GlobalLock());
    return std::forward<Work>(work)();
  } catch (...) {
    return failed;
  }
}

}  // namespace kolvarin

#endif  // KOLVARIN_EXPORTS_GUARD_H_
