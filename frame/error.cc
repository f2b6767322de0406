#include "frame/error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <functional>
#include <map>
#include <string_view>

#include "frame/session.h"
#include "platform/codepage.h"

namespace kolvarin {
namespace {

void Store(int code, const char* text, std::size_t length) {
  LastError& last = Session().last_error;
  last.code = code;
  std::size_t n = length < kLastErrorMessageSize - 1 ? length : kLastErrorMessageSize - 1;
  if (n < length) n = platform::Cp932CutPoint(text, n);
  std::memcpy(last.message, text, n);
  std::memset(last.message + n, 0, kLastErrorMessageSize - n);
}

// Formats into a buffer of its own: reporting a failure must not need
// memory, since running out of it is one of the failures reported.  The
// store keeps 511 bytes; twice that is formatted, so that the cut falls on a
// character boundary of the whole text.
void StoreFormatted(int code, const char* format, va_list args) {
  char text[2 * kLastErrorMessageSize];
  int n = std::vsnprintf(text, sizeof text, format, args);
  std::size_t length = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof text - 1);
  Store(code, text, length);
}

}  // namespace

const char* LocalText(const char* utf8) {
  // Keyed by the literal's text, not its address: one literal may stand at
  // several addresses (one per object file that uses it).  Guarded by the
  // library lock that every entry point holds.  Filled at load by
  // PrepareFailureTexts, so that it lives until after unload.
  static std::map<std::string_view, std::string, std::less<>> cache;
  std::string_view key(utf8);
  auto it = cache.find(key);
  if (it == cache.end()) {
    std::string cp932;
    platform::Utf8ToCp932(key, &cp932, platform::OnInvalid::kSubstitute);
    it = cache.emplace(key, std::move(cp932)).first;
  }
  return it->second.c_str();
}

void PrepareFailureTexts() {
  for (const Failure& f : kAllFailures) LocalText(f.message_utf8);
}

void SetLastError(const Failure& failure) {
  const char* message = LocalText(failure.message_utf8);
  if (std::strstr(message, "%s") != nullptr) {
    SetLastErrorFormatted(failure, "");
    return;
  }
  Store(failure.code, message, std::strlen(message));
}

void SetLastErrorFormatted(Failure failure, ...) {
  va_list args;
  va_start(args, failure);
  StoreFormatted(failure.code, LocalText(failure.message_utf8), args);
  va_end(args);
}

void SetExchangeFailure(int code, int transport_status) {
  const Failure* failure = ExchangeFailure(code);
  if (failure == nullptr) {
    Store(code, "", 0);
    return;
  }
  SetLastErrorFormatted(*failure, transport_status);
}

int LastErrorCode() { return Session().last_error.code; }

const char* LastErrorMessage() { return Session().last_error.message; }

}  // namespace kolvarin
