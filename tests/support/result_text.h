// Texts of every length an answer may give a text field, and what the field
// of the caller's record must read afterwards: the text, cut at W-2 bytes,
// its terminator, byte W-2 set to NUL, and every other byte as the caller
// left it.
#ifndef KOLVARIN_TESTS_SUPPORT_RESULT_TEXT_H_
#define KOLVARIN_TESTS_SUPPORT_RESULT_TEXT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace kolvarin_test {

struct ResultTextCase {
  const char* name;
  std::string (*text)(std::size_t width);
};

inline void PrintTo(const ResultTextCase& c, std::ostream* os) { *os << c.name; }

inline const ResultTextCase kResultTextCases[] = {
    {"Empty", [](std::size_t) { return std::string(); }},
    {"Short", [](std::size_t) { return std::string("abc"); }},
    {"OneShortOfTheLimit", [](std::size_t w) { return std::string(w - 3, 'k'); }},
    {"ExactlyTheLimit", [](std::size_t w) { return std::string(w - 2, 'k'); }},
    {"Longer", [](std::size_t w) { return std::string(w + 10, 'k'); }},
};

// Checks field (width bytes, filled with `fill` before the call) after it
// took `text`.
inline void ExpectResultText(const char* field, std::size_t width, char fill,
                             const std::string& text) {
  std::string kept = text.substr(0, width - 2);
  EXPECT_EQ(std::string(field, kept.size()), kept);
  EXPECT_EQ(field[kept.size()], '\0') << "the text's terminator";
  EXPECT_EQ(field[width - 2], '\0') << "byte W-2";
  for (std::size_t i = kept.size() + 1; i < width - 2; ++i) {
    ASSERT_EQ(field[i], fill) << "byte " << i << " is the caller's";
  }
  EXPECT_EQ(field[width - 1], fill) << "byte W-1 is the caller's";
}

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_SUPPORT_RESULT_TEXT_H_
