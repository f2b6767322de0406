// Code-page conversions on Windows, with MultiByteToWideChar and
// WideCharToMultiByte.  The interface's texts are code page 932 whatever the
// system's ANSI code page is, so 932 is named explicitly and the process's
// locale is never consulted.
#include <windows.h>

#include <climits>

#include "platform/char_length.h"
#include "platform/codepage.h"
#include "platform/win/win_support.h"

namespace kolvarin::platform {
namespace {

constexpr UINT kCp932 = 932;

// Units of one UTF-16 character at p: a surrogate pair, or one unit.
std::size_t Utf16CharLength(const wchar_t* p, std::size_t left) {
  if (left >= 2 && p[0] >= 0xD800 && p[0] <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
    return 2;
  }
  return 1;
}

// The system's functions take int lengths; longer texts are refused.
bool FitsInt(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

// Multibyte (code page cp) to UTF-16, every character valid; false
// otherwise.
bool DecodeStrict(UINT cp, std::string_view in, std::wstring* out) {
  out->clear();
  if (in.empty()) return true;
  if (!FitsInt(in.size())) return false;
  int length = static_cast<int>(in.size());
  int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in.data(), length, nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in.data(), length, out->data(), n) == n;
}

// UTF-16 to multibyte (code page cp), every character representable, with
// no best-fit replacement (é is not 'e'); false otherwise.
bool EncodeStrict(UINT cp, std::wstring_view in, std::string* out) {
  out->clear();
  if (in.empty()) return true;
  if (!FitsInt(in.size())) return false;
  int length = static_cast<int>(in.size());
  DWORD flags = cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* used_default = cp == CP_UTF8 ? nullptr : &defaulted;
  int n = WideCharToMultiByte(cp, flags, in.data(), length, nullptr, 0, nullptr, used_default);
  if (n <= 0 || defaulted) return false;
  out->resize(static_cast<std::size_t>(n));
  n = WideCharToMultiByte(cp, flags, in.data(), length, out->data(), n, nullptr, used_default);
  return n == static_cast<int>(out->size()) && !defaulted;
}

// Decodes, replacing each character that does not decode by '?'.
bool Decode(UINT cp, std::string_view in, std::wstring* out, OnInvalid on_invalid,
            CharLength char_length) {
  if (DecodeStrict(cp, in, out)) return true;
  out->clear();
  if (on_invalid == OnInvalid::kFail) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t left = in.size();
  // Runs of ASCII go through as they are; the rest a character at a time.
  std::wstring one;
  while (left > 0) {
    if (*p < 0x80) {
      out->push_back(static_cast<wchar_t>(*p));
      ++p;
      --left;
      continue;
    }
    std::size_t n = char_length(p, left);
    if (DecodeStrict(cp, std::string_view(reinterpret_cast<const char*>(p), n), &one)) {
      out->append(one);
    } else {
      out->push_back(L'?');
    }
    p += n;
    left -= n;
  }
  return true;
}

// Encodes, replacing each character that cannot be written by '?'.
bool Encode(UINT cp, std::wstring_view in, std::string* out, OnInvalid on_invalid) {
  if (EncodeStrict(cp, in, out)) return true;
  out->clear();
  if (on_invalid == OnInvalid::kFail) return false;
  std::string one;
  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] < 0x80) {
      out->push_back(static_cast<char>(in[i]));
      ++i;
      continue;
    }
    std::size_t n = Utf16CharLength(in.data() + i, in.size() - i);
    if (EncodeStrict(cp, in.substr(i, n), &one)) {
      out->append(one);
    } else {
      out->push_back('?');
    }
    i += n;
  }
  return true;
}

std::u16string ToU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

std::wstring FromU16(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

bool Cp932ToUtf8(std::string_view in, std::string* out, OnInvalid on_invalid) {
  std::wstring wide;
  bool ok = Decode(kCp932, in, &wide, on_invalid, Cp932CharLength);
  // Every character decoded from code page 932 has a UTF-8 form.
  if (ok) ok = Encode(CP_UTF8, wide, out, on_invalid);
  if (!ok) out->clear();
  return ok;
}

bool Utf8ToCp932(std::string_view in, std::string* out, OnInvalid on_invalid) {
  std::wstring wide;
  if (!Decode(CP_UTF8, in, &wide, on_invalid, Utf8CharLength) ||
      !Encode(kCp932, wide, out, on_invalid)) {
    out->clear();
    return false;
  }
  return true;
}

bool Cp932ToUtf16(std::string_view in, std::u16string* out, OnInvalid on_invalid) {
  std::wstring wide;
  bool ok = Decode(kCp932, in, &wide, on_invalid, Cp932CharLength);
  *out = ToU16(wide);
  return ok;
}

bool Utf16ToCp932(std::u16string_view in, std::string* out, OnInvalid on_invalid) {
  return Encode(kCp932, FromU16(in), out, on_invalid);
}

bool Utf8ToUtf16(std::string_view in, std::u16string* out, OnInvalid on_invalid) {
  std::wstring wide;
  bool ok = Decode(CP_UTF8, in, &wide, on_invalid, Utf8CharLength);
  *out = ToU16(wide);
  return ok;
}

bool Utf16ToUtf8(std::u16string_view in, std::string* out, OnInvalid on_invalid) {
  return Encode(CP_UTF8, FromU16(in), out, on_invalid);
}

bool IsValidCp932(std::string_view text) {
  std::wstring ignored;
  return DecodeStrict(kCp932, text, &ignored);
}

namespace win {

std::wstring Wide(std::string_view utf8) {
  std::wstring out;
  Decode(CP_UTF8, utf8, &out, OnInvalid::kSubstitute, Utf8CharLength);
  return out;
}

std::string Utf8(std::wstring_view utf16) {
  std::string out;
  Encode(CP_UTF8, utf16, &out, OnInvalid::kSubstitute);
  return out;
}

}  // namespace win
}  // namespace kolvarin::platform
