// Reading a large route answer: 100,000 shape points, 10,000 route nodes and
// 1,000 locations through NVX_RVWS_CalcRoute from a loopback server, against
// the time pugixml alone needs to parse the same bytes, and against a plain
// libcurl round trip of the same bytes plus that parse (the parse with warm
// memory: see bench_memory.h).  Then the peak resident memory of a fresh
// process that makes the call, beside the answer's size and beside the peak
// of a process that only receives the same answer with libcurl.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "exchange_bench.h"
#include "kolvarin.h"
#include "round_trip.h"
#include "support/soap_server.h"

namespace {

constexpr int kLocs = 1000;
constexpr int kPnts = 100000;
constexpr int kRns = 10000;

std::string RouteAnswer() {
  std::string inner =
      "<CalcRouteResponse xmlns=\"http://ws.kolvarin.example/RVWS\">"
      "<CalcRouteResult>0</CalcRouteResult><Locs>";
  char buffer[512];
  for (int i = 0; i < kLocs; ++i) {
    std::snprintf(buffer, sizeof buffer,
                  "<Loc><Node>N%d</Node><Lon>139.%06d</Lon><Lat>35.%06d</Lat>"
                  "<Time>%d</Time><DSec>%d</DSec><Dist>%d</Dist><HighwayTime>0</HighwayTime>"
                  "<HighwayDSec>0</HighwayDSec><HighwayDist>0</HighwayDist><Toll_SS>0</Toll_SS>"
                  "<Toll_S>0</Toll_S><Toll_M>0</Toll_M><Toll_L>0</Toll_L><Toll_LL>0</Toll_LL>"
                  "<Tag>location %d</Tag></Loc>",
                  i, i, i, i * 10, i * 600, i * 1000, i);
    inner += buffer;
  }
  inner += "</Locs><Pnts>";
  for (int i = 0; i < kPnts; ++i) {
    std::snprintf(buffer, sizeof buffer, "<Pnt><Lon>139.%06d</Lon><Lat>35.%06d</Lat></Pnt>", i, i);
    inner += buffer;
  }
  inner += "</Pnts><Rns>";
  for (int i = 0; i < kRns; ++i) {
    std::snprintf(buffer, sizeof buffer,
                  "<Rn><LocFlag>0</LocFlag><LinkFlag>1</LinkFlag><NLCode>L%d</NLCode>"
                  "<Name>Road %d</Name><Time>%d</Time><DSec>0</DSec><Dist>%d</Dist>"
                  "<ICType>0</ICType><Toll_SS>0</Toll_SS><Toll_S>0</Toll_S><Toll_M>0</Toll_M>"
                  "<Toll_L>0</Toll_L><Toll_LL>0</Toll_LL><Lon>139.%06d</Lon>"
                  "<Lat>35.%06d</Lat></Rn>",
                  i, i, i, i * 100, i, i);
    inner += buffer;
  }
  inner +=
      "</Rns><Trds/><NWInfo><Folder>net</Folder><Note>n</Note>"
      "<IsDetailExist>true</IsDetailExist><IsTollExist>false</IsTollExist>"
      "<NWID>{1}</NWID><NWID_WithoutSpeed>{2}</NWID_WithoutSpeed></NWInfo>"
      "</CalcRouteResponse>";
  return kolvarin_test::SoapReply(inner).body;
}

void AddLocs() {
  NVX_RVWS_ClearLocs();
  for (int i = 0; i < kLocs; ++i) {
    Loc loc{};
    std::snprintf(loc.Node, sizeof loc.Node, "N%d", i);
    NVX_RVWS_AddLoc(&loc);
  }
}

bool CalcRouteReadAll() {
  return NVX_RVWS_CalcRoute() == 0 && NVX_RVWS_GetPntsCount() == kPnts &&
         NVX_RVWS_GetRnsCount() == kRns && NVX_RVWS_GetLocsCount() == kLocs;
}

struct Fixture {
  Fixture() : answer(RouteAnswer()) {
    kolvarin_bench::KeptParserMemory::Install();
    kolvarin_bench::ServeEveryRequest(server, answer);
    AddLocs();
    NVX_RVWS_CalcRoute();  // one call to learn the request bytes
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

void BM_CalcRoute(benchmark::State& state) {
  Fixture& f = Shared();
  long faults = kolvarin_bench::PageFaults();
  for (auto _ : state) {
    if (!CalcRouteReadAll()) {
      state.SkipWithError("CalcRoute did not read the whole answer");
      break;
    }
  }
  kolvarin_bench::ReportFaults(state, faults);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.answer.size()));
}

void BM_PugixmlParse(benchmark::State& state) {
  Fixture& f = Shared();
  long faults = kolvarin_bench::PageFaults();
  for (auto _ : state) {
    pugi::xml_document document;
    pugi::xml_parse_result result = document.load_buffer(f.answer.data(), f.answer.size(),
                                                         pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(document.first_child());
  }
  kolvarin_bench::ReportFaults(state, faults);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.answer.size()));
}

// The same bytes through libcurl alone, then parsed in place by pugixml
// alone, as the library parses them.  (Parsed from a copy, the round trip
// and the parse of an answer this large hand megabytes back and forth to the
// system on every round: thousands of page faults a round.)
void BM_RoundTripAndParse(benchmark::State& state) {
  Fixture& f = Shared();
  kolvarin_bench::MeasureRoundTripAndParse(state, f.server.Url(), f.request,
                                           kolvarin_bench::Parse::kInPlace);
}

// Peak resident memory of a fresh process that makes one NVX_RVWS_CalcRoute
// on the answer, and (floor_bytes) of one that only receives the answer's
// body with libcurl.
void BM_CalcRoutePeakMemory(benchmark::State& state) {
  Fixture& f = Shared();
  kolvarin_bench::ReportPeak(state, "calc_route", f.server.Url(),
                             static_cast<double>(f.answer.size()));
  kolvarin_bench::Peak floor = kolvarin_bench::MeasurePeak("receive_only", f.server.Url());
  if (!floor.ok) {
    state.SkipWithError("the peak process that only receives failed");
    return;
  }
  state.counters["floor_bytes"] = floor.peak_bytes;
}

BENCHMARK(BM_CalcRoute)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(20)
    ->ComputeStatistics("min", kolvarin_bench::Fastest);
BENCHMARK(BM_PugixmlParse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(20)
    ->ComputeStatistics("min", kolvarin_bench::Fastest);
BENCHMARK(BM_RoundTripAndParse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(20)
    ->ComputeStatistics("min", kolvarin_bench::Fastest);
BENCHMARK(BM_CalcRoutePeakMemory)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The peak processes: the route's locations, then one call; or only the
// answer's body, received with libcurl.
void PrepareCalcRoute(const std::string& url) {
  kolvarin_bench::UseEndpoint(url);
  AddLocs();
}

bool CallCalcRoute(const std::string& /*url*/) { return CalcRouteReadAll(); }

void PrepareNothing(const std::string& /*url*/) {}

bool ReceiveOnly(const std::string& url) {
  std::string body;
  return kolvarin_bench::RoundTrip(url, "<Envelope/>", &body) && !body.empty();
}

}  // namespace

int main(int argc, char** argv) {
  return kolvarin_bench::BenchMain(argc, argv,
                                   {{"calc_route", PrepareCalcRoute, CallCalcRoute},
                                    {"receive_only", PrepareNothing, ReceiveOnly}});
}
