// What the trace costs: the same small call (a service message, answered on
// loopback) with no trace handler and with one that takes every event, on a
// connection of its own and on a kept one (where an exchange is shortest and
// the trace's share largest).  Without a handler nothing of the trace is
// made; the pairs show that tracing off is the floor and what tracing on
// adds.
//
// The trace functions are looked up at run time, so that the same program
// also measures a library built before they existed (LD_LIBRARY_PATH): the
// calls without a handler then compare the library with and without them.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "exchange_bench.h"
#include "kolvarin.h"
#include "support/soap_server.h"

namespace {

using SetTraceHandler = void (*)(NVX_TraceHandler, void*);

std::string MessageAnswer() {
  return kolvarin_test::SoapReply(
             "<GetRVWSMessageResponse xmlns=\"http://ws.kolvarin.example/RVWS\">"
             "<GetRVWSMessageResult>the service is open</GetRVWSMessageResult>"
             "</GetRVWSMessageResponse>")
      .body;
}

struct Fixture {
  Fixture() { kolvarin_bench::ServeEveryRequest(server, MessageAnswer()); }
  kolvarin_test::SoapServer server;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Takes every event, as a handler that writes them somewhere would.
void CountBytes(const NVX_TraceEvent* event, void* context) {
  *static_cast<std::size_t*>(context) += event->length;
}

using SetFlag = int (*)(int);

// range(0): 1 with the connection kept between calls, 0 without;
// range(1): 1 with a trace handler, 0 without.
void BM_Call(benchmark::State& state) {
  Shared();
  auto set_trace = reinterpret_cast<SetTraceHandler>(dlsym(RTLD_DEFAULT, "NVX_SetTraceHandler"));
  auto set_keep_alive = reinterpret_cast<SetFlag>(dlsym(RTLD_DEFAULT, "NVX_RVWS_SetKeepAlive"));
  std::size_t traced = 0;
  if (state.range(0) == 1 || state.range(1) == 1) {
    if (set_trace == nullptr || set_keep_alive == nullptr) {
      state.SkipWithError("the library has no trace or keep-alive");
      return;
    }
    set_keep_alive(static_cast<int>(state.range(0)));
    if (state.range(1) == 1) set_trace(CountBytes, &traced);
  }
  char message[512];
  for (auto _ : state) {
    if (NVX_RVWS_GetRVWSMessage(1, message) != 1) {
      state.SkipWithError("GetRVWSMessage failed");
      break;
    }
  }
  if (set_trace != nullptr) set_trace(nullptr, nullptr);
  if (set_keep_alive != nullptr) set_keep_alive(0);
  state.counters["traced_bytes_per_call"] =
      state.iterations() > 0 ? static_cast<double>(traced) / static_cast<double>(state.iterations())
                             : 0;
}

BENCHMARK(BM_Call)
    ->ArgNames({"keep_alive", "trace"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ComputeStatistics("min", kolvarin_bench::Fastest);

}  // namespace

BENCHMARK_MAIN();
