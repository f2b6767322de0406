// The failures of the library with their codes and messages, defined once in
// frame/failures.def.
#ifndef KOLVARIN_FRAME_FAILURES_H_
#define KOLVARIN_FRAME_FAILURES_H_

#include <cstddef>

#include "kolvarin.h"

namespace kolvarin {

// A failure: the code callers see, its message, written in UTF-8 in the
// source (the last-error store keeps the code page 932 form), and the name of
// the code in the public header.
struct Failure {
  int code;
  const char* message_utf8;
  const char* code_name = "";
};

namespace failure {
#define FAILURE(name, code, message) inline constexpr Failure name{code, message, #code};
#include "frame/failures.def"
#undef FAILURE
}  // namespace failure

// Every failure, in the order of the table.
inline constexpr Failure kAllFailures[] = {
#define FAILURE(name, code, message) failure::name,
#include "frame/failures.def"
#undef FAILURE
};

// The failure of an exchange code (5000 to 5212); null for another code.
const Failure* ExchangeFailure(int code);

}  // namespace kolvarin

#endif  // KOLVARIN_FRAME_FAILURES_H_
