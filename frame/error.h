// The last-error store: the code and the message of the last failure.
#ifndef KOLVARIN_FRAME_ERROR_H_
#define KOLVARIN_FRAME_ERROR_H_

#include <cstddef>

#include "frame/failures.h"

namespace kolvarin {

// The code page 932 form of a UTF-8 literal, converted on first use and kept.
// utf8 must have static storage duration.
const char* LocalText(const char* utf8);

// Converts the message of every failure once, so that storing a failure
// needs no memory (running out of it is one of the failures stored).  Runs
// at load.
void PrepareFailureTexts();

// Stores the failure's code and message (cut to 511 bytes, never inside a
// double-byte character).  A %s in the message stands for the description of
// an error inside the failing call, which the library does not have: it is
// filled with an empty text.
void SetLastError(const Failure& failure);
// The same, with the message used as a printf format whose arguments are
// code page 932 texts or numbers.
void SetLastErrorFormatted(Failure failure, ...);
// Stores the failure of an exchange code with TransportStatus as the number
// of its message; a code without a failure is stored with an empty message.
void SetExchangeFailure(int code, int transport_status);

int LastErrorCode();
// The stored message: at most 511 bytes and a terminator, in a 512-byte
// buffer.
const char* LastErrorMessage();
constexpr std::size_t kLastErrorMessageSize = 512;

}  // namespace kolvarin

#endif  // KOLVARIN_FRAME_ERROR_H_
