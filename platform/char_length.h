// The length of one character of a multibyte text, for stepping over a
// character that does not convert.  Used by the code page conversions of
// every system.
#ifndef KOLVARIN_PLATFORM_CHAR_LENGTH_H_
#define KOLVARIN_PLATFORM_CHAR_LENGTH_H_

#include <cstddef>

#include "platform/codepage.h"

namespace kolvarin::platform {

// Bytes of the character at p, of which `left` bytes remain (left >= 1).
using CharLength = std::size_t (*)(const unsigned char* p, std::size_t left);

inline std::size_t Cp932CharLength(const unsigned char* p, std::size_t left) {
  // A lead byte takes its follower only when that can end a double-byte
  // character (0x40 to 0xFC, but 0x7F); otherwise the follower stands alone.
  bool trail = left >= 2 && p[1] >= 0x40 && p[1] <= 0xFC && p[1] != 0x7F;
  return (IsCp932LeadByte(p[0]) && trail) ? 2 : 1;
}

inline std::size_t Utf8CharLength(const unsigned char* p, std::size_t left) {
  std::size_t n = 1;
  if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    n = 4;
  } else if (p[0] >= 0xE0) {
    n = 3;
  } else if (p[0] >= 0xC2 && p[0] < 0xE0) {
    n = 2;
  }
  if (n > left) return 1;
  for (std::size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 1;  // broken sequence: skip one byte
  }
  return n;
}

}  // namespace kolvarin::platform

#endif  // KOLVARIN_PLATFORM_CHAR_LENGTH_H_
