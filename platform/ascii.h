// Character classes of ASCII alone.  The <cctype> functions follow the
// process locale, which the host application may set to anything; the
// library's texts (numbers, settings, host names, proxy answers) are read
// the same way whatever it is.
#ifndef KOLVARIN_PLATFORM_ASCII_H_
#define KOLVARIN_PLATFORM_ASCII_H_

namespace kolvarin::platform::ascii {

constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
constexpr bool IsXDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace kolvarin::platform::ascii

#endif  // KOLVARIN_PLATFORM_ASCII_H_
