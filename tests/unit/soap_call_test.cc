// The SOAP exchange over real HTTP, HTTPS and a real proxy: the bytes that go
// out, the codes of every failing stage, time-outs and proxy modes.  Every
// server runs on 127.0.0.1 in the test itself.
#include "transport/soap_call.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/error.h"
#include "platform/http.h"
#include "frame/session.h"
#include "support/exchange_fixture.h"
#include "support/soap_server.h"
#include "support/test_support.h"
#include "support/tinyproxy.h"

namespace {

using kolvarin::transport::ConnectionOptions;
using kolvarin::transport::ConnectionOptionsFor;
using kolvarin_test::Call;
using kolvarin_test::CameThroughProxy;
using kolvarin_test::kShortTimeoutMs;
using kolvarin_test::Lower;
using kolvarin_test::MakeTestCertificates;
using kolvarin_test::NamedProxy;
using kolvarin_test::Options;
using kolvarin_test::Outcome;
using kolvarin_test::ProxyLogged;
using kolvarin_test::Reply;
using kolvarin_test::ScopedEnv;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::TempDir;
using kolvarin_test::TestCertificates;
using kolvarin_test::Tinyproxy;
using kolvarin_test::UnusedLoopbackPort;
using kolvarin_test::WriteFile;
using kolvarin_test::WriteSettings;

// Sends SOAP calls to servers inside the test process, partly through a real tinyproxy, and checks
// result code, transport status and response text together with the requests that arrived. A test
// queues replies with Push, runs the client through Call or pipeline::Run, then reads the recorded
// heads and bodies; the count of requests shows retries, or that nothing was sent. A result of 1
// is success, and after a failed Call the response must still read "untouched". The fixtures for
// TLS and proxies build on the plain one, calling its SetUp first. The ConnectionOptionsFor tests
// need no network.
const std::string kOkBody = SoapReply("<CalcRouteResponse/>").body;

std::vector<std::string> Lines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The comparison includes head.size(), so the piece after the last line break is added even when
  // it is empty: "A\r\n" gives "A" and "". A head of any content thus yields at least one line,
  // and index 0 is valid. Without a further break, end is the size and start moves past it, which
  // ends the loop.
  while (start <= head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    lines.push_back(head.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool HasHeader(const std::string& head, const std::string& name) {
  // The line break in front and the colon behind pin the match to a whole header name: the request
  // line cannot match, nor can a name that merely ends another, such as Authorization in
  // Proxy-Authorization. Both sides are lowered because header names ignore case.
  return Lower(head).find("\r\n" + Lower(name) + ":") != std::string::npos;
}

// True when the five headers of a CalcRoute request follow one another, in
// order, somewhere after the Host line.
bool HasTheFiveHeadersInOrder(const std::vector<std::string>& lines) {
  const std::string kFive[] = {
      "SOAPAction: \"http://ws.kolvarin.example/RVWS/CalcRoute\"",
      "Content-type: text/xml; charset=\"utf-8\"",
      "User-Agent: NVX Kolvarin",
      "Proxy-Authorization: Basic Og==",
      "Cache-Control: no-cache",
  };
  for (std::size_t k = 2; k + 5 <= lines.size(); ++k) {
    if (lines[k] != kFive[0]) continue;
    for (std::size_t j = 1; j < 5; ++j) {
      if (lines[k + j] != kFive[j]) return false;
    }
    return true;
  }
  return false;
}

// The envelope of CalcRoute with body "<B/>" posted to url.
std::string CalcRouteEnvelope(const std::string& wsurl) {
  // The address goes in as given, so a caller whose url holds '&' must pass it escaped as "&amp;".
  // The fixed values u, i, h and 80 have to agree with the identity that Call sends, because the
  // tests compare the whole body byte for byte.
  return "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
         "<CalcRoute xmlns=\"http://ws.kolvarin.example/RVWS\"><Environ><UserID>u</UserID>"
         "<UUID>i</UUID><HWUID></HWUID><WSURL>" +
         wsurl +
         "</WSURL><Host>h</Host><Port>80</Port></Environ><B/><NWInfo/></CalcRoute>"
         "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

using SoapCallTest = kolvarin_test::ExchangeTest;

// ---------------------------------------------------------------------------
// What goes out, over plain HTTP.

TEST_F(SoapCallTest, PostsTheHeadersInOrderAndTheEnvelope) {
  SoapServer server;
  server.Push(SoapReply("<CalcRouteResponse/>"));
  std::string url = server.Url();
  Outcome out = Call(Options(), url);
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.response, kOkBody);
  ASSERT_EQ(server.RequestCount(), 1u);
  // The envelope repeats the url and with it the server's port, so neither the body nor its length
  // is known before the server runs. Both are worked out here, and the size becomes the expected
  // Content-Length.
  std::string body = CalcRouteEnvelope(url);
  EXPECT_EQ(server.Body(0), body);
  // The head is compared as one string, so a header that is added, missing, moved or spelled in
  // another case fails the test. Head gives it without the blank line that ends it.
  EXPECT_EQ(server.Head(0),
            "POST /RVWS/Service.asmx HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.port()) +
                "\r\n"
                "SOAPAction: \"http://ws.kolvarin.example/RVWS/CalcRoute\"\r\n"
                "Content-type: text/xml; charset=\"utf-8\"\r\n"
                "User-Agent: NVX Kolvarin\r\n"
                "Proxy-Authorization: Basic Og==\r\n"
                "Cache-Control: no-cache\r\n"
                "Content-Length: " +
                std::to_string(body.size()));
}

TEST_F(SoapCallTest, LargeBodiesGoWithoutExpect) {
  SoapServer server;
  server.Push(SoapReply("<R/>"));
  // HTTP clients may announce a large body with "Expect: 100-continue" and wait for leave to send
  // it. A body of 200000 characters must go out without that header, and must arrive whole and in
  // its place before <NWInfo/>.
  std::string body(200000, 'x');
  Outcome out = Call(Options(), server.Url(), "CalcRoute", "<B>" + body + "</B>");
  EXPECT_EQ(out.result, 1);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_FALSE(HasHeader(server.Head(0), "Expect"));
  EXPECT_FALSE(HasHeader(server.Head(0), "Accept"));
  EXPECT_NE(server.Body(0).find("<B>" + body + "</B><NWInfo/>"), std::string::npos);
}

TEST_F(SoapCallTest, SoapActionNamesTheServiceOfTheOperation) {
  struct Case {
    const char* operation;
    const char* command;
    const char* service;
  } cases[] = {
      {"InvokeService", "CALCROUTE", "RVWS"},
      {"InvokeService", "CALCOPTROUTE", "RVWS"},
      {"InvokeService", "CALCAREA", "RVWS"},
      {"InvokeService", "GETNETWORKINFO", "RVWS"},
      {"InvokeService", "GETNEARESTNODE", "RVWS"},
      {"InvokeService", "ENUMNEARNODE", "RVWS"},
      {"InvokeService", "GEOCODE", "KPWS"},
      {"InvokeService", "", "KPWS"},
      {"CalcRoute", "", "RVWS"},
      {"CalcOptRoute", "", "RVWS"},
      {"CalcArea", "", "RVWS"},
      {"CalcArea2", "", "RVWS"},
      {"CalcArea3", "", "RVWS"},
      {"CalcOneWay", "", "RVWS"},
      {"CalcOneWay2", "", "RVWS"},
      {"CalcOneWay3", "", "RVWS"},
      {"CalcOneWay4", "", "RVWS"},
      {"GetRVWSMessage", "", "RVWS"},
      {"GetKPWSMessage", "", "KPWS"},
      {"SearchAddress", "", "KPWS"},
      {"SearchAddressCode", "", "KPWS"},
      {"CreateFullAddressByCode", "", "KPWS"},
      {"CountLowerAddressByCode", "", "KPWS"},
      {"EnumLowerAddressByCode", "", "KPWS"},
      {"GetNearestAddress", "", "KPWS"},
      {"SearchZip", "", "KPWS"},
      {"CountAddressByZip", "", "KPWS"},
      {"EnumAddressByZip", "", "KPWS"},
      {"CalcStraightLine", "", "RVWS"},
      {"GetUsableNWInfos", "", "RVADMIN"},
      {"GetUsableRVServer", "", "RVADMIN"},
      {"GetUsableGeoServer", "", "RVADMIN"},
      {"GetUserInformation2", "", "RVADMIN"},
  };
  SoapServer server;
  std::size_t i = 0;
  // For InvokeService the command picks the service: six of them lead to RVWS, while GEOCODE and
  // an empty command lead to KPWS. For the other operations the name alone decides, and the
  // command stays empty. One server takes the whole table, so i is both the number of requests so
  // far and the index of the next head.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " / " + c.command);
    server.Push(SoapReply("<R/>"));
    ASSERT_EQ(Call(Options(), server.Url(), c.operation, "<B/>", c.command).result, 1);
    ASSERT_EQ(server.RequestCount(), i + 1);
    std::vector<std::string> lines = Lines(server.Head(i++));
    // Guards lines[2]: the SOAPAction header comes third, after the request line and Host.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], std::string("SOAPAction: \"http://ws.kolvarin.example/") + c.service + "/" +
                            c.operation + "\"");
  }
}

TEST_F(SoapCallTest, PostsThePathAndQueryOfTheUrl) {
  struct Case {
    std::string path;    // after "http://127.0.0.1:<port>"
    std::string target;  // request target
    std::string wsurl;   // as the envelope carries the url (after the port)
  } cases[] = {
      {"", "/", ""},
      {"/", "/", "/"},
      {"/RVAdmin/Admin.asmx", "/RVAdmin/Admin.asmx", "/RVAdmin/Admin.asmx"},
      {"/a/b.asmx?op=CalcRoute&x=1", "/a/b.asmx?op=CalcRoute&x=1",
       "/a/b.asmx?op=CalcRoute&amp;x=1"},
  };
  SoapServer server;
  std::size_t i = 0;
  // The url reaches the server in two forms. For the last case the request line carries the bare
  // '&', while the envelope, being XML, carries "&amp;". For the empty path the request line needs
  // a "/", but the envelope keeps the url as the caller wrote it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server.Push(SoapReply("<R/>"));
    std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    ASSERT_EQ(Call(Options(), base + c.path).result, 1);
    ASSERT_EQ(server.RequestCount(), i + 1);
    EXPECT_EQ(Lines(server.Head(i))[0], "POST " + c.target + " HTTP/1.1");
    EXPECT_EQ(server.Body(i++), CalcRouteEnvelope(base + c.wsurl));
  }
}

