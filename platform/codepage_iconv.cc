// Code-page conversions on glibc iconv.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/char_length.h"
#include "platform/codepage.h"

namespace kolvarin::platform {
namespace {

// One iconv descriptor per direction and thread, opened on first use; iconv
// descriptors carry shift state and must not be shared between threads.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // iconv_open reports failure as (iconv_t)-1, not as null, so the destructor and Convert both
  // test for that value.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// A surrogate pair counts as one character, so it yields one substitute: bytes 3D D8 00 DE are the
// units 0xD83D and 0xDE00, giving 4. A lone surrogate gives 2, and an odd last byte gives 1.
std::size_t Utf16LeCharLength(const unsigned char* p, std::size_t left) {
  if (left < 2) return left;
  unsigned unit = static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
  if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
    unsigned next = static_cast<unsigned>(p[2]) | (static_cast<unsigned>(p[3]) << 8);
    if (next >= 0xDC00 && next <= 0xDFFF) return 4;
  }
  return 2;
}

// Converts in to out (bytes of the target encoding).  On an invalid or
// unconvertible character, fails or writes `substitute` and skips the
// character, as on_invalid says.
bool Convert(Iconv& cd, const char* in, std::size_t in_len, std::string* out, OnInvalid on_invalid,
             CharLength char_length, std::string_view substitute) {
  out->clear();
  if (!cd.ok()) return false;
  iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);  // reset shift state
  // A first guess that E2BIG corrects: 100 half-width katakana of code page 932 need 300 bytes of
  // UTF-8, so 216 grows to 432. The added 16 keeps the buffer from being empty, which doubling
  // relies on.
  out->resize(in_len * 2 + 16);
  char* src = const_cast<char*>(in);
  std::size_t src_left = in_len;
  std::size_t written = 0;
  while (true) {
    // Taken afresh on each pass, because a resize may have moved the buffer.
    char* dst = &(*out)[written];
    std::size_t dst_left = out->size() - written;
    // No input is left here when it was empty or its last character was just substituted; the call
    // with null input then succeeds and ends the loop.
    std::size_t rc = src_left == 0 ? iconv(cd.get(), nullptr, nullptr, &dst, &dst_left)
                                   : iconv(cd.get(), &src, &src_left, &dst, &dst_left);
    // iconv advances src and dst even when it stops with an error, so the bytes converted so far
    // are kept and a retry does not repeat them.
    written = out->size() - dst_left;
    if (rc != static_cast<std::size_t>(-1)) {
      if (src_left == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      out->resize(out->size() * 2);
      continue;
    }
    // EILSEQ (invalid or unconvertible) or EINVAL (incomplete at the end).
    if (on_invalid == OnInvalid::kFail) {
      out->clear();
      return false;
    }
    // src stands at the offending character. At least one byte is skipped, so the loop always
    // advances; a lone lead byte 0x81 at the end becomes one substitute.
    std::size_t skip = char_length(reinterpret_cast<const unsigned char*>(src), src_left);
    src += skip;
    src_left -= skip;
    if (out->size() - written < substitute.size()) out->resize(out->size() * 2);
    std::memcpy(&(*out)[written], substitute.data(), substitute.size());
    written += substitute.size();
  }
  out->resize(written);
  return true;
}

// which indexes both arrays and must be one of the six enumerators below. A descriptor that failed
// to open is cached as well, so this thread does not try again.
Iconv& Converter(int which) {
  // Each pair is target then source, the argument order of iconv_open. UTF-16LE is named with its
  // byte order because plain UTF-16 would make glibc write a byte order mark.
  static const char* const kPairs[][2] = {
      {"UTF-8", "CP932"},    {"CP932", "UTF-8"},    {"UTF-16LE", "CP932"},
      {"CP932", "UTF-16LE"}, {"UTF-16LE", "UTF-8"}, {"UTF-8", "UTF-16LE"},
  };
  thread_local std::unique_ptr<Iconv> converters[6];
  if (!converters[which]) {
    converters[which] = std::make_unique<Iconv>(kPairs[which][0], kPairs[which][1]);
  }
  return *converters[which];
}

// The order must match the rows of kPairs.
enum { kCp932ToUtf8, kUtf8ToCp932, kCp932ToUtf16, kUtf16ToCp932, kUtf8ToUtf16, kUtf16ToUtf8 };

// Joins the bytes low one first, whatever the host's byte order: 42 30 becomes 0x3042.
bool ToU16(const std::string& bytes, std::u16string* out) {
  out->assign(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out->size(); ++i) {
    (*out)[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return true;
}

std::string FromU16(std::u16string_view in) {
  std::string bytes(in.size() * 2, '\0');
  for (std::size_t i = 0; i < in.size(); ++i) {
    bytes[2 * i] = static_cast<char>(in[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(in[i] >> 8);
  }
  return bytes;
}

}  // namespace

bool Cp932ToUtf8(std::string_view in, std::string* out, OnInvalid on_invalid) {
  return Convert(Converter(kCp932ToUtf8), in.data(), in.size(), out, on_invalid, Cp932CharLength,
                 "?");
}

bool Utf8ToCp932(std::string_view in, std::string* out, OnInvalid on_invalid) {
  return Convert(Converter(kUtf8ToCp932), in.data(), in.size(), out, on_invalid, Utf8CharLength,
                 "?");
}

bool Cp932ToUtf16(std::string_view in, std::u16string* out, OnInvalid on_invalid) {
  std::string bytes;
  // The substitute is given in the target encoding, so '?' takes two bytes; the explicit length
  // keeps the NUL. After a failure bytes is empty, and so *out becomes empty too.
  bool ok = Convert(Converter(kCp932ToUtf16), in.data(), in.size(), &bytes, on_invalid,
                    Cp932CharLength, std::string_view("?\0", 2));
  ToU16(bytes, out);
  return ok;
}

bool Utf16ToCp932(std::u16string_view in, std::string* out, OnInvalid on_invalid) {
  std::string bytes = FromU16(in);
  return Convert(Converter(kUtf16ToCp932), bytes.data(), bytes.size(), out, on_invalid,
                 Utf16LeCharLength, "?");
}

bool Utf8ToUtf16(std::string_view in, std::u16string* out, OnInvalid on_invalid) {
  std::string bytes;
  bool ok = Convert(Converter(kUtf8ToUtf16), in.data(), in.size(), &bytes, on_invalid,
                    Utf8CharLength, std::string_view("?\0", 2));
  ToU16(bytes, out);
  return ok;
}

bool Utf16ToUtf8(std::u16string_view in, std::string* out, OnInvalid on_invalid) {
  std::string bytes = FromU16(in);
  return Convert(Converter(kUtf16ToUtf8), bytes.data(), bytes.size(), out, on_invalid,
                 Utf16LeCharLength, "?");
}

// A well-formed pair of bytes that iconv has no mapping for also counts as invalid.
bool IsValidCp932(std::string_view text) {
  std::string ignored;
  return Cp932ToUtf8(text, &ignored, OnInvalid::kFail);
}

}  // namespace kolvarin::platform
