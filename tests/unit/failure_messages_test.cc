// The failures of the library: the public header's codes, the one table of
// failures and their messages agree; the exchange's messages carry the
// transport status.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "frame/error.h"
#include "frame/failures.h"
#include "frame/session.h"
#include "platform/codepage.h"
#include "support/test_support.h"

namespace {

using kolvarin::Failure;
using kolvarin::kAllFailures;
using kolvarin_test::Escaped;
using kolvarin_test::Sjis;
using kolvarin_test::Utf8FromSjis;

// The NVX_ERR_ constants of the public header, by name.
std::map<std::string, int> HeaderCodes() {
  std::ifstream in(KOLVARIN_SOURCE_DIR "/include/kolvarin.h");
  std::stringstream text;
  text << in.rdbuf();
  std::string header = text.str();
  std::map<std::string, int> codes;
  std::regex constant(R"(\b(NVX_ERR_[A-Z0-9_]+)\s*=\s*(\d+))");
  for (auto it = std::sregex_iterator(header.begin(), header.end(), constant);
       it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(codes.emplace((*it)[1], std::stoi((*it)[2])).second)
        << (*it)[1] << " is defined twice";
  }
  return codes;
}

// The conversions of a printf format, in order ("sd" for "%s ... %d").
std::string Conversions(const std::string& format) {
  std::string kinds;
  for (std::size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 2)) {
    kinds.push_back(at + 1 < format.size() ? format[at + 1] : '?');
  }
  return kinds;
}

TEST(FailureTable, HeaderAndTableNameTheSameCodes) {
  std::map<std::string, int> header = HeaderCodes();
  ASSERT_FALSE(header.empty()) << "no NVX_ERR_ constant found in kolvarin.h";
  std::set<std::string> in_table;
  for (const Failure& f : kAllFailures) {
    SCOPED_TRACE(f.code_name);
    EXPECT_TRUE(in_table.insert(f.code_name).second) << "two failures name one code";
    auto it = header.find(f.code_name);
    ASSERT_NE(it, header.end()) << "the header lacks the code";
    EXPECT_EQ(it->second, f.code);
  }
  for (const auto& [name, code] : header) {
    EXPECT_EQ(in_table.count(name), 1u) << name << " (" << code << ") has no failure";
  }
}

// Two failures share a number only where the interface gives one number to
// two parameter records, and share a message only where two numbers tell
// them apart.
TEST(FailureTable, SharedNumbersAndMessagesAreTheKnownOnes) {
  std::map<int, int> by_code;
  std::map<std::string, std::set<int>> by_message;
  for (const Failure& f : kAllFailures) {
    ++by_code[f.code];
    by_message[f.message_utf8].insert(f.code);
  }
  for (const auto& [code, count] : by_code) {
    bool shared = code == 4371 || code == 4372;
    EXPECT_EQ(count, shared ? 2 : 1) << code;
  }
  for (const auto& [message, codes] : by_message) {
    if (codes.size() == 1) continue;
    EXPECT_TRUE(codes == std::set<int>({1801, 1811}) || codes == std::set<int>({1111, 2111}))
        << message;
  }
}

// Every message is code page 932 text that fits the store, and has only the
// conversion its kind of failure fills: a number for the exchange's
// failures and for the line of a location file, an empty text for the
// discovery failures.
TEST(FailureTable, MessagesConvertAndFormatAsTheirFailuresFillThem) {
  for (const Failure& f : kAllFailures) {
    SCOPED_TRACE(f.code_name);
    std::string message = f.message_utf8;
    std::string cp932;
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(kolvarin::platform::Utf8ToCp932(message, &cp932)) << "not code page 932 text";
    EXPECT_LT(cp932.size() + 12, kolvarin::kLastErrorMessageSize);
    std::string conversions = Conversions(message);
    if (f.code >= 5000) {
      EXPECT_TRUE(conversions.empty() || conversions == "d") << conversions;
    } else if (f.code == 1924) {
      EXPECT_EQ(conversions, "d");
    } else if (f.code == 1051 || f.code == 1061 || f.code == 1071) {
      EXPECT_EQ(conversions, "s");
    } else {
      EXPECT_EQ(conversions, "");
    }
  }
}

