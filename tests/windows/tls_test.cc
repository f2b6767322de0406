// TLS on Windows is WinHTTP's, verified against the machine's certificate
// store: a server whose authority is not in the store gets nothing (5010,
// 12175); with the authority in the store the answer is read; a certificate
// made out to another host is refused whatever the store holds.
//
// The TLS server is socat of the build machine, in front of the scripted
// server of the test (the Windows test build has no TLS library of its
// own); the certificates are made with the openssl command.
#include <gtest/gtest.h>
#include <wincrypt.h>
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

// The DER bytes of the first certificate of a PEM file.
std::string Der(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                            nullptr)) {
    return {};
  }
  std::string der(size, '\0');
  CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER,
                       reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr);
  der.resize(size);
  return der;
}

// A certificate in the trusted roots of the machine while the object lives.
class TrustedRoot {
 public:
  explicit TrustedRoot(const std::string& der) {
    store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                           CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (store_ == nullptr) return;
    CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING,
                                     reinterpret_cast<const BYTE*>(der.data()),
                                     static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                     &added_);
  }
  ~TrustedRoot() {
    if (added_ != nullptr) CertDeleteCertificateFromStore(added_);  // frees added_
    if (store_ != nullptr) CertCloseStore(store_, 0);
  }
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;

  bool ok() const { return added_ != nullptr; }

 private:
  HCERTSTORE store_ = nullptr;
  PCCERT_CONTEXT added_ = nullptr;
};

class WinHttpTls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!win::UnderWine()) GTEST_SKIP() << "the TLS server is a program of Wine's host";
    dir_unix_ = win::UnixPath(dir_.path().string());
    ASSERT_FALSE(dir_unix_.empty());
    // An authority, a server certificate for localhost and 127.0.0.1, and
    // one of the same authority for another host.
    const std::string make =
        "cd '" + dir_unix_ +
        "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj '/CN=Kolvarin Test CA' && "
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
        "-subj '/CN=localhost' && "
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out server.pem -days 2 -extfile ext.cnf && "
        "openssl req -new -key server.key -out other.csr -subj '/CN=other.example' && "
        "printf 'subjectAltName=DNS:other.example\\n' > other.cnf && "
        "openssl x509 -req -in other.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out other.pem -days 2 -extfile other.cnf";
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

TEST_F(WinHttpTls, WithTheAuthorityInTheMachinesStoreTheAnswerIsRead) {
  TrustedRoot root(Der(kolvarin_test::ReadFile(dir_.File("ca.pem"))));
  ASSERT_TRUE(root.ok()) << "the authority could not be added to the machine's store";
  int port = 0;
  auto tls = StartTls("server.pem", &port);
  char out[512];
  ASSERT_EQ(AskMessage("https://localhost:" + std::to_string(port) + "/RVWS/Service.asmx", out),
            1)
      << ReadLastError();
  EXPECT_STREQ(out, "over TLS");
  ASSERT_EQ(server_.RequestCount(), 1u);
  EXPECT_NE(server_.Head(0).find("/RVWS/GetRVWSMessage\""), std::string::npos) << server_.Head(0);
}

TEST_F(WinHttpTls, ACertificateForAnotherHostIsRefusedEvenFromAKnownAuthority) {
  TrustedRoot root(Der(kolvarin_test::ReadFile(dir_.File("ca.pem"))));
  ASSERT_TRUE(root.ok());
  int port = 0;
  auto tls = StartTls("other.pem", &port);
  char out[512];
  EXPECT_EQ(AskMessage("https://localhost:" + std::to_string(port) + "/RVWS/Service.asmx", out), 0);
  kolvarin_test::LastError error = ReadLastError();
  EXPECT_EQ(error.code, NVX_ERR_SEND_DIRECT);
  EXPECT_NE(error.message.find("12175"), std::string::npos) << error;
  EXPECT_EQ(server_.RequestCount(), 0u);
}

}  // namespace
