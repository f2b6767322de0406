// What the tests of the exchange and its proxy modes share: a clean
// environment and settings directories of the test's own, a short way to run
// SoapCall, and how to tell a request that came through tinyproxy.
#ifndef KOLVARIN_TESTS_SUPPORT_EXCHANGE_FIXTURE_H_
#define KOLVARIN_TESTS_SUPPORT_EXCHANGE_FIXTURE_H_

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/operation.h"
#include "support/operations.h"
#include "support/test_support.h"
#include "support/tinyproxy.h"
#include "transport/soap_call.h"
#include "xml/request_text.h"

namespace kolvarin_test {

inline constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                  "HTTPS_PROXY", "no_proxy",   "NO_PROXY",
                                                  "all_proxy",   "ALL_PROXY"};
inline constexpr char kSettingsDir[] = "Halvorn Systems,Inc.";
inline constexpr int kShortTimeoutMs = 5000;
// System settings that turn the DNS search of proxy discovery off, so that no
// test ever asks the machine's name server.
inline constexpr char kNoDnsDiscovery[] = "[Discovery]\nDnsDomain=\n";

// What one SoapCall left behind.
struct Outcome {
  int result = 0;
  int status = -1;
  std::string response = "untouched";
};

inline kolvarin::transport::ConnectionOptions Options(int setting = 0) {
  kolvarin::transport::ConnectionOptions options;
  options.setting = setting;
  options.connect_timeout = kShortTimeoutMs;
  options.send_timeout = kShortTimeoutMs;
  options.receive_timeout = kShortTimeoutMs;
  return options;
}

// Named proxy mode (setting 3) through server:port.
inline kolvarin::transport::ConnectionOptions NamedProxy(const std::u16string& server, int port) {
  kolvarin::transport::ConnectionOptions options = Options(3);
  options.server = server;
  options.port = port;
  return options;
}

// The request the road makes for `operation` with identity u, i, h, 80 at
// url, the body and the command.
inline kolvarin::transport::SoapRequest RequestFor(const kolvarin::pipeline::Operation& op,
                                                   const std::string& url,
                                                   std::string_view body = "<B/>",
                                                   std::string_view command = "") {
  Environ identity{};
  std::snprintf(identity.UserID, sizeof identity.UserID, "u");
  std::snprintf(identity.UUID, sizeof identity.UUID, "i");
  std::snprintf(identity.WSURL, sizeof identity.WSURL, "%s", url.c_str());
  std::snprintf(identity.Host, sizeof identity.Host, "h");
  identity.Port = 80;
  kolvarin::transport::SoapRequest request;
  request.url = url;
  request.action = kolvarin::pipeline::SoapAction(op, command);
  kolvarin::xml::BuildEnvelope(*op.envelope, op.name, identity, command, body, &request.envelope);
  return request;
}

// Runs SoapCall with a request of the operation called `operation`; the
// response stays "untouched" unless a body came.
inline Outcome Call(const kolvarin::transport::ConnectionOptions& options, const std::string& url,
                    std::string_view operation = "CalcRoute", std::string_view body = "<B/>",
                    std::string_view command = "") {
  const kolvarin::pipeline::Operation* op = FindOperation(operation);
  EXPECT_NE(op, nullptr) << operation;
  Outcome outcome;
  if (op == nullptr) return outcome;
  kolvarin::transport::SoapAnswer answer =
      kolvarin::transport::SoapCall(options, RequestFor(*op, url, body, command));
  outcome.result = answer.code;
  outcome.status = answer.status;
  if (!answer.body.empty()) outcome.response = answer.body;
  return outcome;
}

inline std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// True when the request whose head a server recorded came through tinyproxy.
inline bool CameThroughProxy(const std::string& head) {
  std::string lower = Lower(head);
  return lower.find("\r\nvia: ") != std::string::npos &&
         lower.find("tinyproxy") != std::string::npos;
}

// True when the proxy's log shows a POST of url.
inline bool ProxyLogged(const Tinyproxy& proxy, const std::string& url) {
  return proxy.Log().find("POST " + url) != std::string::npos;
}

// Writes the settings file of the library under dir.
inline void WriteSettings(const TempDir& dir, const std::string& text) {
  std::filesystem::create_directories(dir.path() / kSettingsDir);
  WriteFile((dir.path() / kSettingsDir / "Kolvarin.conf").string(), text);
}

// A clean environment for each test: no proxy variables, no CA settings,
// system and user settings directories of the test's own.  The system
// settings turn the DNS search of discovery off until a test writes others.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kProxyVariables) Set(name, nullptr);
    Set("SSL_CERT_FILE", nullptr);
    Set("SSL_CERT_DIR", nullptr);
    Set("XDG_CONFIG_DIRS", system_dir_.path().c_str());
    Set("XDG_CONFIG_HOME", user_dir_.path().c_str());
    WriteSystemSettings(kNoDnsDiscovery);
  }

  void Set(const char* name, const char* value) {
    env_.push_back(std::make_unique<ScopedEnv>(name, value));
  }
  void Set(const char* name, const std::string& value) { Set(name, value.c_str()); }

  void WriteSystemSettings(const std::string& text) { WriteSettings(system_dir_, text); }
  void WriteUserSettings(const std::string& text) { WriteSettings(user_dir_, text); }

  TempDir system_dir_;
  TempDir user_dir_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;  // restored before the dirs go
};

}  // namespace kolvarin_test

#endif  // KOLVARIN_TESTS_SUPPORT_EXCHANGE_FIXTURE_H_
