// Proxy configuration scripts: what their answers mean, how they run (and
// how they are stopped), how they are fetched, and where discovery looks for
// them.  Every server runs on 127.0.0.1 in the test itself; nothing here
// asks a name server.
#include "platform/proxy_script.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/proxy_discovery.h"
#include "support/exchange_fixture.h"
#include "support/soap_server.h"
#include "support/test_support.h"

namespace {

using kolvarin::platform::AskProxyScript;
using kolvarin::platform::DiscoverProxyScript;
using kolvarin::platform::Discovery;
using kolvarin::platform::FetchProxyScript;
using kolvarin::platform::ProxyFromScriptAnswer;
using kolvarin::platform::ResolverDomain;
using kolvarin::platform::RunProxyScript;
using kolvarin::platform::WpadUrls;
using kolvarin_test::Reply;
using kolvarin_test::ScriptReply;
using kolvarin_test::SoapServer;
using kolvarin_test::TempDir;
using kolvarin_test::WriteFile;

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Takes proxy scripts through the stages the library puts them through: reading an answer, running
// a script, fetching one, doing all three through AskProxyScript, and finding an address by
// discovery. Most tests are tables, with SCOPED_TRACE naming the row that failed. Three outcomes
// recur and must stay distinct: a "host:port" string names a proxy, an empty string means connect
// directly, and the empty optional kNoAnswer means the script gave nothing usable. Tests that
// fetch over HTTP must give their SoapServer its replies first, because queued replies are handed
// out in order.
const std::optional<std::string> kNoAnswer;

// Wraps statements in the entry point that RunProxyScript calls. The newline before the closing
// brace keeps a body that ends in a line comment from swallowing it.
std::string Script(const std::string& body) {
  return "function FindProxyForURL(url, host) {\n" + body + "\n}\n";
}

// ---------------------------------------------------------------------------
// Answers.

TEST(ProxyFromScriptAnswer, FirstUsableEntryDecides) {
  // Rows pair a raw answer with its reading. Entries are split at semicolons, and the keyword is
  // matched without regard to case or surrounding spaces. A PROXY entry without a port gets 80, as
  // in "PROXY a.example" giving "a.example:80".
  struct Case {
    const char* answer;
    // An empty string is a decision to connect directly, while kNoAnswer is the lack of any
    // decision. Confusing the two would turn a broken script into a direct connection.
    std::optional<std::string> proxy;
  } cases[] = {
      {"PROXY proxy.example:8080", "proxy.example:8080"},
      {"PROXY a.example:1; PROXY b.example:2; DIRECT", "a.example:1"},
      {"DIRECT", ""},
      {"DIRECT; PROXY a.example:1", ""},
      {"  proxy  a.example:3128 ;DIRECT", "a.example:3128"},
      {"Direct", ""},
      {"PROXY a.example", "a.example:80"},
      {"PROXY [::1]:3128", "[::1]:3128"},
      {"PROXY 127.0.0.1:3128", "127.0.0.1:3128"},
      {"SOCKS s.example:1080; PROXY a.example:1", "a.example:1"},
      {"HTTPS h.example:443; DIRECT", ""},
      {"PROXY user:pw@evil.example:1; DIRECT", ""},
      {"PROXY http://a.example:1; DIRECT", ""},
      {"PROXY a.example:99999; PROXY b.example:0; PROXY c.example:2", "c.example:2"},
      {"PROXY a.example:; PROXY a.example:x1; DIRECT", ""},
      {"PROXY a.example/path:1; DIRECT", ""},
      {"", kNoAnswer},
      {"   ", kNoAnswer},
      {";;", kNoAnswer},
      {"undefined", kNoAnswer},
      {"42", kNoAnswer},
      {"PROXY", kNoAnswer},
      {"SOCKS s.example:1080", kNoAnswer},
      {"DIRECT please", kNoAnswer},
      {"PROXY [zz]:1", kNoAnswer},
  };
  // Unusable entries are passed over instead of ending the search. In "PROXY a.example:99999;
  // PROXY b.example:0; PROXY c.example:2" the first port is above 65535 and the second is zero, so
  // the third entry decides. With "SOCKS s.example:1080" alone nothing is left, and the result is
  // kNoAnswer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(ProxyFromScriptAnswer(c.answer), c.proxy);
  }
}

