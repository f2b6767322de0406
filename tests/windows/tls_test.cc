// TLS on Windows is WinHTTP's, verified against the system's certificate
// store: a server whose authority is not in it gets nothing (5010, 12175).
//
// The TLS server is socat of the build machine, in front of the scripted
// server of the test (the Windows test build has no TLS library of its
// own); the certificate is made with the openssl command.  (Wine's
// certificate chains trust the roots of its host system, read when Wine
// starts; a root added to the registry's stores is not among them, so the
// accepted side of verification is not shown here.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "kolvarin.h"
#include "support/geo_responses.h"
#include "support/soap_server.h"
#include "support/test_support.h"
#include "support/tinyproxy.h"
#include "unix_programs.h"

namespace {

using kolvarin_test::ReadLastError;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::TempDir;
namespace win = kolvarin_test::win;

class WinHttpTls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!win::UnderWine()) GTEST_SKIP() << "the TLS server is a program of Wine's host";
    dir_unix_ = win::UnixPath(dir_.path().string());
    ASSERT_FALSE(dir_unix_.empty());
    // An authority and a server certificate for localhost and 127.0.0.1.
    const std::string make =
        "cd '" + dir_unix_ +
        "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj '/CN=Kolvarin Test CA' && "
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
        "-subj '/CN=localhost' && "
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out server.pem -days 2 -extfile ext.cnf";
    ASSERT_EQ(win::RunShell(dir_, "certificates", make), 0) << "openssl could not make them";
    server_.SetStandingReply(SoapReply(
        "<GetRVWSMessageResponse xmlns=\"http://example.invalid/RVWS\">"
        "<GetRVWSMessageResult>over TLS</GetRVWSMessageResult></GetRVWSMessageResponse>"));
  }

  // socat on 127.0.0.1:<port> with `certificate`, passing what it decrypts
  // on to the scripted server.
  std::unique_ptr<win::UnixDaemon> StartTls(const std::string& certificate, int* port) {
    *port = kolvarin_test::UnusedLoopbackPort();
    auto daemon = std::make_unique<win::UnixDaemon>(
        dir_, "socat",
        "socat OPENSSL-LISTEN:" + std::to_string(*port) + ",bind=127.0.0.1,reuseaddr,fork,cert='" +
            dir_unix_ + "/" + certificate + "',key='" + dir_unix_ +
            "/server.key',verify=0 TCP:127.0.0.1:" + std::to_string(server_.port()));
    EXPECT_TRUE(daemon->started());
    EXPECT_TRUE(win::Listening(*port, std::chrono::seconds(20))) << "socat did not start";
    return daemon;
  }

  int AskMessage(const std::string& url, char (&out)[512]) {
    Environ env{};
    kolvarin_test::SetText(env.WSURL, url);
    EXPECT_EQ(NVX_RVWS_SetEnviron(&env), 1);
    std::memset(out, 0, sizeof out);
    return NVX_RVWS_GetRVWSMessage(1, out);
  }

  TempDir dir_;
  std::string dir_unix_;
  SoapServer server_;
};

TEST_F(WinHttpTls, AServerOfAnUnknownAuthorityGetsNothing) {
  int port = 0;
  auto tls = StartTls("server.pem", &port);
  char out[512];
  EXPECT_EQ(AskMessage("https://localhost:" + std::to_string(port) + "/RVWS/Service.asmx", out), 0);
  kolvarin_test::LastError error = ReadLastError();
  EXPECT_EQ(error.code, NVX_ERR_SEND_DIRECT);
  EXPECT_NE(error.message.find("12175"), std::string::npos) << error;
  EXPECT_EQ(server_.RequestCount(), 0u);
}

// TLS is used for https whatever the port, and a server that does not speak
// it gets nothing either.  That server waits for the end of a request head
// that never comes: the short time-outs end the call.
TEST_F(WinHttpTls, APlainServerBehindAnHttpsUrlGetsNothing) {
  ASSERT_EQ(NVX_RVWS_SetTimeout(2000, 2000, 2000), 0);
  char out[512];
  std::string url = "https://127.0.0.1:" + std::to_string(server_.port()) + "/RVWS/Service.asmx";
  EXPECT_EQ(AskMessage(url, out), 0);
  kolvarin_test::LastError error = ReadLastError();
  EXPECT_EQ(error.code, NVX_ERR_SEND_DIRECT) << error;
  EXPECT_EQ(server_.RequestCount(), 0u);
}

}  // namespace
