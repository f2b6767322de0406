// The generic geocoding command with 10,000 items sent and 10,000 read back,
// against pugixml's parse of the answer plus a plain libcurl round trip of
// the same bytes to the same loopback server (the parse with warm memory:
// see bench_memory.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "exchange_bench.h"
#include "kolvarin.h"
#include "round_trip.h"
#include "support/soap_server.h"

namespace {

constexpr int kItems = 10000;

std::string GeoAnswer() {
  std::string inner =
      "<InvokeServiceResponse xmlns=\"http://ws.kolvarin.example/KPWS\">"
      "<InvokeServiceResult>true</InvokeServiceResult><KPWSGeoCommand>"
      "<ResultMessage>ok</ResultMessage><GeoItems>";
  char buffer[1024];
  for (int i = 0; i < kItems; ++i) {
    std::snprintf(buffer, sizeof buffer,
                  "<GeoItem><SearchString>address %d</SearchString><ResultLevel>5</ResultLevel>"
                  "<UpperLevel>1</UpperLevel><LowerLevel>7</LowerLevel>"
                  "<ResultCode>13101%06d</ResultCode><ResultAddress>city %d</ResultAddress>"
                  "<ResultRestAddress></ResultRestAddress><ResultKana>kana</ResultKana>"
                  "<ResultKataKana>katakana</ResultKataKana><ResultZip>100-%04d</ResultZip>"
                  "<Lon>139.%06d</Lon><Lat>35.%06d</Lat><Tag>tag %d</Tag></GeoItem>",
                  i, i, i, i % 10000, i, i, i);
    inner += buffer;
  }
  inner +=
      "</GeoItems><GeoInfo><Folder>geo</Folder><Note>n</Note><GeoID>g</GeoID></GeoInfo>"
      "</KPWSGeoCommand></InvokeServiceResponse>";
  return kolvarin_test::SoapReply(inner).body;
}

void FillItems() {
  NVX_RVWS_ClearGeoItems();
  for (int i = 0; i < kItems; ++i) {
    GeoItem item{};
    std::snprintf(item.SearchString, sizeof item.SearchString, "address %d", i);
    std::snprintf(item.Tag, sizeof item.Tag, "tag %d", i);
    NVX_RVWS_AddGeoItem(&item);
  }
}

struct Fixture {
  Fixture() : answer(GeoAnswer()) {
    kolvarin_bench::KeptParserMemory::Install();
    kolvarin_bench::ServeEveryRequest(server, answer);
    FillItems();
    char message[256];
    NVX_RVWS_GeoInvoke("GEOCODE", message);  // one call to learn the request bytes
    request = server.Body(server.RequestCount() - 1);
  }
  std::string answer;
  std::string request;
  kolvarin_test::SoapServer server;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_GeoInvoke(benchmark::State& state) {
  Shared();
  char message[256];
  long faults = kolvarin_bench::PageFaults();
  for (auto _ : state) {
    if (NVX_RVWS_GeoInvoke("GEOCODE", message) != 1 || NVX_RVWS_GetGeoItemsCount() != kItems) {
      state.SkipWithError("GeoInvoke failed");
      break;
    }
  }
  kolvarin_bench::ReportFaults(state, faults);
}

// The same bytes through libcurl alone, then parsed by pugixml alone.
void BM_RoundTripAndParse(benchmark::State& state) {
  Fixture& f = Shared();
  kolvarin_bench::MeasureRoundTripAndParse(state, f.server.Url(), f.request,
                                           kolvarin_bench::Parse::kCopy);
}

// Peak resident memory of a fresh process that makes one GeoInvoke of
// 10,000 items, beside the answer's size.
void BM_GeoInvokePeakMemory(benchmark::State& state) {
  Fixture& f = Shared();
  kolvarin_bench::ReportPeak(state, "geo_invoke", f.server.Url(),
                             static_cast<double>(f.answer.size()));
}

BENCHMARK(BM_GeoInvoke)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ComputeStatistics("min", kolvarin_bench::Fastest);
BENCHMARK(BM_RoundTripAndParse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ComputeStatistics("min", kolvarin_bench::Fastest);
BENCHMARK(BM_GeoInvokePeakMemory)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The peak process: the items, then one call.
void PrepareGeoInvoke(const std::string& url) {
  kolvarin_bench::UseEndpoint(url);
  FillItems();
}

bool CallGeoInvoke(const std::string& /*url*/) {
  char message[256];
  return NVX_RVWS_GeoInvoke("GEOCODE", message) == 1 && NVX_RVWS_GetGeoItemsCount() == kItems;
}

}  // namespace

int main(int argc, char** argv) {
  return kolvarin_bench::BenchMain(argc, argv, {{"geo_invoke", PrepareGeoInvoke, CallGeoInvoke}});
}
