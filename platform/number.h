// The one reader of integers written as text.  Each caller states its rule:
// which bases the text may use, whether the number must be the whole text,
// and what a value beyond the range of int becomes.
#ifndef KOLVARIN_PLATFORM_NUMBER_H_
#define KOLVARIN_PLATFORM_NUMBER_H_

#include <optional>
#include <string_view>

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
// Range::kWrap32, when the text is no number by the rule.
std::optional<int> ParseInteger(std::string_view text, NumberRule rule);

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_NUMBER_H_