TEST_F(SoapCallTest, AnswersOtherThan200) {
  struct Case {
    int status;
    std::string body;
  } cases[] = {{500, "<soap:Fault/>"}, {404, "not here"}, {407, ""}, {201, "made"}, {302, ""}};
  SoapServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Reply reply;
    reply.status = c.status;
    reply.body = c.body;
    server.Push(reply);
    Outcome out = Call(Options(), server.Url());
    // Anything but 200 is a failure, 201 included, and on a direct connection the code is the same
    // for them. The status keeps the server's own number, which is how a caller tells a 404 from a
    // 500.
    EXPECT_EQ(out.result, 5200);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.response, "untouched");
  }
  // One request per case: no answer is asked for a second time, not even the 407.
  EXPECT_EQ(server.RequestCount(), std::size(cases));
}

TEST_F(SoapCallTest, RedirectIsNotFollowed) {
  for (int status : {301, 302, 307, 308}) {
    SCOPED_TRACE(status);
    // A fresh server for each status, because the second reply queued below is meant to stay
    // unused and would otherwise answer the next round.
    SoapServer server;
    Reply redirect;
    redirect.kind = Reply::Kind::kRaw;
    redirect.body = "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + server.Url() +
                    "/elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    server.Push(redirect);
    // The Location header points back at this server. A client that followed it would be given
    // this reply and report 1, and the count would reach 2.
    server.Push(SoapReply("<followed/>"));
    Outcome out = Call(Options(), server.Url());
    EXPECT_EQ(out.result, 5200);
    EXPECT_EQ(out.status, status);
    EXPECT_EQ(out.response, "untouched");
    EXPECT_EQ(server.RequestCount(), 1u);
  }
}

TEST_F(SoapCallTest, EmptyBodyLeavesTheResponseUntouched) {
  SoapServer server;
  Reply reply;
  reply.body = "";
  server.Push(reply);
  Outcome out = Call(Options(), server.Url());
  // An empty body with status 200 is still a success, so a result of 1 does not promise that the
  // response was written. The caller's old text stays in place.
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.response, "untouched");
}

TEST_F(SoapCallTest, UnusableUrlsSendNothing) {
  SoapServer server;
  std::string port = std::to_string(server.port());
  // These fail while the url is being read, before any connection, hence status 0. In code page
  // 932 the byte 0x81 opens a two-byte character, and in the last url nothing follows it.
  const std::string urls[] = {
      "127.0.0.1:" + port + "/x",  // no scheme
      "127.0.0.1/x",
      "ftp://127.0.0.1:" + port + "/x",
      "file:///tmp/x",
      "",
      "http://",
      "http://127.0.0.1:" + port + "/\x81",  // not code page 932
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(kolvarin_test::Escaped(url));
    Outcome out = Call(Options(), url);
    EXPECT_EQ(out.result, 5000);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.response, "untouched");
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

// An operation without an envelope goes nowhere: 5004 with its message,
// status 0, and nothing read.
TEST_F(SoapCallTest, OperationWithoutEnvelopeSendsNothing) {
  SoapServer server;
  // The server stands ready with an answer, so a request sent by mistake would succeed and be
  // counted instead of failing for some other cause.
  server.Push(SoapReply("<R/>"));
  std::string url = server.Url();
  Environ identity{};
  std::snprintf(identity.WSURL, sizeof identity.WSURL, "%s", url.c_str());
  // The names come close to known ones: the first is GetUserInformation2 without its last
  // character, the second begins several operations. A lookup that matched beginnings instead of
  // whole names would find an envelope and send it.
  for (const char* operation : {"GetUserInformation", "Calc", ""}) {
    SCOPED_TRACE(operation);
    kolvarin::pipeline::Operation op{operation, nullptr, kolvarin::xml::ResultRule::kContainsTrue,
                                     kolvarin::failure::kInvoke,
                                     kolvarin::pipeline::OnExchangeFailure::kExchangeCode};
    // Starts from a value that no run should leave behind, so the 0 checked below proves that Run
    // wrote the status itself.
    kolvarin::Session().transport_status = -1;
    bool read = false;
    auto read_answer = [&](const kolvarin::pipeline::Answer&) {
      read = true;
      return kolvarin::pipeline::Reading::kRead;
    };
    kolvarin::pipeline::Call call;
    call.identity = &identity;
    call.read = read_answer;
    kolvarin::pipeline::Outcome out = kolvarin::pipeline::Run(op, call);
    EXPECT_EQ(out.stage, kolvarin::pipeline::Outcome::Stage::kExchange);
    EXPECT_EQ(out.value, 5004);
    EXPECT_EQ(kolvarin::Session().transport_status, 0);
    // The code has to appear in both places, in the outcome and as the session's last error, since
    // callers can read either one.
    EXPECT_EQ(kolvarin::LastErrorCode(), 5004);
    EXPECT_FALSE(read);
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

// ---------------------------------------------------------------------------
// Answers that do not come, or come broken.

TEST_F(SoapCallTest, ServerThatNeverAnswersTimesOut) {
  SoapServer server;
  Reply silent;
  silent.kind = Reply::Kind::kSilent;
  server.Push(silent);
  ConnectionOptions options = Options();
  options.receive_timeout = 1000;
  auto start = std::chrono::steady_clock::now();
  Outcome out = Call(options, server.Url());
  auto elapsed = std::chrono::steady_clock::now() - start;
  // 5006 is the code for an answer that never began, 5008 for one that broke off in its body.
  // Status 12002 goes with the time-outs throughout these tests.
  EXPECT_EQ(out.result, 5006);
  EXPECT_EQ(out.status, 12002);
  EXPECT_EQ(out.response, "untouched");
  EXPECT_EQ(server.RequestCount(), 1u);
  // The lower bound shows that the client really waited, and lies 100 ms under the limit as slack
  // for timers. The upper one is wide so that a busy machine does not fail the test.
  EXPECT_GE(elapsed, std::chrono::milliseconds(900));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// The receive time-out acts to the millisecond, not to the next second: the
// exchange ends soon after it, before the answer began and after.
TEST_F(SoapCallTest, ReceiveTimeOutActsToTheMillisecond) {
  for (Reply::Kind kind : {Reply::Kind::kSilent, Reply::Kind::kStallAfterHead}) {
    for (int timeout : {150, 400, 1250}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " " + std::to_string(timeout));
      SoapServer server;
      Reply reply = SoapReply("<R/>");
      reply.kind = kind;
      server.Push(reply);
      ConnectionOptions options = Options();
      options.receive_timeout = timeout;
      auto start = std::chrono::steady_clock::now();
      Outcome out = Call(options, server.Url());
      auto elapsed = std::chrono::steady_clock::now() - start;
      // The two kinds fail in different stages: the silent server never starts its answer, the
      // other delivers the head and then stalls, so the wait ends in the body.
      EXPECT_EQ(out.result, kind == Reply::Kind::kSilent ? 5006 : 5008);
      EXPECT_EQ(out.status, 12002);
      EXPECT_GE(elapsed, std::chrono::milliseconds(timeout));
      // No limit here is a whole number of seconds, which is what exposes rounding. Rounded up,
      // 150 would end at 1000 ms against a bound of 650, 400 at 1000 against 900, and 1250 at 2000
      // against 1750. Rounded down, 1250 would end at 1000 and miss the lower bound.
      EXPECT_LT(elapsed, std::chrono::milliseconds(timeout + 500));
    }
  }
}

TEST_F(SoapCallTest, ZeroTimeOutsMeanNoLimit) {
  SoapServer server;
  server.Push(SoapReply("<R/>"));
  ConnectionOptions options = Options();
  // Taken literally, a limit of 0 would have run out before the first byte. The exchange must go
  // through instead.
  options.connect_timeout = 0;
  options.send_timeout = 0;
  options.receive_timeout = 0;
  Outcome out = Call(options, server.Url());
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.response, SoapReply("<R/>").body);
}

TEST_F(SoapCallTest, BrokenAnswers) {
  struct Case {
    const char* name;
    Reply::Kind kind;
    std::string raw;
    int result;
    int status;
  } cases[] = {
      {"closed in the middle of the body", Reply::Kind::kCloseMidBody, "", 5008, 12030},
      {"closed without a word", Reply::Kind::kCloseAtOnce, "", 5006, 12030},
      {"not HTTP", Reply::Kind::kRaw, "garbage\r\n\r\n", 5006, 12152},
  };
  SoapServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The long filling gives the server a body that it can cut in the middle. The raw case then
    // replaces the body with text that is no HTTP answer at all.
    Reply reply =
        SoapReply("<CalcRouteResponse>" + std::string(4000, 'x') + "</CalcRouteResponse>");
    reply.kind = c.kind;
    if (c.kind == Reply::Kind::kRaw) reply.body = c.raw;
    server.Push(reply);
    Outcome out = Call(Options(), server.Url());
    // The code depends on how far the answer got, 5006 before a usable head and 5008 after it. The
    // status tells the cause: 12030 for a connection that went away, 12152 for an answer that
    // makes no sense as HTTP.
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.response, "untouched");
  }
  // A connection closed without a word is not tried again; a retry would be counted here and would
  // also use up the reply of the next case.
  EXPECT_EQ(server.RequestCount(), std::size(cases));
}

