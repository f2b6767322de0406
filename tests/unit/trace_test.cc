// The trace of a call: every event in its order with the exact bytes that
// went and came, the proxy and why, the timings and the result; the secrets
// masked everywhere; the built-in trace that writes it to a file.
#include "transport/trace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frame/error.h"
#include "frame/observers.h"
#include "frame/session.h"
#include "platform/http.h"
#include "platform/trace_file.h"
#include "support/exchange_fixture.h"
#include "support/gzip.h"
#include "support/soap_server.h"
#include "support/test_support.h"
#include "support/tinyproxy.h"

namespace {

using kolvarin_test::Reply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::TempDir;
using Stage = kolvarin::pipeline::Outcome::Stage;

// The secret that Run puts into the identity. It is an array, not a pointer, so sizeof kUuid
// counts the closing zero as well: 17 for these 16 characters.
constexpr char kUuid[] = "uuid-5ecret-0042";
// ProxyCredentialsAreMasked repeats this text as a UTF-16 literal and in Base64, and
// ExpectNoSecret holds the same Base64 form; change them all together, or the search for the
// secret finds nothing and proves nothing.
constexpr char kPassword[] = "pa55-secret";

// The trace events a handler received.
struct TraceLog {
  // Kind and text of each event in order of arrival. The texts are copies, so they can be examined
  // after the handler has returned.
  std::vector<std::pair<int, std::string>> events;
  // Both flags start true and can only fall to false. Clearing events does not reset them, so one
  // bad event fails every later check in the same test.
  bool all_terminated = true;
  bool all_marked = true;

  // A static function, since the handler is a plain function with a context pointer; the context
  // is the TraceLog given to SetTraceHandler.
  static void Handle(const NVX_TraceEvent* event, void* context) {
    auto* log = static_cast<TraceLog*>(context);
    // The text is taken by its length, so a zero byte inside a body would not cut it short.
    log->events.emplace_back(event->kind, std::string(event->text, event->length));
    // Reads the byte just past the stated length: a handler may rely on a zero there and use the
    // text as a C string.
    if (event->text[event->length] != '\0') log->all_terminated = false;
    // This has to be asked here, while the handler is running; afterwards the answer would say
    // nothing about this event.
    if (!kolvarin::InHandlerCall()) log->all_marked = false;
  }

  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const auto& e : events) kinds.push_back(e.first);
    return kinds;
  }
  // The text of the n-th event of a kind ("" when there is none).
  std::string Text(int kind, int n = 0) const {
    for (const auto& e : events) {
      // The && evaluates n-- only when the kind matches, so n counts down over matching events
      // alone. With n = 1 the first match lowers it to 0 and is passed over, and the second match
      // is returned.
      if (e.first == kind && n-- == 0) return e.second;
    }
    return "";
  }
  std::string All() const {
    std::string all;
    // The line break keeps the end of one text and the start of the next from joining into
    // something that looks like a secret.
    for (const auto& e : events) all += e.second + "\n";
    return all;
  }
};

