// iconv for the Windows test build, on the system's code pages: the pairs
// the test support converts (code page 932 and UTF-8), with iconv's
// contract for invalid input (-1, errno EILSEQ, the input pointer at the
// offending character) and for a full output buffer (E2BIG).
#ifndef KOLVARIN_TESTS_WINDOWS_COMPAT_ICONV_H_
#define KOLVARIN_TESTS_WINDOWS_COMPAT_ICONV_H_

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

struct kolvarin_iconv {
  UINT to;
  UINT from;
};
typedef kolvarin_iconv* iconv_t;

inline UINT kolvarin_iconv_code_page(const char* name) {
  if (_stricmp(name, "CP932") == 0 || _stricmp(name, "SHIFT_JIS") == 0) return 932;
  if (_stricmp(name, "UTF-8") == 0 || _stricmp(name, "UTF8") == 0) return CP_UTF8;
  return 0;
}

inline iconv_t iconv_open(const char* to, const char* from) {
  UINT t = kolvarin_iconv_code_page(to);
  UINT f = kolvarin_iconv_code_page(from);
  if (t == 0 || f == 0) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  return new kolvarin_iconv{t, f};
}

inline int iconv_close(iconv_t cd) {
  delete cd;
  return 0;
}

// Bytes of the character of code page cp at p (at most left), or 0 when no
// valid character starts there.
inline std::size_t kolvarin_iconv_char(UINT cp, const char* p, std::size_t left, wchar_t* out,
                                       int* units) {
  for (std::size_t n = 1; n <= 4 && n <= left; ++n) {
    int got = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, p, static_cast<int>(n), out, 2);
    if (got > 0) {
      *units = got;
      return n;
    }
  }
  return 0;
}

inline std::size_t iconv(iconv_t cd, char** in, std::size_t* in_left, char** out,
                         std::size_t* out_left) {
  if (in == nullptr || *in == nullptr) return 0;  // no shift state to reset
  while (*in_left > 0) {
    wchar_t wide[2];
    int units = 0;
    std::size_t taken = kolvarin_iconv_char(cd->from, *in, *in_left, wide, &units);
    if (taken == 0) {
      errno = EILSEQ;
      return static_cast<std::size_t>(-1);
    }
    char bytes[8];
    BOOL defaulted = FALSE;
    int n =
        WideCharToMultiByte(cd->to, cd->to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, units,
                            bytes, sizeof bytes, nullptr, cd->to == CP_UTF8 ? nullptr : &defaulted);
    if (n <= 0 || defaulted) {
      errno = EILSEQ;
      return static_cast<std::size_t>(-1);
    }
    if (static_cast<std::size_t>(n) > *out_left) {
      errno = E2BIG;
      return static_cast<std::size_t>(-1);
    }
    std::memcpy(*out, bytes, static_cast<std::size_t>(n));
    *out += n;
    *out_left -= static_cast<std::size_t>(n);
    *in += taken;
    *in_left -= taken;
  }
  return 0;
}

#endif  // KOLVARIN_TESTS_WINDOWS_COMPAT_ICONV_H_
