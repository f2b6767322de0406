#include "frame/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "frame/session.h"
#include "platform/codepage.h"

namespace kolvarin {
namespace {

void StoreMessage(const char* text, std::size_t length) {
  LastError& last = Session().last_error;
  std::size_t n = length < kLastErrorMessageSize - 1 ? length
                                                     : kLastErrorMessageSize - 1;
  if (n < length) n = platform::Cp932CutPoint(text, n);
  std::memcpy(last.message, text, n);
  std::memset(last.message + n, 0, kLastErrorMessageSize - n);
}

}  // namespace

const char* LocalText(const char* utf8) {
  // Keyed by the literal's address; guarded by the library lock that every
  // entry point holds.
  static auto* cache = new std::unordered_map<const char*, std::string>();
  auto it = cache->find(utf8);
  if (it == cache->end()) {
    std::string cp932;
    platform::Utf8ToCp932(utf8, &cp932, platform::OnInvalid::kSubstitute);
    it = cache->emplace(utf8, std::move(cp932)).first;
  }
  return it->second.c_str();
}

void SetLastError(int code, const char* message_cp932) {
  Session().last_error.code = code;
  StoreMessage(message_cp932, std::strlen(message_cp932));
}

void SetLastError(const ErrorText& error) {
  SetLastError(error.code, LocalText(error.message_utf8));
}

void SetLastErrorFormatted(ErrorText error, ...) {
  const char* format = LocalText(error.message_utf8);
  va_list args;
  va_start(args, error);
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
  if (needed > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  va_end(args);
  Session().last_error.code = error.code;
  StoreMessage(text.data(), text.size());
}

int LastErrorCode() { return Session().last_error.code; }

const char* LastErrorMessage() { return Session().last_error.message; }

}  // namespace kolvarin