// What the store keeps for every failure without a number: its message with
// an empty text for %s.
TEST(FailureTable, StoredMessageIsTheTablesText) {
  for (const Failure& f : kAllFailures) {
    if (Conversions(f.message_utf8).find('d') != std::string::npos) continue;
    SCOPED_TRACE(f.code_name);
    kolvarin::SetLastError(kolvarin::failure::kBadUrl);
    kolvarin::SetLastError(f);
    std::string expected = f.message_utf8;
    std::size_t at = expected.find("%s");
    if (at != std::string::npos) expected.erase(at, 2);
    EXPECT_EQ(kolvarin::LastErrorCode(), f.code);
    EXPECT_EQ(Escaped(kolvarin::LastErrorMessage()), Escaped(Sjis(expected)));
  }
}

// The code page 932 message the format gives with status in place of %d.
std::string Expected(const std::string& format, int status) {
  std::string text = format;
  std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(status));
  return Sjis(text);
}

// The message an exchange's failure leaves for code and status, after a
// stale message that it must replace.
std::string Report(int code, int status) {
  kolvarin::SetLastError(kolvarin::failure::kInvoke);
  kolvarin::SetExchangeFailure(code, status);
  EXPECT_EQ(kolvarin::LastErrorCode(), code) << "the code must not change";
  return kolvarin::LastErrorMessage();
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FailureMessages, EveryExchangeCodeFormatsItsText) {
  constexpr int kStatus = 12345;
  for (const Failure& f : kAllFailures) {
    if (f.code < 5000) continue;
    SCOPED_TRACE(f.code);
    std::string message = Report(f.code, kStatus);
    EXPECT_EQ(Escaped(message), Escaped(Expected(f.message_utf8, kStatus)))
        << "got \"" << Utf8FromSjis(message) << "\"";
    bool has_number = std::string(f.message_utf8).find("%d") != std::string::npos;
    EXPECT_EQ(message.find("12345") != std::string::npos, has_number);
    EXPECT_EQ(message.find('%'), std::string::npos);
  }
}

TEST(FailureMessages, StatusesAsTheyComeOut) {
  struct Case {
    int code;
    int status;
    std::string utf8;
  } cases[] = {
      {5010, 12029, u8"サーバ接続に失敗しました。エラーコード：12029"},
      {5010, 0, u8"サーバ接続に失敗しました。エラーコード：0"},
      {5010, -1, u8"サーバ接続に失敗しました。エラーコード：-1"},
      {5200, 404, u8"接続ステータスエラー：接続に失敗しました。エラーコード：404"},
      {5211, 407,
       u8"接続ステータスエラー：プロキシ設定：指定されたプロキシサーバ。エラーコード：407"},
      {5212, 407, u8"接続ステータスエラー：プロキシ設定：デフォルトプロキシ。エラーコード：407"},
      {5006, 12002, u8"接続時エラー：レスポンスが不正です"},
      {5000, 12029, u8"接続時エラー：URLが不正です"},
      {5000, 0, u8"接続時エラー：URLが不正です"},
      {5103, 500, u8"プロキシ設定：指定されたプロキシサーバの取得に失敗しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " with " + std::to_string(c.status));
    std::string message = Report(c.code, c.status);
    EXPECT_EQ(Escaped(message), Escaped(Sjis(c.utf8))) << "got \"" << Utf8FromSjis(message) << "\"";
  }
  EXPECT_TRUE(EndsWith(Report(5200, 404), "404"));
  EXPECT_TRUE(EndsWith(Report(5211, 407), "407"));
}

TEST(FailureMessages, LongestTextWithTheLongestNumberFitsWhole) {
  std::string message = Report(5208, INT_MIN);
  EXPECT_EQ(message, Expected(kolvarin::ExchangeFailure(5208)->message_utf8, INT_MIN));
  EXPECT_TRUE(EndsWith(message, "-2147483648"));
  EXPECT_LT(message.size(), kolvarin::kLastErrorMessageSize);
}

TEST(FailureMessages, CodesWithoutTextLeaveAnEmptyMessage) {
  for (int code : {0, 1, -1, 5005, 5009, 5023, 5099, 5104, 5201, 5213, 4999, 6000}) {
    EXPECT_EQ(Report(code, 12029), "") << code;
  }
}

}  // namespace
