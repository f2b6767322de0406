// The proxy modes that find their proxy themselves: configuration scripts,
// discovery and the user's Internet settings, through real tinyproxy
// instances, with the scripts served by a loopback server of the test.
// Discovery by DNS is off here (see exchange_fixture.h); it is tested in a
// private network in dns_discovery_test.cc.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/exchange_fixture.h"
#include "support/soap_server.h"
#include "support/test_support.h"
#include "support/tinyproxy.h"
#include "transport/soap_call.h"

namespace {

using kolvarin::transport::ConnectionOptions;
using kolvarin_test::Call;
using kolvarin_test::CameThroughProxy;
using kolvarin_test::Options;
using kolvarin_test::Outcome;
using kolvarin_test::ProxyLogged;
using kolvarin_test::Reply;
using kolvarin_test::ScriptAnswering;
using kolvarin_test::ScriptReply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::Tinyproxy;

constexpr int kScriptMode = 1 | 2 | 16;
constexpr int kDiscoveryMode = 1 | 2 | 8;
constexpr int kInternetSettingsMode = 1 | 2 | 4;

const std::string kThrowingScript = "function FindProxyForURL(url, host) { throw 'no'; }";

Reply Fault() {
  Reply fault;
  fault.status = 500;
  fault.body = "fault";
  return fault;
}

// The test's servers: the service, the scripts and a proxy.
class ProxyModesTest : public kolvarin_test::ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    if (kolvarin_test::TinyproxyProgram().empty()) {
      GTEST_SKIP() << "tinyproxy is not installed (Debian package tinyproxy)";
    }
    proxy_ = std::make_unique<Tinyproxy>();
    ASSERT_TRUE(proxy_->ok()) << "tinyproxy did not start: " << proxy_->error();
  }

  // The URL of a script, served by a server of its own for the rest of the
  // test, however often it is fetched.
  std::string ServeScript(const std::string& script) {
    scripts_.push_back(std::make_unique<SoapServer>());
    scripts_.back()->SetStandingReply(ScriptReply(script));
    return scripts_.back()->Url("/proxy.pac");
  }
  std::string Via() const { return "PROXY " + proxy_->Address(); }

  // One request to the service, answered with `reply`.
  Outcome Send(const ConnectionOptions& options, Reply reply = SoapReply("<R/>")) {
    service_.Push(reply);
    return Call(options, service_.Url());
  }
  std::size_t Sent() const { return service_.RequestCount(); }
  bool LastCameThroughProxy() const {
    return Sent() > 0 && CameThroughProxy(service_.Head(Sent() - 1));
  }

  SoapServer service_;
  std::vector<std::unique_ptr<SoapServer>> scripts_;
  std::unique_ptr<Tinyproxy> proxy_;
};

ConnectionOptions ScriptOptions(const std::string& url) {
  ConnectionOptions options = Options(kScriptMode);
  options.auto_script_url = std::u16string(url.begin(), url.end());
  return options;
}

// ---------------------------------------------------------------------------
// The script mode.

TEST_F(ProxyModesTest, ScriptModeGoesWhereTheScriptSays) {
  struct Case {
    const char* name;
    std::string answer;
    bool through_proxy;
  } cases[] = {
      {"the proxy", Via() + "; DIRECT", true},
      {"direct", "DIRECT", false},
      {"the first usable entry", "SOCKS 127.0.0.1:1; " + Via(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome out = Send(ScriptOptions(ServeScript(ScriptAnswering(c.answer))));
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.response, SoapReply("<R/>").body);
    EXPECT_EQ(LastCameThroughProxy(), c.through_proxy);
  }
  EXPECT_TRUE(ProxyLogged(*proxy_, service_.Url())) << proxy_->Log();
}

TEST_F(ProxyModesTest, TheScriptSeesTheRequestsUrlAndHost) {
  std::string script =
      "function FindProxyForURL(url, host) {"
      "  if (url == '" +
      service_.Url() + "' && host == '127.0.0.1') return '" + Via() +
      "';"
      "  return 'DIRECT'; }";
  EXPECT_EQ(Send(ScriptOptions(ServeScript(script))).result, 1);
  EXPECT_TRUE(LastCameThroughProxy());
}

TEST_F(ProxyModesTest, ScriptModeWithoutAnAnswerSendsNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> script;  // none: the URL below is used as is
    std::string url;
  } cases[] = {
      {"throws", kThrowingScript, ""},
      {"garbage", ScriptAnswering("over there"), ""},
      {"only SOCKS", ScriptAnswering("SOCKS 127.0.0.1:1080"), ""},
      {"not a script", std::string("<html>login first</html>"), ""},
      {"cannot be fetched", std::nullopt,
       "http://127.0.0.1:" + std::to_string(kolvarin_test::UnusedLoopbackPort()) + "/p.pac"},
      {"no URL", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string url = c.script ? ServeScript(*c.script) : c.url;
    Outcome out = Call(ScriptOptions(url), service_.Url());
    EXPECT_EQ(out.result, 5102);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.response, "untouched");
  }
  EXPECT_EQ(Sent(), 0u);
}

