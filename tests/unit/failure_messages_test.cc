// Messages of the transport's failure codes: the text of each code with the
// transport status where the text has a number.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "frame/error.h"
#include "frame/session.h"
#include "support/test_support.h"
#include "transport/soap_call.h"

namespace {

using kolvarin_test::Escaped;
using kolvarin_test::Sjis;
using kolvarin_test::Utf8FromSjis;

struct Format {
  int code;
  const char* utf8;  // at most one %d
};

constexpr Format kFormats[] = {
    {5000, u8"接続時エラー：URLが不正です"},
    {5001, u8"接続時エラー：セッションが不正です"},
    {5002, u8"接続時エラー：接続が不正です"},
    {5003, u8"接続時エラー：要求が不正です"},
    {5004, u8"接続時エラー：コマンドが不正です"},
    {5006, u8"接続時エラー：レスポンスが不正です"},
    {5007, u8"接続時エラー：ヘッダーが不正です"},
    {5008, u8"接続時エラー：結果読み込み時にエラーが発生しました"},
    {5010, u8"サーバ接続に失敗しました。エラーコード：%d"},
    {5011, u8"サーバ接続に失敗しました。プロキシ設定：Internet Explorerの設定。エラーコード：%d"},
    {5012, u8"サーバ接続に失敗しました。プロキシ設定：Internet Explorerの設定：設定を自動的に検出する。エラーコード：%d"},
    {5013, u8"サーバ接続に失敗しました。プロキシ設定：Internet Explorerの設定：自動構成スクリプトを使用する。エラーコード：%d"},
    {5014, u8"サーバ接続に失敗しました。プロキシ設定：Internet Explorerの設定：プロキシサーバの設定。エラーコード：%d"},
    {5015, u8"サーバ接続に失敗しました。プロキシ設定：Internet Explorerの設定：設定を自動的に検出する。自動構成スクリプトを使用する。エラーコード：%d"},
    {5016, u8"サーバ接続に失敗しました。プロキシ設定：Internet Explorerの設定：設定を自動的に検出する。プロキシサーバの設定。エラーコード：%d"},
    {5017, u8"サーバ接続に失敗しました。プロキシ設定：Internet Explorerの設定：自動構成スクリプトを使用する。プロキシサーバの設定。エラーコード：%d"},
    {5018, u8"サーバ接続に失敗しました。プロキシ設定：Internet Explorerの設定：設定を自動的に検出する。自動構成スクリプトを使用する。プロキシサーバの設定。エラーコード：%d"},
    {5019, u8"サーバ接続に失敗しました。プロキシ設定：設定を自動的に検出：エラーコード：%d"},
    {5020, u8"サーバ接続に失敗しました。プロキシ設定：自動構成スクリプト：エラーコード：%d"},
    {5021, u8"サーバ接続に失敗しました。プロキシ設定：指定されたプロキシサーバ：エラーコード：%d"},
    {5022, u8"サーバ接続に失敗しました。プロキシ設定：デフォルトプロキシ：エラーコード：%d"},
    {5100, u8"プロキシ設定：デフォルトプロキシの取得に失敗しました"},
    {5101, u8"プロキシ設定：設定を自動的に取得に失敗しました"},
    {5102, u8"プロキシ設定：自動構成スクリプトの取得に失敗しました"},
    {5103, u8"プロキシ設定：指定されたプロキシサーバの取得に失敗しました"},
    {5200, u8"接続ステータスエラー：接続に失敗しました。エラーコード：%d"},
    {5202, u8"接続ステータスエラー：プロキシ設定：Internet Explorerの設定：設定を自動的に検出する。接続に失敗しました。エラーコード：%d"},
    {5203, u8"接続ステータスエラー：プロキシ設定：Internet Explorerの設定：自動構成スクリプトを使用する。接続に失敗しました。エラーコード：%d"},
    {5204, u8"接続ステータスエラー：プロキシ設定：Internet Explorerの設定：プロキシサーバの設定。接続に失敗しました。エラーコード：%d"},
    {5205, u8"接続ステータスエラー：Internet Explorerの設定取得に失敗しました。設定を自動的に検出するに失敗しました。自動構成スクリプトを使用するに失敗しました。接続に失敗しました。エラーコード：%d"},
    {5206, u8"接続ステータスエラー：Internet Explorerの設定取得に失敗しました。設定を自動的に検出するに失敗しました。プロキシサーバの設定に失敗しました。接続に失敗しました。エラーコード：%d"},
    {5207, u8"接続ステータスエラー：Internet Explorerの設定取得に失敗しました。自動構成スクリプトを使用するに失敗しました。プロキシサーバの設定に失敗しました。接続に失敗しました。エラーコード：%d"},
    {5208, u8"接続ステータスエラー：Internet Explorerの設定取得に失敗しました。設定を自動的に検出するに失敗しました。自動構成スクリプトを使用するに失敗しました。プロキシサーバの設定に失敗しました。接続に失敗しました。エラーコード：%d"},
    {5209, u8"接続ステータスエラー：プロキシ設定：設定を自動的に検出。エラーコード：%d"},
    {5210, u8"接続ステータスエラー：プロキシ設定：自動構成スクリプト。エラーコード：%d"},
    {5211, u8"接続ステータスエラー：プロキシ設定：指定されたプロキシサーバ。エラーコード：%d"},
    {5212, u8"接続ステータスエラー：プロキシ設定：デフォルトプロキシ。エラーコード：%d"},
};

const char* FormatOf(int code) {
  for (const Format& f : kFormats) {
    if (f.code == code) return f.utf8;
  }
  return "";
}

// The code page 932 message the format gives with status in place of %d.
std::string Expected(const std::string& format, int status) {
  std::string text = format;
  std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(status));
  return Sjis(text);
}

