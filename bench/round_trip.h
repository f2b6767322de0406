// The floor of an exchange benchmark: the same request posted with libcurl
// alone to the same loopback server, the answer's body collected into one
// string, then parsed by pugixml alone.  The string is kept from one round
// trip to the next: a body of megabytes in fresh memory on every round costs
// more in page faults than the exchange itself (see bench_memory.h), and the
// library keeps its body storage too.
#ifndef KOLVARIN_BENCH_ROUND_TRIP_H_
#define KOLVARIN_BENCH_ROUND_TRIP_H_

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstddef>
#include <pugixml.hpp>
#include <string>

#include "bench_memory.h"

namespace kolvarin_bench {

inline size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Posts `request` to `url` and collects the answer's body into *body
// (emptied first, its capacity kept); false when the exchange failed.
inline bool RoundTrip(const std::string& url, const std::string& request, std::string* body) {
  body->clear();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  curl_slist* headers = curl_slist_append(nullptr, "Content-type: text/xml; charset=\"utf-8\"");
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
  CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return code == CURLE_OK;
}

// How the floor's parse takes the body.
enum class Parse {
  kCopy,     // load_buffer: pugixml copies the body first
  kInPlace,  // load_buffer_inplace, as the library reads its answers
};

// RoundTrip into *body, then the body parsed by pugixml; false when either
// failed.
inline bool RoundTripAndParse(const std::string& url, const std::string& request, std::string* body,
                              Parse parse) {
  pugi::xml_document document;
  if (!RoundTrip(url, request, body)) return false;
  pugi::xml_parse_result parsed =
      parse == Parse::kInPlace
          ? document.load_buffer_inplace(&(*body)[0], body->size(), pugi::parse_default,
                                         pugi::encoding_utf8)
          : document.load_buffer(body->data(), body->size(), pugi::parse_default,
                                 pugi::encoding_utf8);
  if (!parsed) return false;
  benchmark::DoNotOptimize(document.first_child());
  return true;
}

// The floor benchmark: round trips of `request` to `url` and their parse,
// with the page faults per round beside the time.
inline void MeasureRoundTripAndParse(benchmark::State& state, const std::string& url,
                                     const std::string& request, Parse parse) {
  std::string body;
  long faults = PageFaults();
  for (auto _ : state) {
    if (!RoundTripAndParse(url, request, &body, parse)) {
      state.SkipWithError("round trip failed");
      break;
    }
  }
  ReportFaults(state, faults);
}

}  // namespace kolvarin_bench

#endif  // KOLVARIN_BENCH_ROUND_TRIP_H_