// Servers that misbehave on loopback: every exchange ends, within its bounds,
// with the code of the stage that failed and the error in the status.
TEST_F(SoapCallTest, MisbehavingServersEndTheExchange) {
  const std::string answer = SoapReply("<CalcRouteResponse>" + std::string(2000, 'x') +
                                       "</CalcRouteResponse>").body;
  struct Case {
    const char* name;
    Reply::Kind kind;
    int result;
    int status;
  } cases[] = {
      {"stalls after the headers", Reply::Kind::kStallAfterHead, 5008, 12002},
      {"resets the connection", Reply::Kind::kReset, 5006, 12030},
      {"closes in the middle of the body", Reply::Kind::kCloseMidBody, 5008, 12030},
  };
  SoapServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply;
    reply.kind = c.kind;
    reply.body = answer;
    server.Push(reply);
    ConnectionOptions options = Options();
    // This limit is what ends the stalled case. The other two end when the server drops the
    // connection, long before the second is over.
    options.receive_timeout = 1000;
    auto start = std::chrono::steady_clock::now();
    Outcome out = Call(options, server.Url());
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.response, "untouched");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

// A server that sends a byte now and then never trips the receive time-out,
// which measures the time without progress: the total time-out ends it.
TEST_F(SoapCallTest, TrickleEndsAtTheTotalTimeout) {
  SoapServer server;
  // About 80 bytes of head and 2000 of body, a byte every 20 ms: the whole
  // answer would take 40 s, no pause comes near the receive time-out, and
  // the total time-out ends it in the body.
  Reply trickle = SoapReply("<CalcRouteResponse>" + std::string(2000, 'x') +
                            "</CalcRouteResponse>");
  trickle.kind = Reply::Kind::kTrickle;
  trickle.interval_ms = 20;
  server.Push(trickle);
  ConnectionOptions options = Options();
  options.receive_timeout = 3000;
  // In 3000 ms at one byte every 20 ms about 150 bytes arrive. That is past the head of about 80,
  // so the client is in the body when time runs out, and the code is 5008 rather than 5006. With a
  // much shorter total the wait would end in the head and the code would change.
  options.total_timeout = 3000;
  auto start = std::chrono::steady_clock::now();
  Outcome out = Call(options, server.Url());
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(out.result, 5008);
  EXPECT_EQ(out.status, 12002);
  EXPECT_EQ(out.response, "untouched");
  EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
  EXPECT_LT(elapsed, std::chrono::seconds(8));
}

// An answer larger than the bound, announced or arriving, ends as a broken
// body, at once for an announced one and as soon as the bound is passed for
// one that keeps coming; nothing larger than what arrived is reserved.
TEST_F(SoapCallTest, AnswersBeyondTheSizeBound) {
  struct Case {
    const char* name;
    Reply::Kind kind;
    unsigned long long announced;
  } cases[] = {
      {"8 GiB announced", Reply::Kind::kNormal, 8ULL << 30},
      {"bound plus one announced", Reply::Kind::kNormal, (1ULL << 20) + 1},
      {"chunks without end", Reply::Kind::kEndlessChunks, 0},
  };
  SoapServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = SoapReply("<CalcRouteResponse/>");
    reply.kind = c.kind;
    reply.announced_length = c.announced;
    server.Push(reply);
    ConnectionOptions options = Options();
    options.max_answer_size = 1 << 20;
    options.total_timeout = 20000;  // a backstop: the bound must end it long before
    auto start = std::chrono::steady_clock::now();
    Outcome out = Call(options, server.Url());
    EXPECT_EQ(out.result, 5008);
    EXPECT_EQ(out.status, 12152);
    EXPECT_EQ(out.response, "untouched");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The bound is 1 MiB, and the storage kept may reach four times that, which leaves room for a
    // buffer that grows in steps. A client that reserved the 8 GiB announced would fail here even
    // if it then refused the answer.
    EXPECT_LE(kolvarin::platform::BodyStorageKept(), std::size_t{4} << 20);
  }
  // An answer of exactly the bound is taken.
  Reply exact;
  exact.body = std::string(1 << 20, ' ');
  // Both replacements are as long as what they replace, so the body stays at exactly 1048576 bytes
  // and becomes a well-formed element. One byte more is the case refused above.
  exact.body.replace(0, 3, "<r>").replace(exact.body.size() - 4, 4, "</r>");
  server.Push(exact);
  ConnectionOptions options = Options();
  options.max_answer_size = 1 << 20;
  Outcome out = Call(options, server.Url());
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.response.size(), std::size_t{1} << 20);
}

