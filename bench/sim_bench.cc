// The simulator's speed: a route of 100,000 shape points answered over
// HTTP (and read through the library), and small requests one after another
// over one keep-alive connection to a simulator serving with one thread.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kolvarin.h"
#include "sim/gazetteer.h"
#include "sim/server.h"
#include "sim/simulator.h"

namespace {

// A simulator in a thread of its own for the life of the object.
class Running {
 public:
  explicit Running(int threads)
      : simulator_(kolvarin::sim::Gazetteer::BuiltIn(), kolvarin::sim::Options{}),
        server_(simulator_, threads, nullptr) {
    port_ = server_.Bind(0);
    thread_ = std::thread([this] { server_.Run(); });
  }
  ~Running() {
    server_.Stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  kolvarin::sim::Simulator simulator_;
  kolvarin::sim::Server server_;
  int port_ = -1;
  std::thread thread_;
};

std::string Envelope(const std::string& operation, const std::string& inner) {
  return "<?xml version=\"1.0\"?>\n<SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><" +
         operation +
         " xmlns=\"http://ws.kolvarin.example/RVWS\"><Environ><UserID>bench</UserID>"
         "</Environ>" +
         inner + "</" + operation + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

constexpr char kTokyoOsaka[] =
    "<Locs><Loc><Lon>139.7036</Lon><Lat>35.6938</Lat></Loc>"
    "<Loc><Lon>135.5023</Lon><Lat>34.6937</Lat></Loc></Locs>";

// The fastest repetition, which bench/run compares: on a shared machine a
// slow spell only ever adds time.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

std::unique_ptr<httplib::Client> KeepAlive(int port) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  client->set_decompress(false);
  client->set_read_timeout(30, 0);
  return client;
}

// A route Tokyo to Osaka of state.range(0) shape points, posted as the
// library posts it; the time of the whole exchange.
void BM_SimRoute(benchmark::State& state) {
  Running sim(0);
  auto client = KeepAlive(sim.port());
  const std::string body =
      Envelope("CalcRoute", "<CRParam><PntsOutput>" + std::to_string(state.range(0)) +
                                "</PntsOutput><RnsOutput>1</RnsOutput><TrdsOutput>1</TrdsOutput>"
                                "</CRParam>" +
                                kTokyoOsaka);
  std::size_t bytes = 0;
  for (auto _ : state) {
    httplib::Result r = client->Post("/", body, "text/xml");
    if (!r || r->status != 200) {
      state.SkipWithError("the simulator did not answer the route");
      break;
    }
    bytes = r->body.size();
    benchmark::DoNotOptimize(r->body.data());
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SimRoute)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest);

// The same route through NVX_RVWS_CalcRoute, which also reads the answer.
void BM_SimRouteThroughLibrary(benchmark::State& state) {
  Running sim(0);
  Environ env{};
  std::snprintf(env.WSURL, sizeof env.WSURL, "http://127.0.0.1:%d/", sim.port());
  NVX_RVWS_SetEnviron(&env);
  NVX_RVWS_SetTimeout(30000, 30000, 30000);
  CRParam param{};
  param.PntsOutput = static_cast<int>(state.range(0));
  NVX_RVWS_SetCRParam(&param);
  for (auto _ : state) {
    NVX_RVWS_ClearLocs();
    Loc a{}, b{};
    std::strcpy(a.Lon, "139.7036");
    std::strcpy(a.Lat, "35.6938");
    std::strcpy(b.Lon, "135.5023");
    std::strcpy(b.Lat, "34.6937");
    NVX_RVWS_AddLoc(&a);
    NVX_RVWS_AddLoc(&b);
    if (NVX_RVWS_CalcRoute() != 0 || NVX_RVWS_GetPntsCount() != state.range(0)) {
      state.SkipWithError("the route failed");
      break;
    }
  }
}
BENCHMARK(BM_SimRouteThroughLibrary)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest);

// Small requests one after another over one keep-alive connection, the
// simulator serving with a single thread: requests a second.
void BM_SimSmallRequests(benchmark::State& state) {
  Running sim(1);
  auto client = KeepAlive(sim.port());
  const std::string body =
      state.range(0) == 0 ? Envelope("GetRVWSMessage", "<MsgNumber>0</MsgNumber>")
                          : Envelope("CalcStraightLine", std::string("<CSLParam/>") + kTokyoOsaka);
  for (auto _ : state) {
    httplib::Result r = client->Post("/", body, "text/xml");
    if (!r || r->status != 200) {
      state.SkipWithError("the simulator did not answer");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimSmallRequests)->ArgName("straight_line")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
