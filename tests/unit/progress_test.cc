// The progress handler of an exchange: the figures it is given, up to the
// whole size of request and answer, and cancelling in every stage of the
// exchange, a connection that is never accepted included.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frame/observers.h"
#include "support/exchange_fixture.h"
#include "support/soap_server.h"
#include "support/wait_until.h"
#include "transport/soap_call.h"

namespace {

using Clock = std::chrono::steady_clock;
using kolvarin::transport::ConnectionOptions;
using kolvarin_test::Reply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;

struct Figures {
  long long sent, to_send, received, expected;
  bool marked;  // the thread was marked as running a handler
};

// Records every call of the handler and answers with `cancel` (0: go on).
struct ProgressLog {
  std::vector<Figures> calls;
  std::function<int(const Figures&)> cancel = [](const Figures&) { return 0; };

  static int Handle(long long sent, long long to_send, long long received, long long expected,
                    void* context) {
    auto* log = static_cast<ProgressLog*>(context);
    Figures f{sent, to_send, received, expected, kolvarin::InHandlerCall()};
    log->calls.push_back(f);
    return log->cancel(f);
  }
};

struct Result {
  int code;
  int status;
  std::string body;
  Clock::duration elapsed;
};

Result CallWith(ConnectionOptions options, ProgressLog* log, const std::string& url,
                const std::string& body = "<B/>") {
  options.progress = kolvarin::transport::ProgressSink{ProgressLog::Handle, log};
  const kolvarin::pipeline::Operation* op = kolvarin_test::FindOperation("CalcRoute");
  kolvarin::transport::SoapRequest request = kolvarin_test::RequestFor(*op, url, body);
  auto start = Clock::now();
  kolvarin::transport::SoapAnswer answer = kolvarin::transport::SoapCall(options, request);
  return Result{answer.code, answer.status, answer.body, Clock::now() - start};
}

// A listening socket on 127.0.0.1 that never accepts, with its backlog
// full: a connection to it is never made.
class FullBacklog {
 public:
  FullBacklog() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 0) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 4; ++i) {
      int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(filler);
    }
  }
  ~FullBacklog() {
    for (int fd : fillers_) close(fd);
    close(listener_);
  }
  FullBacklog(const FullBacklog&) = delete;
  FullBacklog& operator=(const FullBacklog&) = delete;

  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/RVWS/Service.asmx";
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

class ProgressTest : public kolvarin_test::ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    signal(SIGPIPE, SIG_IGN);
  }
};

void ExpectSteadyFigures(const std::vector<Figures>& calls, long long to_send) {
  ASSERT_FALSE(calls.empty());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(calls[i].marked);
    EXPECT_EQ(calls[i].to_send, to_send);
    EXPECT_LE(calls[i].sent, to_send);
    if (i > 0) {
      EXPECT_GE(calls[i].sent, calls[i - 1].sent);
      EXPECT_GE(calls[i].received, calls[i - 1].received);
    }
  }
}