// The send fails: the code names the proxy mode, the status the error.
TEST_F(SoapCallTest, SendFailureNamesTheProxyMode) {
  int dead = UnusedLoopbackPort();
  ASSERT_NE(dead, 0);
  // The same closed port serves as the target and as the proxy. Whichever way a mode chooses, the
  // connection is refused and the status is 12029, so the cases differ in nothing but the code.
  std::string dead_address = "127.0.0.1:" + std::to_string(dead);
  std::string url = "http://" + dead_address + "/RVWS/Service.asmx";
  const char* kNone = nullptr;
  // Without bit 1 the rest of the setting is ignored, so 2 is direct. With it, 2 selects the named
  // proxy, 8 discovery and 4 the Internet settings, which win over discovery. Under 4 the code
  // tells which entries are set: 5011 none, 5012 auto-detect, 5013 script, 5014 proxy server, 5015
  // to 5017 the pairs, 5018 the three together. For the modes shown in this file, the code for an
  // answer other than 200 is 190 higher: 5021 becomes 5211, and 5014 becomes 5204.
  struct Case {
    const char* name;
    int setting;
    const char* user_settings;  // [InternetSettings] lines; null: no file
    int code;
  } cases[] = {
      {"direct", 0, kNone, 5010},
      {"bit 2 without bit 1 is direct", 2, kNone, 5010},
      {"default configuration", 1, kNone, 5022},
      {"named proxy", 3, kNone, 5021},
      {"named proxy, bit 32", 35, kNone, 5021},
      {"discovery", 3 | 8, kNone, 5019},
      {"Internet settings, no file", 3 | 4, kNone, 5011},
      {"Internet settings before discovery", 3 | 4 | 8, kNone, 5011},
      {"Internet settings, nothing set", 3 | 4, "", 5011},
      {"auto-detect", 3 | 4, "AutoDetect=true\n", 5012},
      {"script", 3 | 4, "AutoConfigURL=http://127.0.0.1:1/p.pac\n", 5013},
      {"proxy server", 3 | 4, "ProxyServer=@\n", 5014},
      {"auto-detect, script", 3 | 4, "AutoDetect=1\nAutoConfigURL=http://127.0.0.1:1/p.pac\n",
       5015},
      {"auto-detect, proxy server", 3 | 4, "AutoDetect=true\nProxyServer=@\n", 5016},
      {"script, proxy server", 3 | 4, "AutoConfigURL=http://127.0.0.1:1/p.pac\nProxyServer=@\n",
       5017},
      {"auto-detect, script, proxy server", 3 | 4,
       "AutoDetect=true\nAutoConfigURL=http://127.0.0.1:1/p.pac\nProxyServer=@\n", 5018},
      {"auto-detect off", 3 | 4, "AutoDetect=false\nProxyServer=@\n", 5014},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    // Even the cases without a file get an empty directory of their own, so the settings of
    // whoever runs the test cannot change the mode.
    ScopedEnv config_home("XDG_CONFIG_HOME", home.path().c_str());
    if (c.user_settings != nullptr) {
      std::string lines = c.user_settings;
      // Puts the address in at run time, since the port is not known when the table is written.
      // The loop ends because each round removes one '@' and the address contains none.
      for (std::size_t at = lines.find('@'); at != std::string::npos; at = lines.find('@')) {
        lines.replace(at, 1, dead_address);
      }
      WriteSettings(home, "[InternetSettings]\n" + lines);
    }
    ConnectionOptions options = Options(c.setting);
    options.server = u"127.0.0.1";
    options.port = dead;
    Outcome out = Call(options, url);
    EXPECT_EQ(out.result, c.code);
    EXPECT_EQ(out.status, 12029);
    EXPECT_EQ(out.response, "untouched");
  }
}

// ---------------------------------------------------------------------------
// The session's options and status.

// The road takes its options from the session and keeps the status there.
TEST_F(SoapCallTest, RunUsesTheSessionOptionsAndKeepsTheStatus) {
  SoapServer server;
  std::string url = server.Url();
  // A reference to the shared state, not a copy: what is set here is what the next Run reads, and
  // the status is read back from the same place.
  kolvarin::SessionState& session = kolvarin::Session();
  // The session's own time-outs would let a fault hold up the test for long, so short ones go in.
  // Fresh proxy settings make the first two runs direct.
  session.timeouts = {kShortTimeoutMs, kShortTimeoutMs, kShortTimeoutMs};
  session.proxy = kolvarin::ProxySettings();
  Environ identity{};
  std::snprintf(identity.WSURL, sizeof identity.WSURL, "%s", url.c_str());
  const kolvarin::pipeline::Operation& op = *kolvarin_test::FindOperation("CalcRoute");
  std::string response = "untouched";
  auto read_answer = [&](const kolvarin::pipeline::Answer& answer) {
    response = answer.response.name();
    return kolvarin::pipeline::Reading::kRead;
  };
  kolvarin::pipeline::Call call;
  call.identity = &identity;
  call.read = read_answer;
  using Stage = kolvarin::pipeline::Outcome::Stage;

  Reply fault;
  fault.status = 500;
  server.Push(fault);
  kolvarin::pipeline::Outcome out = kolvarin::pipeline::Run(op, call);
  EXPECT_EQ(out.stage, Stage::kExchange);
  EXPECT_EQ(out.value, 5200);
  EXPECT_EQ(kolvarin::LastErrorCode(), 5200);
  EXPECT_EQ(session.transport_status, 500);

  // A result of 0 inside the answer lets the run reach kDone. The response is known by the name of
  // its root element, which read_answer stores.
  server.Push(
      SoapReply("<CalcRouteResponse><CalcRouteResult>0</CalcRouteResult>"
                "</CalcRouteResponse>"));
  EXPECT_EQ(kolvarin::pipeline::Run(op, call).stage, Stage::kDone);
  EXPECT_EQ(session.transport_status, 200);
  EXPECT_EQ(response, "CalcRouteResponse");

  // Named proxy mode without a server: nothing is sent, the status is 0.
  session.proxy.setting = 3;
  // The same operation and call as before; the changed session alone makes the difference. The
  // status falls from 200 to 0, so a number from an earlier exchange does not linger after one
  // that sent nothing, and the count stays at the two requests above.
  out = kolvarin::pipeline::Run(op, call);
  EXPECT_EQ(out.stage, Stage::kExchange);
  EXPECT_EQ(out.value, 5103);
  EXPECT_EQ(session.transport_status, 0);
  EXPECT_EQ(server.RequestCount(), 2u);
}

TEST(ConnectionOptionsFor, ProxyFieldsOnlyWithBit1) {
  for (int setting : {0, 1, 2, 3, 7, 11, 19, 35, 34}) {
    SCOPED_TRACE(setting);
    kolvarin::SessionState state;
    state.proxy.setting = setting;
    state.proxy.auto_script_url = u"http://127.0.0.1/p.pac";
    state.proxy.server = u"127.0.0.1";
    state.proxy.port = 8080;
    state.proxy.user_name = u"user";
    state.proxy.password = u"pass";
    ConnectionOptions options =
        ConnectionOptionsFor(state.proxy, state.timeouts, state.limits, state.features);
    // Bit 1 decides for the whole group. 35 is 32 + 2 + 1, so it is copied with all its bits. 34
    // is 32 + 2, so the options end up with setting 0, empty strings and port 0, even though the
    // state names a proxy.
    bool copied = (setting & 1) != 0;
    EXPECT_EQ(options.setting, copied ? setting : 0);
    EXPECT_EQ(options.auto_script_url, copied ? u"http://127.0.0.1/p.pac" : u"");
    EXPECT_EQ(options.server, copied ? u"127.0.0.1" : u"");
    EXPECT_EQ(options.port, copied ? 8080 : 0);
    EXPECT_EQ(options.user_name, copied ? u"user" : u"");
    EXPECT_EQ(options.password, copied ? u"pass" : u"");
  }
}

TEST(ConnectionOptionsFor, TimeOutsOnlyWhenNoneIsNegative) {
  struct Case {
    kolvarin::Timeouts in;
    int connect, send, receive;
  } cases[] = {
      {{1000, 2000, 3000}, 1000, 2000, 3000},     {{0, 0, 0}, 0, 0, 0},
      {{-1, 2000, 3000}, 600000, 600000, 600000}, {{1000, -1, 3000}, 600000, 600000, 600000},
      {{1000, 2000, -1}, 600000, 600000, 600000}, {{-5, -5, -5}, 600000, 600000, 600000},
  };
  // One negative number spoils the three together: {1000, -1, 3000} does not keep its 1000 and
  // 3000 but gives 600000 throughout. Zero is not negative and passes as it is.
  for (const Case& c : cases) {
    kolvarin::SessionState state;
    state.timeouts = c.in;
    ConnectionOptions options =
        ConnectionOptionsFor(state.proxy, state.timeouts, state.limits, state.features);
    EXPECT_EQ(options.connect_timeout, c.connect);
    EXPECT_EQ(options.send_timeout, c.send);
    EXPECT_EQ(options.receive_timeout, c.receive);
  }
}

