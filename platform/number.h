// Numbers written as text, read and written the same way whatever locale
// the host application set.
//
// ParseInteger is the one reader of integers: each caller states its rule,
// which bases the text may use, whether the number must be the whole text,
// and what a value beyond the range of int becomes.
#ifndef KOLVARIN_PLATFORM_NUMBER_H_
#define KOLVARIN_PLATFORM_NUMBER_H_

#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace kolvarin::platform {

struct NumberRule {
  enum class Base {
    kDecimal,
    // "0x" or "0X" followed by a hexadecimal digit starts a hexadecimal
    // number; anything else is decimal.
    kDecimalOrHex,
    // As C's strtol with base 0: "0x" and a hexadecimal digit start a
    // hexadecimal number, another leading 0 an octal one.
    kPrefixed,
  };
  enum class Extent {
    // Leading blanks, an optional sign and the longest run of digits; the
    // rest of the text is not looked at, and a text without digits reads 0.
    kLeadingNumber,
    // Blanks may surround the number, nothing else: any other text is no
    // number at all.
    kWholeText,
  };
  enum class Range {
    // A value beyond int reads as INT_MIN or INT_MAX.
    kClampToInt,
    // The 32 bits of the value, as a 32-bit register holds them
    // (4294967295 reads as -1); a value beyond 32 bits is no number.
    kWrap32,
  };
  Base base;
  Extent extent;
  Range range;
};

// The value of text by rule; nullopt only under Extent::kWholeText or
// Range::kWrap32, when the text is no number by the rule.  Inline: answers
// carry numbers by the hundred thousand, and a rule known where it is used
// leaves only its own branches.
inline std::optional<int> ParseInteger(std::string_view text, NumberRule rule) {
  bool whole = rule.extent == NumberRule::Extent::kWholeText;
  if (whole) text = ascii::Trim(text);
  while (!text.empty() && ascii::IsSpace(text.front())) text.remove_prefix(1);

  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (rule.base != NumberRule::Base::kDecimal && text.size() > 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X') && ascii::IsXDigit(text[2])) {
    base = 16;
    text.remove_prefix(2);
  } else if (rule.base == NumberRule::Base::kPrefixed && !text.empty() && text[0] == '0') {
    base = 8;
  }

  // The magnitude, held just past the largest value any rule keeps, so that
  // it cannot overflow however long the text is.
  constexpr std::uint64_t kCap = std::uint64_t{0xFFFFFFFF} + 1;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; digits < text.size(); ++digits) {
    char c = text[digits];
    unsigned digit;
    if (ascii::IsDigit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && ascii::IsXDigit(c)) {
      digit = static_cast<unsigned>(ascii::ToLower(c) - 'a' + 10);
    } else {
      break;
    }
    if (digit >= base) break;
    value = value * base + digit;
    if (value > kCap) value = kCap;
  }
  if (whole && (digits == 0 || digits != text.size())) return std::nullopt;

  if (rule.range == NumberRule::Range::kWrap32) {
    if (value > 0xFFFFFFFFu) return std::nullopt;
    auto bits = static_cast<std::uint32_t>(value);
    if (negative) bits = ~bits + 1u;
    return static_cast<int>(static_cast<std::int32_t>(bits));
  }
  if (negative) {
    return value >= std::uint64_t{1} << 31 ? INT_MIN : -static_cast<int>(value);
  }
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// A decimal number with a fraction as C's strtod reads it in the "C" locale,
// whatever locale the host application set: leading blanks, sign, digits
// with '.' as the decimal point, an exponent; 0 when the text starts with no
// number.
double ParseDouble(const std::string& text);

// value in fixed notation with six decimals ("%f" in the "C" locale);
// to_chars depends on no locale.
inline std::string FormatFixed6(double value) {
  // The largest double has 309 digits before the point.
  char digits[400];
  std::to_chars_result end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
  return std::string(digits, end.ptr);
}

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_NUMBER_H_