// ---------------------------------------------------------------------------
// Running.

TEST(RunProxyScript, GetsTheUrlAndHostAndTheStandardHelpers) {
  // The script returns the index of the first check that fails, so a mismatch reads for instance
  // "failed 4" and points at shExpMatch, the fifth entry counted from zero. Lookups use numeric
  // addresses, which keeps name servers out of the test.
  std::string script = Script(
      "var checks = [\n"
      "  isPlainHostName('intranet'), !isPlainHostName('a.example'),\n"
      "  dnsDomainIs('www.corp.example', '.corp.example'),\n"
      "  localHostOrDomainIs('www', 'www.corp.example'),\n"
      "  shExpMatch(url, '*://127.0.0.1:*/RVWS/*'),\n"
      "  isInNet(host, '127.0.0.0', '255.0.0.0'), !isInNet(host, '10.0.0.0', '255.0.0.0'),\n"
      "  dnsResolve('127.0.0.1') == '127.0.0.1', isResolvable('127.0.0.1'),\n"
      "  dnsDomainLevels('a.b.example') == 2,\n"
      "  /^\\d+\\.\\d+\\.\\d+\\.\\d+$/.test(myIpAddress()),\n"
      "  typeof weekdayRange == 'function', typeof dateRange == 'function',\n"
      "  typeof timeRange == 'function'];\n"
      "for (var i = 0; i < checks.length; i++) if (!checks[i]) return 'failed ' + i;\n"
      "return 'PROXY ' + host + ':3128';");
  // Both arguments are proved to arrive: the URL through the shExpMatch pattern, and the host
  // through the isInNet checks and its place in the returned text.
  EXPECT_EQ(RunProxyScript(script, "http://127.0.0.1:8080/RVWS/Service.asmx", "127.0.0.1"),
            "PROXY 127.0.0.1:3128");
}

TEST(RunProxyScript, HasNoWayToFilesOrTheNetwork) {
  // Inside a plain function call "this" is the global object, so indexing it by name gives
  // undefined for a missing global where a bare reference would throw. Whatever is found is listed
  // by name in the failure output.
  std::string script = Script(
      "var names = ['XMLHttpRequest', 'fetch', 'require', 'load', 'read', 'readFile',\n"
      "             'snarf', 'File', 'system', 'os', 'print', 'quit'];\n"
      "var found = [];\n"
      "for (var i = 0; i < names.length; i++)\n"
      "  if (typeof this[names[i]] != 'undefined') found.push(names[i]);\n"
      "return 'found:' + found.join(',');");
  // The "found:" prefix tells an empty list apart from a script that failed to answer at all.
  EXPECT_EQ(RunProxyScript(script, "http://a.example/", "a.example"), "found:");
}

// Whether a script fails while being parsed, loaded or called, or exhausts memory or stack, the
// caller gets the same empty optional and the test process survives.
TEST(RunProxyScript, ScriptsThatGiveNoAnswer) {
  struct Case {
    const char* name;
    // The memory case doubles a string on every pass and keeps all the copies, so it grows without
    // bound. In the recursive case the "+ 1" after the inner call prevents it from being a tail
    // call, so the stack really does deepen.
    std::string script;
  } cases[] = {
      {"syntax error", "function FindProxyForURL(url, host) { return 'DIRECT' "},
      {"throws", Script("throw 'no';")},
      {"no FindProxyForURL", "function Other(url, host) { return 'DIRECT'; }"},
      {"empty", ""},
      {"throws while loading", "throw new Error('at load');\n" + Script("return 'DIRECT';")},
      {"runs out of memory",
       Script("var s = 'x'; var keep = []; while (true) { s = s + s; keep.push(s); }")},
      {"recurses without end", Script("function f(n) { return f(n + 1) + 1; } return f(0);")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunProxyScript(c.script, "http://a.example/", "a.example"), kNoAnswer);
  }
}

