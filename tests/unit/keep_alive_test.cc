// Connections kept from one exchange to the next: the request goes out with
// the same bytes, one connection serves many calls, a connection the server
// closed between calls is replaced, and a request is never sent twice, even
// where libcurl on its own would send it again.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "frame/session.h"
#include "frame/settings.h"
#include "platform/http.h"
#include "support/exchange_fixture.h"
#include "support/soap_server.h"
#include "support/test_support.h"
#include "support/wait_until.h"
#include "transport/soap_call.h"

namespace {

using kolvarin::transport::ConnectionOptions;
using kolvarin_test::Call;
using kolvarin_test::Outcome;
using kolvarin_test::Reply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::TempDir;
using kolvarin_test::WaitUntil;

const std::string kOkBody = SoapReply("<CalcRouteResponse/>").body;

ConnectionOptions WithKeepAlive(bool keep = true) {
  ConnectionOptions options = kolvarin_test::Options();
  options.keep_alive = keep;
  return options;
}

// The head of request i with its Host line's port taken out, to compare
// requests made to two servers.
std::string HeadWithoutPort(const SoapServer& server, std::size_t i) {
  std::string head = server.Head(i);
  std::string port = ":" + std::to_string(server.port());
  for (std::size_t at = head.find(port); at != std::string::npos; at = head.find(port)) {
    head.erase(at, port.size());
  }
  return head;
}

class KeepAliveTest : public kolvarin_test::ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override { kolvarin::platform::CloseKeptConnection(); }

  // A TLS server of a test authority the client trusts; false when openssl
  // could not make the certificates.
  bool MakeCertificates() {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) return false;
    certs_ = kolvarin_test::MakeTestCertificates(certs_dir_.path().string());
    if (certs_.ok) Set("SSL_CERT_FILE", certs_.ca_file);
    return certs_.ok;
  }

  TempDir certs_dir_;
  kolvarin_test::TestCertificates certs_;
};

// One connection carries ten calls, each request with the very bytes a
// call without keep-alive sends; without it, every call has a connection of
// its own, closed when the call ends.
TEST_F(KeepAliveTest, OneConnectionServesTenCallsWithTheSameBytes) {
  SoapServer kept;
  SoapServer fresh;
  kept.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
  fresh.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
  for (int i = 0; i < 10; ++i) {
    Outcome with = Call(WithKeepAlive(), kept.Url());
    EXPECT_EQ(with.result, 1) << i;
    EXPECT_EQ(with.response, kOkBody) << i;
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Call(WithKeepAlive(false), fresh.Url()).result, 1) << i;
  EXPECT_EQ(kept.RequestCount(), 10u);
  EXPECT_EQ(kept.ConnectionCount(), 1u);
  EXPECT_EQ(fresh.RequestCount(), 10u);
  EXPECT_EQ(fresh.ConnectionCount(), 10u);
  EXPECT_TRUE(
      WaitUntil([&] { return fresh.ClosedConnectionCount() == 10; }, std::chrono::seconds(5)));
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(HeadWithoutPort(kept, i), HeadWithoutPort(fresh, i));
  }
}

TEST_F(KeepAliveTest, OneTlsConnectionServesTenCalls) {
  ASSERT_TRUE(MakeCertificates()) << "openssl could not make the test certificates";
  SoapServer server(certs_.cert_file, certs_.key_file);
  server.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1) << i;
  EXPECT_EQ(server.RequestCount(), 10u);
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

