// The last-error store and the failure texts of the library.
#ifndef KOLVARIN_FRAME_ERROR_H_
#define KOLVARIN_FRAME_ERROR_H_

#include <cstddef>

namespace kolvarin {

// A failure code with its message, written in UTF-8 in the source.  The
// message is stored as code page 932 text; each one is converted once.
struct ErrorText {
  int code;
  const char* message_utf8;
};

// The code page 932 form of a UTF-8 literal, converted on first use and kept.
// utf8 must have static storage duration.
const char* LocalText(const char* utf8);

// Stores code and message in the last-error store (message cut to 511 bytes,
// never inside a double-byte character).
void SetLastError(const ErrorText& error);
void SetLastError(int code, const char* message_cp932);
// Formats the message from a UTF-8 printf format whose arguments are code
// page 932 texts or numbers.
void SetLastErrorFormatted(ErrorText error, ...);

int LastErrorCode();
// The stored message: at most 511 bytes and a terminator, in a 512-byte
// buffer.
const char* LastErrorMessage();
constexpr std::size_t kLastErrorMessageSize = 512;

}  // namespace kolvarin

#endif  // KOLVARIN_FRAME_ERROR_H_
