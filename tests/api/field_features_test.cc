// Trace, progress and cancel, kept connections and compressed answers
// through the public interface: the handlers and their exports, the
// built-in trace that KOLVARIN_TRACE installs at load, section CONNECTION of
// Kolvarin.ini, handlers that call the library, and answers of other SOAP
// stacks.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kolvarin.h"
#include "support/geo_responses.h"
#include "support/gzip.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin_test::Failure;
using kolvarin_test::ReadLastError;
using kolvarin_test::Reply;
using kolvarin_test::ScopedEnv;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::TempDir;
using kolvarin_test::geo::Answer;
using kolvarin_test::geo::kRvwsNs;
using kolvarin_test::geo::MakeEnviron;

constexpr char kUuid[] = "uuid-5ecret-0042";

std::string MessageAnswer(const std::string& text) {
  return SoapReply(Answer("GetRVWSMessage", kRvwsNs, text, "")).body;
}

Reply MessageReply(const std::string& text) {
  Reply reply;
  reply.body = MessageAnswer(text);
  return reply;
}

// The trace events a handler received.
struct TraceLog {
  std::vector<std::pair<int, std::string>> events;
  static void Handle(const NVX_TraceEvent* event, void* context) {
    static_cast<TraceLog*>(context)->events.emplace_back(event->kind,
                                                         std::string(event->text, event->length));
  }
  std::string Text(int kind) const {
    for (const auto& e : events) {
      if (e.first == kind) return e.second;
    }
    return "";
  }
  std::string All() const {
    std::string all;
    for (const auto& e : events) all += e.second + "\n";
    return all;
  }
};

// The distance service's message, from a server of the test's own, with an
// identity whose UUID is a secret.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    kolvarin_test::geo::BoundWaits();
    env_ = MakeEnviron(server_.Url(), "user", kUuid, "host", 80);
    ASSERT_EQ(NVX_RVWS_SetEnviron(&env_), 1);
    std::memset(out_, 0x7E, sizeof out_);
  }
  void TearDown() override {
    NVX_SetTraceHandler(nullptr, nullptr);
    NVX_SetProgressHandler(nullptr, nullptr);
    NVX_RVWS_SetKeepAlive(0);
    NVX_RVWS_SetCompression(0);
  }

  int Message() { return NVX_RVWS_GetRVWSMessage(1, out_); }

  SoapServer server_;
  Environ env_{};
  char out_[512];
};

TEST_F(FieldTest, TraceHandlerSeesTheCallWithTheSecretsMasked) {
  TraceLog log;
  NVX_SetTraceHandler(TraceLog::Handle, &log);
  server_.Push(MessageReply("hello"));
  ASSERT_EQ(Message(), 1);
  ASSERT_EQ(server_.RequestCount(), 1u);
  std::vector<int> kinds;
  for (const auto& e : log.events) kinds.push_back(e.first);
  EXPECT_EQ(kinds, (std::vector<int>{NVX_TRACE_CALL, NVX_TRACE_PROXY, NVX_TRACE_CONNECTION,
                                     NVX_TRACE_REQUEST_HEAD, NVX_TRACE_REQUEST_BODY,
                                     NVX_TRACE_RESPONSE_HEAD, NVX_TRACE_RESPONSE_BODY,
                                     NVX_TRACE_STATUS, NVX_TRACE_TIMING, NVX_TRACE_RESULT}));
  EXPECT_EQ(log.Text(NVX_TRACE_CALL), "GetRVWSMessage " + server_.Url());
  EXPECT_EQ(log.Text(NVX_TRACE_RESPONSE_BODY), MessageAnswer("hello"));
  EXPECT_EQ(log.Text(NVX_TRACE_RESULT), "ok");
  std::string body = server_.Body(0);
  ASSERT_NE(body.find(kUuid), std::string::npos);
  body.replace(body.find(kUuid), std::strlen(kUuid), "****");
  EXPECT_EQ(log.Text(NVX_TRACE_REQUEST_BODY), body);
  EXPECT_EQ(log.All().find(kUuid), std::string::npos);

  // Removed, it hears nothing more.
  NVX_SetTraceHandler(nullptr, nullptr);
  std::size_t heard = log.events.size();
  server_.Push(MessageReply("again"));
  ASSERT_EQ(Message(), 1);
  EXPECT_EQ(log.events.size(), heard);
}

