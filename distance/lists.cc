#include "distance/lists.h"

#include <new>
#include <vector>

#include "distance/records.h"
#include "frame/error.h"
#include "frame/session.h"

namespace kolvarin::distance {
namespace {

constexpr ErrorText kGetEnvironFailed{1201, u8"Environment取得に失敗しました"};
constexpr ErrorText kSetEnvironFailed{1202, u8"Environment設定に失敗しました"};
constexpr ErrorText kGetParamFailed{1311, u8"Parameter取得に失敗しました"};
constexpr ErrorText kSetParamFailed{1312, u8"Parameter設定に失敗しました"};
constexpr ErrorText kGetLocsFailed{1401, u8"Locs取得に失敗しました"};
constexpr ErrorText kSetLocsFailed{1402, u8"Locs設定に失敗しました"};
constexpr ErrorText kGetLocFailed{1411, u8"Loc取得に失敗しました"};
constexpr ErrorText kNoLoc{1412, u8"Locがありません"};
constexpr ErrorText kNoLocAtIndex{1413, u8"Indexに対応するLocがありません"};
constexpr ErrorText kAddLocFailed{1421, u8"Loc追加に失敗しました"};
constexpr ErrorText kGetPntsFailed{1501, u8"Pnts取得に失敗しました"};
constexpr ErrorText kGetPntFailed{1511, u8"Pnt取得に失敗しました"};
constexpr ErrorText kNoPnt{1512, u8"Pntがありません"};
constexpr ErrorText kNoPntAtIndex{1513, u8"Indexに対応するPntがありません"};
constexpr ErrorText kGetRnsFailed{1601, u8"Rns取得に失敗しました"};
constexpr ErrorText kGetRnFailed{1611, u8"Rn取得に失敗しました"};
constexpr ErrorText kNoRn{1612, u8"Rnがありません"};
constexpr ErrorText kNoRnAtIndex{1613, u8"Indexに対応するRnがありません"};
constexpr ErrorText kGetTrdsFailed{1701, u8"Trds取得に失敗しました"};
constexpr ErrorText kGetTrdFailed{1711, u8"Trd取得に失敗しました"};
constexpr ErrorText kNoTrd{1712, u8"Trdがありません"};
constexpr ErrorText kNoTrdAtIndex{1713, u8"Indexに対応するTrdがありません"};
constexpr ErrorText kGetNWInfoNull{1801, u8"NWInfo取得に失敗しました"};
constexpr ErrorText kNoNWInfo{1811, u8"NWInfo取得に失敗しました"};

constexpr ErrorText kGetGeoLocsFailed{4401, u8"GeoLocs取得に失敗しました"};
constexpr ErrorText kSetGeoLocsFailed{4402, u8"GeoLocs設定に失敗しました"};
constexpr ErrorText kGetGeoLocFailed{4411, u8"GeoLoc取得に失敗しました"};
constexpr ErrorText kNoGeoLoc{4412, u8"GeoLocがありません"};
constexpr ErrorText kNoGeoLocAtIndex{4413, u8"Indexに対応するGeoLocがありません"};
constexpr ErrorText kAddGeoLocFailed{4421, u8"GeoLoc追加に失敗しました"};

// The failures of one list's readers.
struct ListErrors {
  const ErrorText& whole_null;  // reading the whole list into a null array
  const ErrorText& entry_null;  // reading one entry into a null record
  const ErrorText& empty;
  const ErrorText& bad_index;
};

constexpr ListErrors kLocErrors{kGetLocsFailed, kGetLocFailed, kNoLoc, kNoLocAtIndex};
constexpr ListErrors kPntErrors{kGetPntsFailed, kGetPntFailed, kNoPnt, kNoPntAtIndex};
constexpr ListErrors kRnErrors{kGetRnsFailed, kGetRnFailed, kNoRn, kNoRnAtIndex};
constexpr ListErrors kTrdErrors{kGetTrdsFailed, kGetTrdFailed, kNoTrd, kNoTrdAtIndex};
constexpr ListErrors kGeoLocErrors{kGetGeoLocsFailed, kGetGeoLocFailed, kNoGeoLoc,
                                   kNoGeoLocAtIndex};

template <typename T>
using CopyFn = int (*)(T*, T*);

// Empties a list.  Its storage is kept for the next list of the session:
// filling a list again then costs no fresh memory, and the storage goes back
// to the system when the library is unloaded.
template <typename T>
void Free(std::vector<T>& list) {
  list.clear();
}


// One entry: empty list, then index, then the out pointer.
template <typename T>
int GetEntry(std::vector<T>& list, T* out, int index, const ListErrors& errors,
             CopyFn<T> copy) {
  if (list.empty()) {
    SetLastError(errors.empty);
    return 0;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
    SetLastError(errors.bad_index);
    return 0;
  }
  if (out == nullptr) {
    SetLastError(errors.entry_null);
    return 0;
  }
  copy(out, &list[index]);
  return 1;
}

// The whole list: the out pointer, then empty list.
template <typename T>
int GetAll(std::vector<T>& list, T* out, const ListErrors& errors,
           CopyFn<T> copy) {
  if (out == nullptr) {
    SetLastError(errors.whole_null);
    return 0;
  }
  if (list.empty()) {
    SetLastError(errors.empty);
    return 0;
  }
  for (std::size_t i = 0; i < list.size(); ++i) copy(&out[i], &list[i]);
  return 1;
}

// Appends a copy of in; the list grows geometrically, so n appends cost O(n).
template <typename T>
int Append(std::vector<T>& list, T* in, const ErrorText& failed,
           CopyFn<T> copy) {
  if (in == nullptr || list.size() >= static_cast<std::size_t>(INT32_MAX)) {
    SetLastError(failed);
    return -1;
  }
  try {
    list.emplace_back();
  } catch (const std::bad_alloc&) {
    SetLastError(failed);
    return -1;
  }
  copy(&list.back(), in);
  return static_cast<int>(list.size());
}

// Replaces the list by in[0..n-1], appending one by one.
template <typename T>
int Replace(std::vector<T>& list, T* in, int n, const ErrorText& null_in,
            const ErrorText& add_failed, CopyFn<T> copy) {
  if (in == nullptr) {
    SetLastError(null_in);
    return 0;
  }
  Free(list);
  for (int i = 0; i < n; ++i) {
    if (Append(list, &in[i], add_failed, copy) < 0) return 0;
  }
  return 1;
}

}  // namespace

int GetEnviron(Environ* out) {
  if (out == nullptr) {
    SetLastError(kGetEnvironFailed);
    return 0;
  }
  CopyEnviron(out, &Session().distance_environ);
  return 1;
}

int SetEnviron(Environ* in) {
  if (in == nullptr) {
    SetLastError(kSetEnvironFailed);
    return 0;
  }
  SessionState& s = Session();
  CopyEnviron(&s.distance_environ, in);
  CopyEnviron(&s.geo_environ, &s.distance_environ);
  return 1;
}

int GetParam(Param* out) {
  if (out == nullptr) {
    SetLastError(kGetParamFailed);
    return 0;
  }
  CopyParam(out, &Session().param);
  return 1;
}

int SetParam(Param* in) {
  if (in == nullptr) {
    SetLastError(kSetParamFailed);
    return 0;
  }
  CopyParam(&Session().param, in);
  return 1;
}

int GetLocsCount() { return static_cast<int>(Session().locs.size()); }

int GetLocs(Loc* out) { return GetAll(Session().locs, out, kLocErrors, CopyLoc); }

int SetLocs(Loc* in, int n) {
  return Replace(Session().locs, in, n, kSetLocsFailed, kAddLocFailed, CopyLoc);
}

int ClearLocs() {
  Free(Session().locs);
  return 1;
}

int GetLoc(Loc* out, int index) {
  return GetEntry(Session().locs, out, index, kLocErrors, CopyLoc);
}

int AddLoc(Loc* in) { return Append(Session().locs, in, kAddLocFailed, CopyLoc); }

int GetPntsCount() { return static_cast<int>(Session().pnts.size()); }
int GetPnts(Pnt* out) { return GetAll(Session().pnts, out, kPntErrors, CopyPnt); }
int GetPnt(Pnt* out, int index) {
  return GetEntry(Session().pnts, out, index, kPntErrors, CopyPnt);
}

int GetRnsCount() { return static_cast<int>(Session().rns.size()); }
int GetRns(Rn* out) { return GetAll(Session().rns, out, kRnErrors, CopyRn); }
int GetRn(Rn* out, int index) {
  return GetEntry(Session().rns, out, index, kRnErrors, CopyRn);
}

int GetTrdsCount() { return static_cast<int>(Session().trds.size()); }
int GetTrds(Trd* out) { return GetAll(Session().trds, out, kTrdErrors, CopyTrd); }
int GetTrd(Trd* out, int index) {
  return GetEntry(Session().trds, out, index, kTrdErrors, CopyTrd);
}

int GetNWInfo(NWInfo* out) {
  if (out == nullptr) {
    SetLastError(kGetNWInfoNull);
    return 0;
  }
  SessionState& s = Session();
  if (s.nwinfo.Folder[0] == '\0') {
    SetLastError(kNoNWInfo);
    return 0;
  }
  CopyNWInfo(out, &s.nwinfo);
  return 1;
}

void ClearResults() {
  SessionState& s = Session();
  Free(s.request_locs);
  Free(s.pnts);
  Free(s.rns);
  Free(s.trds);
  s.nwinfo.Folder[0] = '\0';
  s.geo_info.Folder[0] = '\0';
  Free(s.request_geo_locs);
  Free(s.trd_lists);
}

int GetGeoLocsCount() { return static_cast<int>(Session().geo_locs.size()); }

int GetGeoLocs(GeoLoc* out) {
  return GetAll(Session().geo_locs, out, kGeoLocErrors, CopyGeoLoc);
}

int SetGeoLocs(GeoLoc* in, int n) {
  return Replace(Session().geo_locs, in, n, kSetGeoLocsFailed, kAddGeoLocFailed,
                 CopyGeoLoc);
}

int ClearGeoLocs() {
  Free(Session().geo_locs);
  return 1;
}

int GetGeoLoc(GeoLoc* out, int index) {
  return GetEntry(Session().geo_locs, out, index, kGeoLocErrors, CopyGeoLoc);
}

int AddGeoLoc(GeoLoc* in) {
  return Append(Session().geo_locs, in, kAddGeoLocFailed, CopyGeoLoc);
}

}  // namespace kolvarin::distance