TEST_F(ProxyModesTest, ALoopingScriptFailsTheModeInBoundedTime) {
  auto start = std::chrono::steady_clock::now();
  Outcome out = Call(ScriptOptions(ServeScript("function FindProxyForURL(u, h) { for (;;) {} }")),
                     service_.Url());
  EXPECT_EQ(out.result, 5102);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(Sent(), 0u);
}

TEST_F(ProxyModesTest, ScriptModeAnswerOtherThan200) {
  Outcome out = Send(ScriptOptions(ServeScript(ScriptAnswering(Via()))), Fault());
  EXPECT_EQ(out.result, 5210);
  EXPECT_EQ(out.status, 500);
  EXPECT_TRUE(LastCameThroughProxy());
  out = Send(ScriptOptions(ServeScript(ScriptAnswering("DIRECT"))), Fault());
  EXPECT_EQ(out.result, 5210);
  EXPECT_FALSE(LastCameThroughProxy());
}

// A request that goes direct carries the empty Basic credentials of the
// header table, whatever proxy credentials are set: the caller's user name
// and password go to a proxy alone, never to the service.
TEST_F(ProxyModesTest, ProxyCredentialsNeverReachTheService) {
  ConnectionOptions options = ScriptOptions(ServeScript(ScriptAnswering("DIRECT")));
  options.user_name = u"someone";
  options.password = u"pa55-secret";
  Outcome out = Send(options);
  EXPECT_EQ(out.result, 1);
  ASSERT_EQ(Sent(), 1u);
  const std::string request = service_.Requests()[0];
  EXPECT_FALSE(LastCameThroughProxy());
  EXPECT_NE(request.find("\r\nProxy-Authorization: Basic Og==\r\n"), std::string::npos) << request;
  for (const char* secret : {"someone", "pa55-secret", "c29tZW9uZTpwYTU1LXNlY3JldA=="}) {
    EXPECT_EQ(request.find(secret), std::string::npos) << secret << "\n" << request;
  }
}

// ---------------------------------------------------------------------------
// Credentials go to the proxy a script or the settings chose.

// A proxy chosen by a configuration script, which the network may have
// planted, is never given the password in the clear: its Basic challenge is
// not answered, and the request ends with the mode's code and 407.  A proxy
// the settings name (the user's proxy server, or the named proxy when a
// script names the same one) gets the credentials by any scheme.
TEST_F(ProxyModesTest, CredentialsForTheChosenProxy) {
  Tinyproxy guarded(Tinyproxy::Options{"user", "pass"});
  ASSERT_TRUE(guarded.ok()) << guarded.error();
  std::string via = "PROXY " + guarded.Address();
  struct Case {
    const char* name;
    int setting;
    std::string system_settings;
    std::string user_settings;
    bool named;     // the script's proxy is also the settings' named proxy
    bool trusted;   // the credentials go to the proxy by Basic
    int refused;    // the code when the proxy refuses the request
  } cases[] = {
      {"script", kScriptMode, kolvarin_test::kNoDnsDiscovery, "", false, false, 5210},
      {"discovery", kDiscoveryMode, "[Discovery]\nDnsDomain=\nWpadURL=@\n", "", false, false,
       5209},
      {"settings' script", kInternetSettingsMode, kolvarin_test::kNoDnsDiscovery,
       "[InternetSettings]\nAutoConfigURL=@\n", false, false, 5203},
      {"settings' proxy", kInternetSettingsMode, kolvarin_test::kNoDnsDiscovery,
       "[InternetSettings]\nProxyServer=" + guarded.Address() + "\n", false, true, 5204},
      {"script naming the named proxy", kScriptMode, kolvarin_test::kNoDnsDiscovery, "", true,
       true, 5210},
  };
  auto fill = [](std::string text, const std::string& url) {
    std::size_t at = text.find('@');
    if (at != std::string::npos) text.replace(at, 1, url);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool right : {true, false}) {
      std::string url = ServeScript(ScriptAnswering(via));
      WriteSystemSettings(fill(c.system_settings, url));
      WriteUserSettings(fill(c.user_settings, url));
      ConnectionOptions options = ScriptOptions(url);
      options.setting = c.setting;
      options.user_name = u"user";
      options.password = right ? u"pass" : u"wrong";
      if (c.named) {
        options.server = u"127.0.0.1";
        options.port = guarded.port();
      }
      std::size_t before = Sent();
      Outcome out = Send(options);
      if (c.trusted && right) {
        EXPECT_EQ(out.result, 1);
        ASSERT_EQ(Sent(), before + 1);
        EXPECT_TRUE(LastCameThroughProxy());
      } else {
        EXPECT_EQ(out.result, c.refused);
        // Without an answer to its challenge the proxy repeats it (407);
        // to wrong credentials it says 401.
        EXPECT_EQ(out.status, c.trusted ? 401 : 407);
        EXPECT_EQ(Sent(), before);  // its reply waits for the next request
      }
    }
  }
}

