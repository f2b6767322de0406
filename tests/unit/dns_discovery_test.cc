// Discovery of a configuration script by DNS, for real: the test runs this
// program again inside a private network and mount namespace of its own,
// where only the loopback exists, /etc/hosts names the wpad hosts of made-up
// domains and /etc/resolv.conf names a server on 127.0.0.1 that does not
// exist, so that no lookup ever leaves the machine.  The machine's own files
// are never touched: the namespace sees copies mounted over them, and both go
// with it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
using kolvarin_test::Reply;
using kolvarin_test::ScriptAnswering;
using kolvarin_test::ScriptReply;
using kolvarin_test::SoapReply;
using kolvarin_test::SoapServer;
using kolvarin_test::TempDir;
using kolvarin_test::Tinyproxy;

constexpr char kInsideVariable[] = "KOLVARIN_TEST_PRIVATE_NETWORK";
constexpr char kInsideFilter[] = "DnsDiscoveryInside.*";

constexpr char kHosts[] =
    "127.0.0.1 localhost\n"
    "::1 localhost\n"
    "127.0.0.1 wpad.corp.kolvarin.test\n"
    "127.0.0.1 wpad.other.kolvarin.test\n";
// The search domain's own wpad name is not in the hosts file: discovery has
// to go on to the parent domain.
constexpr char kResolvConf[] =
    "nameserver 127.0.0.1\n"
    "search branch.corp.kolvarin.test\n";