TEST(ConnectionOptionsFor, TotalTimeOutAndAnswerSize) {
  struct Case {
    kolvarin::Timeouts timeouts;
    int total_setting;
    int size_setting;
    int total;
    int size;
  } cases[] = {
      {{1000, 2000, 3000}, kolvarin::kTotalTimeoutFromTimeouts, 0, 6000, 256 << 20},
      {{1000, 2000, 3000}, 500, 4096, 500, 4096},
      {{1000, 2000, 3000}, 0, 4096, 0, 4096},
      {{1000, 0, 3000}, kolvarin::kTotalTimeoutFromTimeouts, 4096, 0, 4096},
      {{-1, 0, 0}, kolvarin::kTotalTimeoutFromTimeouts, 4096, 1800000, 4096},
      {{INT_MAX, INT_MAX, INT_MAX}, kolvarin::kTotalTimeoutFromTimeouts, 4096, INT_MAX, 4096},
  };
  // With kTotalTimeoutFromTimeouts the total is the sum: 1000 + 2000 + 3000 gives 6000. A zero
  // among the three gives 0, since a stage without a limit leaves the whole without one. A
  // negative one brings in the defaults first, and 3 times 600000 gives 1800000. Three times
  // INT_MAX does not fit an int and is held at INT_MAX. An explicit total is taken as given, 0
  // included, and a size setting of 0 stands for 256 MiB.
  for (const Case& c : cases) {
    kolvarin::ExchangeLimits limits;
    limits.total_timeout = c.total_setting;
    limits.max_answer_size = c.size_setting;
    ConnectionOptions options = ConnectionOptionsFor(kolvarin::ProxySettings(), c.timeouts, limits,
                                                     kolvarin::ConnectionFeatures());
    EXPECT_EQ(options.total_timeout, c.total) << c.timeouts.connect << " " << c.total_setting;
    EXPECT_EQ(options.max_answer_size, c.size);
  }
}

// ---------------------------------------------------------------------------
// HTTPS with a certificate authority made for the test.

class SoapCallTlsTest : public SoapCallTest {
 protected:
  void SetUp() override {
    SoapCallTest::SetUp();
    // The test server writes to connections the client has given up on.
    signal(SIGPIPE, SIG_IGN);
    // The shell's exit status is 0 when it finds the program. Skipping here keeps GoogleTest from
    // running the test body, so a machine without openssl reports a skip and not a failure. A
    // failed ASSERT further down also stops the body from running.
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "the openssl command is needed to make test certificates";
    }
    certs_ = MakeTestCertificates(certs_dir_.path().string());
    ASSERT_TRUE(certs_.ok) << "openssl could not make the test certificates";
  }

  // Holds the certificate files that certs_ names by path, so it has to live as long as the
  // servers that are given them.
  TempDir certs_dir_;
  TestCertificates certs_;
};

TEST_F(SoapCallTlsTest, HttpsUrlUsesTlsOnAnyPort) {
  SoapServer server(certs_.cert_file, certs_.key_file);
  // With any other port, the scheme of the url is all that can tell the client to speak TLS.
  ASSERT_NE(server.port(), 443);
  server.Push(SoapReply("<R/>"));
  // OpenSSL reads its trusted authorities from the file named in this variable. Without it the
  // test's own authority would be unknown and the server would be refused.
  Set("SSL_CERT_FILE", certs_.ca_file);
  std::string url = server.Url();
  ASSERT_EQ(url.rfind("https://", 0), 0u);
  Outcome out = Call(Options(), url);
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.response, SoapReply("<R/>").body);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Body(0), CalcRouteEnvelope(url));
  // Counted from the request line: Host is 1, then SOAPAction, Content-type, User-Agent and this
  // one at 5. The header goes out over TLS too, although no proxy is involved.
  EXPECT_EQ(Lines(server.Head(0))[5], "Proxy-Authorization: Basic Og==");
}

// The protocols a TLS client offers (ALPN), as one TLS server on 127.0.0.1
// sees them in its one exchange, which it answers with a SOAP answer.
class AlpnRecorder {
 public:
  AlpnRecorder(const std::string& cert_file, const std::string& key_file) {
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(context_, cert_file.c_str());
    SSL_CTX_use_PrivateKey_file(context_, key_file.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_set_alpn_select_cb(context_, Select, this);
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in the address is still 0, so the system picks a free one, and getsockname reads it
    // back for Url().
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size);
    listen(listen_fd_, 1);
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // The thread starts last, when the context and the listening socket are ready for Serve. As
    // listen has already been called, a client may connect as soon as the constructor returns,
    // even before the thread reaches accept4.
    thread_ = std::thread([this] { Serve(); });
  }
  ~AlpnRecorder() {
    // On Linux, shutdown on a listening socket wakes a thread blocked in accept4, so join returns
    // even if no client ever came. The descriptor and the context are released after the join,
    // because Serve uses both until it ends.
    shutdown(listen_fd_, SHUT_RDWR);
    thread_.join();
    close(listen_fd_);
    SSL_CTX_free(context_);
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/RVWS/"; }
  // "h2,http/1.1" and the like; "" when the client offered none.
  std::string Offered() const { return offered_; }

 private:
  // Takes HTTP/1.1 when it is offered, as a server that also speaks HTTP/2
  // takes HTTP/2 when that is.
  static int Select(SSL*, const unsigned char** out, unsigned char* out_size,
                    const unsigned char* in, unsigned int in_size, void* self) {
    auto* recorder = static_cast<AlpnRecorder*>(self);
    static const unsigned char kHttp11[] = {'h', 't', 't', 'p', '/', '1', '.', '1'};
    // The list holds names, each behind a byte with its length. For "h2" and "http/1.1" it is 12
    // bytes long: i = 0 reads a length of 2, i = 3 a length of 8, and i = 12 ends the loop. The
    // loop does not stop at a match, so offered_ gets the complete list. kHttp11 is static because
    // OpenSSL uses the pointer after this function has returned.
    for (unsigned int i = 0; i < in_size; i += 1u + in[i]) {
      std::string name(reinterpret_cast<const char*>(in + i + 1), in[i]);
      recorder->offered_ += (recorder->offered_.empty() ? "" : ",") + name;
      if (name == "http/1.1") {
        *out = kHttp11;
        *out_size = sizeof kHttp11;
      }
    }
    // NOACK lets the handshake go on without an agreed protocol, as with a server that knows
    // nothing of ALPN, so a client with other offers still gets its answer and the test can report
    // them.
    return *out_size != 0 ? SSL_TLSEXT_ERR_OK : SSL_TLSEXT_ERR_NOACK;
  }
  void Serve() {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, fd);
    // The handshake calls Select if the client sends a list. If it fails, no request is read, and
    // just the connection is cleaned up.
    if (SSL_accept(ssl) == 1) {
      std::string request;
      char buffer[4096];
      int n;
      // The head, then as much of the body as it announces.
      while (request.find("\r\n\r\n") == std::string::npos &&
             (n = SSL_read(ssl, buffer, sizeof buffer)) > 0) {
        request.append(buffer, static_cast<std::size_t>(n));
      }
      std::size_t length_at = kolvarin_test::Lower(request).find("content-length: ");
      std::size_t body_at = request.find("\r\n\r\n");
      if (length_at != std::string::npos && body_at != std::string::npos) {
        // "content-length: " is 16 characters long, and lowering does not move positions, so an
        // index found in the lowered copy fits the original. The 4 skips the blank line: with the
        // head's end found at 300 and a length of 500, want is 804.
        std::size_t want = body_at + 4 + std::stoul(request.substr(length_at + 16));
        // The body is read to its end although nothing looks at it. Closing a socket with unread
        // data makes the system reset the connection, and the client could lose the answer.
        while (request.size() < want && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0) {
          request.append(buffer, static_cast<std::size_t>(n));
        }
      }
      const std::string body = kolvarin_test::SoapReply("<R/>").body;
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                 body;
      SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(fd);
  }

  SSL_CTX* context_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  // Filled on the server thread during the handshake, so Offered() is to be asked once the call
  // has come back.
  std::string offered_;
  std::thread thread_;
};

// The services speak HTTP/1.1: a TLS server is offered nothing else, so a
// server that also speaks HTTP/2 answers in HTTP/1.1.
TEST_F(SoapCallTlsTest, OffersOnlyHttp11) {
  Set("SSL_CERT_FILE", certs_.ca_file);
  AlpnRecorder server(certs_.cert_file, certs_.key_file);
  Outcome out = Call(Options(), server.Url());
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.response, kolvarin_test::SoapReply("<R/>").body);
  EXPECT_EQ(server.Offered(), "http/1.1");
}