// Tests the trace through the road of every operation, with the session's
// settings and a handler of the test's own.
class TraceTest : public kolvarin_test::ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // Writing to a socket whose other end has closed raises SIGPIPE, which would by default end
    // the whole test program; ignored, the write fails with an error instead.
    signal(SIGPIPE, SIG_IGN);
    kolvarin::SessionState& session = kolvarin::Session();
    // The session is shared by the whole process, so each test starts by putting its timeouts,
    // proxy and features into a known state.
    session.timeouts = {kolvarin_test::kShortTimeoutMs, kolvarin_test::kShortTimeoutMs,
                        kolvarin_test::kShortTimeoutMs};
    session.proxy = kolvarin::ProxySettings();
    session.features = kolvarin::ConnectionFeatures();
    kolvarin::SetTraceHandler(TraceLog::Handle, &log_);
  }
  void TearDown() override {
    // The handler's context points into this fixture, so it must be unhooked before log_ is
    // destroyed.
    kolvarin::SetTraceHandler(nullptr, nullptr);
    kolvarin::Session().features = kolvarin::ConnectionFeatures();
    kolvarin::Session().proxy = kolvarin::ProxySettings();
    // A connection left open by the keep-alive test would otherwise outlast its server and reach
    // into the next test.
    kolvarin::platform::CloseKeptConnection();
  }

  // Runs CalcRoute to url with an identity whose UUID is the secret.
  kolvarin::pipeline::Outcome Run(const std::string& url) {
    // Zeroed first, so the fields not filled below are empty strings; snprintf then cuts a text
    // that is too long and still terminates it.
    Environ identity{};
    std::snprintf(identity.UserID, sizeof identity.UserID, "user");
    std::snprintf(identity.UUID, sizeof identity.UUID, "%s", kUuid);
    std::snprintf(identity.WSURL, sizeof identity.WSURL, "%s", url.c_str());
    // Accepts any answer without looking at it. A call that fails because its answer is not XML
    // has therefore failed before this reader had a say.
    auto read_answer = [](const kolvarin::pipeline::Answer&) {
      return kolvarin::pipeline::Reading::kRead;
    };
    kolvarin::pipeline::Call call;
    // A pointer to a local, which is enough because the call is finished when this function
    // returns.
    call.identity = &identity;
    call.read = read_answer;
    return kolvarin::pipeline::Run(*kolvarin_test::FindOperation("CalcRoute"), call);
  }

  // Searches the texts of all logged events together, then checks the two flags. It covers only
  // what log_ holds at that moment, so a test that clears the events must call it before doing so.
  void ExpectNoSecret() {
    std::string all = log_.All();
    // The encoded forms are listed too, because a search for the plain text would miss them:
    // "Og==" is the Base64 of a lone colon, an empty user and password.
    for (const char* secret :
         {kUuid, kPassword, "Og==", "dXCppmceATP9LFWmM0XrfR==" /* user:pa55-secret */}) {
      EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in the trace:\n" << all;
    }
    EXPECT_TRUE(log_.all_terminated);
    EXPECT_TRUE(log_.all_marked);
  }

  TraceLog log_;
};

// Built with the same SoapReply call that the tests push to the server, so its size and bytes can
// be compared exactly with the traced answer.
const std::string kAnswer = SoapReply(
                                "<CalcRouteResponse><CalcRouteResult>0</CalcRouteResult>"
                                "</CalcRouteResponse>")
                                .body;

// Turns what the server received into what the trace should show. The loop ends because each pass
// removes one UUID and the stars put in its place contain none.
std::string Masked(std::string text) {
  for (std::size_t at = text.find(kUuid); at != std::string::npos; at = text.find(kUuid)) {
    text.replace(at, sizeof kUuid - 1, "****");
  }
  return text;
}

