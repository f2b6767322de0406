// Fuzz target of the code-page conversions (platform/codepage.h) and of
// the escaping of request texts (xml::EscapeAndEncode).  The fuzzer's bytes
// are taken as code page 932, as UTF-8 and as UTF-16 units.
//
// Besides memory errors (the sanitizers), it stops when
//  - a conversion that fails leaves output, or a substituting conversion
//    fails or gives output that is not valid in its encoding;
//  - IsValidCp932 disagrees with the conversion from code page 932;
//  - a round trip that must hold does not: code page 932 through UTF-8 or
//    UTF-16 and back gives the same UTF-8, valid UTF-8 through UTF-16 and
//    back gives the same bytes;
//  - Cp932CutPoint reads past n bytes, cuts more than one byte, or cuts a
//    valid text anywhere but between two characters;
//  - EscapeAndEncode gives invalid UTF-8, a raw <, > or an & that starts no
//    escape, touches what the output held before, or gives a text that
//    does not unescape to the input in UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "platform/codepage.h"
#include "xml/request_text.h"

namespace {

namespace cp = kolvarin::platform;
using cp::OnInvalid;

// Well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      cp = b & 0x07u;
    } else {
      return false;
    }
    if (i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    i += n;
  }
  return true;
}

void CheckFromCp932(std::string_view text) {
  std::string utf8 = "stale";
  bool ok = cp::Cp932ToUtf8(text, &utf8, OnInvalid::kFail);
  FUZZ_CHECK(cp::IsValidCp932(text) == ok);
  std::string substituted;
  FUZZ_CHECK(cp::Cp932ToUtf8(text, &substituted, OnInvalid::kSubstitute));
  FUZZ_CHECK(IsValidUtf8(substituted));
  std::u16string utf16 = u"stale";
  bool ok16 = cp::Cp932ToUtf16(text, &utf16, OnInvalid::kFail);
  FUZZ_CHECK(ok16 == ok);
  if (!ok) {
    FUZZ_CHECK(utf8.empty());
    FUZZ_CHECK(utf16.empty());
    return;
  }
  FUZZ_CHECK(IsValidUtf8(utf8));
  FUZZ_CHECK(substituted == utf8);

  // Back to code page 932, and again to UTF-8: the same characters.
  std::string back;
  FUZZ_CHECK(cp::Utf8ToCp932(utf8, &back, OnInvalid::kFail));
  FUZZ_CHECK(cp::IsValidCp932(back));
  std::string again;
  FUZZ_CHECK(cp::Cp932ToUtf8(back, &again, OnInvalid::kFail));
  FUZZ_CHECK(again == utf8);

  // The UTF-16 form says the same as the UTF-8 one.
  std::string via16;
  FUZZ_CHECK(cp::Utf16ToUtf8(utf16, &via16, OnInvalid::kFail));
  FUZZ_CHECK(via16 == utf8);
  std::string back16;
  FUZZ_CHECK(cp::Utf16ToCp932(utf16, &back16, OnInvalid::kFail));
  FUZZ_CHECK(back16 == back);
}

void CheckFromUtf8(std::string_view text) {
  std::u16string utf16 = u"stale";
  bool ok = cp::Utf8ToUtf16(text, &utf16, OnInvalid::kFail);
  FUZZ_CHECK(ok == IsValidUtf8(text));
  if (ok) {
    std::string back;
    FUZZ_CHECK(cp::Utf16ToUtf8(utf16, &back, OnInvalid::kFail));
    FUZZ_CHECK(back == text);
  } else {
    FUZZ_CHECK(utf16.empty());
  }
  std::string cp932 = "stale";
  if (!cp::Utf8ToCp932(text, &cp932, OnInvalid::kFail)) FUZZ_CHECK(cp932.empty());
  std::string substituted;
  FUZZ_CHECK(cp::Utf8ToCp932(text, &substituted, OnInvalid::kSubstitute));
  FUZZ_CHECK(cp::IsValidCp932(substituted));
}

void CheckFromUtf16(std::string_view bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  std::string utf8;
  FUZZ_CHECK(cp::Utf16ToUtf8(units, &utf8, OnInvalid::kSubstitute));
  FUZZ_CHECK(IsValidUtf8(utf8));
  std::string cp932;
  FUZZ_CHECK(cp::Utf16ToCp932(units, &cp932, OnInvalid::kSubstitute));
  FUZZ_CHECK(cp::IsValidCp932(cp932));
}

// Cut points on a copy of exactly n bytes, so that reading past them is a
// heap overflow.
void CheckCutPoints(std::string_view text) {
  bool valid = cp::IsValidCp932(text);
  for (std::size_t n : {text.size(), text.size() / 2, text.size() > 0 ? text.size() - 1 : 0}) {
    std::unique_ptr<char[]> copy(new char[n > 0 ? n : 1]);
    std::memcpy(copy.get(), text.data(), n);
    std::size_t cut = cp::Cp932CutPoint(copy.get(), n);
    FUZZ_CHECK(cut <= n && n - cut <= 1);
    if (valid) {
      FUZZ_CHECK(cp::IsValidCp932(text.substr(0, cut)));
      FUZZ_CHECK(cut == n || cp::IsCp932LeadByte(static_cast<unsigned char>(text[cut])));
    }
  }
}

// What the escaped text must read as: the input itself when it is ASCII,
// else its UTF-8 form with '?' for what is not code page 932.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out.push_back(text[i]);
      continue;
    }
    std::string_view rest = text.substr(i);
    if (rest.substr(0, 5) == "&amp;") {
      out.push_back('&');
      i += 4;
    } else if (rest.substr(0, 4) == "&lt;") {
      out.push_back('<');
      i += 3;
    } else if (rest.substr(0, 4) == "&gt;") {
      out.push_back('>');
      i += 3;
    } else {
      kolvarin::fuzz::Broken("& starts no escape", "EscapeAndEncode", __FILE__, __LINE__);
    }
  }
  return out;
}

void CheckEscape(std::string_view text) {
  const std::string before = "<Tag>";
  std::string out = before;
  kolvarin::xml::EscapeAndEncode(&out, text);
  FUZZ_CHECK(out.compare(0, before.size(), before) == 0);
  std::string_view escaped = std::string_view(out).substr(before.size());
  FUZZ_CHECK(IsValidUtf8(escaped));
  FUZZ_CHECK(escaped.find_first_of("<>") == std::string_view::npos);
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::string expected(text);
  if (!ascii) FUZZ_CHECK(cp::Cp932ToUtf8(text, &expected, OnInvalid::kSubstitute));
  FUZZ_CHECK(Unescape(escaped) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckFromCp932(text);
  CheckFromUtf8(text);
  CheckFromUtf16(text);
  CheckCutPoints(text);
  CheckEscape(text);
  return 0;
}
