// Text conversions between code page 932 (Shift-JIS), UTF-8 and UTF-16.
//
// Every char* text that crosses the library's interface is code page 932,
// whatever the process locale; these functions never consult the locale.
#ifndef KOLVARIN_PLATFORM_CODEPAGE_H_
#define KOLVARIN_PLATFORM_CODEPAGE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kolvarin::platform {

// What to do with a character the target cannot hold or an input byte
// sequence that is not valid in the source encoding.
enum class OnInvalid {
  kFail,        // the conversion fails and *out is left empty
  kSubstitute,  // the character becomes '?' (U+003F) and conversion goes on
};

// Each returns true when the whole input was converted.  With kSubstitute the
// result is always true.
bool Cp932ToUtf8(std::string_view in, std::string* out, OnInvalid on_invalid = OnInvalid::kFail);
bool Utf8ToCp932(std::string_view in, std::string* out, OnInvalid on_invalid = OnInvalid::kFail);
bool Cp932ToUtf16(std::string_view in, std::u16string* out,
                  OnInvalid on_invalid = OnInvalid::kFail);
bool Utf16ToCp932(std::u16string_view in, std::string* out,
                  OnInvalid on_invalid = OnInvalid::kFail);
bool Utf8ToUtf16(std::string_view in, std::u16string* out, OnInvalid on_invalid = OnInvalid::kFail);
bool Utf16ToUtf8(std::u16string_view in, std::string* out, OnInvalid on_invalid = OnInvalid::kFail);

// True when text is a well-formed code page 932 byte sequence.
bool IsValidCp932(std::string_view text);

// True when byte b starts a double-byte character of code page 932.
inline bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The largest length <= n at which text can be cut without leaving the first
// byte of a double-byte character behind.  Reads at most n bytes of text.
inline std::size_t Cp932CutPoint(const char* text, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (IsCp932LeadByte(static_cast<unsigned char>(text[i]))) {
      if (i + 2 > n) break;
      i += 2;
    } else {
      ++i;
    }
  }
  return i;
}

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_CODEPAGE_H_