// The message ReportConnectionFailure leaves for code and status, after a
// stale message that it must replace.
std::string Report(int code, int status) {
  kolvarin::SetLastError(code, "stale message");
  kolvarin::Session().transport_status = status;
  kolvarin::transport::ReportConnectionFailure();
  EXPECT_EQ(kolvarin::LastErrorCode(), code) << "the code must not change";
  return kolvarin::LastErrorMessage();
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FailureMessages, EveryCodeFormatsItsText) {
  constexpr int kStatus = 12345;
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.code);
    std::string message = Report(f.code, kStatus);
    EXPECT_EQ(Escaped(message), Escaped(Expected(f.utf8, kStatus)))
        << "got \"" << Utf8FromSjis(message) << "\"";
    bool has_number = std::string(f.utf8).find("%d") != std::string::npos;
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
      {5211, 407, u8"接続ステータスエラー：プロキシ設定：指定されたプロキシサーバ。エラーコード：407"},
      {5212, 407, u8"接続ステータスエラー：プロキシ設定：デフォルトプロキシ。エラーコード：407"},
      {5006, 12002, u8"接続時エラー：レスポンスが不正です"},
      {5000, 12029, u8"接続時エラー：URLが不正です"},
      {5000, 0, u8"接続時エラー：URLが不正です"},
      {5103, 500, u8"プロキシ設定：指定されたプロキシサーバの取得に失敗しました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " with " + std::to_string(c.status));
    std::string message = Report(c.code, c.status);
    EXPECT_EQ(Escaped(message), Escaped(Sjis(c.utf8)))
        << "got \"" << Utf8FromSjis(message) << "\"";
  }
  EXPECT_TRUE(EndsWith(Report(5200, 404), "404"));
  EXPECT_TRUE(EndsWith(Report(5211, 407), "407"));
}

TEST(FailureMessages, LongestTextWithTheLongestNumberFitsWhole) {
  std::string message = Report(5208, INT_MIN);
  EXPECT_EQ(message, Expected(FormatOf(5208), INT_MIN));
  EXPECT_TRUE(EndsWith(message, "-2147483648"));
  EXPECT_LT(message.size(), kolvarin::kLastErrorMessageSize);
}

TEST(FailureMessages, CodesWithoutTextLeaveAnEmptyMessage) {
  for (int code : {0, 1, -1, 5005, 5009, 5023, 5099, 5104, 5201, 5213, 4999, 6000}) {
    EXPECT_EQ(Report(code, 12029), "") << code;
  }
}

}  // namespace