// Runs command through the shell; returns its exit status and what it
// printed.
int RunShell(const std::string& command, std::string* output) {
  output->clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

TEST(DnsDiscovery, InAPrivateNetwork) {
  if (geteuid() != 0) GTEST_SKIP() << "making a private network namespace needs root";
  std::string probe;
  if (RunShell("unshare --net --mount sh -c 'ip link set lo up'", &probe) != 0) {
    GTEST_SKIP() << "this machine allows no private network namespace "
                    "(unshare --net --mount, ip link): "
                 << probe;
  }
  TempDir dir;
  std::string hosts = (dir.path() / "hosts").string();
  std::string resolv = (dir.path() / "resolv.conf").string();
  kolvarin_test::WriteFile(hosts, kHosts);
  kolvarin_test::WriteFile(resolv, kResolvConf);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

  std::string command = std::string(kInsideVariable) + "=1 unshare --net --mount sh -c " +
                        Quoted(
                            "ip link set lo up && mount --bind \"$1\" /etc/hosts && "
                            "mount --bind \"$2\" /etc/resolv.conf && "
                            "exec \"$0\" --gtest_filter=" +
                            std::string(kInsideFilter)) +
                        " " + Quoted(self) + " " + Quoted(hosts) + " " + Quoted(resolv);
  std::string output;
  int status = RunShell(command, &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
  EXPECT_NE(output.find("[       OK ] DnsDiscoveryInside."), std::string::npos) << output;
  EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
  EXPECT_EQ(output.find("[  FAILED  ]"), std::string::npos) << output;
}

// ---------------------------------------------------------------------------
// Inside the namespace.

class DnsDiscoveryInside : public kolvarin_test::ExchangeTest {
 protected:
  void SetUp() override {
    if (std::getenv(kInsideVariable) == nullptr) {
      GTEST_SKIP() << "runs only inside the private network that "
                      "DnsDiscovery.InAPrivateNetwork makes";
    }
    ExchangeTest::SetUp();
    WriteSystemSettings("[Discovery]\n");  // DNS by the resolver's domain
    proxy_ = std::make_unique<Tinyproxy>();
    ASSERT_TRUE(proxy_->ok()) << "tinyproxy did not start: " << proxy_->error();
    // The well-known place: port 80 of the wpad hosts, all on 127.0.0.1.
    wpad_ = std::make_unique<SoapServer>("", "", 80);
    wpad_->SetStandingReply(ScriptReply(ScriptAnswering("PROXY " + proxy_->Address())));
  }

  // The Host header of every script request the wpad server got.
  std::vector<std::string> WpadHosts() const {
    std::vector<std::string> hosts;
    for (std::size_t i = 0; i < wpad_->RequestCount(); ++i) {
      std::string head = wpad_->Head(i);
      EXPECT_EQ(head.rfind("GET /wpad.dat HTTP/1.1\r\n", 0), 0u) << head;
      std::size_t at = head.find("\r\nHost: ");
      if (at == std::string::npos) continue;
      at += 8;
      hosts.push_back(head.substr(at, head.find("\r\n", at) - at));
    }
    return hosts;
  }

  Outcome Send(int setting, Reply reply = SoapReply("<R/>")) {
    service_.Push(reply);
    return Call(Options(setting), service_.Url());
  }
  bool LastCameThroughProxy() const {
    std::size_t n = service_.RequestCount();
    return n > 0 && CameThroughProxy(service_.Head(n - 1));
  }

  std::unique_ptr<Tinyproxy> proxy_;
  SoapServer service_;
  std::unique_ptr<SoapServer> wpad_;
};

constexpr int kDiscoveryMode = 1 | 2 | 8;

TEST_F(DnsDiscoveryInside, FindsTheScriptUnderTheParentDomain) {
  Outcome out = Send(kDiscoveryMode);
  EXPECT_EQ(out.result, 1);
  EXPECT_TRUE(LastCameThroughProxy());
  EXPECT_EQ(WpadHosts(), std::vector<std::string>{"wpad.corp.kolvarin.test"});
}

TEST_F(DnsDiscoveryInside, TheConfiguredDomainComesFirst) {
  WriteSystemSettings("[Discovery]\nDnsDomain=other.kolvarin.test\n");
  EXPECT_EQ(Send(kDiscoveryMode).result, 1);
  EXPECT_EQ(WpadHosts(), std::vector<std::string>{"wpad.other.kolvarin.test"});
}

TEST_F(DnsDiscoveryInside, AFailingAnnouncedScriptIsRetriedByName) {
  SoapServer announced;
  announced.SetStandingReply(ScriptReply("function FindProxyForURL(url, host) { throw 'no'; }"));
  WriteSystemSettings("[Discovery]\nWpadURL=" + announced.Url("/proxy.pac") + "\n");
  EXPECT_EQ(Send(kDiscoveryMode).result, 1);
  EXPECT_TRUE(LastCameThroughProxy());
  EXPECT_EQ(announced.RequestCount(), 1u);
  EXPECT_EQ(WpadHosts(), std::vector<std::string>{"wpad.corp.kolvarin.test"});
}

TEST_F(DnsDiscoveryInside, NoNameResolvesAndTheRequestGoesDirect) {
  WriteSystemSettings("[Discovery]\nDnsDomain=none.kolvarin.test\n");
  Outcome out = Send(kDiscoveryMode, Reply{Reply::Kind::kNormal, 500, "fault"});
  EXPECT_EQ(out.result, 5209);
  EXPECT_EQ(out.status, 500);
  EXPECT_FALSE(LastCameThroughProxy());
  EXPECT_EQ(wpad_->RequestCount(), 0u);
}

TEST_F(DnsDiscoveryInside, AutomaticDetectionOfTheUsersSettings) {
  WriteUserSettings("[InternetSettings]\nAutoDetect=true\n");
  Outcome out = Send(1 | 2 | 4, Reply{Reply::Kind::kNormal, 500, "fault"});
  EXPECT_EQ(out.result, 5202);
  EXPECT_TRUE(LastCameThroughProxy());
  EXPECT_EQ(WpadHosts(), std::vector<std::string>{"wpad.corp.kolvarin.test"});
}

TEST_F(DnsDiscoveryInside, AServiceNameThatDoesNotResolve) {
  Outcome out = Call(Options(0), "http://service.none.kolvarin.test/RVWS/Service.asmx");
  EXPECT_EQ(out.result, 5010);
  EXPECT_EQ(out.status, 12007);
}

}  // namespace