TEST_F(SoapCallTlsTest, ServerOfAnUnknownAuthorityIsRefused) {
  TempDir other_dir;
  std::string other_ca = other_dir.File("other-ca.pem");
  std::string make_ca =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
      "-nodes -keyout '" +
      other_dir.File("other-ca.key") + "' -out '" + other_ca +
      "' -days 2 -subj '/CN=Other CA' >/dev/null 2>&1";
  ASSERT_EQ(std::system(make_ca.c_str()), 0) << "openssl could not make a second CA";
  // A file without any certificate stands for a machine that trusts nobody. That must lead to a
  // refusal, not to a connection without a check.
  std::string empty_file = other_dir.File("empty.pem");
  WriteFile(empty_file, "");
  SoapServer server(certs_.cert_file, certs_.key_file);
  for (const std::string& ca : {other_ca, empty_file}) {
    SCOPED_TRACE(ca);
    ScopedEnv ca_file("SSL_CERT_FILE", ca.c_str());
    Outcome out = Call(Options(), server.Url());
    // The code is that of a failed direct send, the same as for a dead port, so the status has to
    // tell them apart: 12175 for a refused certificate, 12029 for a refused connection. The count
    // of 0 below shows that the envelope never left the client.
    EXPECT_EQ(out.result, 5010);
    EXPECT_EQ(out.status, 12175);
    EXPECT_EQ(out.response, "untouched");
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

// A server whose certificate is made out to another host, or has expired,
// gets nothing: the request is never sent.
TEST_F(SoapCallTlsTest, CertificateForAnotherHostOrExpiredIsRefused) {
  // The authority is the trusted one in both cases, and the key is the server's usual one, so the
  // name or the date alone is at fault. The good server at the end confirms it: same authority,
  // same key, and the call succeeds.
  kolvarin_test::BadCertificates bad = kolvarin_test::MakeBadCertificates(certs_);
  ASSERT_FALSE(bad.other_host_file.empty()) << "openssl could not make the certificates";
  Set("SSL_CERT_FILE", certs_.ca_file);
  for (const std::string& cert : {bad.other_host_file, bad.expired_file}) {
    SCOPED_TRACE(cert);
    SoapServer server(cert, certs_.key_file);
    // A client that went ahead regardless would get this answer and report 1, so a missing check
    // cannot pass as some other failure.
    server.Push(SoapReply("<R/>"));
    Outcome out = Call(Options(), server.Url());
    EXPECT_EQ(out.result, 5010);
    EXPECT_EQ(out.status, 12175);
    EXPECT_EQ(out.response, "untouched");
    EXPECT_EQ(server.RequestCount(), 0u);
  }
  // The same authority's certificate for this host is taken.
  SoapServer good(certs_.cert_file, certs_.key_file);
  good.Push(SoapReply("<R/>"));
  EXPECT_EQ(Call(Options(), good.Url()).result, 1);
}

// ---------------------------------------------------------------------------
// Proxy modes, through a real proxy.

class SoapCallProxyTest : public SoapCallTest {
 protected:
  void SetUp() override {
    SoapCallTest::SetUp();
    if (kolvarin_test::TinyproxyProgram().empty()) {
      GTEST_SKIP() << "tinyproxy is not installed (Debian package tinyproxy)";
    }
  }
};

// A macro because ASSERT_TRUE returns from the function it stands in. Inside a helper function it
// would leave the helper, and the test would run on without a proxy.
#define ASSERT_PROXY_STARTED(proxy) \
  ASSERT_TRUE((proxy).ok()) << "tinyproxy did not start: " << (proxy).error()

TEST_F(SoapCallProxyTest, NamedProxyCarriesTheRequest) {
  Tinyproxy proxy;
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server;
  std::string url = server.Url();
  // 35 is the named proxy with bit 32 added; what the server and the caller see must be the same
  // for both.
  for (int setting : {3, 35}) {
    SCOPED_TRACE(setting);
    server.Push(SoapReply("<R/>"));
    ConnectionOptions options = NamedProxy(u"127.0.0.1", proxy.port());
    options.setting = setting;
    Outcome out = Call(options, url);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.response, SoapReply("<R/>").body);
  }
  ASSERT_EQ(server.RequestCount(), 2u);
  // The passage is checked from both ends, by what the proxy leaves in the head that reaches the
  // server and by the proxy's own log, while the envelope must arrive unchanged.
  EXPECT_TRUE(CameThroughProxy(server.Head(0))) << server.Head(0);
  EXPECT_TRUE(CameThroughProxy(server.Head(1))) << server.Head(1);
  EXPECT_EQ(server.Body(0), CalcRouteEnvelope(url));
  EXPECT_TRUE(ProxyLogged(proxy, url)) << proxy.Log();
}

TEST_F(SoapCallProxyTest, NamedProxyWhateverTheEnvironmentSays) {
  Tinyproxy proxy;
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server;
  // Two ways of going wrong are laid out. A client that followed the proxy variables would run
  // into a closed port and not report 1. One that followed no_proxy would reach the server
  // directly and report 1, and the check of the head catches that.
  std::string dead = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  Set("http_proxy", dead);
  Set("HTTP_PROXY", dead);
  Set("all_proxy", dead);
  Set("no_proxy", "127.0.0.1");
  Set("NO_PROXY", "127.0.0.1");
  server.Push(SoapReply("<R/>"));
  Outcome out = Call(NamedProxy(u"127.0.0.1", proxy.port()), server.Url());
  EXPECT_EQ(out.result, 1);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_TRUE(CameThroughProxy(server.Head(0))) << "the named proxy was bypassed:\n"
                                                << server.Head(0);
}

TEST_F(SoapCallProxyTest, NamedProxyAnswerOtherThan200) {
  Tinyproxy proxy;
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server;
  Reply fault;
  fault.status = 500;
  fault.body = "fault";
  server.Push(fault);
  Outcome out = Call(NamedProxy(u"127.0.0.1", proxy.port()), server.Url());
  // The 500 comes from the server behind the proxy, yet the code is 5211 and not the 5200 of a
  // direct call: it names the mode in use, not the machine that answered.
  EXPECT_EQ(out.result, 5211);
  EXPECT_EQ(out.status, 500);
  EXPECT_EQ(out.response, "untouched");
}

TEST_F(SoapCallProxyTest, NamedProxyCredentials) {
  Tinyproxy proxy(Tinyproxy::Options{"user", "pass"});
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server;
  struct Case {
    const char* name;
    std::u16string user;
    std::u16string password;
    int result;
    int status;
  } cases[] = {
      // The empty Basic credentials go out, and this proxy takes them for
      // wrong ones.
      {"none: the empty Basic ones", u"", u"", 5211, 401},
      {"right", u"user", u"pass", 1, 200},
      {"wrong password", u"user", u"wrong", 5211, 401},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A reply is queued just for the case that gets through. The proxy stops the other two, and a
    // reply left over from them would stay in the queue of the shared server.
    if (c.result == 1) server.Push(SoapReply("<R/>"));
    ConnectionOptions options = NamedProxy(u"127.0.0.1", proxy.port());
    options.user_name = c.user;
    options.password = c.password;
    Outcome out = Call(options, server.Url());
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.status, c.status);
    if (c.result == 1) ++sent;
    EXPECT_EQ(server.RequestCount(), sent);
  }
}

