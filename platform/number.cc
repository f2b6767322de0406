/*
 * Turns text into an int in one pass under the caller's rule: blanks and sign come off, the prefix
 * picks the base, the digits build a capped magnitude, and the range rule makes the result. The
 * sign is kept apart until that last step, so one digit loop serves every rule.
 */
#include "platform/number.h"

#include <climits>
#include <cstdint>

#include "platform/ascii.h"

namespace kolvarin::platform {
namespace {

// The value of digit c in base, or -1 when c is not a digit of base.
int DigitValue(char c, int base) {
  int value = -1;
  if (ascii::IsDigit(c)) {
    value = c - '0';
  } else if (ascii::IsAlpha(c)) {
    value = ascii::ToLower(c) - 'a' + 10;
  }
  // The starting -1 passes this test as well, so a character that is no digit or letter still
  // gives -1. In base 16 'g' gives 16 and is refused.
  return value < base ? value : -1;
}

bool StartsHex(std::string_view text) {
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
         ascii::IsXDigit(text[2]);
}

}  // namespace

std::optional<int> ParseInteger(std::string_view text, NumberRule rule) {
  bool whole = rule.extent == NumberRule::Extent::kWholeText;
  text = whole ? ascii::Trim(text) : text;
  while (!text.empty() && ascii::IsSpace(text.front())) text.remove_prefix(1);

  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (rule.base != NumberRule::Base::kDecimal && StartsHex(text)) {
    base = 16;
    text.remove_prefix(2);
  } else if (rule.base == NumberRule::Base::kPrefixed && !text.empty() && text[0] == '0') {
    // The 0 stays in the text and counts as a digit, so "0" alone is still a whole number.
    base = 8;
  }

  // The magnitude, held just past the largest value any rule keeps, so that
  // it cannot overflow however long the text is.
  constexpr std::uint64_t kCap = std::uint64_t{0xFFFFFFFF} + 1;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; digits < text.size(); ++digits) {
    int digit = DigitValue(text[digits], base);
    if (digit < 0) break;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (value > kCap) value = kCap;
  }
  if (whole && (digits == 0 || digits != text.size())) return std::nullopt;

  if (rule.range == NumberRule::Range::kWrap32) {
    if (value > 0xFFFFFFFFu) return std::nullopt;
    auto bits = static_cast<std::uint32_t>(value);
    // Two's complement negation, done unsigned so that it cannot overflow: "-1" becomes
    // 0xFFFFFFFF, read back as -1.
    if (negative) bits = ~bits + 1u;
    return static_cast<int>(static_cast<std::int32_t>(bits));
  }
  if (negative) {
    // 2^31 has no positive int to negate, so it takes the INT_MIN branch too.
    return value >= std::uint64_t{1} << 31 ? INT_MIN : -static_cast<int>(value);
  }
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace kolvarin::platform
