/*
 * Searches kAllFailures for an exchange code; even a code inside the range may give null.
 */
#include "frame/failures.h"

namespace kolvarin {

const Failure* ExchangeFailure(int code) {
  if (code < NVX_ERR_BAD_URL || code > NVX_ERR_STATUS_DEFAULT_PROXY) return nullptr;
  for (const Failure& f : kAllFailures) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

}  // namespace kolvarin