// A SoapServer standing in for the proxy shows the exact requests a proxy
// gets: the empty Basic credentials without credentials of the caller's; the
// caller's own once the proxy asks for them, and never both.
TEST_F(SoapCallProxyTest, WhatTheProxyGets) {
  SoapServer fake_proxy;
  int origin = UnusedLoopbackPort();
  std::string url = "http://127.0.0.1:" + std::to_string(origin) + "/RVWS/Service.asmx";
  Reply challenge;
  challenge.kind = Reply::Kind::kRaw;
  challenge.body =
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Basic realm=\"test\"\r\n"
      "Content-Length: 0\r\nConnection: close\r\n\r\n";

  // Without credentials: the five headers in order, the absolute URL.
  fake_proxy.Push(SoapReply("<R/>"));
  Outcome out = Call(NamedProxy(u"127.0.0.1", fake_proxy.port()), url);
  EXPECT_EQ(out.result, 1);
  ASSERT_EQ(fake_proxy.RequestCount(), 1u);
  std::vector<std::string> lines = Lines(fake_proxy.Head(0));
  // The request line, Host, the five headers and Content-Length make eight.
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "POST " + url + " HTTP/1.1");
  EXPECT_EQ(lines[1], "Host: 127.0.0.1:" + std::to_string(origin));
  EXPECT_TRUE(HasTheFiveHeadersInOrder(lines)) << fake_proxy.Head(0);
  EXPECT_FALSE(HasHeader(fake_proxy.Head(0), "Expect"));
  EXPECT_FALSE(HasHeader(fake_proxy.Head(0), "Accept"));
  EXPECT_EQ(fake_proxy.Body(0), CalcRouteEnvelope(url));

  // With credentials: nothing until asked, then the caller's.
  fake_proxy.Push(challenge);
  fake_proxy.Push(SoapReply("<R/>"));
  // The earlier reply closes its connection, so the request that follows the 407 comes over a new
  // one and must carry the complete envelope again.
  ConnectionOptions options = NamedProxy(u"127.0.0.1", fake_proxy.port());
  options.user_name = u"user";
  options.password = u"pass";
  out = Call(options, url);
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.status, 200);
  // One request from the part above and two from this call, so the heads of this call are 1 and 2.
  ASSERT_EQ(fake_proxy.RequestCount(), 3u);
  std::string first = fake_proxy.Head(1);
  std::string second = fake_proxy.Head(2);
  // With credentials of the caller's the fixed header is dropped from the first request as well.
  // Sending the empty ones there could be taken as a failed login.
  EXPECT_FALSE(HasHeader(first, "Proxy-Authorization")) << first;
  EXPECT_NE(second.find("\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n"), std::string::npos)
      << second;
  EXPECT_EQ(second.find("Og=="), std::string::npos) << second;
  EXPECT_EQ(fake_proxy.Body(2), CalcRouteEnvelope(url));
}

// A proxy that asks for credentials: the code names the mode that chose it.
TEST_F(SoapCallProxyTest, ProxyAsksForCredentials) {
  SoapServer fake_proxy;
  std::string url =
      "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/RVWS/Service.asmx";
  std::string address = "127.0.0.1:" + std::to_string(fake_proxy.port());
  struct Case {
    const char* name;
    int setting;
    std::string system_settings;
    std::string user_settings;
    int code;
  } cases[] = {
      {"named proxy", 3, "", "", 5211},
      {"default configuration", 1, "[DefaultProxy]\nProxyServer=" + address + "\n", "", 5212},
      {"Internet settings' proxy server", 3 | 4, "",
       "[InternetSettings]\nProxyServer=" + address + "\n", 5204},
  };
  std::size_t i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir system_dir;
    TempDir user_dir;
    if (!c.system_settings.empty()) WriteSettings(system_dir, c.system_settings);
    if (!c.user_settings.empty()) WriteSettings(user_dir, c.user_settings);
    // Both variables point at new directories, empty unless the case writes a file, so the
    // settings of the machine stay out of it.
    ScopedEnv dirs("XDG_CONFIG_DIRS", system_dir.path().c_str());
    ScopedEnv home("XDG_CONFIG_HOME", user_dir.path().c_str());
    Reply challenge;
    challenge.status = 407;
    challenge.body = "who are you?";
    fake_proxy.Push(challenge);
    ConnectionOptions options = NamedProxy(u"127.0.0.1", fake_proxy.port());
    options.setting = c.setting;
    Outcome out = Call(options, url);
    EXPECT_EQ(out.result, c.code);
    EXPECT_EQ(out.status, 407);
    EXPECT_EQ(out.response, "untouched");
    // Advances the count within the check; the index of the request just made is therefore i - 1
    // below.
    ASSERT_EQ(fake_proxy.RequestCount(), ++i);
    EXPECT_EQ(Lines(fake_proxy.Head(i - 1))[0], "POST " + url + " HTTP/1.1");
  }
}

TEST_F(SoapCallProxyTest, NamedProxyWithoutServerSendsNothing) {
  SoapServer server;
  server.Push(SoapReply("<R/>"));
  Outcome out = Call(NamedProxy(u"", 8080), server.Url());
  // A port without a server name is not enough. The call ends while the proxy is being chosen, so
  // the status is 0 and the queued reply stays unused.
  EXPECT_EQ(out.result, 5103);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(SoapCallProxyTest, DefaultConfiguration) {
  Tinyproxy proxy;
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server;
  std::string url = server.Url();
  std::string via = proxy.Address();
  std::string dead = "127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  struct Case {
    std::string name;
    std::string system_settings;  // empty: no file
    std::vector<std::pair<const char*, std::string>> env;
    bool through_proxy;
  } cases[] = {
      {"the section's proxy", "[DefaultProxy]\nProxyServer=" + via + "\n", {}, true},
      {"bypassed by the section",
       "[DefaultProxy]\nProxyServer=" + via + "\nProxyBypass=<local>;127.0.0.1\n",
       {},
       false},
      {"bypassed by a wildcard",
       "[DefaultProxy]\nProxyServer=" + via + "\nProxyBypass=127.0.0.*\n",
       {},
       false},
      {"the section over the environment",
       "[DefaultProxy]\nProxyServer=" + via + "\n",
       {{"http_proxy", dead}},
       true},
      {"http_proxy", "", {{"http_proxy", "http://" + via + "/"}}, true},
      {"HTTP_PROXY", "", {{"HTTP_PROXY", via}}, true},
      {"another section, http_proxy",
       "[General]\nConnectTimeout=5000\n",
       {{"http_proxy", via}},
       true},
      {"https_proxy is not for http", "", {{"https_proxy", via}}, false},
      {"no_proxy", "", {{"http_proxy", via}, {"no_proxy", "localhost,127.0.0.1"}}, false},
      {"nothing: direct", "", {}, false},
  };
  std::size_t i = 0;
  // A [DefaultProxy] section comes before the environment, which counts when the file is missing
  // or has other sections. The section separates its bypass list with ';' and takes a wildcard,
  // no_proxy separates with ','. The result is 1 on either way, so through_proxy is checked on the
  // head that arrived. In the case of the section over the environment, following the environment
  // would end at a closed port.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.system_settings.empty()) WriteSettings(dir, c.system_settings);
    ScopedEnv dirs("XDG_CONFIG_DIRS", dir.path().c_str());
    // Keeps the variables set until the end of this round; a ScopedEnv local to the loop below
    // would be gone before the call.
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& e : c.env)
      env.push_back(std::make_unique<ScopedEnv>(e.first, e.second.c_str()));
    server.Push(SoapReply("<R/>"));
    Outcome out = Call(Options(1), url);
    EXPECT_EQ(out.result, 1);
    ASSERT_EQ(server.RequestCount(), i + 1);
    EXPECT_EQ(CameThroughProxy(server.Head(i)), c.through_proxy) << server.Head(i);
    ++i;
  }
}

TEST_F(SoapCallProxyTest, DefaultConfigurationWhateverNoProxySays) {
  // With the section, the environment does not decide.
  Tinyproxy proxy;
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server;
  WriteSystemSettings("[DefaultProxy]\nProxyServer=" + proxy.Address() + "\n");
  // In the table above no_proxy did lead past the proxy, but there the proxy came from http_proxy.
  // One that comes from the section heeds the section's own bypass list, and this section has
  // none.
  Set("no_proxy", "127.0.0.1");
  Set("NO_PROXY", "127.0.0.1");
  server.Push(SoapReply("<R/>"));
  EXPECT_EQ(Call(Options(1), server.Url()).result, 1);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_TRUE(CameThroughProxy(server.Head(0))) << "the configured proxy was bypassed:\n"
                                                << server.Head(0);
}

