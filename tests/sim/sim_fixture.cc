/*
 * Runs the simulator on a thread of its own, points the library at it and reads the library's
 * results back as vectors for the tests. Locations, parameters and results stay in the library
 * between calls, so SetUp resets the inputs before a test, SetLocs replaces the whole list, and
 * the readers copy out what the last calculation left. Library text is CP932 and the tests' own
 * text UTF-8, with Convert between them.
 */
#include "sim_fixture.h"

#include <iconv.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace sim_test {

const City kShinjuku{"新宿区", "13104", 139.7036, 35.6938};
const City kShibuya{"渋谷区", "13113", 139.6981, 35.6640};
const City kYokohama{"横浜市", "14100", 139.6318, 35.4505};
const City kNagoya{"名古屋市", "23100", 136.9066, 35.1815};
const City kKyoto{"京都市", "26100", 135.7681, 35.0116};
const City kOsaka{"大阪市", "27100", 135.5023, 34.6937};
const City kSapporo{"札幌市", "01100", 141.3544, 43.0621};
const City kFukuoka{"福岡市", "40130", 130.4017, 33.5902};
const City kNaha{"那覇市", "47201", 127.6793, 26.2147};

namespace {

std::string Convert(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  // Four bytes of room for each byte of input let a single iconv call do the whole text; a
  // one-byte half-width katakana in CP932, for instance, takes three in UTF-8.
  std::string in(text), out(text.size() * 4 + 16, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t left = in.size(), room = out.size();
  std::size_t done = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("text not convertible");
  // iconv lowers room by what it writes. The 12 bytes of Nagoya's name get a buffer of 64, leave
  // 56 free in CP932 and so give a string of 8.
  out.resize(out.size() - room);
  return out;
}

}  // namespace

std::string Sjis(std::string_view utf8) { return Convert(utf8, "CP932", "UTF-8"); }
std::string Utf8(std::string_view sjis) { return Convert(sjis, "UTF-8", "CP932"); }

// Takes degrees, longitude first, and returns metres. The half-angle sines keep their accuracy for
// points close together, where an arc cosine would lose digits.
double Haversine(double lon1, double lat1, double lon2, double lat2) {
  constexpr double kRadius = 6371008.8, kDegree = 3.14159265358979323846 / 180;
  double dlat = (lat2 - lat1) * kDegree, dlon = (lon2 - lon1) * kDegree;
  double h = std::sin(dlat / 2) * std::sin(dlat / 2) + std::cos(lat1 * kDegree) *
                                                           std::cos(lat2 * kDegree) *
                                                           std::sin(dlon / 2) * std::sin(dlon / 2);
  return 2 * kRadius * std::asin(std::sqrt(h));
}

double Haversine(const City& a, const City& b) { return Haversine(a.lon, a.lat, b.lon, b.lat); }

LastError ReadLastError() {
  char message[512] = {};
  LastError e;
  e.code = NVX_KPWS_LastErrorMessage(message);
  e.message = Utf8(message);
  return e;
}

std::ostream& operator<<(std::ostream& os, const LastError& e) {
  return os << "last error " << e.code << " \"" << e.message << "\"";
}

Loc MakeLoc(double lon, double lat, std::string_view tag) {
  Loc l{};
  // std::to_string writes six decimals, 139.7036 as "139.703600", which is why tests compare
  // coordinates to within 1e-6.
  Put(l.Lon, std::to_string(lon));
  Put(l.Lat, std::to_string(lat));
  Put(l.Tag, tag);
  return l;
}

Loc MakeLoc(const City& city, std::string_view tag) { return MakeLoc(city.lon, city.lat, tag); }

std::vector<Loc> LocsNow() {
  std::vector<Loc> out(static_cast<std::size_t>(NVX_RVWS_GetLocsCount()));
  for (std::size_t i = 0; i < out.size(); ++i) NVX_RVWS_GetLoc(&out[i], static_cast<int>(i));
  return out;
}

std::vector<Pnt> PntsNow() {
  std::vector<Pnt> out(static_cast<std::size_t>(NVX_RVWS_GetPntsCount()));
  // The library fills the caller's array, so the vector is sized from the count first; an empty
  // one is skipped, as its data() may be null.
  if (!out.empty()) NVX_RVWS_GetPnts(out.data());
  return out;
}

std::vector<Rn> RnsNow() {
  std::vector<Rn> out(static_cast<std::size_t>(NVX_RVWS_GetRnsCount()));
  if (!out.empty()) NVX_RVWS_GetRns(out.data());
  return out;
}

std::vector<Trd> TrdsNow() {
  std::vector<Trd> out(static_cast<std::size_t>(NVX_RVWS_GetTrdsCount()));
  if (!out.empty()) NVX_RVWS_GetTrds(out.data());
  return out;
}

std::vector<GeoLoc> GeoLocsNow() {
  std::vector<GeoLoc> out(static_cast<std::size_t>(NVX_RVWS_GetGeoLocsCount()));
  if (!out.empty()) NVX_RVWS_GetGeoLocs(out.data());
  return out;
}

double Number(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  // strtod leaves end at the start when it finds no number. The failure is recorded without
  // stopping the test, and 0 is returned.
  if (end == text) ADD_FAILURE() << "not a number: \"" << text << "\"";
  return value;
}

RunningSimulator::RunningSimulator(kolvarin::sim::Options options)
    : simulator_(kolvarin::sim::Gazetteer::BuiltIn(), std::move(options)),
      server_(simulator_, 0, [this](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
      }) {
  // Binding comes before the thread starts, so port_ is known once the constructor returns, and a
  // throw here leaves no thread to join.
  port_ = server_.Bind(0);
  if (port_ <= 0) throw std::runtime_error("the simulator cannot listen on 127.0.0.1");
  thread_ = std::thread([this] { server_.Run(); });
}

RunningSimulator::~RunningSimulator() {
  // Stop has to come first: join waits until Run returns.
  server_.Stop();
  thread_.join();
}

std::string RunningSimulator::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
}

