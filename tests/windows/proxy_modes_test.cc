// The proxy modes of the Windows build, each through WinHTTP's own source:
// the machine's default configuration (WinHttpGetDefaultProxyConfiguration),
// the user's Internet settings (WinHttpGetIEProxyConfigForCurrentUser),
// automatic discovery (WinHttpDetectAutoProxyConfigUrl), configuration
// scripts run by WinHTTP (WinHttpGetProxyForUrl), the named proxy, and proxy
// credentials answered with WinHttpSetCredentials.
//
// The proxy is a scripted server too: a request that went through it names
// the whole URL in its request line.
#include <gtest/gtest.h>
#include <windows.h>
#include <winhttp.h>

#include <cstring>
#include <string>
#include <vector>

#include "kolvarin.h"
#include "support/soap_server.h"
#include "support/test_support.h"
#include "support/tinyproxy.h"

namespace {

using kolvarin_test::ReadLastError;
using kolvarin_test::Reply;
using kolvarin_test::ScriptAnswering;
using kolvarin_test::ScriptReply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;

// Makes the same service call under different proxy modes and tells its way by which of two local
// servers received it. Both servers give this same answer, so success alone proves nothing about
// the way: the tests compare request counts and look for the whole URL in the request line. A test
// first puts the machine's or user's settings, or a script server, in place, then chooses the mode
// with NVX_RVWS_SetProxyInfoA, then calls Ask. Those settings and the library's mode are shared
// beyond a single test, so the tests must not run side by side.
const char kAnswer[] =
    "<GetRVWSMessageResponse xmlns=\"http://example.invalid/RVWS\">"
    "<GetRVWSMessageResult>answered</GetRVWSMessageResult></GetRVWSMessageResponse>";

// The machine's default WinHTTP proxy configuration while the object lives;
// the one before comes back afterwards.
class DefaultProxyConfiguration {
 public:
  // Saves the present configuration, then sets a named proxy. The caller must assert ok(), since
  // writing this machine-wide setting needs administrator rights.
  DefaultProxyConfiguration(const std::wstring& proxy, const std::wstring& bypass) {
    WINHTTP_PROXY_INFO old{};
    // When reading fails, saved_ stays false and the destructor sets "no proxy" instead of an old
    // value.
    saved_ = WinHttpGetDefaultProxyConfiguration(&old) != FALSE;
    if (saved_) {
      old_type_ = old.dwAccessType;
      if (old.lpszProxy != nullptr) old_proxy_ = old.lpszProxy;
      if (old.lpszProxyBypass != nullptr) old_bypass_ = old.lpszProxyBypass;
      // WinHTTP hands both strings over to the caller, who frees them with GlobalFree. They are
      // copied just above because the destructor needs them later.
      GlobalFree(old.lpszProxy);
      GlobalFree(old.lpszProxyBypass);
    }
    // The structure takes pointers to writable text, so the const arguments are copied. The copies
    // need to live only until the call below returns.
    std::wstring p = proxy;
    std::wstring b = bypass;
    WINHTTP_PROXY_INFO info{};
    info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    info.lpszProxy = p.data();
    // An empty bypass list is passed as null, WinHTTP's way of saying that there is none.
    info.lpszProxyBypass = b.empty() ? nullptr : b.data();
    ok_ = WinHttpSetDefaultProxyConfiguration(&info) != FALSE;
  }
  ~DefaultProxyConfiguration() {
    WINHTTP_PROXY_INFO info{};
    // The strings are filled in just for a named proxy; the other access types take null for both.
    info.dwAccessType = saved_ ? old_type_ : WINHTTP_ACCESS_TYPE_NO_PROXY;
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
      info.lpszProxy = old_proxy_.data();
      info.lpszProxyBypass = old_bypass_.empty() ? nullptr : old_bypass_.data();
    }
    WinHttpSetDefaultProxyConfiguration(&info);
  }
  // A copy would restore the old configuration a second time, possibly while the original still
  // needs its own.
  DefaultProxyConfiguration(const DefaultProxyConfiguration&) = delete;
  DefaultProxyConfiguration& operator=(const DefaultProxyConfiguration&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool saved_ = false;
  DWORD old_type_ = WINHTTP_ACCESS_TYPE_NO_PROXY;
  std::wstring old_proxy_;
  std::wstring old_bypass_;
};

// The user's Internet settings (the connection settings the Internet
// options write) while the object lives.
class UserInternetSettings {
 public:
  // Bits for the flags argument. The constructor adds 0x1 to them, so kProxy is stored as 0x3 and
  // kScript as 0x5.
  static constexpr DWORD kProxy = 0x2;
  static constexpr DWORD kScript = 0x4;
  static constexpr DWORD kDetect = 0x8;