// The server closes the kept connection after its answer: the next call
// finds it closed before sending anything, and takes a new one.
TEST_F(KeepAliveTest, ConnectionClosedBetweenCallsIsReplaced) {
  bool tls = MakeCertificates();
  for (bool use_tls : {false, true}) {
    if (use_tls && !tls) continue;
    SCOPED_TRACE(use_tls ? "https" : "http");
    SoapServer server(use_tls ? certs_.cert_file : "", use_tls ? certs_.key_file : "");
    Reply closing = SoapReply("<CalcRouteResponse/>");
    closing.kind = Reply::Kind::kCloseAfterAnswer;
    server.Push(closing);
    server.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
    EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
    ASSERT_TRUE(
        WaitUntil([&] { return server.ClosedConnectionCount() == 1; }, std::chrono::seconds(5)));
    Outcome out = Call(WithKeepAlive(), server.Url());
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.response, kOkBody);
    EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
    EXPECT_EQ(server.RequestCount(), 3u);
    EXPECT_EQ(server.ConnectionCount(), 2u);
  }
  if (!tls) GTEST_SKIP() << "TLS not tried: openssl could not make the test certificates";
}

// The server takes the request on the kept connection and then closes or
// resets it without a word.  The request may have been counted: the call
// fails, and the server sees it once, on the one connection.
TEST_F(KeepAliveTest, ConnectionLostAfterTheRequestIsNeverSentAgain) {
  bool tls = MakeCertificates();
  for (bool use_tls : {false, true}) {
    for (Reply::Kind kind : {Reply::Kind::kCloseAtOnce, Reply::Kind::kReset}) {
      if (use_tls && !tls) continue;
      SCOPED_TRACE(std::string(use_tls ? "https, " : "http, ") +
                   (kind == Reply::Kind::kReset ? "reset" : "closed"));
      SoapServer server(use_tls ? certs_.cert_file : "", use_tls ? certs_.key_file : "");
      server.Push(SoapReply("<CalcRouteResponse/>"));
      Reply lost;
      lost.kind = kind;
      server.Push(lost);
      server.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
      ASSERT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
      Outcome out = Call(WithKeepAlive(), server.Url());
      EXPECT_EQ(out.result, 5006);
      EXPECT_EQ(out.status, 12030);
      EXPECT_EQ(out.response, "untouched");
      EXPECT_EQ(server.RequestCount(), 2u);
      EXPECT_EQ(server.ConnectionCount(), 1u);
      // The next call goes out on a new connection.
      EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
      EXPECT_EQ(server.RequestCount(), 3u);
      EXPECT_EQ(server.ConnectionCount(), 2u);
      kolvarin::platform::CloseKeptConnection();
    }
  }
  if (!tls) GTEST_SKIP() << "TLS not tried: openssl could not make the test certificates";
}

size_t Discard(char* /*data*/, size_t size, size_t count, void* /*user*/) { return size * count; }

// What the test above guards against: libcurl alone, reusing its connection,
// posts the same request again on a new connection when the kept one closes
// after taking it.
TEST_F(KeepAliveTest, LibcurlAloneSendsTheRequestAgain) {
  SoapServer server;
  server.Push(SoapReply("<R/>"));
  Reply lost;
  lost.kind = Reply::Kind::kCloseAtOnce;
  server.Push(lost);
  server.SetStandingReply(SoapReply("<R/>"));
  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  std::string url = server.Url();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "<counted/>");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
  curl_easy_cleanup(curl);
  EXPECT_EQ(server.RequestCount(), 3u);
  EXPECT_EQ(server.Body(1), "<counted/>");
  EXPECT_EQ(server.Body(2), "<counted/>");
  EXPECT_EQ(server.ConnectionCount(), 2u);
}