TEST_F(TraceTest, ACallTellsEverythingInOrder) {
  SoapServer server;
  server.Push(
      SoapReply("<CalcRouteResponse><CalcRouteResult>0</CalcRouteResult>"
                "</CalcRouteResponse>"));
  std::string url = server.Url();
  ASSERT_EQ(Run(url).stage, Stage::kDone);
  ASSERT_EQ(server.RequestCount(), 1u);
  // The whole list is compared, so an extra, missing or swapped event fails. A direct call over
  // plain HTTP gives exactly these ten.
  EXPECT_EQ(log_.Kinds(), (std::vector<int>{NVX_TRACE_CALL, NVX_TRACE_PROXY, NVX_TRACE_CONNECTION,
                                            NVX_TRACE_REQUEST_HEAD, NVX_TRACE_REQUEST_BODY,
                                            NVX_TRACE_RESPONSE_HEAD, NVX_TRACE_RESPONSE_BODY,
                                            NVX_TRACE_STATUS, NVX_TRACE_TIMING, NVX_TRACE_RESULT}));
  EXPECT_EQ(log_.Text(NVX_TRACE_CALL), "CalcRoute " + url);
  EXPECT_EQ(log_.Text(NVX_TRACE_PROXY), "Setting 0: direct; sources 0; no proxy");
  EXPECT_EQ(log_.Text(NVX_TRACE_CONNECTION),
            "new connection to 127.0.0.1:" + std::to_string(server.port()) +
                "; closed after the exchange");
  // The head as it went, the empty Basic credentials masked with the rest.
  std::string head = server.Head(0) + "\r\n\r\n";
  // The server's head comes without the blank line that ends it, so that was added back above.
  // Only the credentials are replaced here, the scheme "Basic" staying readable; were they not in
  // the head, find would give npos and replace would throw.
  std::string masked_head = head;
  masked_head.replace(masked_head.find("Basic Og=="), 10, "Basic ****");
  EXPECT_EQ(log_.Text(NVX_TRACE_REQUEST_HEAD), masked_head);
  EXPECT_EQ(log_.Text(NVX_TRACE_REQUEST_BODY), Masked(server.Body(0)));
  // Shows that the UUID really was sent: masking changes the trace, not the request.
  EXPECT_NE(server.Body(0).find(kUuid), std::string::npos);
  EXPECT_EQ(log_.Text(NVX_TRACE_RESPONSE_HEAD),
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                std::to_string(kAnswer.size()) + "\r\n\r\n");
  EXPECT_EQ(log_.Text(NVX_TRACE_RESPONSE_BODY), kAnswer);
  EXPECT_EQ(log_.Text(NVX_TRACE_STATUS), "status 200");
  std::string timing = log_.Text(NVX_TRACE_TIMING);
  for (const char* phase :
       {"resolve ", "connect ", "tls ", "send ", "wait ", "receive ", "read ", "total "}) {
    EXPECT_NE(timing.find(phase), std::string::npos) << phase << " in " << timing;
  }
  // There is no TLS handshake over plain HTTP, so this phase must be exactly zero; the tunnel test
  // checks the opposite.
  EXPECT_NE(timing.find("tls 0.000 ms"), std::string::npos) << timing;
  EXPECT_EQ(log_.Text(NVX_TRACE_RESULT), "ok");
  ExpectNoSecret();
}

