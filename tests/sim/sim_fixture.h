// What the simulator's tests share: a simulator serving on a loopback port
// for the life of a test, the library pointed at it, code page 932 text,
// reading the library's lists back, and a few places with their positions.
#ifndef KOLVARIN_TESTS_SIM_SIM_FIXTURE_H_
#define KOLVARIN_TESTS_SIM_SIM_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kolvarin.h"
#include "sim/gazetteer.h"
#include "sim/server.h"
#include "sim/simulator.h"

namespace sim_test {

// ---------------------------------------------------------------------------
// Text.  Everything that crosses the library's interface is code page 932.

std::string Sjis(std::string_view utf8);
std::string Utf8(std::string_view sjis);

// The UTF-8 text of a code page 932 field (up to its terminator).
template <std::size_t W>
std::string Utf8Of(const char (&field)[W]) {
  return Utf8(std::string_view(field, strnlen(field, W)));
}

// Writes ASCII or code page 932 text into a field, terminated.
template <std::size_t W>
void Put(char (&field)[W], std::string_view text) {
  std::memset(field, 0, W);
  std::memcpy(field, text.data(), text.size() < W - 1 ? text.size() : W - 1);
}

// A parameterised case prints as its `name` member (test files bring this
// into their own namespace with a using-declaration).
template <typename Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
  return os << c.name;
}

// The name of a parameterised case: its `name` member.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

// ---------------------------------------------------------------------------
// Places and distances.

struct City {
  const char* name;  // UTF-8, as the gazetteer writes it
  const char* code;
  double lon;
  double lat;
};

// Municipal offices (the gazetteer's positions of these municipalities).
extern const City kShinjuku, kShibuya, kYokohama, kNagoya, kKyoto, kOsaka, kSapporo, kFukuoka,
    kNaha;

// The great-circle distance in metres, computed here independently of the
// simulator.
double Haversine(double lon1, double lat1, double lon2, double lat2);
double Haversine(const City& a, const City& b);

// ---------------------------------------------------------------------------
// The library's state.

struct LastError {
  int code = 0;
  std::string message;  // UTF-8
};
LastError ReadLastError();
std::ostream& operator<<(std::ostream& os, const LastError& e);

Loc MakeLoc(const City& city, std::string_view tag);
Loc MakeLoc(double lon, double lat, std::string_view tag);
std::vector<Loc> LocsNow();
std::vector<Pnt> PntsNow();
std::vector<Rn> RnsNow();
std::vector<Trd> TrdsNow();
std::vector<GeoLoc> GeoLocsNow();

double Number(const char* text);  // a coordinate text of the library's records

// ---------------------------------------------------------------------------
// The simulator.

// A simulator serving on 127.0.0.1 in a thread of its own while the object
// lives.  Its log lines are kept.
class RunningSimulator {
 public:
  explicit RunningSimulator(kolvarin::sim::Options options = {});
  ~RunningSimulator();
  RunningSimulator(const RunningSimulator&) = delete;
  RunningSimulator& operator=(const RunningSimulator&) = delete;

  int port() const { return port_; }
  // The base URL, followed by `path`.
  std::string Url(std::string_view path = "") const;
  kolvarin::sim::Simulator& simulator() { return simulator_; }
  std::vector<std::string> LogLines();

 private:
  kolvarin::sim::Simulator simulator_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  kolvarin::sim::Server server_;
  int port_ = -1;
  std::thread thread_;
};

// A test against a simulator: the distance and geocoding identities point at
// it, every wait of the library is bounded, and the lists and parameter
// records start empty.
class SimTest : public ::testing::Test {
 protected:
  explicit SimTest(kolvarin::sim::Options options = {}) : sim_(options) {}
  void SetUp() override;

  // Replaces the locations with these.
  static void SetLocs(const std::vector<Loc>& locs);

  RunningSimulator sim_;
  Environ env_{};
};

}  // namespace sim_test

#endif  // KOLVARIN_TESTS_SIM_SIM_FIXTURE_H_