// Turning keep-alive off closes the kept connection at once, and the calls
// without it use connections of their own; turned on again, it starts with
// a new one.
TEST_F(KeepAliveTest, TurningItOffClosesTheConnection) {
  SoapServer server;
  server.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
  kolvarin::SessionState& session = kolvarin::Session();
  EXPECT_EQ(kolvarin::settings::SetKeepAlive(1), 0);
  EXPECT_TRUE(session.features.keep_alive);
  EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
  EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
  EXPECT_EQ(server.ConnectionCount(), 1u);
  EXPECT_EQ(kolvarin::settings::SetKeepAlive(0), 0);
  EXPECT_FALSE(session.features.keep_alive);
  EXPECT_TRUE(
      WaitUntil([&] { return server.ClosedConnectionCount() == 1; }, std::chrono::seconds(5)));
  EXPECT_EQ(Call(WithKeepAlive(false), server.Url()).result, 1);
  EXPECT_EQ(server.ConnectionCount(), 2u);
  EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
  EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
  EXPECT_EQ(server.ConnectionCount(), 3u);
  EXPECT_EQ(server.RequestCount(), 5u);
  // A request without keep-alive closes the kept connection too.
  EXPECT_EQ(Call(WithKeepAlive(false), server.Url()).result, 1);
  EXPECT_TRUE(
      WaitUntil([&] { return server.ClosedConnectionCount() == 4; }, std::chrono::seconds(5)));
}

// Another host name, another port or another proxy: never the connection
// kept for the one before.
TEST_F(KeepAliveTest, NoReuseAcrossHostsPortsOrProxies) {
  SoapServer server;
  SoapServer other;
  SoapServer fake_proxy;  // answers the proxied requests itself
  server.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
  other.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
  fake_proxy.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
  std::string by_name = "http://localhost:" + std::to_string(server.port()) + "/RVWS/Service.asmx";
  ConnectionOptions proxied = kolvarin_test::NamedProxy(u"127.0.0.1", fake_proxy.port());
  proxied.keep_alive = true;

  EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
  EXPECT_EQ(Call(WithKeepAlive(), by_name).result, 1);  // same address, another host name
  EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
  EXPECT_EQ(server.ConnectionCount(), 3u);
  EXPECT_EQ(Call(WithKeepAlive(), other.Url()).result, 1);  // another port
  EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);
  EXPECT_EQ(server.ConnectionCount(), 4u);
  EXPECT_EQ(other.ConnectionCount(), 1u);
  EXPECT_EQ(Call(proxied, server.Url()).result, 1);  // through a proxy
  EXPECT_EQ(Call(proxied, server.Url()).result, 1);  // the same proxy: its connection again
  EXPECT_EQ(fake_proxy.ConnectionCount(), 1u);
  EXPECT_EQ(fake_proxy.RequestCount(), 2u);
  EXPECT_EQ(Call(WithKeepAlive(), server.Url()).result, 1);  // direct again
  EXPECT_EQ(server.ConnectionCount(), 5u);
  EXPECT_EQ(server.RequestCount(), 5u);
}

// A proxy that asks for credentials and closes its connection: the request
// goes again, with the credentials, on a new connection, since the proxy
// answered the first one.
TEST_F(KeepAliveTest, ProxyThatAsksForCredentialsStillGetsThem) {
  SoapServer fake_proxy;
  int origin = kolvarin_test::UnusedLoopbackPort();
  std::string url = "http://127.0.0.1:" + std::to_string(origin) + "/RVWS/Service.asmx";
  Reply challenge;
  challenge.kind = Reply::Kind::kRaw;
  challenge.body =
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Basic realm=\"test\"\r\n"
      "Content-Length: 0\r\nConnection: close\r\n\r\n";
  fake_proxy.Push(challenge);
  fake_proxy.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
  ConnectionOptions options = kolvarin_test::NamedProxy(u"127.0.0.1", fake_proxy.port());
  options.keep_alive = true;
  options.user_name = u"user";
  options.password = u"pass";
  Outcome out = Call(options, url);
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.response, kOkBody);
  ASSERT_EQ(fake_proxy.RequestCount(), 2u);
  EXPECT_NE(fake_proxy.Head(1).find("\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n"),
            std::string::npos);
  EXPECT_EQ(fake_proxy.ConnectionCount(), 2u);
  // And the connection with the credentials is kept.
  EXPECT_EQ(Call(options, url).result, 1);
  EXPECT_EQ(fake_proxy.ConnectionCount(), 2u);
}

}  // namespace
