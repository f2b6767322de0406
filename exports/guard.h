// What every exported function does around its work: take the library lock
// and never let an exception cross the C interface.
#ifndef KOLVARIN_EXPORTS_GUARD_H_
#define KOLVARIN_EXPORTS_GUARD_H_

#include <mutex>
#include <utility>

#include "frame/session.h"

#define NVX_EXPORT extern "C" __attribute__((visibility("default")))

namespace kolvarin {

// Runs work() under the library lock; an exception that escapes it (none is
// expected: the subsystems report their failures as codes) gives `failed`.
template <typename Result, typename Work>
Result Locked(Result failed, Work&& work) {
  try {
    std::lock_guard<std::recursive_mutex> lock(GlobalLock());
    return std::forward<Work>(work)();
  } catch (...) {
    return failed;
  }
}

}  // namespace kolvarin

#endif  // KOLVARIN_EXPORTS_GUARD_H_