// An endless loop has no error of its own to end it, so the time limit is what brings control back
// to the caller.
TEST(RunProxyScript, ALoopingScriptIsStoppedAtTheLimit) {
  std::string script = Script("while (true) {}");
  Clock::time_point start = Clock::now();
  EXPECT_EQ(RunProxyScript(script, "http://a.example/", "a.example", milliseconds(500)), kNoAnswer);
  // The limit is 500 ms, but the bound is five seconds, which leaves room for a heavily loaded
  // machine. The steady clock keeps changes to the system time out of the measurement.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  // The caller goes on: the next script runs as usual.
  EXPECT_EQ(RunProxyScript(Script("return 'DIRECT';"), "http://a.example/", "a.example"), "DIRECT");
}

// The application's other threads may hold any lock, the allocator's among
// them, at the moment a script is started; the script must run all the same.
TEST(RunProxyScript, AnswersWhileOtherThreadsAllocate) {
  // The threads hold a reference to this flag, so it has to outlive them; the joins at the end of
  // the test see to that.
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (int i = 0; i < 3; ++i) {
    busy.emplace_back([&stop] {
      // Blocks of many sizes, freed in batches, keep the allocator's shared
      // pools busy, not only a thread's own cache.
      std::vector<std::unique_ptr<char[]>> blocks;
      // Relaxed order is enough, since the flag guards no other data and a slightly late stop does
      // no harm.
      for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
        // Sizes run from 16 to 4111 bytes and then start over.
        blocks.push_back(std::make_unique<char[]>(16 + n % 4096));
        if (blocks.size() == 2000) blocks.clear();
      }
    });
  }
  // Successes are counted and checked after the joins. A fatal assertion inside the loop would
  // return with threads still joinable, and destroying such a thread ends the process.
  int answered = 0;
  for (int i = 0; i < 20; ++i) {
    // The limit is generous for a one-line script, so a run that blocks on a lock shows up as a
    // missing answer and does not hang the test.
    if (RunProxyScript(Script("return 'DIRECT';"), "http://a.example/", "a.example",
                       milliseconds(3000)) == "DIRECT") {
      ++answered;
    }
  }
  // The flag must be set before joining, or the joins would wait forever.
  stop = true;
  for (std::thread& t : busy) t.join();
  EXPECT_EQ(answered, 20);
}

// Running and reading are separate steps: the runner converts the number 42 to text without
// judging it, and ProxyFromScriptAnswer is what turns it down.
TEST(RunProxyScript, NonTextAnswersComeBackAsText) {
  // Such answers are then no usable proxy list.
  EXPECT_EQ(RunProxyScript(Script("return 42;"), "http://a.example/", "a.example"), "42");
  EXPECT_EQ(ProxyFromScriptAnswer("42"), kNoAnswer);
}

// ---------------------------------------------------------------------------
// Fetching.

TEST(FetchProxyScript, OverHttpAndFromAFile) {
  const std::string script = Script("return 'PROXY a.example:1';");
  SoapServer server;
  server.Push(ScriptReply(script));
  // Starting from "stale" shows that a fetch replaces the string and does not append to it.
  std::string fetched = "stale";
  ASSERT_TRUE(FetchProxyScript(server.Url("/proxy.pac"), &fetched));
  EXPECT_EQ(fetched, script);
  // Fatal on purpose, because the next line reads the first recorded request, which must exist.
  ASSERT_EQ(server.RequestCount(), 1u);
  // Calling rfind with position 0 tests for a prefix, so the headers that follow the request line
  // are free to vary.
  EXPECT_EQ(server.Head(0).rfind("GET /proxy.pac HTTP/1.1\r\n", 0), 0u) << server.Head(0);

  TempDir dir;
  std::string path = (dir.path() / "proxy.pac").string();
  WriteFile(path, script);
  fetched = "stale";
  // An absolute path brings its own leading slash, which gives the usual three slashes after
  // "file:".
  ASSERT_TRUE(FetchProxyScript("file://" + path, &fetched));
  EXPECT_EQ(fetched, script);
}