// Calls that fail at every stage still tell what happened, ending with the
// code and message they leave.
TEST_F(TraceTest, FailuresAreTraced) {
  SoapServer server;
  std::string refused =
      "http://127.0.0.1:" + std::to_string(kolvarin_test::UnusedLoopbackPort()) + "/x";
  Reply fault = SoapReply("<soap:Fault><faultstring>no route</faultstring></soap:Fault>", 500);
  Reply broken = SoapReply("<CalcRouteResponse>" + std::string(4000, 'x') + "</CalcRouteResponse>");
  // The server closes the connection before the body is complete; the long run of x leaves enough
  // for a part to arrive, and that part must be traced.
  broken.kind = Reply::Kind::kCloseMidBody;
  Reply not_xml;
  not_xml.body = "not xml";
  struct Case {
    const char* name;
    Reply reply;
    std::string url;                                    // empty: the server's
    int setting;                                        // the proxy Setting
    // Each pair is looked up in the first event of its kind and needs to match only a part, so
    // ports, full messages and some codes can stay out of the table.
    std::vector<std::pair<int, std::string>> expected;  // kind, a part of its text
  } cases[] = {
      {"an answer other than 200",
       fault,
       "",
       0,
       {{NVX_TRACE_RESPONSE_HEAD, "HTTP/1.1 500 Internal Server Error\r\n"},
        {NVX_TRACE_RESPONSE_BODY, "<faultstring>no route</faultstring>"},
        {NVX_TRACE_STATUS, "status 500"},
        {NVX_TRACE_RESULT, "the exchange failed; code 5200: "}}},
      {"a connection refused",
       Reply(),
       refused,
       0,
       {{NVX_TRACE_CONNECTION, "no connection was made"},
        {NVX_TRACE_REQUEST_BODY, "<CalcRoute "},
        {NVX_TRACE_STATUS, "not sent: error 12029 (cannot connect)"},
        {NVX_TRACE_RESULT, "code 5010: "}}},
      {"a body that breaks off",
       broken,
       "",
       0,
       {{NVX_TRACE_RESPONSE_BODY, "<CalcRouteResponse>xxx"},
        {NVX_TRACE_STATUS, "status 200, the body broke off: error 12030 (connection aborted)"},
        {NVX_TRACE_RESULT, "code 5008: "}}},
      {"an answer that is no XML",
       not_xml,
       "",
       0,
       {{NVX_TRACE_RESPONSE_BODY, "not xml"},
        {NVX_TRACE_STATUS, "status 200"},
        {NVX_TRACE_RESULT, "the answer could not be read; code "}}},
      {"an unusable URL",
       Reply(),
       "nowhere",
       0,
       {{NVX_TRACE_CALL, "CalcRoute nowhere"},
        {NVX_TRACE_STATUS, "not sent: the URL is no http or https URL"},
        {NVX_TRACE_RESULT, "code 5000: "}}},
      {"a named proxy without a server",
       Reply(),
       "",
       3,
       {{NVX_TRACE_PROXY,
         "Setting 3: named proxy :0; sources 32; no proxy could be set: code 5103"},
        {NVX_TRACE_RESULT, "code 5103: "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.events.clear();
    // A reply is queued only for a case that will fetch it. One left over from the refused,
    // unusable or proxy case would be served to the next case that does reach the server.
    bool reaches_the_server = c.url.empty() && c.setting == 0;
    if (reaches_the_server) server.Push(c.reply);
    // Set for every case, including back to 0, because the session keeps the value from the case
    // before.
    kolvarin::Session().proxy.setting = c.setting;
    EXPECT_NE(Run(c.url.empty() ? server.Url() : c.url).stage, Stage::kDone);
    for (const auto& [kind, part] : c.expected) {
      // A missing event gives an empty text, in which the expected part cannot be found, so this
      // also checks that the event exists.
      EXPECT_NE(log_.Text(kind).find(part), std::string::npos)
          << kolvarin::TraceKindName(kind) << ": " << log_.Text(kind);
    }
    EXPECT_EQ(log_.Kinds().front(), NVX_TRACE_CALL);
    EXPECT_EQ(log_.Kinds().back(), NVX_TRACE_RESULT);
    ExpectNoSecret();
  }
}

// A proxy that asks for credentials: both requests are in the trace, the
// second with its credentials masked, and the password appears nowhere.
TEST_F(TraceTest, ProxyCredentialsAreMasked) {
  // A SOAP server plays the proxy: a plain HTTP request through a proxy is an ordinary request
  // sent to the proxy's address, so it can be answered here directly.
  SoapServer fake_proxy;
  Reply challenge;
  // A raw reply carries its own status line and headers in the body field.
  challenge.kind = Reply::Kind::kRaw;
  challenge.body =
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Basic realm=\"test\"\r\n"
      "Content-Length: 0\r\nConnection: close\r\n\r\n";
  fake_proxy.Push(challenge);
  // The answer echoes the identity, as the generic commands' answers do.
  fake_proxy.Push(SoapReply(std::string("<CalcRouteResponse><Environ><UUID>") + kUuid +
                            "</UUID></Environ><CalcRouteResult>0</CalcRouteResult>"
                            "</CalcRouteResponse>"));
  kolvarin::ProxySettings& proxy = kolvarin::Session().proxy;
  proxy.setting = 3;
  proxy.server = u"127.0.0.1";
  proxy.port = fake_proxy.port();
  proxy.user_name = u"user";
  proxy.password = u"pa55-secret";
  // Nothing listens on this port, so the call can succeed only if it goes through the proxy.
  std::string url =
      "http://127.0.0.1:" + std::to_string(kolvarin_test::UnusedLoopbackPort()) + "/RVWS/x.asmx";
  ASSERT_EQ(Run(url).stage, Stage::kDone);
  ASSERT_EQ(fake_proxy.RequestCount(), 2u);
  // An ASSERT, because the replacement below relies on finding these credentials. It also proves
  // that the real password was sent and only the trace hides it.
  ASSERT_NE(fake_proxy.Head(1).find("dXCppmceATP9LFWmM0XrfR=="), std::string::npos);
  EXPECT_EQ(log_.Text(NVX_TRACE_PROXY),
            "Setting 3: named proxy 127.0.0.1:" + std::to_string(fake_proxy.port()) +
                "; sources 32; proxy 127.0.0.1:" + std::to_string(fake_proxy.port()) +
                "; credentials of user \"user\", password ****, any scheme");
  // Compared with nothing masked: the first request goes out before the proxy has asked, and
  // carries no credentials.
  EXPECT_EQ(log_.Text(NVX_TRACE_REQUEST_HEAD, 0), fake_proxy.Head(0) + "\r\n\r\n");
  std::string second = fake_proxy.Head(1) + "\r\n\r\n";
  // 24 is the length of the Base64 text: 16 bytes of user, colon and password make six groups of
  // four characters.
  second.replace(second.find("dXCppmceATP9LFWmM0XrfR=="), 24, "****");
  EXPECT_EQ(log_.Text(NVX_TRACE_REQUEST_HEAD, 1), second);
  EXPECT_NE(log_.Text(NVX_TRACE_RESPONSE_HEAD, 0).find("407"), std::string::npos);
  // Text returns the first event of the kind, so the 407 with its empty body must not have left a
  // response body event ahead of this one.
  EXPECT_NE(log_.Text(NVX_TRACE_RESPONSE_BODY).find("<UUID>****</UUID>"), std::string::npos);
  // The request is repeated after the challenge with the same body.
  EXPECT_EQ(log_.Text(NVX_TRACE_REQUEST_BODY, 0), log_.Text(NVX_TRACE_REQUEST_BODY, 1));
  ExpectNoSecret();
}

// The proxy a configuration script answered, and the mode that asked it.
TEST_F(TraceTest, ScriptAnswerIsTraced) {
  SoapServer fake_proxy;
  fake_proxy.Push(
      SoapReply("<CalcRouteResponse><CalcRouteResult>0</CalcRouteResult>"
                "</CalcRouteResponse>"));
  SoapServer scripts;
  std::string proxy = "127.0.0.1:" + std::to_string(fake_proxy.port());
  // A standing reply, so the test does not depend on how often the script is fetched.
  scripts.SetStandingReply(
      kolvarin_test::ScriptReply(kolvarin_test::ScriptAnswering("PROXY " + proxy)));
  std::string script_url = scripts.Url("/proxy.pac");
  kolvarin::ProxySettings& settings = kolvarin::Session().proxy;
  // 3 | 16 is 19, the number the trace shows as the Setting, while its sources show only the 16
  // that gave the proxy.
  settings.setting = 3 | 16;
  // Widens the URL one character at a time, which is correct only because it is plain ASCII.
  settings.auto_script_url = std::u16string(script_url.begin(), script_url.end());
  // The target is the proxy's own address, so a direct call would succeed as well; the connection
  // text checked below is what shows that the proxy was used.
  ASSERT_EQ(Run(fake_proxy.Url()).stage, Stage::kDone);
  EXPECT_EQ(log_.Text(NVX_TRACE_PROXY), "Setting 19: configuration script " + script_url +
                                            "; sources 16; the script answered PROXY " + proxy +
                                            "; proxy " + proxy);
  EXPECT_EQ(log_.Text(NVX_TRACE_CONNECTION),
            "new connection to the proxy " + proxy + "; closed after the exchange");
}

// HTTPS through a real proxy: the tunnel's request and answer come first.
TEST_F(TraceTest, TunnelThroughAProxy) {
  if (kolvarin_test::TinyproxyProgram().empty()) GTEST_SKIP() << "tinyproxy is not installed";
  // The shell's exit status is 0 only when it finds the program, which is needed to make the
  // certificates.
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl";
  TempDir dir;
  kolvarin_test::TestCertificates certs = kolvarin_test::MakeTestCertificates(dir.path().string());
  ASSERT_TRUE(certs.ok);
  // Has to be set before the call, so that the server's certificate can be checked against the
  // test's own authority.
  Set("SSL_CERT_FILE", certs.ca_file);
  kolvarin_test::Tinyproxy proxy;
  ASSERT_TRUE(proxy.ok()) << proxy.error();
  SoapServer server(certs.cert_file, certs.key_file);
  server.Push(
      SoapReply("<CalcRouteResponse><CalcRouteResult>0</CalcRouteResult>"
                "</CalcRouteResponse>"));
  kolvarin::ProxySettings& settings = kolvarin::Session().proxy;
  settings.setting = 3;
  settings.server = u"127.0.0.1";
  settings.port = proxy.port();
  ASSERT_EQ(Run(server.Url()).stage, Stage::kDone);
  std::string port = std::to_string(server.port());
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with";
  // a match further on gives npos.
  EXPECT_EQ(
      log_.Text(NVX_TRACE_REQUEST_HEAD, 0).rfind("CONNECT 127.0.0.1:" + port + " HTTP/1.1\r\n", 0),
      0u);
  // Only the status code is looked for, since the wording around it is the proxy's own.
  EXPECT_NE(log_.Text(NVX_TRACE_RESPONSE_HEAD, 0).find(" 200 "), std::string::npos);
  // Inside the tunnel the client speaks to the server itself, so the request line has the bare
  // path and not a full URL.
  EXPECT_EQ(log_.Text(NVX_TRACE_REQUEST_HEAD, 1).rfind("POST /RVWS/Service.asmx HTTP/1.1\r\n", 0),
            0u);
  EXPECT_EQ(log_.Text(NVX_TRACE_RESPONSE_HEAD, 1).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(log_.Text(NVX_TRACE_CONNECTION),
            "new connection to the proxy " + proxy.Address() + ", TLS; closed after the exchange");
  EXPECT_EQ(log_.Text(NVX_TRACE_TIMING).find("tls 0.000 ms"), std::string::npos);
  ExpectNoSecret();
}

// A kept connection, and a compressed answer, as the trace shows them.
TEST_F(TraceTest, KeptConnectionAndCompressedAnswer) {
  SoapServer server;
  Reply compressed;
  compressed.body = kolvarin_test::Compress(kAnswer, kolvarin_test::Wrapping::kGzip);
  compressed.extra_headers = "Content-Encoding: gzip\r\n";
  server.Push(compressed);
  // Queued twice, one for each of the two calls.
  server.Push(compressed);
  kolvarin::Session().features = kolvarin::ConnectionFeatures{true, true};
  std::string address = "127.0.0.1:" + std::to_string(server.port());
  ASSERT_EQ(Run(server.Url()).stage, Stage::kDone);
  EXPECT_EQ(log_.Text(NVX_TRACE_CONNECTION),
            "new connection to " + address + "; kept for the next exchange");
  // Without this, Text would go on returning the first call's events.
  log_.events.clear();
  ASSERT_EQ(Run(server.Url()).stage, Stage::kDone);
  EXPECT_EQ(log_.Text(NVX_TRACE_CONNECTION),
            "the kept connection, used again to " + address + "; kept for the next exchange");
  EXPECT_NE(log_.Text(NVX_TRACE_REQUEST_HEAD).find("\r\nAccept-Encoding: gzip, deflate\r\n"),
            std::string::npos);
  EXPECT_NE(log_.Text(NVX_TRACE_RESPONSE_HEAD).find("\r\nContent-Encoding: gzip\r\n"),
            std::string::npos);
  // The body is traced as unpacked, although the traced head still says gzip; a Content-Length
  // there counts the packed bytes, not this text.
  EXPECT_EQ(log_.Text(NVX_TRACE_RESPONSE_BODY), kAnswer);
  EXPECT_NE(log_.Text(NVX_TRACE_TIMING).find("connect 0.000 ms"), std::string::npos);
  // Counted by the server, so the reuse is proved independently of what the trace says about it.
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

// Without a handler nothing is traced, and the exchange records nothing.
TEST_F(TraceTest, NoHandlerNoTrace) {
  // Undoes what SetUp installed. With no built-in trace running there is nothing to fall back on,
  // so the session's trace observer must become null.
  kolvarin::SetTraceHandler(nullptr, nullptr);
  EXPECT_EQ(kolvarin::Session().observers.trace, nullptr);
  SoapServer server;
  server.Push(
      SoapReply("<CalcRouteResponse><CalcRouteResult>0</CalcRouteResult>"
                "</CalcRouteResponse>"));
  ASSERT_EQ(Run(server.Url()).stage, Stage::kDone);
  EXPECT_TRUE(log_.events.empty());
}

TEST(SecretMask, MasksHeadersElementsAndSecrets) {
  kolvarin::transport::SecretMask mask;
  mask.Add("s3cret");
  mask.Add("");
  // The table fixes the limits of the mask. Header names match in any case but only whole, and the
  // scheme stays if a value follows it; a lone token is hidden entirely. UUID elements match with
  // or without a prefix, and empty ones stay as they are. An added secret is hidden even inside a
  // longer word, so "s3crets" becomes "****s". The Digest case also shows that a space is written
  // after the colon when there was none.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"Authorization: Basic dXNlcjpwYXNz\r\nHost: h\r\n",
       "Authorization: Basic ****\r\nHost: h\r\n"},
      {"proxy-authorization: NTLM TlRMTVNTUAAB\r\n", "proxy-authorization: NTLM ****\r\n"},
      {"Proxy-Authorization:Digest username=\"u\", response=\"abc\"\n",
       "Proxy-Authorization: Digest ****\n"},
      {"Authorization: token", "Authorization: ****"},
      {"X-Authorization: kept\r\n", "X-Authorization: kept\r\n"},
      {"<UUID>abc</UUID>", "<UUID>****</UUID>"},
      {"<a:UUID xmlns:a=\"x\">abc</a:UUID><UUID/><UUID></UUID>",
       "<a:UUID xmlns:a=\"x\">****</a:UUID><UUID/><UUID></UUID>"},
      {"<UUIDs>abc</UUIDs>", "<UUIDs>abc</UUIDs>"},
      {"one s3cret and s3crets", "one **** and ****s"},
      {"nothing to hide", "nothing to hide"},
  };
  for (const Case& c : cases) EXPECT_EQ(mask.Apply(c.in), c.out) << c.in;
}

TEST(BuiltInTrace, FormatsEventsReadably) {
  std::string body = "<a>\r\n<b/>\r\n</a>";
  // The last value is the length of the text without its closing zero: "status 200" has 10
  // characters.
  NVX_TraceEvent one_line{NVX_TRACE_STATUS, "status 200", 10};
  NVX_TraceEvent lines{NVX_TRACE_RESPONSE_BODY, body.c_str(), body.size()};
  EXPECT_EQ(kolvarin::FormatTraceEvent(one_line, "2025-01-31 12:00:00.000"),
            "2025-01-31 12:00:00.000 kolvarin status: status 200\n");
  // A text of several lines starts below the tag line, each line indented by four spaces and its
  // carriage return dropped, whereas a single line stays beside the tag.
  EXPECT_EQ(kolvarin::FormatTraceEvent(lines, "T"),
            "T kolvarin response body:\n    <a>\n    <b/>\n    </a>\n");
  std::string tag;
  // Counts through the kinds as consecutive numbers, so a kind added between these two is covered
  // as well. "event" counts as having no name of its own.
  for (int kind = NVX_TRACE_CALL; kind <= NVX_TRACE_RESULT; ++kind) {
    tag = kolvarin::TraceKindName(kind);
    EXPECT_NE(tag, "event") << kind;
  }
}

// The built-in trace's file: created for its owner alone, appended to,
// never through a symbolic link, never waiting for a reader.
TEST(BuiltInTrace, OpensOnlyWhatItShould) {
  TempDir dir;
  std::string file = dir.File("trace.log");
  // With this mask a file asked for as 0666 would come out as 0644, so the 0600 expected below
  // must come from the open itself. The mask belongs to the whole process and is put back straight
  // after.
  mode_t old_mask = umask(022);
  int output = kolvarin::platform::OpenTraceOutput(file);
  umask(old_mask);
  ASSERT_GE(output, 0);
  kolvarin::platform::WriteTraceOutput(output, "one\n");
  kolvarin::platform::CloseTraceOutput(output);
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // st_mode also holds the file type, which the 0777 removes.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Opening the file a second time must add to it; if it truncated, "one" would be lost.
  output = kolvarin::platform::OpenTraceOutput(file);
  kolvarin::platform::WriteTraceOutput(output, "two\n");
  kolvarin::platform::CloseTraceOutput(output);
  EXPECT_EQ(kolvarin_test::ReadFile(file), "one\ntwo\n");

  std::string target = dir.File("target");
  kolvarin_test::WriteFile(target, "untouched");
  std::string link = dir.File("link");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Opening a FIFO for writing normally waits until someone reads it. Nobody does here, so an open
  // that waited would hang the test.
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& refused :
       {link, fifo, dir.path().string(), dir.File("no/such/dir/file"), std::string()}) {
    EXPECT_EQ(kolvarin::platform::OpenTraceOutput(refused), -1) << refused;
  }
  EXPECT_EQ(kolvarin_test::ReadFile(target), "untouched");
  // The word "stderr" selects the standard error stream instead of naming a file.
  EXPECT_EQ(kolvarin::platform::OpenTraceOutput("stderr"), STDERR_FILENO);
  // The time itself changes, so only the length of the format is compared: 23 characters.
  EXPECT_EQ(kolvarin::platform::TraceClock().size(), std::string("2025-01-31 12:00:00.000").size());
}

// KOLVARIN_TRACE names a file: the built-in trace writes every call there,
// and is the handler a null handler restores.
TEST_F(TraceTest, BuiltInTraceWritesTheFile) {
  TempDir dir;
  std::string file = dir.File("kolvarin.trace");
  kolvarin_test::WriteFile(file, "earlier\n");
  // Set before StartBuiltInTrace, which is what puts it to use.
  Set("KOLVARIN_TRACE", file);
  kolvarin::SetTraceHandler(nullptr, nullptr);
  kolvarin::StartBuiltInTrace();
  SoapServer server;
  server.SetStandingReply(
      SoapReply("<CalcRouteResponse><CalcRouteResult>0</CalcRouteResult>"
                "</CalcRouteResponse>"));
  ASSERT_EQ(Run(server.Url()).stage, Stage::kDone);
  // The test's own handler takes the place of the built-in one, so the second call goes to log_
  // and not to the file; the null handler below brings the built-in trace back for the third.
  kolvarin::SetTraceHandler(TraceLog::Handle, &log_);
  ASSERT_EQ(Run(server.Url()).stage, Stage::kDone);
  kolvarin::SetTraceHandler(nullptr, nullptr);
  ASSERT_EQ(Run(server.Url()).stage, Stage::kDone);
  // After this the null handler no longer has a built-in trace to stand for, so the observer is
  // null again.
  kolvarin::StopBuiltInTrace();
  EXPECT_EQ(kolvarin::Session().observers.trace, nullptr);
  std::string trace = kolvarin_test::ReadFile(file);
  EXPECT_EQ(trace.rfind("earlier\n", 0), 0u);
  std::string call = " kolvarin call: CalcRoute " + server.Url() + "\n";
  std::size_t first = trace.find(call);
  ASSERT_NE(first, std::string::npos) << trace;
  // Each search starts one character past the last match: a second must be found and a third must
  // not, which leaves the first and third calls in the file.
  EXPECT_NE(trace.find(call, first + 1), std::string::npos) << "two calls are in the file";
  EXPECT_EQ(trace.find(call, trace.find(call, first + 1) + 1), std::string::npos);
  EXPECT_NE(trace.find(" kolvarin request head:\n    POST /RVWS/Service.asmx HTTP/1.1\n"),
            std::string::npos);
  EXPECT_NE(trace.find(" kolvarin result: ok\n"), std::string::npos);
  EXPECT_EQ(trace.find(kUuid), std::string::npos);
  // Ten events are one successful call, so log_ saw the middle call and neither of the others.
  EXPECT_EQ(log_.Kinds().size(), 10u);
}

}  // namespace