  // Builds the binary value in memory and writes it whole: three numbers, three texts with their
  // lengths in front, then 32 zero bytes. With a proxy text of 14 characters and the other two
  // empty, that is 12 + 18 + 4 + 4 + 32 = 70 bytes.
  UserInternetSettings(DWORD flags, const std::string& proxy, const std::string& bypass,
                       const std::string& script_url) {
    std::string blob;
    // Appends the four bytes as they lie in memory, lowest first on Windows.
    auto dword = [&blob](DWORD value) { blob.append(reinterpret_cast<const char*>(&value), 4); };
    // The length replaces a terminator, so an empty text is just a zero length.
    auto text = [&](const std::string& t) {
      dword(static_cast<DWORD>(t.size()));
      blob += t;
    };
    dword(0x46);  // the layout's version
    dword(1);     // how often the settings changed
    dword(flags | 0x1);
    text(proxy);
    text(bypass);
    text(script_url);
    blob.append(32, '\0');
    // Opens the key if it is there already. On failure key_ is null, which tells the destructor
    // that there is nothing to remove.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    ok_ = RegSetValueExA(key_, kValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                         static_cast<DWORD>(blob.size())) == ERROR_SUCCESS;
  }
  // Removes the value while the handle is still open; the key itself stays.
  ~UserInternetSettings() {
    if (key_ != nullptr) {
      RegDeleteValueA(key_, kValue);
      RegCloseKey(key_);
    }
  }
  UserInternetSettings(const UserInternetSettings&) = delete;
  UserInternetSettings& operator=(const UserInternetSettings&) = delete;

  bool ok() const { return ok_; }

 private:
  static constexpr const char* kKey =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
  static constexpr const char* kValue = "DefaultConnectionSettings";
  HKEY key_ = nullptr;
  bool ok_ = false;
};

// Holds the two servers and the addresses made from their ports. A test passes proxy_port_ where
// the library wants the port as text by itself, and proxy_address_ where settings or scripts need
// host and port together.
class ProxyMode : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.SetStandingReply(SoapReply(kAnswer));
    proxy_.SetStandingReply(SoapReply(kAnswer));
    // The service by another name than the proxy's: a WinHTTP that finds the
    // proxy's host name in the URL talks to it as to the server.
    service_url_ = "http://localhost:" + std::to_string(service_.port()) + "/RVWS/Service.asmx";
    Environ env{};
    kolvarin_test::SetText(env.WSURL, service_url_);
    ASSERT_EQ(NVX_RVWS_SetEnviron(&env), 1);
    proxy_port_ = std::to_string(proxy_.port());
    proxy_address_ = "127.0.0.1:" + proxy_port_;
  }
  // The library keeps the proxy settings between calls, so mode 0 is put back for whichever test
  // comes next.
  void TearDown() override { NVX_RVWS_SetProxyInfoA(0, "", "", "0", "", ""); }

  // Clears the buffer first, so an answer left from an earlier call can't satisfy a check. Returns
  // the library's result: 1 for an answer, 0 for a failure.
  int Ask() {
    std::memset(out_, 0, sizeof out_);
    return NVX_RVWS_GetRVWSMessage(1, out_);
  }
  // The request line of a request that went through the proxy.
  std::string ThroughProxy() const { return "POST " + service_url_ + " HTTP/1.1\r\n"; }
  // Compares the start of the request with the request line that holds the absolute URL; a direct
  // request would name just the path. at() throws when there is no request i, which fails the
  // test.
  bool CameThroughProxy(std::size_t i) const {
    return proxy_.Requests().at(i).rfind(ThroughProxy(), 0) == 0;
  }

  SoapServer service_;
  SoapServer proxy_;
  std::string service_url_;
  std::string proxy_port_;
  std::string proxy_address_;
  char out_[512];
};

// A server and port are given although the mode is 0: the mode decides, and the proxy must stay
// unused.
TEST_F(ProxyMode, NoProxyGoesDirectly) {
  NVX_RVWS_SetProxyInfoA(0, nullptr, "127.0.0.1", proxy_port_.c_str(), nullptr, nullptr);
  ASSERT_EQ(Ask(), 1) << ReadLastError();
  EXPECT_STREQ(out_, "answered");
  EXPECT_EQ(service_.RequestCount(), 1u);
  EXPECT_EQ(proxy_.RequestCount(), 0u);
}

