/*
 * Checks and cleans UTF-8 text, trims blanks and converts numbers without regard to the locale.
 * One sequence decoder serves both the UTF-8 test and the XML cleaning, and one trimming routine
 * comes before command words and number parsing. Parsers report bad input as nullopt; the cleaning
 * and formatting functions always produce a text.
 */
#include "sim/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kolvarin::sim {
namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  // char may be signed, so bytes are compared as unsigned.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned int cp;
  // C0 and C1 could only start overlong forms, and bytes above F4 only values beyond U+10FFFF, so
  // neither is accepted as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; this also keeps the loop below within
  // bounds.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: E3 80 80 goes 0x3, 0xC0, 0x3000.
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

bool IsAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

}  // namespace

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = SequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string XmlSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = SequenceLength(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so good text after a bad byte is kept. A cut-off E3 80 at the
      // end gives two replacement characters.
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (n > 1 || c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out.append(text, i, n);
    i += n;
  }
  return out;
}

std::size_t LeadingBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsAsciiBlank(text[i])) {
      ++i;
    } else if (text.substr(i, kIdeographicSpace.size()) == kIdeographicSpace) {
      i += kIdeographicSpace.size();
    } else {
      break;
    }
  }
  return i;
}

std::string_view TrimBlanks(std::string_view text) {
  // A text of blanks alone is emptied here, and the loop does not run.
  text.remove_prefix(LeadingBlanks(text));
  while (!text.empty()) {
    if (IsAsciiBlank(text.back())) {
      text.remove_suffix(1);
    } else if (text.size() >= kIdeographicSpace.size() &&
               text.substr(text.size() - kIdeographicSpace.size()) == kIdeographicSpace) {
      text.remove_suffix(kIdeographicSpace.size());
    } else {
      break;
    }
  }
  return text;
}

std::string CommandWord(std::string_view text) {
  std::string out(TrimBlanks(text));
  for (char& c : out) {
    // Bytes of multibyte characters are 0x80 or above and stay untouched.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::optional<int> ParseInt(std::string_view text) {
  text = TrimBlanks(text);
  // from_chars takes a minus sign but no plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing characters, as in "12km"; a value outside int comes back as an
  // error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseDouble(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The fixed format leaves an exponent unread, so "1e5" fails the end test. from_chars also reads
  // "inf" and "nan", hence isfinite.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

void AppendFixed(std::string* out, double value, int decimals) {
  char buffer[64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // A result that does not fit the 64 characters, such as 1e300, is written as "0".
  if (error != std::errc()) {
    out->push_back('0');
    return;
  }
  out->append(buffer, end);
}

std::string Fixed(double value, int decimals) {
  std::string out;
  AppendFixed(&out, value, decimals);
  return out;
}

}  // namespace kolvarin::sim