// What a handler called from inside an exchange sees of the library.
struct Reentry {
  int get_environ = -1;
  int clear_locs = -1;
  int message = -1;
  int version = -1;
  int calls = 0;
  static void Trace(const NVX_TraceEvent* event, void* context) {
    auto* r = static_cast<Reentry*>(context);
    if (event->kind != NVX_TRACE_STATUS) return;
    Environ e{};
    r->get_environ = NVX_RVWS_GetEnviron(&e);
    r->clear_locs = NVX_RVWS_ClearLocs();
    r->version = NVX_RVWS_GetLibVersion();
    NVX_SetTraceHandler(nullptr, nullptr);  // refused as well
    ++r->calls;
  }
  static int Progress(long long, long long, long long, long long, void* context) {
    auto* r = static_cast<Reentry*>(context);
    char out[512];
    r->message = NVX_RVWS_GetRVWSMessage(2, out);  // an exchange inside the exchange
    return 0;
  }
};

// A handler may not call the library: each such call is refused at once
// with its failure value and NVX_ERR_CALLED_FROM_HANDLER, changes nothing,
// and the exchange around it goes on.
TEST_F(FieldTest, HandlersThatCallTheLibraryAreRefused) {
  Loc loc{};
  kolvarin_test::SetText(loc.Lon, "139.7");
  kolvarin_test::SetText(loc.Lat, "35.6");
  ASSERT_EQ(NVX_RVWS_AddLoc(&loc), 1);
  Reentry reentry;
  NVX_SetTraceHandler(Reentry::Trace, &reentry);
  NVX_SetProgressHandler(Reentry::Progress, &reentry);
  server_.SetStandingReply(MessageReply("outer"));
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Message(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_STREQ(out_, "outer");
  EXPECT_EQ(reentry.calls, 1);
  EXPECT_EQ(reentry.get_environ, 0);
  EXPECT_EQ(reentry.clear_locs, 0);
  EXPECT_EQ(reentry.message, 0);
  EXPECT_EQ(reentry.version, KOLVARIN_VERSION);
  EXPECT_EQ(server_.RequestCount(), 1u);  // no exchange inside the exchange
  EXPECT_EQ(NVX_RVWS_GetLocsCount(), 1);
  EXPECT_EQ(ReadLastError(), Failure(NVX_ERR_CALLED_FROM_HANDLER,
                                     "トレースまたは進捗のハンドラーの中からは呼び出せません"));
  // The trace handler it tried to remove is still there.
  NVX_SetProgressHandler(nullptr, nullptr);
  ASSERT_EQ(Message(), 1);
  EXPECT_EQ(reentry.calls, 2);
  // Outside a handler the same calls work.
  EXPECT_EQ(NVX_RVWS_ClearLocs(), 1);
  EXPECT_EQ(NVX_RVWS_GetLocsCount(), 0);
}

int CancelAtOnce(long long, long long, long long, long long, void* context) {
  ++*static_cast<int*>(context);
  return 1;
}

// Cancelled from the progress handler, the call fails as an exchange that
// could not send, with the status 12017, and writes nothing.
TEST_F(FieldTest, ProgressHandlerCancelsTheCall) {
  int calls = 0;
  NVX_SetProgressHandler(CancelAtOnce, &calls);
  server_.Push(MessageReply("never read"));
  EXPECT_EQ(Message(), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ReadLastError(), Failure(5010, "サーバ接続に失敗しました。エラーコード：12017"));
  EXPECT_EQ(out_[0], 0x7E);
  EXPECT_EQ(server_.RequestCount(), 0u);
  NVX_SetProgressHandler(nullptr, nullptr);
  ASSERT_EQ(Message(), 1);
  EXPECT_STREQ(out_, "never read");
  EXPECT_EQ(calls, 1);
}

TEST_F(FieldTest, KeepAliveAndCompressionExports) {
  for (int (*set)(int) : {NVX_RVWS_SetKeepAlive, NVX_RVWS_SetCompression}) {
    for (int bad : {2, -1, 100}) EXPECT_EQ(set(bad), -1) << bad;
    EXPECT_EQ(set(1), 0);
    EXPECT_EQ(set(0), 0);
  }
  ASSERT_EQ(NVX_RVWS_SetKeepAlive(1), 0);
  ASSERT_EQ(NVX_RVWS_SetCompression(1), 0);
  Reply compressed;
  compressed.body =
      kolvarin_test::Compress(MessageAnswer("compressed"), kolvarin_test::Wrapping::kGzip);
  compressed.extra_headers = "Content-Encoding: gzip\r\n";
  server_.SetStandingReply(compressed);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Message(), 1) << i;
    EXPECT_STREQ(out_, "compressed");
  }
  EXPECT_EQ(server_.ConnectionCount(), 1u);
  EXPECT_NE(server_.Head(0).find("\r\nAccept-Encoding: gzip, deflate\r\n"), std::string::npos);
  // Off again: a connection of each call's own, and no such header.
  ASSERT_EQ(NVX_RVWS_SetKeepAlive(0), 0);
  ASSERT_EQ(NVX_RVWS_SetCompression(0), 0);
  server_.SetStandingReply(MessageReply("plain"));
  ASSERT_EQ(Message(), 1);
  ASSERT_EQ(Message(), 1);
  EXPECT_EQ(server_.ConnectionCount(), 3u);
  EXPECT_EQ(server_.Head(4).find("Accept-Encoding"), std::string::npos);
}