TEST(FetchProxyScript, FollowsRedirectsOverHttpOnly) {
  TempDir dir;
  std::string path = (dir.path() / "secret.pac").string();
  // The file really exists and is readable, so the second fetch can fail only because the redirect
  // to it is refused.
  WriteFile(path, Script("return 'DIRECT';"));
  SoapServer target;
  target.Push(ScriptReply("moved here"));
  SoapServer server;
  // Builds a complete response by hand, status line and headers included, which is why the reply
  // is of the raw kind.
  auto redirect = [](const std::string& location) {
    Reply reply;
    reply.kind = Reply::Kind::kRaw;
    reply.body = "HTTP/1.1 302 Found\r\nLocation: " + location +
                 "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    return reply;
  };
  // Queue order matters: the first fetch gets the redirect to the other server, the second gets
  // the one to the file.
  server.Push(redirect(target.Url("/moved.pac")));
  server.Push(redirect("file://" + path));
  std::string fetched;
  EXPECT_TRUE(FetchProxyScript(server.Url("/proxy.pac"), &fetched));
  EXPECT_EQ(fetched, "moved here");
  // The string still holds "moved here" from the first fetch, so finding it empty afterwards shows
  // that a failed fetch clears its output.
  EXPECT_FALSE(FetchProxyScript(server.Url("/proxy.pac"), &fetched));
  EXPECT_EQ(fetched, "");
}

TEST(FetchProxyScript, Failures) {
  SoapServer server;
  int dead = kolvarin_test::UnusedLoopbackPort();
  // Covers bad statuses, a body one byte over kScriptSizeLimit, a body that breaks off, and URLs
  // that cannot be opened. A partial or oversized body must not be handed on as a script.
  struct Case {
    const char* name;
    std::optional<Reply> reply;  // none: nothing is asked of the server
    std::string url;
  } cases[] = {
      {"not found", ScriptReply("missing", 404), server.Url("/proxy.pac")},
      {"server error", ScriptReply("broken", 500), server.Url("/proxy.pac")},
      {"larger than the limit",
       ScriptReply(std::string(kolvarin::platform::kScriptSizeLimit + 1, ' ')),
       server.Url("/proxy.pac")},
      {"cut off", Reply{Reply::Kind::kCloseMidBody, 200, std::string(1000, 'x')},
       server.Url("/proxy.pac")},
      {"nobody listening", std::nullopt, "http://127.0.0.1:" + std::to_string(dead) + "/proxy.pac"},
      {"no such file", std::nullopt, "file:///nonexistent/kolvarin/proxy.pac"},
      {"unsupported scheme", std::nullopt, "ftp://127.0.0.1/proxy.pac"},
      {"empty", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A reply is queued just for rows that reach the server; one left unused would be served to a
    // later row.
    if (c.reply) server.Push(*c.reply);
    std::string fetched = "stale";
    EXPECT_FALSE(FetchProxyScript(c.url, &fetched));
    EXPECT_EQ(fetched, "");
  }
}

// Makes fresh certificates before a test and skips it where the openssl command is missing, so a
// machine without the tool reports a skip and not a failure.
class FetchProxyScriptTls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "the openssl command is needed to make test certificates";
    }
    certs_ = kolvarin_test::MakeTestCertificates(dir_.path().string());
    ASSERT_TRUE(certs_.ok) << "openssl could not make the test certificates";
  }
  TempDir dir_;
  kolvarin_test::TestCertificates certs_;
};

TEST_F(FetchProxyScriptTls, VerifiesTheServer) {
  SoapServer server(certs_.cert_file, certs_.key_file);
  // A standing reply keeps the result independent of whether the refused attempt uses up a reply.
  server.SetStandingReply(ScriptReply("script"));
  std::string fetched;
  {
    // Within these braces the test authority is not among the trusted ones, so the fetch has to
    // fail. The scope ends before the authority's file is named below, and the same server is then
    // accepted.
    kolvarin_test::ScopedEnv ca("SSL_CERT_FILE", nullptr);
    kolvarin_test::ScopedEnv ca_dir("SSL_CERT_DIR", "/nonexistent");
    EXPECT_FALSE(FetchProxyScript(server.Url("/proxy.pac"), &fetched));
  }
  kolvarin_test::ScopedEnv ca("SSL_CERT_FILE", certs_.ca_file.c_str());
  EXPECT_TRUE(FetchProxyScript(server.Url("/proxy.pac"), &fetched));
  EXPECT_EQ(fetched, "script");
}

