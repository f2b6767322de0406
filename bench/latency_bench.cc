// Small geocoding calls over a distant HTTPS link: 200 calls of the generic
// geocoding command with one item each, through a relay that delays every
// segment by 20 ms each way, with connections kept between calls and
// without.  Beside them the physical limit: 200 bare round trips through the
// same relay, one per call.
//
// Each run prints calls per second and the ratio of its time per call to one
// round trip (40 ms); bench/run compares the kept-connection run with the
// bare round trips.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "delay_relay.h"
#include "kolvarin.h"
#include "support/soap_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCalls = 200;
constexpr std::chrono::milliseconds kDelay{20};  // each way
constexpr double kRoundTripSeconds = 2 * 0.020;

std::string GeoAnswer() {
  return kolvarin_test::SoapReply(
             "<InvokeServiceResponse xmlns=\"http://ws.kolvarin.example/KPWS\">"
             "<InvokeServiceResult>true</InvokeServiceResult><KPWSGeoCommand>"
             "<ResultMessage>ok</ResultMessage><GeoItems><GeoItem>"
             "<SearchString>address</SearchString><ResultLevel>5</ResultLevel>"
             "<UpperLevel>1</UpperLevel><LowerLevel>7</LowerLevel>"
             "<ResultCode>13101000001</ResultCode><ResultAddress>city</ResultAddress>"
             "<ResultRestAddress></ResultRestAddress><ResultKana>kana</ResultKana>"
             "<ResultKataKana>katakana</ResultKataKana><ResultZip>100-0001</ResultZip>"
             "<Lon>139.767100</Lon><Lat>35.681200</Lat><Tag>t</Tag></GeoItem></GeoItems>"
             "<GeoInfo><Folder>geo</Folder><Note>n</Note><GeoID>g</GeoID></GeoInfo>"
             "</KPWSGeoCommand></InvokeServiceResponse>")
      .body;
}

// Echoes what it reads, for the bare round trips.
class EchoServer {
 public:
  EchoServer() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listen_fd_, 4);
    socklen_t length = sizeof address;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      int fd = accept(listen_fd_, nullptr, nullptr);
      char buffer[4096];
      for (ssize_t n; fd >= 0 && (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        send(fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
      }
      if (fd >= 0) close(fd);
    });
  }
  ~EchoServer() {
    shutdown(listen_fd_, SHUT_RDWR);
    close(listen_fd_);
    thread_.join();
  }
  int port() const { return port_; }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A directory for the test certificates, removed at the end.
struct CertificateDir {
  CertificateDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kolvarin-bench-XXXXXX").string();
    if (mkdtemp(&pattern[0]) != nullptr) path = pattern;
  }
  ~CertificateDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// The TLS service behind its relay, with the library pointed at it.
struct Link {
  Link() {
    if (dir.path.empty()) return;
    certs = kolvarin_test::MakeTestCertificates(dir.path);
    if (!certs.ok) return;
    setenv("SSL_CERT_FILE", certs.ca_file.c_str(), 1);
    server = std::make_unique<kolvarin_test::SoapServer>(certs.cert_file, certs.key_file);
    kolvarin_test::Reply reply;
    reply.body = GeoAnswer();
    server->SetStandingReply(reply);
    server->LimitRecord(1);
    relay = std::make_unique<kolvarin_bench::DelayRelay>(server->port(), kDelay);
    Environ env{};
    std::snprintf(env.WSURL, sizeof env.WSURL, "https://127.0.0.1:%d/KPWS/Service.asmx",
                  relay->port());
    std::snprintf(env.UserID, sizeof env.UserID, "bench");
    NVX_RVWS_SetGeoEnviron(&env);
    NVX_RVWS_SetTimeout(10000, 10000, 10000);
    NVX_RVWS_ClearGeoItems();
    GeoItem item{};
    std::snprintf(item.SearchString, sizeof item.SearchString, "address");
    NVX_RVWS_AddGeoItem(&item);
  }
  CertificateDir dir;
  kolvarin_test::TestCertificates certs;
  std::unique_ptr<kolvarin_test::SoapServer> server;
  std::unique_ptr<kolvarin_bench::DelayRelay> relay;
};

Link& Shared() {
  static Link link;
  return link;
}

void Report(benchmark::State& state, double seconds) {
  state.SetIterationTime(seconds);
  state.counters["calls_per_s"] = kCalls / seconds;
  state.counters["ratio_to_round_trip"] = seconds / kCalls / kRoundTripSeconds;
}

// 200 calls with keep-alive off (0) or on (1).
void BM_GeocodeThroughRelay(benchmark::State& state) {
  Link& link = Shared();
  if (!link.certs.ok) {
    state.SkipWithError("openssl could not make the test certificates");
    return;
  }
  NVX_RVWS_SetKeepAlive(static_cast<int>(state.range(0)));
  char message[256];
  // A first call outside the measure: the kept connection is made.
  if (NVX_RVWS_GeoInvoke("GEOCODE", message) != 1) {
    state.SkipWithError("GeoInvoke failed");
    return;
  }
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      if (NVX_RVWS_GeoInvoke("GEOCODE", message) != 1 || NVX_RVWS_GetGeoItemsCount() != 1) {
        state.SkipWithError("GeoInvoke failed");
        return;
      }
    }
    Report(state, std::chrono::duration<double>(Clock::now() - start).count());
  }
  NVX_RVWS_SetKeepAlive(0);
}

// 200 bare round trips of a small message through a relay of the same delay.
void BM_RoundTripThroughRelay(benchmark::State& state) {
  EchoServer echo;
  kolvarin_bench::DelayRelay relay(echo.port(), kDelay);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(relay.port()));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    state.SkipWithError("cannot connect to the relay");
    close(fd);
    return;
  }
  char buffer[64];
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      if (send(fd, "ping", 4, MSG_NOSIGNAL) != 4) break;
      std::size_t got = 0;
      while (got < 4) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
    }
    Report(state, std::chrono::duration<double>(Clock::now() - start).count());
  }
  close(fd);
}

BENCHMARK(BM_GeocodeThroughRelay)
    ->ArgName("keep_alive")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripThroughRelay)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
