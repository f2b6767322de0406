// Compressed answers, asked for only when compression is on: the header that
// asks for them, their decoding, and the answer-size bound on the decoded
// bytes, against a stream that would decode to ten gigabytes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/http.h"
#include "support/exchange_fixture.h"
#include "support/gzip.h"
#include "support/soap_server.h"
#include "transport/soap_call.h"

namespace {

using kolvarin::transport::ConnectionOptions;
using kolvarin_test::Call;
using kolvarin_test::Compress;
using kolvarin_test::Outcome;
using kolvarin_test::Reply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::Wrapping;

ConnectionOptions Compressed(bool on = true) {
  ConnectionOptions options = kolvarin_test::Options();
  options.compression = on;
  return options;
}

// An answer whose body is `body` compressed as `encoding` says.
Reply Encoded(const std::string& body, const std::string& encoding) {
  Reply reply;
  if (encoding == "gzip") {
    reply.body = Compress(body, Wrapping::kGzip);
  } else if (encoding == "deflate") {
    reply.body = Compress(body, Wrapping::kZlib);
  } else {
    reply.body = body;
  }
  if (!encoding.empty()) reply.extra_headers = "Content-Encoding: " + encoding + "\r\n";
  return reply;
}

// The most memory the process has held so far, in bytes (Linux).
long long PeakMemory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

class CompressionTest : public kolvarin_test::ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    signal(SIGPIPE, SIG_IGN);
  }
};

// The header asks for gzip and deflate, once and after the services' own
// headers; without compression the head has no such header.
TEST_F(CompressionTest, AskedForOnlyWhenOn) {
  SoapServer server;
  server.SetStandingReply(SoapReply("<CalcRouteResponse/>"));
  std::string url = server.Url();
  ASSERT_EQ(Call(Compressed(), url).result, 1);
  ASSERT_EQ(Call(Compressed(false), url).result, 1);
  ASSERT_EQ(server.RequestCount(), 2u);
  std::string with = server.Head(0);
  std::string without = server.Head(1);
  EXPECT_EQ(with, without.substr(0, without.rfind("\r\nContent-Length:")) +
                      "\r\nAccept-Encoding: gzip, deflate" +
                      without.substr(without.rfind("\r\nContent-Length:")));
  EXPECT_EQ(kolvarin_test::Lower(without).find("accept-encoding"), std::string::npos);
  EXPECT_EQ(server.Body(0), server.Body(1));
}

TEST_F(CompressionTest, GzipAndDeflateAnswersAreDecoded) {
  std::string body =
      SoapReply("<CalcRouteResponse>" + std::string(100000, 'r') + "</CalcRouteResponse>").body;
  SoapServer server;
  for (const char* encoding : {"gzip", "deflate", ""}) {
    SCOPED_TRACE(encoding);
    server.Push(Encoded(body, encoding));
    Outcome out = Call(Compressed(), server.Url());
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.response, body);
  }
}

// Without compression a compressed answer the server sends anyway comes as
// it is, as it always did.
TEST_F(CompressionTest, OffLeavesAnEncodedAnswerAsItCame) {
  std::string body = SoapReply("<CalcRouteResponse/>").body;
  SoapServer server;
  Reply reply = Encoded(body, "gzip");
  server.Push(reply);
  Outcome out = Call(Compressed(false), server.Url());
  EXPECT_EQ(out.result, 1);
  EXPECT_EQ(out.response, reply.body);
}

// The answer-size bound applies to the decoded bytes: an answer of exactly
// the bound is taken, one byte more fails, however small it is compressed.
TEST_F(CompressionTest, TheSizeBoundAppliesToTheDecodedAnswer) {
  constexpr int kBound = 1 << 20;
  SoapServer server;
  for (int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    std::string body(static_cast<std::size_t>(kBound + extra), ' ');
    body.replace(0, 3, "<r>").replace(body.size() - 4, 4, "</r>");
    Reply reply = Encoded(body, "gzip");
    ASSERT_LT(reply.body.size(), 10000u);
    server.Push(reply);
    ConnectionOptions options = Compressed();
    options.max_answer_size = kBound;
    Outcome out = Call(options, server.Url());
    EXPECT_EQ(out.result, extra == 0 ? 1 : 5008);
    EXPECT_EQ(out.status, extra == 0 ? 200 : 12152);
    if (extra == 0) EXPECT_EQ(out.response.size(), body.size());
  }
}

// A stream that would decode to 10 GB: the exchange ends as a broken body
// once the bound is passed, long before the stream does, and memory never
// grows with what it would decode to.
TEST_F(CompressionTest, DecompressionBombEndsAtTheBound) {
  constexpr unsigned long long kTenGigabytes = 10ULL << 30;
  kolvarin_test::ZeroStream bomb(kTenGigabytes);
  SoapServer server;
  Reply reply;
  reply.kind = Reply::Kind::kStream;
  reply.extra_headers = "Content-Encoding: gzip\r\n";
  reply.stream = [bomb]() mutable { return bomb.Next(); };
  server.Push(reply);
  ConnectionOptions options = Compressed();
  options.max_answer_size = 8 << 20;
  options.total_timeout = 60000;  // a backstop: the bound must end it long before
  long long peak_before = PeakMemory();
  auto start = std::chrono::steady_clock::now();
  Outcome out = Call(options, server.Url());
  EXPECT_EQ(out.result, 5008);
  EXPECT_EQ(out.status, 12152);
  EXPECT_EQ(out.response, "untouched");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_LT(bomb.fed(), kTenGigabytes);
  ASSERT_GT(peak_before, 0);
  EXPECT_LT(PeakMemory() - peak_before, 64LL << 20);
  EXPECT_LE(kolvarin::platform::BodyStorageKept(), std::size_t{16} << 20);
}

// An answer that says it is compressed and is not: a broken body.
TEST_F(CompressionTest, UndecodableAnswerIsABrokenBody) {
  SoapServer server;
  for (const char* encoding : {"gzip", "deflate"}) {
    SCOPED_TRACE(encoding);
    Reply reply;
    reply.body = std::string(5000, 'x');
    reply.extra_headers = std::string("Content-Encoding: ") + encoding + "\r\n";
    server.Push(reply);
    Outcome out = Call(Compressed(), server.Url());
    EXPECT_EQ(out.result, 5008);
    EXPECT_EQ(out.status, 12152);
    EXPECT_EQ(out.response, "untouched");
  }
}

}  // namespace
