// A configuration script chosen through the exports decides how a real
// operation reaches its server, and its failure reaches the caller as a code
// and a message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/geo_responses.h"
#include "support/soap_server.h"
#include "support/test_support.h"
#include "support/tinyproxy.h"

namespace {

using kolvarin_test::Failure;
using kolvarin_test::ReadLastError;
using kolvarin_test::Reply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::Tinyproxy;

// Runs operations against two local servers, one handing out the configuration script and one
// playing the SOAP service. A test first queues the script, then selects its URL with UseScript,
// then calls an operation. Keeping the servers apart means that the service's request count tells
// whether the operation itself got through, whatever was fetched for the script.
constexpr int kScriptMode = 1 | 2 | 16;

const char kAnswer[] =
    "<InvokeServiceResponse xmlns=\"http://ws.kolvarin.example/RVWS\">"
    "<InvokeServiceResult>true</InvokeServiceResult><DistCalc>"
    "<ResultMessage>fine</ResultMessage></DistCalc></InvokeServiceResponse>";

Reply ScriptDoing(const std::string& body) {
  return kolvarin_test::ScriptReply("function FindProxyForURL(url, host) { " + body + " }");
}

class ScriptThroughTheExports : public ::testing::Test {
 protected:
  void SetUp() override {
    Environ env{};
    std::snprintf(env.WSURL, sizeof env.WSURL, "%s", service_.Url().c_str());
    ASSERT_EQ(NVX_RVWS_SetEnviron(&env), 1);
  }
  // Mode 0 with empty texts drops the script settings, so a later test in the same process does
  // not ask for a script from a server that went with this fixture.
  void TearDown() override { NVX_RVWS_SetProxyInfoA(0, "", "", "", "", ""); }
  void UseScript(const std::string& url) {
    ASSERT_EQ(NVX_RVWS_SetProxyInfoA(kScriptMode, url.c_str(), nullptr, nullptr, nullptr, nullptr),
              0);
  }

  SoapServer service_;
  SoapServer scripts_;
};

TEST_F(ScriptThroughTheExports, TheScriptsProxyCarriesTheOperation) {
  if (kolvarin_test::TinyproxyProgram().empty()) {
    GTEST_SKIP() << "tinyproxy is not installed (Debian package tinyproxy)";
  }
  Tinyproxy proxy;
  ASSERT_TRUE(proxy.ok()) << proxy.error();
  // The proxy must be running first, because its address becomes part of the script's text.
  scripts_.Push(ScriptDoing("return 'PROXY " + proxy.Address() + "';"));
  UseScript(scripts_.Url("/proxy.pac"));
  service_.Push(SoapReply(kAnswer));
  char message[256] = {};
  EXPECT_EQ(NVX_RVWS_Invoke("CALCROUTE", message), 1) << NVX_KPWS_LastErrorCode();
  EXPECT_STREQ(message, "fine");
  ASSERT_EQ(service_.RequestCount(), 1u);
  // Only this check proves the route, as a direct connection would give the same result and
  // message. Tinyproxy names itself in the Via header it adds.
  EXPECT_NE(service_.Head(0).find("tinyproxy"), std::string::npos) << service_.Head(0);
}

TEST_F(ScriptThroughTheExports, AScriptWithoutAnAnswerIsReported) {
  scripts_.Push(ScriptDoing("throw 'no proxy today';"));
  UseScript(scripts_.Url("/proxy.pac"));
  EXPECT_EQ(NVX_RVWS_GetUsableNWInfosCount(), -1);
  EXPECT_EQ(ReadLastError(), Failure(5102, "プロキシ設定：自動構成スクリプトの取得に失敗しました"));
  // No request arrived, so a failing script does not fall back to a direct connection.
  EXPECT_EQ(service_.RequestCount(), 0u);
}

}  // namespace
