// Support of the fuzz targets that drive the public functions: message
// boxes answered at once, a known failure in the last-error store, the
// lists of the session read back through every accessor, and the records
// the targets start each input from.
#ifndef KOLVARIN_FUZZ_API_SUPPORT_H_
#define KOLVARIN_FUZZ_API_SUPPORT_H_

#include <climits>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "kolvarin.h"

namespace kolvarin::fuzz {

// Every message box answered OK at once, whatever KOLVARIN_MESSAGEBOX says.
inline int AnswerOk(const char* /*text*/, const char* /*caption*/, int /*buttons*/,
                    void* /*context*/) {
  return 1;
}
inline void AnswerBoxesWithOk() { NVX_SetMessageBoxHandler(AnswerOk, nullptr); }

// A failure of a known code in the last-error store: an operation that
// fails must replace it with its own, and one that succeeds leaves it.
constexpr int kSentinelCode = NVX_ERR_GET_ENVIRON;
inline void StoreSentinelError() {
  FUZZ_CHECK(NVX_RVWS_GetEnviron(nullptr) == 0);
  FUZZ_CHECK(NVX_KPWS_LastErrorCode() == kSentinelCode);
}
inline int LastCode() { return NVX_KPWS_LastErrorCode(); }

// One list of the session and its accessors.
template <typename T>
struct ListAccess {
  const char* name;
  int (*count)();
  int (*get_all)(T* out);
  int (*get_one)(T* out, int index);
};

inline const ListAccess<Loc> kLocs{"locations", NVX_RVWS_GetLocsCount, NVX_RVWS_GetLocs,
                                   NVX_RVWS_GetLoc};
inline const ListAccess<GeoLoc> kGeoLocs{"geocoded destinations", NVX_RVWS_GetGeoLocsCount,
                                         NVX_RVWS_GetGeoLocs, NVX_RVWS_GetGeoLoc};
inline const ListAccess<Pnt> kPnts{"points", NVX_RVWS_GetPntsCount, NVX_RVWS_GetPnts,
                                   NVX_RVWS_GetPnt};
inline const ListAccess<Rn> kRns{"route nodes", NVX_RVWS_GetRnsCount, NVX_RVWS_GetRns,
                                 NVX_RVWS_GetRn};
inline const ListAccess<Trd> kTrds{"toll sections", NVX_RVWS_GetTrdsCount, NVX_RVWS_GetTrds,
                                   NVX_RVWS_GetTrd};
inline const ListAccess<GeoItem> kGeoItems{"geocoding items", NVX_RVWS_GetGeoItemsCount,
                                           NVX_RVWS_GetGeoItems, NVX_RVWS_GetGeoItem};

// Reads a list back as the caller would: its count (at most `max`), the
// whole list into an array of exactly that many records, and each entry
// alone, which must equal its place in the array; an index out of range
// writes nothing.  Every record is checked by `check`: by default as a
// record filled from answers and copied out.  Returns the records.
template <typename T>
std::vector<T> ReadBack(const ListAccess<T>& list, int max = INT_MAX,
                        void (*check)(const T& record) = CheckCopiedOut<T>) {
  int n = list.count();
  FUZZ_CHECK_IN(n >= 0 && n <= max, list.name);
  auto size = static_cast<std::size_t>(n);
  Guarded<T> all(size, 0x5A);
  FUZZ_CHECK_IN(list.get_all(all.data()) == (n > 0 ? 1 : 0), list.name);
  all.CheckGuards(list.name);
  std::vector<T> records(size);
  Guarded<T> one(1, 0x5A);
  for (std::size_t i = 0; i < size; ++i) {
    check(all[i]);
    FUZZ_CHECK_IN(list.get_one(one.data(), static_cast<int>(i)) == 1, list.name);
    FUZZ_CHECK_IN(SameBytes(one[0], all[i]), list.name);
    records[i] = all[i];
  }
  std::vector<unsigned char> before = one.Snapshot();
  FUZZ_CHECK_IN(list.get_one(one.data(), n) == 0, list.name);
  FUZZ_CHECK_IN(list.get_one(one.data(), -1) == 0, list.name);
  FUZZ_CHECK_IN(one.Unchanged(before, 0), list.name);
  one.CheckGuards(list.name);
  FUZZ_CHECK_IN(list.count() == n, list.name);
  return records;
}

template <typename T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameBytes(a[i], b[i])) return false;
  }
  return true;
}

// One record of the session, read with its Get function into a guarded
// record and checked as copied out.
template <typename T>
T GetChecked(int (*get)(T* out), const char* context) {
  Guarded<T> out(1, 0x5A);
  FUZZ_CHECK_IN(get(out.data()) == 1, context);
  out.CheckGuards(context);
  CheckCopiedOut(out[0]);
  return out[0];
}

// ---------------------------------------------------------------------------
// The records each input starts from: short plain texts, distinct numbers.

inline Environ SampleEnviron(const char* user) {
  Environ env{};
  Put(env.UserID, user);
  Put(env.UUID, "fuzz-uuid");
  Put(env.HWUID, "fuzz-hw");
  Put(env.WSURL, "http://127.0.0.1:9/RVWS/Service.asmx");
  Put(env.Host, "fuzz.host");
  env.Port = 8443;
  return env;
}

inline Loc SampleLoc(int id) {
  Loc loc{};
  char text[32];
  std::snprintf(text, sizeof text, "N%d", id);
  Put(loc.Node, text);
  std::snprintf(text, sizeof text, "139.%d", 100 + id);
  Put(loc.Lon, text);
  std::snprintf(text, sizeof text, "35.%d", 200 + id);
  Put(loc.Lat, text);
  loc.Time = 1000 * id + 1;
  loc.Toll_LL = 1000 * id + 11;
  std::snprintf(text, sizeof text, "tag-%d", id);
  Put(loc.Tag, text);
  return loc;
}

inline GeoLoc SampleGeoLoc(int id) {
  GeoLoc g{};
  char text[32];
  std::snprintf(text, sizeof text, "search %d", id);
  Put(g.SearchString, text);
  g.GeoLevel = id + 2;
  Put(g.AddrCode, "13101");
  Put(g.Address, "Address");
  std::snprintf(text, sizeof text, "G%d", id);
  Put(g.Node, text);
  Put(g.Lon, "139.3");
  Put(g.Lat, "35.3");
  g.Time = 1000 * id + 1;
  std::snprintf(text, sizeof text, "geo-tag-%d", id);
  Put(g.Tag, text);
  return g;
}

inline GeoItem SampleGeoItem(int id) {
  GeoItem item{};
  char text[32];
  std::snprintf(text, sizeof text, "item %d", id);
  Put(item.SearchString, text);
  item.ResultLevel = static_cast<std::int16_t>(id);
  item.UpperLevel = 1;
  item.LowerLevel = 7;
  std::snprintf(text, sizeof text, "item-tag-%d", id);
  Put(item.Tag, text);
  return item;
}

}  // namespace kolvarin::fuzz

#endif  // KOLVARIN_FUZZ_API_SUPPORT_H_
