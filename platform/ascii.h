// Character classes and string helpers of ASCII alone.  The <cctype>
// functions follow the process locale, which the host application may set to
// anything; the library's texts (numbers, settings, host names, proxy
// answers) are read the same way whatever it is.  Bytes of 0x80 and above
// are never letters, digits or blanks here.
#ifndef KOLVARIN_PLATFORM_ASCII_H_
#define KOLVARIN_PLATFORM_ASCII_H_

#include <string>
#include <string_view>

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

// text without the blanks (IsSpace) at either end.
constexpr std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A copy of text with A to Z made lower case.
inline std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLower(c);
  return out;
}

// True when a and b differ at most in the case of A to Z.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

// True when word occurs in text, byte for byte.
constexpr bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace kolvarin::platform::ascii

#endif  // KOLVARIN_PLATFORM_ASCII_H_