// What a proxy chosen by a script receives, recorded by a test server in its
// place: a Basic challenge gets no credentials at all, a Digest challenge
// gets the Digest answer, which does not carry the password.
TEST_F(ProxyModesTest, ScriptChosenProxyNeverSeesThePasswordInTheClear) {
  const std::string kPassword = "s3cret-pass";
  struct Case {
    const char* name;
    std::string challenge;
    std::size_t requests;  // what the proxy receives
    const char* scheme;    // of the second request's credentials; "": none
  } cases[] = {
      {"Basic", "Basic realm=\"proxy\"", 1, ""},
      {"Digest", "Digest realm=\"proxy\", nonce=\"abc123\", qop=\"auth\"", 2, "Digest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoapServer fake_proxy;
    Reply challenge;
    challenge.kind = Reply::Kind::kRaw;
    challenge.body = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: " +
                     c.challenge + "\r\nContent-Length: 0\r\n\r\n";
    fake_proxy.Push(challenge);
    fake_proxy.Push(challenge);
    ConnectionOptions options =
        ScriptOptions(ServeScript(ScriptAnswering("PROXY 127.0.0.1:" +
                                                  std::to_string(fake_proxy.port()))));
    options.user_name = u"user";
    options.password = std::u16string(kPassword.begin(), kPassword.end());
    Outcome out = Call(options, service_.Url());
    EXPECT_EQ(out.result, 5210);
    EXPECT_EQ(out.status, 407);
    ASSERT_EQ(fake_proxy.RequestCount(), c.requests);
    for (const std::string& request : fake_proxy.Requests()) {
      EXPECT_EQ(request.find("Basic"), std::string::npos) << request;
      EXPECT_EQ(request.find("dXNlcjpzM2NyZXQtcGFzcw"), std::string::npos) << request;
      EXPECT_EQ(request.find(kPassword), std::string::npos) << request;
    }
    std::string last = fake_proxy.Head(c.requests - 1);
    bool answered = last.find("\r\nProxy-Authorization: ") != std::string::npos;
    EXPECT_EQ(answered, std::string(c.scheme) != "") << last;
    if (answered) {
      EXPECT_NE(last.find(std::string("\r\nProxy-Authorization: ") + c.scheme + " "),
                std::string::npos)
          << last;
    }
  }
}

// ---------------------------------------------------------------------------
// The discovery mode, with the URL the network announces.

TEST_F(ProxyModesTest, DiscoveryModeUsesTheAnnouncedScript) {
  WriteSystemSettings("[Discovery]\nDnsDomain=\nWpadURL=" + ServeScript(ScriptAnswering(Via())) +
                      "\n");
  Outcome out = Send(Options(kDiscoveryMode));
  EXPECT_EQ(out.result, 1);
  EXPECT_TRUE(LastCameThroughProxy());

  WriteSystemSettings("[Discovery]\nDnsDomain=\nWpadURL=" + ServeScript(ScriptAnswering("DIRECT")) +
                      "\n");
  out = Send(Options(kDiscoveryMode), Fault());
  EXPECT_EQ(out.result, 5209);
  EXPECT_EQ(out.status, 500);
  EXPECT_FALSE(LastCameThroughProxy());
}

TEST_F(ProxyModesTest, DiscoveryModeWithAFailingScriptSendsNothing) {
  WriteSystemSettings("[Discovery]\nDnsDomain=\nWpadURL=" + ServeScript(kThrowingScript) + "\n");
  Outcome out = Call(Options(kDiscoveryMode), service_.Url());
  EXPECT_EQ(out.result, 5101);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(Sent(), 0u);
}

// ---------------------------------------------------------------------------
// Every mode, and in the user's Internet settings each source in turn: the
// stage a request leaves names the code of an answer other than 200.

TEST_F(ProxyModesTest, EveryStageAndItsStatusCode) {
  enum Script { kNone, kGood, kBad };
  constexpr int kIe = kInternetSettingsMode;
  struct Case {
    const char* name;
    int setting;
    bool auto_detect;    // the settings' AutoDetect
    Script announced;    // the discovered script
    Script config_url;   // the settings' AutoConfigURL, or the script mode's URL
    bool proxy_server;   // the settings' ProxyServer, or the named proxy
    bool default_proxy;  // the machine's default configuration names the proxy
    int code;            // for an answer of 500
    bool through_proxy;
  } cases[] = {
      {"direct", 0, false, kNone, kNone, true, true, 5200, false},
      {"default configuration", 1, false, kNone, kNone, false, true, 5212, true},
      {"discovery", kDiscoveryMode, false, kGood, kNone, false, false, 5209, true},
      {"discovery, nothing announced", kDiscoveryMode, false, kNone, kNone, true, true, 5209,
       false},
      {"script", kScriptMode, false, kNone, kGood, false, false, 5210, true},
      {"named proxy", 3, false, kNone, kNone, true, false, 5211, true},
      {"detected script", kIe, true, kGood, kNone, false, false, 5202, true},
      {"detected script before the others", kIe, true, kGood, kBad, true, false, 5202, true},
      {"nothing detected: the default configuration", kIe, true, kNone, kGood, false, true, 5202,
       true},
      {"nothing detected, no default proxy", kIe, true, kNone, kNone, true, false, 5202, false},
      {"configuration script", kIe, false, kNone, kGood, false, false, 5203, true},
      {"configuration script before the proxy server", kIe, false, kNone, kGood, true, false, 5203,
       true},
      {"detected script fails, configuration script", kIe, true, kBad, kGood, false, false, 5205,
       true},
      {"proxy server", kIe, false, kNone, kNone, true, false, 5204, true},
      {"nothing set", kIe, false, kNone, kNone, false, true, 5204, false},
      {"detected script fails, proxy server", kIe, true, kBad, kNone, true, false, 5206, true},
      {"configuration script fails, proxy server", kIe, false, kNone, kBad, true, false, 5207,
       true},
      {"both scripts fail, proxy server", kIe, true, kBad, kBad, true, false, 5208, true},
      {"both scripts fail, no proxy server", kIe, true, kBad, kBad, false, false, 5208, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good script leads to the proxy, a bad one throws.
    auto script = [&](Script kind) {
      return kind == kGood ? ServeScript(ScriptAnswering(Via())) : ServeScript(kThrowingScript);
    };
    std::string system = "[Discovery]\nDnsDomain=\n";
    if (c.announced != kNone) system += "WpadURL=" + script(c.announced) + "\n";
    if (c.default_proxy) system += "[DefaultProxy]\nProxyServer=" + proxy_->Address() + "\n";
    std::string config_url = c.config_url != kNone ? script(c.config_url) : "";
    std::string user = "[InternetSettings]\n";
    if (c.auto_detect) user += "AutoDetect=true\n";
    if (!config_url.empty()) user += "AutoConfigURL=" + config_url + "\n";
    if (c.proxy_server) user += "ProxyServer=" + proxy_->Address() + "\n";
    WriteSystemSettings(system);
    WriteUserSettings(user);
    ConnectionOptions options = ScriptOptions(config_url);
    options.setting = c.setting;
    if (c.proxy_server) {
      options.server = u"127.0.0.1";
      options.port = proxy_->port();
    }

    std::size_t before = Sent();
    Outcome out = Send(options, Fault());
    EXPECT_EQ(out.result, c.code);
    EXPECT_EQ(out.status, 500);
    ASSERT_EQ(Sent(), before + 1);
    EXPECT_EQ(LastCameThroughProxy(), c.through_proxy);
  }
}

// The named proxy of the settings keeps its bypass list; a script's answer
// is taken as it is.
TEST_F(ProxyModesTest, BypassListIsForTheNamedProxyOnly) {
  WriteUserSettings("[InternetSettings]\nProxyServer=" + proxy_->Address() +
                    "\nProxyBypass=<local>;127.0.0.*\n");
  EXPECT_EQ(Send(Options(kInternetSettingsMode)).result, 1);
  EXPECT_FALSE(LastCameThroughProxy());

  WriteUserSettings("[InternetSettings]\nAutoConfigURL=" + ServeScript(ScriptAnswering(Via())) +
                    "\nProxyBypass=<local>;127.0.0.*\n");
  EXPECT_EQ(Send(Options(kInternetSettingsMode)).result, 1);
  EXPECT_TRUE(LastCameThroughProxy());
}

}  // namespace