// Sends one request target through three scripts. The target URL is just text for the script to
// compare, and the first script falls back to DIRECT, so wrong arguments would show as an empty
// string instead of "p.example:1".
TEST(AskProxyScript, FetchesRunsAndReads) {
  SoapServer server;
  server.Push(ScriptReply(
      Script("if (host == '127.0.0.1' && url == 'http://127.0.0.1:9/x') return 'PROXY p.example:1';"
             "return 'DIRECT';")));
  server.Push(ScriptReply(Script("return 'SOCKS s.example:1';")));
  server.Push(ScriptReply(Script("return 'DIRECT';"), 404));
  EXPECT_EQ(AskProxyScript(server.Url("/a.pac"), "http://127.0.0.1:9/x", "127.0.0.1"),
            "p.example:1");
  EXPECT_EQ(AskProxyScript(server.Url("/b.pac"), "http://127.0.0.1:9/x", "127.0.0.1"), kNoAnswer);
  // The 404 reply carries a valid script that would answer DIRECT. Getting kNoAnswer shows that
  // the status is checked before the body is put to use.
  EXPECT_EQ(AskProxyScript(server.Url("/c.pac"), "http://127.0.0.1:9/x", "127.0.0.1"), kNoAnswer);
}

// ---------------------------------------------------------------------------
// Where discovery looks.

TEST(WpadUrls, TheDomainAndEachParentWithADot) {
  // Labels are dropped from the left while the remainder still has a dot: "a.b.example.com" gives
  // three URLs and stops before "com". A single label such as "corp" is tried as given. Case is
  // lowered and a final dot removed.
  struct Case {
    const char* domain;
    std::vector<std::string> urls;
  } cases[] = {
      {"a.b.example.com",
       {"http://wpad.a.b.example.com/wpad.dat", "http://wpad.b.example.com/wpad.dat",
        "http://wpad.example.com/wpad.dat"}},
      {"example.com", {"http://wpad.example.com/wpad.dat"}},
      {"Corp.Example.COM.",
       {"http://wpad.corp.example.com/wpad.dat", "http://wpad.example.com/wpad.dat"}},
      {"corp", {"http://wpad.corp/wpad.dat"}},
      {"", {}},
      {".", {}},
      {"a..example.com", {}},
      {"evil.example/x?", {}},
      {"evil.example:81", {}},
      {"user@evil.example", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domain);
    // Order counts, the most specific domain coming first. Empty labels and characters that could
    // alter the URL, such as ":", "/" or "@", yield an empty list.
    EXPECT_EQ(WpadUrls(c.domain), c.urls);
  }
}

TEST(ResolverDomain, LastDomainOrSearchLineWins) {
  // Text is in resolv.conf form. Of a search line just the first name is taken, and comment lines
  // starting with "#" or ";" are ignored.
  struct Case {
    const char* text;
    const char* domain;
  } cases[] = {
      {"nameserver 10.0.0.1\nsearch corp.example other.example\n", "corp.example"},
      {"domain corp.example\n", "corp.example"},
      {"domain one.example\nsearch two.example three.example\n", "two.example"},
      {"search two.example\ndomain one.example\n", "one.example"},
      {"# search commented.example\n; domain also.example\nnameserver 1.1.1.1\n", ""},
      {"search\n", ""},
      {"  search   spaced.example  \n", "spaced.example"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ResolverDomain(c.text), c.domain);
  }
}

class DiscoverProxyScriptTest : public kolvarin_test::ExchangeTest {};

TEST_F(DiscoverProxyScriptTest, TheAnnouncedUrlComesFirst) {
  WriteSystemSettings("[Discovery]\nWpadURL=http://127.0.0.1:9/wpad.dat\nDnsDomain=\n");
  EXPECT_EQ(DiscoverProxyScript(Discovery::kDhcpAndDns), "http://127.0.0.1:9/wpad.dat");
  // By DNS alone the announced URL does not count, and the search is off.
  EXPECT_EQ(DiscoverProxyScript(Discovery::kDnsOnly), kNoAnswer);
}

// A missing WpadURL and an empty one count alike: neither is an announcement.
TEST_F(DiscoverProxyScriptTest, NothingAnnouncedAndNoDnsSearch) {
  for (const char* settings :
       {"[Discovery]\nDnsDomain=\n", "[Discovery]\nWpadURL=\nDnsDomain=\n"}) {
    SCOPED_TRACE(settings);
    WriteSystemSettings(settings);
    EXPECT_EQ(DiscoverProxyScript(Discovery::kDhcpAndDns), kNoAnswer);
  }
}

}  // namespace