std::vector<std::string> RunningSimulator::LogLines() {
  // The server's callback appends lines under the same lock, so the caller gets a copy and not a
  // reference.
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void SimTest::SetUp() {
  Put(env_.UserID, "sim-user");
  Put(env_.UUID, "sim-uuid");
  Put(env_.WSURL, sim_.Url("RVWS/Service.asmx"));
  Put(env_.Host, "127.0.0.1");
  env_.Port = sim_.port();
  ASSERT_EQ(NVX_RVWS_SetEnviron(&env_), 1);
  // No wait of the library is unbounded: 5 s each, 15 s for a whole exchange.
  NVX_RVWS_SetTimeout(5000, 5000, 5000);
  NVX_RVWS_SetTotalTimeout(-1);
  NVX_RVWS_ClearLocs();
  NVX_RVWS_ClearGeoLocs();
  NVX_RVWS_ClearGeoItems();
  // Value-initialised parameters put every field back to zero, so no switch set by one test
  // reaches the next.
  CRParam cr{};
  NVX_RVWS_SetCRParam(&cr);
  CSLParam csl{};
  NVX_RVWS_SetCSLParam(&csl);
  CAParam ca{};
  NVX_RVWS_SetCAParam(&ca);
  CA2Param ca2{};
  NVX_RVWS_SetCA2Param(&ca2);
  CA3Param ca3{};
  NVX_RVWS_SetCA3Param(&ca3);
  COWParam cow{};
  NVX_RVWS_SetCOWParam(&cow);
  COW2Param cow2{};
  NVX_RVWS_SetCOW2Param(&cow2);
  COW3Param cow3{};
  NVX_RVWS_SetCOW3Param(&cow3);
  COW4Param cow4{};
  NVX_RVWS_SetCOW4Param(&cow4);
  Param param{};
  NVX_RVWS_SetParam(&param);
  GeoParam geo{};
  NVX_RVWS_SetGeoParam(&geo);
}

void SimTest::SetLocs(const std::vector<Loc>& locs) {
  NVX_RVWS_ClearLocs();
  // Each record is copied because AddLoc takes a pointer to a mutable one; the caller's list stays
  // unchanged and can be set again.
  for (Loc l : locs) ASSERT_GT(NVX_RVWS_AddLoc(&l), 0);
}

}  // namespace sim_test