TEST_F(SoapCallProxyTest, DirectModesNeverTakeTheEnvironmentsProxy) {
  Tinyproxy proxy;
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server;
  std::string via = "http://" + proxy.Address();
  Set("http_proxy", via);
  Set("HTTP_PROXY", via);
  Set("all_proxy", via);
  Set("ALL_PROXY", via);
  std::size_t i = 0;
  // None of these has bit 1: 6 is 4 + 2 and 34 is 32 + 2. The higher bits have no effect without
  // it, so the call is direct, as with 0.
  for (int setting : {0, 2, 6, 34}) {
    SCOPED_TRACE(setting);
    server.Push(SoapReply("<R/>"));
    EXPECT_EQ(Call(Options(setting), server.Url()).result, 1);
    ASSERT_EQ(server.RequestCount(), i + 1);
    EXPECT_FALSE(CameThroughProxy(server.Head(i))) << server.Head(i);
    // The fixed header goes to the server itself when there is no proxy in between.
    EXPECT_NE(server.Head(i).find("Proxy-Authorization: Basic Og=="), std::string::npos);
    ++i;
  }
  // The result would be 1 through the proxy as well, so its log serves as the second witness that
  // it was never asked.
  EXPECT_FALSE(ProxyLogged(proxy, server.Url()));
}

TEST_F(SoapCallProxyTest, DefaultConfigurationAnswersOtherThan200) {
  Tinyproxy proxy(Tinyproxy::Options{"user", "pass"});
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server;
  WriteSystemSettings("[DefaultProxy]\nProxyServer=" + proxy.Address() + "\n");
  // No reply is queued, because the proxy answers by itself and the request must not reach the
  // server.
  Outcome out = Call(Options(1), server.Url());
  EXPECT_EQ(out.result, 5212);
  EXPECT_EQ(out.status, 401);  // the empty Basic credentials are wrong ones
  EXPECT_EQ(server.RequestCount(), 0u);

  // Direct, the server's own answer.
  WriteSystemSettings("[DefaultProxy]\n");
  // The section is still there but names no proxy, so the call goes direct and the server's own
  // 500 comes back. The code remains 5212 because the mode is unchanged. That the rewritten file
  // takes effect shows that the settings are read anew for the call.
  Reply fault;
  fault.status = 500;
  server.Push(fault);
  out = Call(Options(1), server.Url());
  EXPECT_EQ(out.result, 5212);
  EXPECT_EQ(out.status, 500);
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(SoapCallProxyTest, ScriptModeFailsBeforeSending) {
  SoapServer server;
  server.Push(SoapReply("<R/>"));
  ConnectionOptions options = Options(3 | 16);
  options.auto_script_url = u"http://127.0.0.1:1/proxy.pac";
  Outcome out = Call(options, server.Url());
  // A script named in the options ends the call before sending, with status 0. One named in the
  // Internet settings behaves differently: in SendFailureNamesTheProxyMode the call goes on to the
  // send and fails there with 12029.
  EXPECT_EQ(out.result, 5102);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(SoapCallProxyTest, DiscoveryWithoutAnAnswerGoesDirect) {
  SoapServer server;
  server.Push(SoapReply("<R/>"));
  // Bit 8 asks for discovery. With nothing to answer it the client must fall back to a direct
  // connection and not report an error.
  Outcome out = Call(Options(3 | 8), server.Url());
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.response, SoapReply("<R/>").body);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_FALSE(CameThroughProxy(server.Head(0)));

  Reply fault;
  fault.status = 500;
  server.Push(fault);
  out = Call(Options(3 | 8), server.Url());
  // The request went direct, but the code is still that of the discovery mode, 5209 instead of
  // 5200.
  EXPECT_EQ(out.result, 5209);
  EXPECT_EQ(out.status, 500);
}

TEST_F(SoapCallProxyTest, InternetSettingsProxyServer) {
  Tinyproxy proxy;
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server;
  WriteUserSettings("[InternetSettings]\nProxyServer=" + proxy.Address() + "\n");
  server.Push(SoapReply("<R/>"));
  Outcome out = Call(Options(3 | 4), server.Url());
  EXPECT_EQ(out.result, 1);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_TRUE(CameThroughProxy(server.Head(0))) << server.Head(0);

  Reply fault;
  fault.status = 500;
  server.Push(fault);
  out = Call(Options(3 | 4), server.Url());
  EXPECT_EQ(out.result, 5204);
  EXPECT_EQ(out.status, 500);

  // The file is replaced between two calls, and the bypass entry applies to the next one at once.
  // Head(2) is the third request, after the success and the 500 above.
  WriteUserSettings("[InternetSettings]\nProxyServer=" + proxy.Address() +
                    "\nProxyBypass=127.0.0.1\n");
  server.Push(SoapReply("<R/>"));
  EXPECT_EQ(Call(Options(3 | 4), server.Url()).result, 1);
  ASSERT_EQ(server.RequestCount(), 3u);
  EXPECT_FALSE(CameThroughProxy(server.Head(2))) << server.Head(2);
}

// Needs tinyproxy and openssl both, and skips if either is missing. Unlike in SoapCallTlsTest, the
// test authority is trusted from the start, since no test here is about refusing a certificate.
class SoapCallTlsProxyTest : public SoapCallProxyTest {
 protected:
  void SetUp() override {
    SoapCallProxyTest::SetUp();
    // GTEST_SKIP in the base returns from the base's SetUp and no further. Without this check the
    // certificates would be made for a test that is not going to run.
    if (IsSkipped()) return;
    signal(SIGPIPE, SIG_IGN);
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "the openssl command is needed to make test certificates";
    }
    certs_ = MakeTestCertificates(certs_dir_.path().string());
    ASSERT_TRUE(certs_.ok) << "openssl could not make the test certificates";
    Set("SSL_CERT_FILE", certs_.ca_file);
  }

  TempDir certs_dir_;
  TestCertificates certs_;
};

TEST_F(SoapCallTlsProxyTest, HttpsThroughTheNamedProxy) {
  Tinyproxy proxy;
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server(certs_.cert_file, certs_.key_file);
  server.Push(SoapReply("<R/>"));
  Outcome out = Call(NamedProxy(u"127.0.0.1", proxy.port()), server.Url());
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.response, SoapReply("<R/>").body);
  ASSERT_EQ(server.RequestCount(), 1u);
  // The proxy passes the encrypted bytes on and cannot add a header to the request, so the head at
  // the server tells nothing about the way it came. The CONNECT line in the proxy's log is the
  // evidence instead.
  EXPECT_NE(proxy.Log().find("CONNECT 127.0.0.1:" + std::to_string(server.port())),
            std::string::npos)
      << proxy.Log();
}

TEST_F(SoapCallTlsProxyTest, TunnelRefusedByTheProxy) {
  Tinyproxy proxy(Tinyproxy::Options{"user", "pass"});
  ASSERT_PROXY_STARTED(proxy);
  SoapServer server(certs_.cert_file, certs_.key_file);
  Outcome out = Call(NamedProxy(u"127.0.0.1", proxy.port()), server.Url());
  EXPECT_EQ(out.result, 5211);
  // For a tunnel the proxy's refusal arrives as 407, whereas a plain request with the empty
  // credentials got 401 in NamedProxyCredentials. The code is 5211 in both, and the server sees no
  // request.
  EXPECT_EQ(out.status, 407);
  EXPECT_EQ(out.response, "untouched");
  EXPECT_EQ(server.RequestCount(), 0u);

  ConnectionOptions options = NamedProxy(u"127.0.0.1", proxy.port());
  options.user_name = u"user";
  options.password = u"pass";
  server.Push(SoapReply("<R/>"));
  out = Call(options, server.Url());
  EXPECT_EQ(out.result, 1);
  // With the right credentials the tunnel opens, and exactly one request reaches the server: the
  // proxy's demand for them is settled outside the tunnel.
  EXPECT_EQ(server.RequestCount(), 1u);
}

}  // namespace
