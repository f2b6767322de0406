// The generic geocoding command with 10,000 items sent and 10,000 read back,
// against pugixml's parse of the answer plus a plain libcurl round trip of
// the same bytes to the same loopback server (the parse with warm memory:
// see bench_memory.h).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench_memory.h"
#include "exchange_bench.h"
#include "kolvarin.h"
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

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The same bytes through libcurl alone, then parsed by pugixml alone.
void BM_RoundTripAndParse(benchmark::State& state) {
  Fixture& f = Shared();
  std::string url = f.server.Url();
  long faults = kolvarin_bench::PageFaults();
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_slist* headers = curl_slist_append(nullptr, "Content-type: text/xml; charset=\"utf-8\"");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, f.request.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(f.request.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    pugi::xml_document document;
    if (code != CURLE_OK ||
        !document.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8)) {
      state.SkipWithError("round trip failed");
      break;
    }
    benchmark::DoNotOptimize(document.first_child());
  }
  kolvarin_bench::ReportFaults(state, faults);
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

}  // namespace

BENCHMARK_MAIN();
