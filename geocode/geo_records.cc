#include "geocode/geo_records.h"

#include <new>
#include <vector>

#include "distance/records.h"
#include "frame/error.h"
#include "frame/session.h"

namespace kolvarin::geocode {
namespace {

constexpr ErrorText kGetGeoEnvironFailed{2201, u8"Environment(住所検索用)取得に失敗しました"};
constexpr ErrorText kSetGeoEnvironFailed{2202, u8"Environment(住所検索用)設定に失敗しました"};
constexpr ErrorText kGetGeoParamFailed{2301, u8"Parameter(住所検索用)取得に失敗しました"};
constexpr ErrorText kSetGeoParamFailed{2302, u8"Parameter(住所検索用)設定に失敗しました"};
constexpr ErrorText kGetGeoItemsFailed{2401, u8"GeoItems取得に失敗しました"};
constexpr ErrorText kGetGeoItemFailed{2411, u8"GeoItem取得に失敗しました"};
constexpr ErrorText kNoGeoItem{2412, u8"GeoItemがありません"};
constexpr ErrorText kAddGeoItemFailed{2421, u8"GeoItem追加に失敗しました"};
constexpr ErrorText kGetGeoInfoFailed{2901, u8"GeoInfo取得に失敗しました"};
constexpr ErrorText kNoGeoInfo{2911, u8"GeoInfoがありません"};

}  // namespace

int GetGeoEnviron(Environ* out) {
  if (out == nullptr) {
    SetLastError(kGetGeoEnvironFailed);
    return 0;
  }
  CopyEnviron(out, &Session().geo_environ);
  return 1;
}

int SetGeoEnviron(Environ* in) {
  if (in == nullptr) {
    SetLastError(kSetGeoEnvironFailed);
    return 0;
  }
  CopyEnviron(&Session().geo_environ, in);
  return 1;
}

int GetGeoParam(GeoParam* out) {
  if (out == nullptr) {
    SetLastError(kGetGeoParamFailed);
    return 0;
  }
  CopyGeoParam(out, &Session().geo_param);
  return 1;
}

int SetGeoParam(GeoParam* in) {
  if (in == nullptr) {
    SetLastError(kSetGeoParamFailed);
    return 0;
  }
  CopyGeoParam(&Session().geo_param, in);
  return 1;
}

int GetGeoItemsCount() { return static_cast<int>(Session().geo_items.size()); }

int ClearGeoItems() {
  std::vector<GeoItem>().swap(Session().geo_items);
  return 1;
}

int GetGeoItem(GeoItem* out, int index) {
  std::vector<GeoItem>& items = Session().geo_items;
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
    SetLastError(kGetGeoItemsFailed);
    return 0;
  }
  if (out == nullptr) {
    SetLastError(kGetGeoItemFailed);
    return 0;
  }
  CopyGeoItem(out, &items[index]);
  return 1;
}

int AddGeoItem(GeoItem* in) {
  std::vector<GeoItem>& items = Session().geo_items;
  if (in == nullptr || items.size() >= static_cast<std::size_t>(kGeoItemsMax)) {
    SetLastError(kAddGeoItemFailed);
    return -1;
  }
  try {
    items.emplace_back();
  } catch (const std::bad_alloc&) {
    SetLastError(kAddGeoItemFailed);
    return -1;
  }
  CopyGeoItem(&items.back(), in);
  return static_cast<int>(items.size());
}

int GetGeoInfo(GeoInfo* out) {
  if (out == nullptr) {
    SetLastError(kGetGeoInfoFailed);
    return 0;
  }
  SessionState& s = Session();
  if (s.geo_info.Folder[0] == '\0') {
    SetLastError(kNoGeoInfo);
    return 0;
  }
  CopyGeoInfo(out, &s.geo_info);
  return 1;
}

int GetGeoItems(GeoItem* out) {
  std::vector<GeoItem>& items = Session().geo_items;
  if (out == nullptr) {
    SetLastError(kGetGeoItemsFailed);
    return 0;
  }
  if (items.empty()) {
    SetLastError(kNoGeoItem);
    return 0;
  }
  for (std::size_t i = 0; i < items.size(); ++i) CopyGeoItem(&out[i], &items[i]);
  return 1;
}

}  // namespace kolvarin::geocode
