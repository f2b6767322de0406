// What the exchange benchmarks share: a loopback server that gives every
// request the same answer and that the library is pointed at, and the
// statistic bench/run compares.
#ifndef KOLVARIN_BENCH_EXCHANGE_BENCH_H_
#define KOLVARIN_BENCH_EXCHANGE_BENCH_H_

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kolvarin.h"
#include "support/soap_server.h"

namespace kolvarin_bench {

// Makes `url` the endpoint of the library's identities.
inline void UseEndpoint(const std::string& url) {
  Environ env{};
  std::snprintf(env.WSURL, sizeof env.WSURL, "%s", url.c_str());
  NVX_RVWS_SetEnviron(&env);
}

// Answers every request with `answer`, keeps only the last request, and
// makes the server the library's endpoint.
inline void ServeEveryRequest(kolvarin_test::SoapServer& server, const std::string& answer) {
  kolvarin_test::Reply reply;
  reply.body = answer;
  server.SetStandingReply(reply);
  server.LimitRecord(1);
  UseEndpoint(server.Url());
}

// Both sides of a ratio are repeated, and bench/run compares the fastest
// repetition of each: on these shared two-core machines a slow spell only
// ever adds time, and an exchange (three threads: server, libcurl, reader)
// feels it far more than a parse alone.
inline double Fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

}  // namespace kolvarin_bench

#endif  // KOLVARIN_BENCH_EXCHANGE_BENCH_H_