TEST_F(ProxyMode, TheNamedProxyCarriesTheRequest) {
  NVX_RVWS_SetProxyInfoA(3, nullptr, "127.0.0.1", proxy_port_.c_str(), nullptr, nullptr);
  ASSERT_EQ(Ask(), 1) << ReadLastError();
  EXPECT_EQ(service_.RequestCount(), 0u);
  ASSERT_EQ(proxy_.RequestCount(), 1u);
  EXPECT_TRUE(CameThroughProxy(0)) << proxy_.Head(0);
}

TEST_F(ProxyMode, TheMachinesDefaultConfigurationIsWinHttps) {
  // Widening character by character is enough, because the address holds only digits, dots and a
  // colon.
  std::wstring proxy(proxy_address_.begin(), proxy_address_.end());
  DefaultProxyConfiguration machine(proxy, L"");
  ASSERT_TRUE(machine.ok()) << GetLastError();
  NVX_RVWS_SetProxyInfoA(1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(Ask(), 1) << ReadLastError();
  EXPECT_EQ(service_.RequestCount(), 0u);
  ASSERT_EQ(proxy_.RequestCount(), 1u);
  EXPECT_TRUE(CameThroughProxy(0)) << proxy_.Head(0);
}

TEST_F(ProxyMode, TheDefaultConfigurationsBypassListIsHonoured) {
  std::wstring proxy(proxy_address_.begin(), proxy_address_.end());
  // The bypass list names the host of service_url_, so the request must reach the service although
  // a proxy is configured.
  DefaultProxyConfiguration machine(proxy, L"localhost");
  ASSERT_TRUE(machine.ok());
  NVX_RVWS_SetProxyInfoA(1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(Ask(), 1) << ReadLastError();
  EXPECT_EQ(service_.RequestCount(), 1u);
  EXPECT_EQ(proxy_.RequestCount(), 0u);
}

TEST_F(ProxyMode, TheUsersProxyServerCarriesTheRequestAndNamesItselfInAFailure) {
  UserInternetSettings user(UserInternetSettings::kProxy, proxy_address_, "", "");
  ASSERT_TRUE(user.ok());
  NVX_RVWS_SetProxyInfoA(7, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(Ask(), 1) << ReadLastError();
  ASSERT_EQ(proxy_.RequestCount(), 1u);
  EXPECT_TRUE(CameThroughProxy(0)) << proxy_.Head(0);

  // Queues one failing reply ahead of the standing one. The second call then fails with the code
  // for the user's proxy, and its message carries the status.
  proxy_.Push(SoapReply("", 500));
  EXPECT_EQ(Ask(), 0);
  kolvarin_test::LastError error = ReadLastError();
  EXPECT_EQ(error.code, NVX_ERR_STATUS_USER_PROXY);
  EXPECT_NE(error.message.find("500"), std::string::npos) << error;
  // Covers both calls: after the proxy's 500 the library did not turn to the service directly.
  EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(ProxyMode, TheUsersConfigurationScriptChoosesTheProxy) {
  SoapServer scripts;
  scripts.SetStandingReply(ScriptReply(ScriptAnswering("PROXY " + proxy_address_)));
  UserInternetSettings user(UserInternetSettings::kScript, "", "", scripts.Url("/proxy.pac"));
  ASSERT_TRUE(user.ok());
  NVX_RVWS_SetProxyInfoA(7, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(Ask(), 1) << ReadLastError();
  // At least one fetch, not exactly one, since how often the script is fetched is up to WinHTTP.
  EXPECT_GE(scripts.RequestCount(), 1u);
  ASSERT_EQ(proxy_.RequestCount(), 1u);
  EXPECT_TRUE(CameThroughProxy(0)) << proxy_.Head(0);
  EXPECT_EQ(service_.RequestCount(), 0u);
}

// A configuration script named by AutoScriptURL, run by WinHTTP: its answer
// decides the proxy, or a direct connection.
struct ScriptCase {
  const char* name;
  bool proxy;            // the script answers PROXY (else DIRECT)
  int script_status;     // how the script's server answers
  int result;            // of the call
  int code;              // last error, when the call fails
  bool service_reached;  // the request reached the service directly
};

// ProxyMode already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ConfigurationScript : public ProxyMode, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ConfigurationScript, DecidesTheWay) {
  const ScriptCase& c = GetParam();
  SoapServer scripts;
  // The script text is served even with status 404. In that row it names a proxy, yet the call
  // must fail rather than use it.
  scripts.SetStandingReply(ScriptReply(
      ScriptAnswering(c.proxy ? "PROXY " + proxy_address_ : "DIRECT"), c.script_status));
  std::string url = scripts.Url("/proxy.pac");
  NVX_RVWS_SetProxyInfoA(19, url.c_str(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Ask(), c.result);
  // The code is compared for failing rows only; the 0 in the others is a filler.
  if (c.result == 0) EXPECT_EQ(ReadLastError().code, c.code);
  EXPECT_EQ(service_.RequestCount(), c.service_reached ? 1u : 0u);
  // The proxy is reached when the script names it and the call succeeds. ScriptMissing has proxy
  // true but result 0, so 0 requests are expected at both servers.
  EXPECT_EQ(proxy_.RequestCount(), c.proxy && c.result == 1 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Win, ConfigurationScript,
    ::testing::Values(ScriptCase{"Proxy", true, 200, 1, 0, false},
                      ScriptCase{"Direct", false, 200, 1, 0, true},
                      ScriptCase{"ScriptMissing", true, 404, 0, NVX_ERR_SCRIPT, false}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// Finding no script is not an error in this mode: the call succeeds directly, whereas a named
// script that can't be fetched makes it fail.
TEST_F(ProxyMode, DiscoveryWithNothingAnnouncedGoesDirectly) {
  // Neither DHCP nor DNS names a script on this machine.
  NVX_RVWS_SetProxyInfoA(11, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(Ask(), 1) << ReadLastError();
  EXPECT_EQ(service_.RequestCount(), 1u);
  EXPECT_EQ(proxy_.RequestCount(), 0u);
}

// The reply is raw, so the body holds the status line and headers as well. Closing the connection
// makes the client open a new one for its next attempt.
Reply BasicChallenge() {
  Reply reply;
  reply.kind = Reply::Kind::kRaw;
  reply.body =
      "HTTP/1.1 407 Proxy Authentication Required\r\n"
      "Proxy-Authenticate: Basic realm=\"kolvarin\"\r\n"
      "Content-Length: 0\r\nConnection: close\r\n\r\n";
  return reply;
}

TEST_F(ProxyMode, TheNamedProxyGetsTheCredentialsItAsksFor) {
  proxy_.Push(BasicChallenge());
  NVX_RVWS_SetProxyInfoA(3, nullptr, "127.0.0.1", proxy_port_.c_str(), "user", "secret");
  ASSERT_EQ(Ask(), 1) << ReadLastError();
  // The first request gets the queued 407, the second the standing answer. Credentials must be
  // missing from the first and present in the second.
  ASSERT_EQ(proxy_.RequestCount(), 2u);
  EXPECT_EQ(proxy_.Head(0).find("Proxy-Authorization:"), std::string::npos) << proxy_.Head(0);
  // user:secret
  EXPECT_NE((proxy_.Head(1) + "\r\n").find("\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"),
            std::string::npos)
      << proxy_.Head(1);
}

// User and password are empty strings here, not null, and the header is there on the first request
// without a challenge.
TEST_F(ProxyMode, WithoutCredentialsTheProxyGetsEmptyBasicOnes) {
  NVX_RVWS_SetProxyInfoA(3, nullptr, "127.0.0.1", proxy_port_.c_str(), "", "");
  ASSERT_EQ(Ask(), 1) << ReadLastError();
  ASSERT_EQ(proxy_.RequestCount(), 1u);
  EXPECT_NE((proxy_.Head(0) + "\r\n").find("\r\nProxy-Authorization: Basic Og==\r\n"),
            std::string::npos)
      << proxy_.Head(0);
}

TEST_F(ProxyMode, AProxyAScriptChoseGetsNoPasswordInTheClear) {
  SoapServer scripts;
  scripts.SetStandingReply(ScriptReply(ScriptAnswering("PROXY " + proxy_address_)));
  std::string url = scripts.Url("/proxy.pac");
  // A standing challenge, so a repeated request is refused as well and the call has to end in
  // failure.
  proxy_.SetStandingReply(BasicChallenge());
  // The named server and port are given along with the script; the failure code below is the one
  // for a script's proxy.
  NVX_RVWS_SetProxyInfoA(19, url.c_str(), "proxy.example", "8080", "user", "secret");
  EXPECT_EQ(Ask(), 0);
  kolvarin_test::LastError error = ReadLastError();
  EXPECT_EQ(error.code, NVX_ERR_STATUS_SCRIPT);
  EXPECT_NE(error.message.find("407"), std::string::npos) << error;
  // Looks at each request received, because the number of attempts is not fixed. The text searched
  // for is what the named proxy gets for the same user and password.
  for (std::size_t i = 0; i < proxy_.RequestCount(); ++i) {
    EXPECT_EQ(proxy_.Head(i).find("dXNlcjpzZWNyZXQ="), std::string::npos) << proxy_.Head(i);
  }
}

}  // namespace