// The answer bounds set through the interface reach the exchange.
TEST_F(FieldTest, AnswerBoundsOfTheInterfaceApply) {
  server_.Push(MessageReply(std::string(3000, 'm')));
  ASSERT_EQ(NVX_RVWS_SetMaxAnswerSize(1000), 0);
  EXPECT_EQ(Message(), 0);
  EXPECT_EQ(ReadLastError().code, NVX_ERR_BROKEN_BODY);
  ASSERT_EQ(NVX_RVWS_SetMaxAnswerSize(0), 0);
  server_.Push(MessageReply(std::string(3000, 'm')));
  EXPECT_EQ(Message(), 1);

  Reply trickle = MessageReply("slow");
  trickle.kind = Reply::Kind::kTrickle;
  trickle.interval_ms = 50;
  server_.Push(trickle);
  ASSERT_EQ(NVX_RVWS_SetTotalTimeout(1000), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Message(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  kolvarin_test::LastError error = ReadLastError();
  EXPECT_TRUE(error.code == NVX_ERR_NO_RESPONSE || error.code == NVX_ERR_BROKEN_BODY) << error.code;
  ASSERT_EQ(NVX_RVWS_SetTotalTimeout(-1), 0);
}

// An answer written by another SOAP stack, with the envelope namespace under
// a prefix of its own, is read; another namespace under that prefix is not.
TEST_F(FieldTest, AnswersOfOtherSoapStacks) {
  std::string inner = Answer("GetRVWSMessage", kRvwsNs, "from soapenv", "");
  Reply other;
  other.body =
      "<?xml version=\"1.0\"?><soapenv:Envelope "
      "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Header/>"
      "<soapenv:Body>" +
      inner + "</soapenv:Body></soapenv:Envelope>";
  server_.Push(other);
  ASSERT_EQ(Message(), 1);
  EXPECT_STREQ(out_, "from soapenv");
  Reply foreign;
  foreign.body = "<x:Envelope xmlns:x=\"urn:not-soap\"><x:Body>" + inner + "</x:Body></x:Envelope>";
  server_.Push(foreign);
  EXPECT_EQ(Message(), 0);
  EXPECT_EQ(ReadLastError(), Failure(4501, "RVWSMessage取得に失敗しました"));
}

// ---------------------------------------------------------------------------
// What a copy of the library reads at load: KOLVARIN_TRACE and section
// CONNECTION of the Kolvarin.ini beside it.

// A copy of the library in a directory of its own, loaded with its own
// state.
class LibraryCopy {
 public:
  explicit LibraryCopy(const TempDir& dir) {
    std::string path = dir.File("libkolvarin.so");
    std::filesystem::copy_file(KOLVARIN_LIBRARY_PATH, path);
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ~LibraryCopy() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

  bool ok() const { return handle_ != nullptr; }
  template <typename F>
  F* Get(const char* name) const {
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }
  // Sets the copy's identity to url and asks it for message 1: its result.
  int Message(const std::string& url) const {
    Environ env = MakeEnviron(url, "user", kUuid, "host", 80);
    Get<int(int, int, int)>("NVX_RVWS_SetTimeout")(5000, 5000, 5000);
    Get<int(Environ*)>("NVX_RVWS_SetEnviron")(&env);
    char out[512];
    return Get<int(int, char*)>("NVX_RVWS_GetRVWSMessage")(1, out);
  }

 private:
  void* handle_ = nullptr;
};

TEST(FieldAtLoad, TraceFileNamedByTheEnvironment) {
  SoapServer server;
  server.SetStandingReply(MessageReply("hello"));
  TempDir dir;
  std::string trace = dir.File("kolvarin.trace");
  {
    ScopedEnv variable("KOLVARIN_TRACE", trace.c_str());
    mode_t old_mask = umask(0);
    LibraryCopy library(dir);
    umask(old_mask);
    ASSERT_TRUE(library.ok()) << dlerror();
    EXPECT_EQ(library.Message(server.Url()), 1);
    EXPECT_EQ(library.Message(server.Url()), 1);
  }
  std::string text = kolvarin_test::ReadFile(trace);
  std::string call = " kolvarin call: GetRVWSMessage " + server.Url() + "\n";
  std::size_t first = text.find(call);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(call, first + 1), std::string::npos);
  EXPECT_NE(text.find(" kolvarin result: ok\n"), std::string::npos);
  EXPECT_NE(text.find(" kolvarin request head:\n    POST /RVWS/Service.asmx HTTP/1.1\n"),
            std::string::npos);
  EXPECT_EQ(text.find(kUuid), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(trace.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "made with umask 0";
}

// The trace goes into standard error as the application has set it up, the
// way the application's own writes to it go: on Windows the C runtime's text
// mode (the default, here a file opened "w") ends each line with CR LF and
// binary mode with LF; elsewhere both are the same.
TEST(FieldAtLoad, TraceToStandardError) {
  struct Case {
    const char* mode;
    const char* line_end;
  };
#ifdef _WIN32
  const Case cases[] = {{"w", "\r\n"}, {"wb", "\n"}};
#else
  const Case cases[] = {{"w", "\n"}, {"wb", "\n"}};
#endif
  SoapServer server;
  server.SetStandingReply(MessageReply("hello"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    std::string captured = dir.File("stderr");
    int saved = dup(STDERR_FILENO);
    FILE* file = std::fopen(captured.c_str(), c.mode);
    ASSERT_NE(file, nullptr);
    dup2(fileno(file), STDERR_FILENO);
    int result = 0;
    {
      ScopedEnv variable("KOLVARIN_TRACE", "stderr");
      LibraryCopy library(dir);
      if (library.ok()) result = library.Message(server.Url());
    }
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(file);
    EXPECT_EQ(result, 1);
    std::string text = kolvarin_test::ReadFile(captured);
    EXPECT_NE(text.find(" kolvarin call: GetRVWSMessage " + server.Url() + c.line_end),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string(" kolvarin result: ok") + c.line_end), std::string::npos);
    EXPECT_EQ(text.find(kUuid), std::string::npos);
  }
}

// A trace file that cannot be opened, or a symbolic link, never stops the
// library: it loads and works, traces nothing, and touches nothing.
TEST(FieldAtLoad, UnusableTraceFileIsSilent) {
  SoapServer server;
  server.SetStandingReply(MessageReply("hello"));
  TempDir dir;
  std::string target = dir.File("target");
  kolvarin_test::WriteFile(target, "untouched");
  std::string link = dir.File("link");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  for (const std::string& destination :
       {link, dir.File("no/such/directory/trace"), dir.path().string()}) {
    SCOPED_TRACE(destination);
    TempDir library_dir;
    ScopedEnv variable("KOLVARIN_TRACE", destination.c_str());
    LibraryCopy library(library_dir);
    ASSERT_TRUE(library.ok()) << dlerror();
    EXPECT_EQ(library.Message(server.Url()), 1);
  }
  EXPECT_EQ(kolvarin_test::ReadFile(target), "untouched");
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

TEST(FieldAtLoad, ConnectionSectionOfTheIni) {
  SoapServer server;
  Reply compressed;
  compressed.body = kolvarin_test::Compress(MessageAnswer("hello"), kolvarin_test::Wrapping::kZlib);
  compressed.extra_headers = "Content-Encoding: deflate\r\n";
  server.SetStandingReply(compressed);
  TempDir dir;
  kolvarin_test::WriteFile(dir.File("Kolvarin.ini"),
                           "[PROXY]\nSetting=0\n[CONNECTION]\nKeepAlive=1\nCompression=1\n");
  LibraryCopy library(dir);
  ASSERT_TRUE(library.ok()) << dlerror();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(library.Message(server.Url()), 1) << i;
  EXPECT_EQ(server.RequestCount(), 3u);
  EXPECT_EQ(server.ConnectionCount(), 1u);
  EXPECT_NE(server.Head(2).find("\r\nAccept-Encoding: gzip, deflate\r\n"), std::string::npos);
  // The export overrides the file.
  EXPECT_EQ(library.Get<int(int)>("NVX_RVWS_SetKeepAlive")(0), 0);
  EXPECT_EQ(library.Message(server.Url()), 1);
  EXPECT_EQ(server.ConnectionCount(), 2u);
}

}  // namespace