// The last call has all of the request sent and all of the answer received,
// with the length the server announced, or -1 when it announced none.
TEST_F(ProgressTest, ReachesTheWholeSize) {
  std::string answer =
      SoapReply("<CalcRouteResponse>" + std::string(2 << 20, 'a') + "</CalcRouteResponse>").body;
  struct Case {
    const char* name;
    bool announced;
  } cases[] = {{"with Content-Length", true}, {"without a length", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoapServer server;
    Reply reply = SoapReply("");
    reply.body = answer;
    if (!c.announced) {
      reply.kind = Reply::Kind::kStream;
      auto pieces = std::make_shared<std::vector<std::string>>();
      for (std::size_t at = 0; at < answer.size(); at += 100000) {
        pieces->push_back(answer.substr(at, 100000));
      }
      auto next = std::make_shared<std::size_t>(0);
      reply.stream = [pieces, next] {
        return *next < pieces->size() ? (*pieces)[(*next)++] : std::string();
      };
    }
    server.Push(reply);
    ProgressLog log;
    Result out = CallWith(kolvarin_test::Options(), &log, server.Url(),
                          "<B>" + std::string(300000, 'b') + "</B>");
    ASSERT_EQ(out.code, 1);
    ASSERT_EQ(out.body, answer);
    ASSERT_EQ(server.RequestCount(), 1u);
    long long to_send = static_cast<long long>(server.Body(0).size());
    ExpectSteadyFigures(log.calls, to_send);
    const Figures& last = log.calls.back();
    EXPECT_EQ(last.sent, to_send);
    EXPECT_EQ(last.received, static_cast<long long>(answer.size()));
    EXPECT_EQ(last.expected, c.announced ? static_cast<long long>(answer.size()) : -1);
    for (const Figures& f : log.calls) {
      if (f.expected != -1) EXPECT_EQ(f.expected, static_cast<long long>(answer.size()));
    }
  }
  EXPECT_FALSE(kolvarin::InHandlerCall());
}

// An answer of `pieces` pieces of 64 KiB, its length announced, that comes a
// piece every 20 ms.
Reply PacedAnswer(int pieces) {
  Reply reply;
  reply.kind = Reply::Kind::kStream;
  std::size_t size = static_cast<std::size_t>(pieces) << 16;
  reply.extra_headers = "Content-Length: " + std::to_string(size) + "\r\n";
  auto left = std::make_shared<int>(pieces);
  reply.stream = [left] {
    if (*left == 0) return std::string();
    --*left;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::string(std::size_t{1} << 16, 'a');
  };
  return reply;
}

// A handler that asks to stop ends the exchange in whatever stage it is:
// the code of that stage, with the status 12017.
TEST_F(ProgressTest, CancelInEveryStage) {
  Reply silent;
  silent.kind = Reply::Kind::kSilent;
  struct Case {
    const char* name;
    Reply reply;
    std::size_t request_bytes;
    std::function<int(const Figures&)> cancel;
    int code;
  } cases[] = {
      {"at the first call", SoapReply("<CalcRouteResponse/>"), 10, [](const Figures&) { return 1; },
       5010},
      {"half-way through the request", SoapReply("<CalcRouteResponse/>"), 16 << 20,
       [](const Figures& f) { return f.sent >= f.to_send / 2 ? 1 : 0; }, 5010},
      {"while the answer is awaited", silent, 10,
       [](const Figures& f) { return f.sent == f.to_send ? 1 : 0; }, 5006},
      {"half-way through the answer", PacedAnswer(32), 10,
       [](const Figures& f) { return f.expected > 0 && f.received >= f.expected / 2 ? 1 : 0; },
       5008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoapServer server;
    server.Push(c.reply);
    ProgressLog log;
    log.cancel = c.cancel;
    Result out = CallWith(kolvarin_test::Options(), &log, server.Url(),
                          "<B>" + std::string(c.request_bytes, 'b') + "</B>");
    EXPECT_EQ(out.code, c.code);
    EXPECT_EQ(out.status, 12017);
    EXPECT_TRUE(out.body.empty());
    EXPECT_LT(out.elapsed, std::chrono::seconds(4));
    ASSERT_FALSE(log.calls.empty());
    // The exchange ended at the call that asked for it.
    EXPECT_EQ(c.cancel(log.calls.back()), 1);
    for (std::size_t i = 0; i + 1 < log.calls.size(); ++i) EXPECT_EQ(c.cancel(log.calls[i]), 0);
    // A request cancelled before it was whole never reached the server.
    if (c.code == 5010) EXPECT_EQ(server.RequestCount(), 0u);
    if (c.code != 5010) {
      EXPECT_TRUE(kolvarin_test::WaitUntil([&] { return server.RequestCount() == 1; }));
    }
    if (c.code == 5008) EXPECT_LT(log.calls.back().received, log.calls.back().expected);
  }
}

// A server that never accepts: the handler is called while the connection
// is awaited, and cancelling ends the call long before the connect
// time-out.
TEST_F(ProgressTest, CancelWhileConnecting) {
  FullBacklog never;
  ProgressLog log;
  auto start = Clock::now();
  log.cancel = [start](const Figures&) {
    return Clock::now() - start > std::chrono::milliseconds(300) ? 1 : 0;
  };
  ConnectionOptions options = kolvarin_test::Options();
  options.connect_timeout = 30000;
  Result out = CallWith(options, &log, never.Url());
  EXPECT_EQ(out.code, 5010);
  EXPECT_EQ(out.status, 12017);
  EXPECT_GE(out.elapsed, std::chrono::milliseconds(300));
  EXPECT_LT(out.elapsed, std::chrono::seconds(5));
  ASSERT_FALSE(log.calls.empty());
  EXPECT_EQ(log.calls.back().sent, 0);
  EXPECT_EQ(log.calls.back().received, 0);
}

// A handler that throws cancels the exchange; nothing crosses libcurl.
int Throwing(long long, long long, long long, long long, void*) {
  throw std::runtime_error("from the handler");
}

TEST_F(ProgressTest, HandlerThatThrowsCancels) {
  SoapServer server;
  server.Push(SoapReply("<CalcRouteResponse/>"));
  ConnectionOptions options = kolvarin_test::Options();
  options.progress = kolvarin::transport::ProgressSink{Throwing, nullptr};
  const kolvarin::pipeline::Operation* op = kolvarin_test::FindOperation("CalcRoute");
  kolvarin::transport::SoapAnswer answer =
      kolvarin::transport::SoapCall(options, kolvarin_test::RequestFor(*op, server.Url()));
  EXPECT_EQ(answer.code, 5010);
  EXPECT_EQ(answer.status, 12017);
  EXPECT_FALSE(kolvarin::InHandlerCall());
}

}  // namespace
