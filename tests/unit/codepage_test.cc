// Code-page conversions and the double-byte cut rule.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kolvarin::platform::Cp932CutPoint;
using kolvarin::platform::Cp932ToUtf8;
using kolvarin::platform::OnInvalid;
using kolvarin::platform::Utf8ToCp932;

TEST(Codepage, RoundTripsJapaneseText) {
  std::string sjis;
  ASSERT_TRUE(Utf8ToCp932(u8"東京都～港区", &sjis));
  EXPECT_EQ(sjis.size(), 12u);  // six double-byte characters (～ included)
  std::string back;
  ASSERT_TRUE(Cp932ToUtf8(sjis, &back));
  EXPECT_EQ(back, u8"東京都～港区");
}

TEST(Codepage, InvalidInputFailsOrIsSubstituted) {
  std::string out;
  EXPECT_FALSE(Cp932ToUtf8("ab\x81", &out));  // lead byte without its trail
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(Cp932ToUtf8("ab\x81", &out, OnInvalid::kSubstitute));
  EXPECT_EQ(out, "ab?");
  EXPECT_TRUE(Utf8ToCp932(u8"a\U0001F600b", &out, OnInvalid::kSubstitute));
  EXPECT_EQ(out, "a?b");  // a character code page 932 lacks
}

TEST(Codepage, CutPointNeverSplitsADoubleByteCharacter) {
  std::string sjis;
  ASSERT_TRUE(Utf8ToCp932(u8"aあい", &sjis));  // a, then two 2-byte characters
  struct Case {
    size_t n;
    size_t cut;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(Cp932CutPoint(sjis.data(), c.n), c.cut) << "n=" << c.n;
  }
}

}  // namespace
