// The interface's texts are code page 932 whatever the ANSI code page of the
// system: the suite runs under Wine's default locale (1252) and under a
// Japanese one (932), and every expectation here holds in both.
#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "kolvarin.h"
#include "support/test_support.h"

namespace {

namespace platform = kolvarin::platform;

// 東京 in code page 932 and in UTF-8.
const char kTokyoCp932[] = "\x93\x8C\x8B\x9E";
const char kTokyoUtf8[] = "\xE6\x9D\xB1\xE4\xBA\xAC";

TEST(CodePage932, ConvertsTheSameWhateverTheAnsiCodePage) {
  SCOPED_TRACE("ANSI code page " + std::to_string(GetACP()));
  std::string utf8;
  ASSERT_TRUE(platform::Cp932ToUtf8(kTokyoCp932, &utf8));
  EXPECT_EQ(utf8, kTokyoUtf8);
  std::string cp932;
  ASSERT_TRUE(platform::Utf8ToCp932(kTokyoUtf8, &cp932));
  EXPECT_EQ(cp932, kTokyoCp932);
  // Half-width katakana are single bytes of code page 932.
  ASSERT_TRUE(platform::Cp932ToUtf8("\xB1", &utf8));
  EXPECT_EQ(utf8, "\xEF\xBD\xB1");
}

struct Refusal {
  const char* name;
  std::string utf8;  // what cannot be written in code page 932
};

class CodePage932Refuses : public ::testing::TestWithParam<Refusal> {};

// No best fit: a character code page 932 lacks is no look-alike of it.
TEST_P(CodePage932Refuses, WhatItCannotHoldOrSubstitutesIt) {
  std::string cp932 = "untouched";
  EXPECT_FALSE(platform::Utf8ToCp932(GetParam().utf8, &cp932));
  EXPECT_EQ(cp932, "");
  ASSERT_TRUE(
      platform::Utf8ToCp932("a" + GetParam().utf8 + "b", &cp932, platform::OnInvalid::kSubstitute));
  EXPECT_EQ(cp932, "a?b");
}

INSTANTIATE_TEST_SUITE_P(Win, CodePage932Refuses,
                         ::testing::Values(Refusal{"LatinE", "\xC3\xA9"},
                                           Refusal{"Emoji", "\xF0\x9F\x98\x80"},
                                           Refusal{"Hangul", "\xEA\xB0\x80"}),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

TEST(CodePage932, InvalidInputFailsOrBecomesAQuestionMark) {
  std::u16string wide;
  // A lead byte at the end, and a lead byte before a byte no character ends
  // with.
  EXPECT_FALSE(platform::Cp932ToUtf16("ab\x93", &wide));
  EXPECT_FALSE(platform::IsValidCp932("\x93\x0A"));
  ASSERT_TRUE(platform::Cp932ToUtf16("ab\x93", &wide, platform::OnInvalid::kSubstitute));
  EXPECT_EQ(wide, u"ab?");
  std::string utf8;
  EXPECT_FALSE(platform::Utf8ToUtf16("\xC3", &wide));
  EXPECT_FALSE(platform::Utf16ToUtf8(std::u16string(1, u'\xD800'), &utf8));
  ASSERT_TRUE(platform::Utf16ToUtf8(u"x" + std::u16string(1, u'\xD800'), &utf8,
                                    platform::OnInvalid::kSubstitute));
  EXPECT_EQ(utf8, "x?");
}

// A path is code page 932 too: the file gets the name its characters say.
TEST(CodePage932, ALocationFilesPathIsCodePage932) {
  kolvarin_test::TempDir dir;
  std::string path = std::string(dir.path().c_str()) + "\\" + kTokyoCp932 + ".csv";
  Loc loc{};
  kolvarin_test::SetText(loc.Node, "N1");
  kolvarin_test::SetText(loc.Lon, "139.767");
  kolvarin_test::SetText(loc.Lat, "35.681");
  kolvarin_test::SetText(loc.Tag, kTokyoCp932);
  ASSERT_EQ(NVX_RVWS_AddLoc(&loc), 1);
  ASSERT_EQ(NVX_RVWS_SaveLocationbyCSV(path.c_str()), 1);
  std::wstring wide_dir(dir.path().wstring());
  std::wstring expected = wide_dir + L"\\\x6771\x4EAC.csv";
  EXPECT_NE(GetFileAttributesW(expected.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(NVX_RVWS_ClearLocs(), 1);
  ASSERT_EQ(NVX_RVWS_LoadLocationbyCSV(path.c_str()), 1);
  Loc back{};
  ASSERT_EQ(NVX_RVWS_GetLoc(&back, 0), 1);
  EXPECT_STREQ(back.Tag, kTokyoCp932);
}

}  // namespace
